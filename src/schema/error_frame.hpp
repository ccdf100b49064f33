// Failing through the error frame. An exported operation sets a frame up
// once with ZEL_IDL_ABORTED; any routine below it that meets a failure calls
// fail(), which never returns, so inner routines carry no status tests.
//
// The owner of a frame does nothing but set it up and call one function that
// is kept out of line (ZEL_UNDER_FRAME) and does the work: nothing of the
// work is then held in the owner's registers across the set-up, so a jump
// back can clobber nothing it reads afterwards.
#pragma once

#include <cstdint>

#include "zel_idl.h"

#define ZEL_UNDER_FRAME [[gnu::noinline]]

namespace zel {

// Leaves through frame with status; a status of 0 arrives as 1, so that an
// abort is never mistaken for success.
[[noreturn]] void fail(zel_idl_error_frame *frame, int32_t status);

}  // namespace zel
