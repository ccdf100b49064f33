#include "schema/error_frame.hpp"

#include <csetjmp>

namespace zel {

// Kept out of line and cold: the failure path is rare and its code should not
// crowd the walkers that call it.
[[gnu::cold, gnu::noinline]] void fail(zel_idl_error_frame *frame, int32_t status) {
    frame->status = status != 0 ? status : 1;
    siglongjmp(frame->env, 1);
}

}  // namespace zel
