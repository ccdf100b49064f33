// Failing through the error frame. An exported operation sets a frame up
// once with ZEL_FRAME_ABORTED; any routine below it that meets a failure
// calls fail(), which never returns, so inner routines carry no status tests.
//
// The owner of a frame does nothing but set it up and call one function that
// is kept out of line (ZEL_UNDER_FRAME) and does the work, after at most a
// check of its arguments that returns its status directly, and before at
// most storing what that function returned: nothing of the work is then
// held in the owner's registers across the set-up, and after a jump back
// the owner reads only the status, so the jump can clobber nothing it reads.
//
// Two kinds of frame exist. The library's own (Frame) are small and quick:
// where the compiler offers a built-in non-local jump, the set-up stores
// three words (frame address, stack pointer, resume address), and the owner
// keeps its callee-saved registers itself, instead of a call that saves
// every register. Outside callers set up a zel_idl_error_frame with
// ZEL_IDL_ABORTED (sigsetjmp, the portable form). Routines inside a walk
// only ever see a library frame: the exported functions that take the
// caller's frame set up one of their own and hand a failure on with
// forward_abort.
#pragma once

#include <csetjmp>
#include <cstdint>

#include "zel_idl.h"

#define ZEL_UNDER_FRAME [[gnu::noinline]]

// ThreadSanitizer keeps a shadow call stack that only the C library's jumps
// unwind, so a sanitized build keeps to them.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEL_THREAD_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ZEL_THREAD_SANITIZER 1
#endif

#if (defined(__GNUC__) || defined(__clang__)) && !defined(ZEL_THREAD_SANITIZER) && \
    (defined(__x86_64__) || defined(__i386__) || defined(__arm__))
#define ZEL_QUICK_FRAME 1
#define ZEL_FRAME_ABORTED(frame) (__builtin_setjmp((frame)->jump) != 0)
#else
#define ZEL_QUICK_FRAME 0
#define ZEL_FRAME_ABORTED(frame) (sigsetjmp((frame)->jump, 0) != 0)
#endif

namespace zel {

// A library frame: the jump buffer and the status an abort leaves. The
// built-in jump needs five words, against the hundreds of bytes of a
// sigjmp_buf, which every call would otherwise carry on its stack.
struct Frame {
#if ZEL_QUICK_FRAME
    void *jump[5];
#else
    sigjmp_buf jump;
#endif
    volatile int32_t status;

    // A walk that diagnoses a failure runs with a frame of its own
    // (diag/diag_frame.hpp) that notes the TLV, the element and the
    // aggregate path it is at, and the text of the check that fails. The
    // walkers take the frame's type as a template parameter: a failure goes
    // through fail(status, check), and every note sits under
    // `if constexpr (F::kDiagnoses)`, so that a library frame's walk holds
    // no trace of them and compiles to the code it would have without them.
    static constexpr bool kDiagnoses = false;
    [[noreturn, gnu::cold, gnu::always_inline]] void fail(int32_t status, const char *check);
};

// Leaves through a library frame with status; a status of 0 arrives as 1,
// so that an abort is never mistaken for success.
[[noreturn]] void fail(Frame *frame, int32_t status);

// Hands a failure caught in a library frame on to an outside caller's frame.
[[noreturn]] void forward_abort(zel_idl_error_frame *outside, int32_t status);

[[gnu::cold, gnu::always_inline]] inline void Frame::fail(int32_t status, const char * /*check*/) {
    zel::fail(this, status);
}

}  // namespace zel
