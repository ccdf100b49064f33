#include "schema/error_frame.hpp"

namespace zel {

// Kept out of line and cold: the failure path is rare and its code should not
// crowd the walkers that call it.
[[gnu::cold, gnu::noinline]] void fail(Frame *frame, int32_t status) {
    frame->status = status != 0 ? status : 1;
#if ZEL_QUICK_FRAME
    __builtin_longjmp(frame->jump, 1);
#else
    siglongjmp(frame->jump, 1);
#endif
}

[[gnu::cold, gnu::noinline]] void forward_abort(zel_idl_error_frame *outside, int32_t status) {
    outside->status = status;
    siglongjmp(outside->env, 1);
}

}  // namespace zel
