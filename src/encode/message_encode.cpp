// Message encoding: the framing loop that turns a message's C structure into
// its TLV payload, one TLV per list entry, in list order.
#include <cstdint>

#include "encode/element_encode.hpp"
#include "encode/short_elements.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "schema/tlv_list.hpp"
#include "zel_idl.h"

namespace zel {

namespace {

constexpr uint32_t kMaxTlvValue = 0xFFFF;  // the wire length field has 16 bits

// The header is filled in once the value's length is known. A value the
// 16-bit length cannot tell would make the peer misread every later TLV, so
// it fails instead of being cut.
void fill_tlv_header(uint8_t *header, uint32_t type, uint32_t used, zel_idl_error_frame *frame) {
    if (used < kTlvHeaderSize) fail(frame, ZEL_IDL_E_LENGTH);
    const uint32_t value_len = used - kTlvHeaderSize;
    if (value_len > kMaxTlvValue) fail(frame, ZEL_IDL_E_LENGTH);
    write_tlv_header(header, type, value_len);
}

// A TLV whose value the general path writes: its header is reserved there
// and filled in here once the value's length is known.
uint32_t write_general_tlv(uint8_t *out_end, uint32_t room, const uint8_t *c_struct,
                           const TlvEntry &e, const zel_idl_type_table_object *table,
                           const uint8_t **desc_cursor, zel_idl_error_frame *frame) {
    uint8_t *header = out_end - room;
    // A copy of the cursor goes to the walker, so that the loop's own never
    // needs a place in memory.
    const uint8_t *desc = *desc_cursor;
    const uint32_t left = write_element(out_end, room, c_struct, &desc, table,
                                        static_cast<int32_t>(e.mode), frame);
    *desc_cursor = desc;
    // A TLV that is sent takes at least its header.
    if (left != room) fill_tlv_header(header, e.type, room - left, frame);
    return left;
}

// Walks the TLV list of (kind, msg_id) and returns the payload length: all
// that was taken from the room. An empty buffer is no shortcut: a message
// with anything to send then fails for want of room, and only one with
// nothing to send succeeds with 0.
uint32_t encode_message_tlvs(const zel_idl_service_object *service, uint32_t kind,
                             uint32_t msg_id, const uint8_t *c_struct, uint32_t c_struct_len,
                             uint8_t *msg_buf, uint32_t msg_buf_len,
                             zel_idl_error_frame *frame) {
    const zel_idl_type_table_object *table = nullptr;
    const zel_idl_message_entry *message = find_message(service, kind, msg_id, frame, &table);
    if (message->c_struct_size > c_struct_len) fail(frame, ZEL_IDL_E_NO_ROOM);
    // A message without a structure has no fields to send.
    if (message->c_struct_size == 0 || message->tlv_list == nullptr) return 0;

    uint8_t *const out_end = msg_buf + msg_buf_len;
    uint32_t room = msg_buf_len;
    for (const uint8_t *entry = message->tlv_list;;) {
        const TlvEntry e = read_tlv_entry(entry);
        const uint8_t *desc = e.descriptor;
        if (is_short_scalar(desc[0])) {
            room = write_short_scalar_tlv(out_end, room, c_struct, desc, e.type,
                                          static_cast<int32_t>(e.mode), frame);
            desc += kShortScalarSize;
        } else if (is_short_string(desc[0])) {
            room = write_short_string_tlv(out_end, room, c_struct, desc, e.type,
                                          static_cast<int32_t>(e.mode), frame);
            desc += kShortStringSize;
        } else {
            room = write_general_tlv(out_end, room, c_struct, e, table, &desc, frame);
        }
        if (is_last_entry(e)) return msg_buf_len - room;
        entry = desc;
    }
}

void check_encode_arguments(const zel_idl_service_object *service, uint32_t kind,
                            const void *c_struct, uint32_t c_struct_len, const uint8_t *msg_buf,
                            uint32_t msg_buf_len, const uint32_t *msg_len,
                            zel_idl_error_frame *frame) {
    if (kind > kMaxKind || service == nullptr || msg_len == nullptr) fail(frame, ZEL_IDL_E_ARGUMENT);
    if (c_struct == nullptr && c_struct_len != 0) fail(frame, ZEL_IDL_E_ARGUMENT);
    if (msg_buf == nullptr && msg_buf_len != 0) fail(frame, ZEL_IDL_E_ARGUMENT);
    if (!revision_supported(service->table_revision)) fail(frame, ZEL_IDL_E_REVISION);
}

ZEL_UNDER_FRAME void message_encode(const zel_idl_service_object *service, uint32_t kind,
                                    uint32_t msg_id, const void *c_struct,
                                    uint32_t c_struct_len, uint8_t *msg_buf,
                                    uint32_t msg_buf_len, uint32_t *msg_len,
                                    zel_idl_error_frame *frame) {
    check_encode_arguments(service, kind, c_struct, c_struct_len, msg_buf, msg_buf_len, msg_len,
                           frame);
    *msg_len = encode_message_tlvs(service, kind, msg_id, static_cast<const uint8_t *>(c_struct),
                                   c_struct_len, msg_buf, msg_buf_len, frame);
}

}  // namespace

}  // namespace zel

extern "C" ZEL_IDL_API int32_t zel_idl_message_encode(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const void *c_struct, uint32_t c_struct_len,
                                                      uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      uint32_t *msg_len) {
    zel_idl_error_frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    zel::message_encode(service, kind, msg_id, c_struct, c_struct_len, msg_buf, msg_buf_len,
                        msg_len, &frame);
    return ZEL_IDL_OK;
}
