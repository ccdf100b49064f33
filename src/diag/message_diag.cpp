// Encoding and decoding that tell where a failure lies.
//
// The plain call runs first, so a call that succeeds costs what the plain
// one does and the plain walkers carry nothing for this. Only when it fails
// is the input walked again, by the same walkers instantiated with a
// DiagFrame, which notes the TLV, the element, the path and the check as it
// goes. The second walk must end with the status the first one did; if it
// does not (a value-check function that answers differently the second
// time, say), the record keeps the first status and says the place is
// unknown.
#include <cstring>

#include "diag/diag_frame.hpp"
#include "zel_idl.h"
#include "zel_idl_diag.h"

namespace zel {

namespace {

void clear_record(zel_idl_diag *diag, int32_t status, uint32_t where) {
    std::memset(diag, 0, sizeof *diag);
    diag->status = status;
    diag->where = where;
    diag->tlv_type = ZEL_IDL_DIAG_NONE;
    diag->tlv_offset = ZEL_IDL_DIAG_NONE;
    diag->offset = ZEL_IDL_DIAG_NONE;
    diag->item = ZEL_IDL_DIAG_NONE;
}

// What the second walk found, into the caller's record.
void fill_record(zel_idl_diag *diag, int32_t status, int32_t rewalk_status,
                 const DiagFrame &frame) {
    if (rewalk_status != status) {
        clear_record(diag, status, ZEL_IDL_DIAG_UNKNOWN);
        diag->check = "the failure did not recur when the input was walked again";
        return;
    }
    clear_record(diag, status, frame.where);
    diag->tlv_type = frame.tlv_type;
    diag->tlv_offset = frame.tlv_offset;
    diag->offset = frame.offset;
    diag->item = frame.item;
    diag->depth = frame.depth;
    const uint32_t stored = frame.depth < ZEL_IDL_DIAG_MAX_DEPTH ? frame.depth
                                                                 : ZEL_IDL_DIAG_MAX_DEPTH;
    for (uint32_t i = 0; i < stored; ++i) diag->path[i] = frame.path[i];
    diag->check = frame.check;
}

// The owners of the second walk's frame: set up, one call below, status.
[[gnu::noinline]] int32_t rewalk_decode(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                      const uint8_t *msg_buf, uint32_t msg_buf_len, void *c_struct,
                      uint32_t c_struct_len, DiagFrame *frame) {
    if (ZEL_FRAME_ABORTED(frame)) return frame->status;
    diagnose_decode(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
    return ZEL_IDL_OK;
}

[[gnu::noinline]] int32_t rewalk_encode(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                      const void *c_struct, uint32_t c_struct_len, uint8_t *msg_buf,
                      uint32_t msg_buf_len, DiagFrame *frame) {
    if (ZEL_FRAME_ABORTED(frame)) return frame->status;
    diagnose_encode(service, kind, msg_id, c_struct, c_struct_len, msg_buf, msg_buf_len, frame);
    return ZEL_IDL_OK;
}

}  // namespace

}  // namespace zel

extern "C" ZEL_IDL_API int32_t zel_idl_message_decode_diag(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id, const uint8_t *msg_buf,
    uint32_t msg_buf_len, void *c_struct, uint32_t c_struct_len, zel_idl_diag *diag) {
    const int32_t status =
        zel_idl_message_decode(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len);
    if (diag == nullptr) return status;
    if (status == ZEL_IDL_OK) {
        zel::clear_record(diag, status, ZEL_IDL_DIAG_OK);
        return status;
    }
    zel::DiagFrame frame;
    frame.base = msg_buf;
    frame.base_len = msg_buf_len;
    const int32_t again = zel::rewalk_decode(service, kind, msg_id, msg_buf, msg_buf_len, c_struct,
                                             c_struct_len, &frame);
    zel::fill_record(diag, status, again, frame);
    return status;
}

extern "C" ZEL_IDL_API int32_t zel_idl_message_encode_diag(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id, const void *c_struct,
    uint32_t c_struct_len, uint8_t *msg_buf, uint32_t msg_buf_len, uint32_t *msg_len,
    zel_idl_diag *diag) {
    const int32_t status = zel_idl_message_encode(service, kind, msg_id, c_struct, c_struct_len,
                                                  msg_buf, msg_buf_len, msg_len);
    if (diag == nullptr) return status;
    if (status == ZEL_IDL_OK) {
        zel::clear_record(diag, status, ZEL_IDL_DIAG_OK);
        return status;
    }
    zel::DiagFrame frame;
    if (msg_len == nullptr) {
        // The plain entry refuses this before it walks anything.
        frame.check = "payload length's destination is null";
        zel::fill_record(diag, status, ZEL_IDL_E_ARGUMENT, frame);
        return status;
    }
    frame.base = msg_buf;
    frame.base_len = msg_buf_len;
    const int32_t again = zel::rewalk_encode(service, kind, msg_id, c_struct, c_struct_len,
                                             msg_buf, msg_buf_len, &frame);
    zel::fill_record(diag, status, again, frame);
    return status;
}
