#include "schema/error_frame.hpp"

namespace zel {

// Kept out of line and cold: the failure path is rare and its code should not
// crowd the walkers that call it.
[[gnu::cold, gnu::noinline]] void fail(zel_idl_error_frame *frame, int32_t status) {
    frame->status = status != 0 ? status : 1;
#if ZEL_QUICK_FRAME
    __builtin_longjmp(quick_jump_buffer(frame), 1);
#else
    siglongjmp(frame->env, 1);
#endif
}

[[gnu::cold, gnu::noinline]] void forward_abort(zel_idl_error_frame *outside, int32_t status) {
    outside->status = status;
    siglongjmp(outside->env, 1);
}

}  // namespace zel
