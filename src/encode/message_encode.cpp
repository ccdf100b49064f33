// Message encoding: the framing loop that turns a message's C structure into
// its TLV payload, one TLV per list entry, in list order.
#include <cstdint>
#include <cstring>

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

// An entry header's low bits: a mandatory entry's TLV type, an optional
// entry's valid-flag distance.
constexpr uint32_t kTlvLowBits = 0x0F;

// The header is filled in once the value's length is known. A value the
// 16-bit length cannot tell would make the peer misread every later TLV, so
// it fails instead of being cut.
void fill_tlv_header(uint8_t *header, uint32_t type, uint32_t used, zel::Frame *frame) {
    if (used < kTlvHeaderSize) fail(frame, ZEL_IDL_E_LENGTH);
    const uint32_t value_len = used - kTlvHeaderSize;
    if (value_len > kMaxTlvValue) fail(frame, ZEL_IDL_E_LENGTH);
    write_tlv_header(header, type, value_len);
}

// A TLV whose value the general path writes: its header is reserved there
// and filled in here once the value's length is known.
[[gnu::always_inline]] inline uint32_t write_general_tlv(uint8_t *out_end, uint32_t room,
                                                         const uint8_t *c_struct,
                                                         const uint8_t **desc_cursor,
                                                         uint32_t tlv_type, uint32_t tlv_mode,
                                                         const zel_idl_type_table_object *table,
                                                         zel::Frame *frame) {
    uint8_t *header = out_end - room;
    const uint32_t left = write_element(out_end, room, c_struct, desc_cursor, table,
                                        static_cast<int32_t>(tlv_mode), frame);
    // A TLV that is sent takes at least its header.
    if (left != room) fill_tlv_header(header, tlv_type, room - left, frame);
    return left;
}

// A TLV whose value is a variable array of aggregates in its short form
// (is_short_struct_array): the general path's steps and checks in its order
// (header room, count against the bound, prefix room), without reading the
// descriptor's flags apart.
[[gnu::noinline]] uint32_t write_struct_array_tlv(uint8_t *out_end, uint32_t room,
                                                  const uint8_t *field, const uint8_t *desc,
                                                  uint32_t tlv_type,
                                                  const zel_idl_type_table_object *table,
                                                  zel::Frame *frame) {
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    uint32_t left = room - kTlvHeaderSize;
    const uint32_t count = load_u32(field - desc[3]);
    if (count > desc[2]) fail(frame, ZEL_IDL_E_TOO_MANY);
    if (left < 1) fail(frame, ZEL_IDL_E_LENGTH);
    *(out_end - left) = static_cast<uint8_t>(count);
    left = write_aggregates(out_end, left - 1, field, count, load_le16(desc + 4), table, frame);
    fill_tlv_header(out_end - room, tlv_type, room - left, frame);
    return left;
}

// A TLV whose value is a single aggregate in its short form
// (is_short_struct_item), the form nesting takes: the general path's steps in
// its order (header room -41, then the members), without reading the
// descriptor apart.
[[gnu::always_inline]] inline uint32_t write_struct_tlv(uint8_t *out_end, uint32_t room,
                                                       const uint8_t *field, uint32_t struct_ref,
                                                       uint32_t tlv_type,
                                                       const zel_idl_type_table_object *table,
                                                       zel::Frame *frame) {
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    const uint32_t left =
        write_aggregates(out_end, room - kTlvHeaderSize, field, 1, struct_ref, table, frame);
    fill_tlv_header(out_end - room, tlv_type, room - left, frame);
    return left;
}

// The value of a TLV that is a variable plain array in its short form
// (is_short_plain_var_array), desc at its flags byte: the general path's checks
// in its order (header room -41, count against the bound -42, prefix room
// -45, item room -45), each once for the whole array, and the items in one
// block copy. Returns the room left after the value; the header is only
// reserved, for the framing loop to fill in as it does the general path's.
[[gnu::noinline]] uint32_t write_plain_array_value(uint8_t *out_end, uint32_t room,
                                                   const uint8_t *field, const uint8_t *desc,
                                                   zel::Frame *frame) {
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    const uint8_t b0 = desc[0];
    const uint8_t *bound_at = desc + 1 + plain_var_array_offset_size(b0);
    const uint32_t prefix = plain_var_array_count_size(b0);
    const uint32_t bound = prefix == 2 ? load_le16(bound_at) : bound_at[0];
    const uint32_t count = load_u32(field - bound_at[prefix]);
    if (count > bound) fail(frame, ZEL_IDL_E_TOO_MANY);
    const uint32_t left = room - kTlvHeaderSize;
    if (left < prefix) fail(frame, ZEL_IDL_E_LENGTH);
    // The prefix is written before the items are found too many, as the
    // general path leaves it.
    uint8_t *out = out_end - left;
    out[0] = static_cast<uint8_t>(count);
    if (prefix == 2) out[1] = static_cast<uint8_t>(count >> 8);
    const uint32_t n = count << (b0 & ZEL_IDL_T_MASK);  // count has at most 16 bits
    if (n > left - prefix) fail(frame, ZEL_IDL_E_LENGTH);
    std::memcpy(out + prefix, field, n);
    return left - prefix - n;
}

// One TLV list entry whose header is `header`: its TLV, unless it is an
// optional one whose valid flag is 0. Returns the room left and leaves
// *entry on the next entry. Made once for mandatory and once for optional
// entries, so that a mandatory entry's absence is never tested. The short
// forms (a plain scalar at an 8- or 16-bit offset, a short text) are written
// here, header and value together, after the valid flag and one room test;
// a short variable array of aggregates or of plain items and a short single
// aggregate have paths of their own, and any other element goes to the
// general path.
template <bool kOptional>
[[gnu::always_inline]] inline uint32_t write_entry_tlv(uint8_t *out_end, uint32_t room,
                                                       const uint8_t *c_struct, uint32_t header,
                                                       const uint8_t **entry,
                                                       const zel_idl_type_table_object *table,
                                                       zel::Frame *frame) {
    const uint8_t *p = *entry;
    const uint32_t tlv_type = kOptional ? p[1] : header & kTlvLowBits;
    const int32_t mode = kOptional ? static_cast<int32_t>(header & kTlvLowBits) : 0;
    const uint8_t *desc = p + (kOptional ? 2 : 1);
    const uint8_t b0 = desc[0];
    if (is_short_scalar(b0)) {
        *entry = desc + kShortScalarSize;
        const uint8_t *field = c_struct + desc[1];
        if (kOptional && is_absent_optional(field, mode)) return room;
        return write_scalar_tlv(out_end, room, field, b0, tlv_type, frame);
    }
    if (is_wide_scalar(b0)) {
        *entry = desc + kWideScalarSize;
        const uint8_t *field = c_struct + load_le16(desc + 1);
        if (kOptional && is_absent_optional(field, mode)) return room;
        return write_scalar_tlv(out_end, room, field, b0 & ZEL_IDL_T_MASK, tlv_type, frame);
    }
    if (is_short_string(b0)) {
        *entry = desc + kShortStringSize;
        const uint8_t *field = c_struct + desc[1];
        if (kOptional && is_absent_optional(field, mode)) return room;
        return write_text_tlv(out_end, room, field, desc[2], tlv_type, frame);
    }
    if (is_short_struct_array(b0)) {
        *entry = desc + kShortStructArraySize;
        const uint8_t *field = c_struct + desc[1];
        if (kOptional && is_absent_optional(field, mode)) return room;
        return write_struct_array_tlv(out_end, room, field, desc, tlv_type, table, frame);
    }
    if (is_short_plain_var_array(b0)) {
        const uint32_t offset_size = plain_var_array_offset_size(b0);
        *entry = desc + 2 + offset_size + plain_var_array_count_size(b0);
        const uint8_t *field = c_struct + (offset_size == 2 ? load_le16(desc + 1) : desc[1]);
        if (kOptional && is_absent_optional(field, mode)) return room;
        const uint32_t left = write_plain_array_value(out_end, room, field, desc, frame);
        fill_tlv_header(out_end - room, tlv_type, room - left, frame);
        return left;
    }
    if (is_short_struct_item(b0)) {
        *entry = desc + kShortStructItemSize;
        const uint8_t *field = c_struct + desc[1];
        if (kOptional && is_absent_optional(field, mode)) return room;
        return write_struct_tlv(out_end, room, field, load_le16(desc + 2), tlv_type, table,
                                frame);
    }
    // A copy of the cursor goes to the general path, so that the loop's own
    // never needs a place in memory.
    const uint8_t *next = desc;
    room = write_general_tlv(out_end, room, c_struct, &next, tlv_type,
                             static_cast<uint32_t>(mode), table, frame);
    *entry = next;
    return room;
}

// Walks the TLV list of (kind, msg_id) and returns the payload length: all
// that was taken from the room. An empty buffer is no shortcut: a message
// with anything to send then fails for want of room, and only one with
// nothing to send succeeds with 0. The entry header is read once, and kept
// for the last entry's test.
uint32_t encode_message_tlvs(const zel_idl_service_object *service, uint32_t kind,
                             uint32_t msg_id, const uint8_t *c_struct, uint32_t c_struct_len,
                             uint8_t *msg_buf, uint32_t msg_buf_len,
                             zel::Frame *frame) {
    const zel_idl_type_table_object *table = nullptr;
    const zel_idl_message_entry *message = find_message(service, kind, msg_id, frame, &table);
    if (message->c_struct_size > c_struct_len) fail(frame, ZEL_IDL_E_NO_ROOM);
    // A message without a structure has no fields to send.
    if (message->c_struct_size == 0 || message->tlv_list == nullptr) return 0;

    uint8_t *const out_end = msg_buf + msg_buf_len;
    uint32_t room = msg_buf_len;
    const uint8_t *entry = message->tlv_list;
    for (;;) {
        const uint32_t header = entry[0];
        if (header & ZEL_IDL_TLV_OPTIONAL) {
            room = write_entry_tlv<true>(out_end, room, c_struct, header, &entry, table, frame);
        } else {
            room = write_entry_tlv<false>(out_end, room, c_struct, header, &entry, table, frame);
        }
        if (header & ZEL_IDL_TLV_LAST) return msg_buf_len - room;
    }
}

void check_encode_arguments(const zel_idl_service_object *service, uint32_t kind,
                            const void *c_struct, uint32_t c_struct_len, const uint8_t *msg_buf,
                            uint32_t msg_buf_len, zel::Frame *frame) {
    if (kind > kMaxKind || service == nullptr) fail(frame, ZEL_IDL_E_ARGUMENT);
    if (c_struct == nullptr && c_struct_len != 0) fail(frame, ZEL_IDL_E_ARGUMENT);
    if (msg_buf == nullptr && msg_buf_len != 0) fail(frame, ZEL_IDL_E_ARGUMENT);
    if (!revision_supported(service->table_revision)) fail(frame, ZEL_IDL_E_REVISION);
}

// Returns the payload length, which the exported entry stores: one argument
// fewer to hand down, on the stack on every target.
ZEL_UNDER_FRAME uint32_t message_encode(const zel_idl_service_object *service, uint32_t kind,
                                        uint32_t msg_id, const void *c_struct,
                                        uint32_t c_struct_len, uint8_t *msg_buf,
                                        uint32_t msg_buf_len, zel::Frame *frame) {
    check_encode_arguments(service, kind, c_struct, c_struct_len, msg_buf, msg_buf_len, frame);
    return encode_message_tlvs(service, kind, msg_id, static_cast<const uint8_t *>(c_struct),
                               c_struct_len, msg_buf, msg_buf_len, frame);
}

}  // namespace

}  // namespace zel

// The length's destination is checked here, among the argument checks the
// encoder makes, and written only once the whole payload is: a failure
// leaves it as it was.
extern "C" ZEL_IDL_API int32_t zel_idl_message_encode(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const void *c_struct, uint32_t c_struct_len,
                                                      uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      uint32_t *msg_len) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    if (msg_len == nullptr) return ZEL_IDL_E_ARGUMENT;
    *msg_len = zel::message_encode(service, kind, msg_id, c_struct, c_struct_len, msg_buf,
                                   msg_buf_len, &frame);
    return ZEL_IDL_OK;
}
