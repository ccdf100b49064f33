// Running test code under an error frame of the test's own.
//
//   int32_t status = zel::fx::under_frame([&](zel_idl_error_frame *frame) {
//       entry = zel_idl_find_msg(service, 0, 7, frame, &table);
//   });
//   int32_t status = zel::fx::under_library_frame([&](zel::Frame *frame) {
//       entry = zel::find_message(service, 0, 7, frame, &table);
//   });
//
// under_frame sets the frame up the way outside callers of zel_idl_find_msg,
// zel_idl_decode_verify_mandatory and zel_idl_message_decode_v6 do
// (ZEL_IDL_ABORTED). Internal routines fail through the library's own kind
// of frame, so tests that call them directly use under_library_frame.
//
// The work runs in a function of its own that is kept out of line, so that
// nothing it changes is held in the setting function's registers across the
// set-up. Results leave through what the lambda captures by reference: they
// live in the test body, outside the function that set the frame up.
#pragma once

#include <cstdint>

#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel::fx {

template <class Work, class AnyFrame>
[[gnu::noinline]] void run_under(Work *work, AnyFrame *frame) {
    (*work)(frame);
}

// Returns ZEL_IDL_OK when the work completes, else the status of the abort.
// The work must hold no object with a destructor across a failing call.
template <class Work>
int32_t under_frame(Work work) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    run_under(&work, &frame);
    return ZEL_IDL_OK;
}

template <class Work>
[[gnu::noinline]] int32_t under_library_frame(Work work) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    run_under(&work, &frame);
    return ZEL_IDL_OK;
}

}  // namespace zel::fx
