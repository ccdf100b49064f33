// The commonest elements, a plain scalar at a small offset (is_short_scalar)
// and a short text (is_short_string). Both walkers of the encoder, the
// framing loop and the member loop, write them themselves, without a call:
// they need none of the general path's decisions, only its tests in its
// order. A TLV whose value is one of them is written whole, header and
// value together, once every test has passed, so a failure leaves its
// bytes as unwritten as the general path's reserved header does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "encode/element_encode.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel {

// A valid-flag distance of 0 means the optional TLV has no flag and is
// always sent.
[[gnu::always_inline]] inline bool is_absent_optional(const uint8_t *field, int32_t tlv_mode) {
    return tlv_mode > 0 && *(field - tlv_mode) == 0;
}

// A text field holds bound + 1 characters. Only those are searched, so a
// field without a NUL among them is too long and nothing past it is read.
inline uint32_t text_length(const uint8_t *field, uint32_t bound, zel_idl_error_frame *frame) {
    const void *nul = std::memchr(field, 0, static_cast<size_t>(bound) + 1);
    if (nul == nullptr) fail(frame, ZEL_IDL_E_TOO_MANY);
    return static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - field);
}

inline void write_tlv_header(uint8_t *out, uint32_t tlv_type, uint32_t value_len) {
    out[0] = static_cast<uint8_t>(tlv_type);
    store_le16(out + 1, value_len);
}

// One item of N bytes at out_end - room. With N a constant the room test
// and the copy are one compare and one load/store pair.
template <uint32_t N>
[[gnu::always_inline]] inline uint32_t put_fixed_item(uint8_t *out_end, uint32_t room,
                                                      const uint8_t *src,
                                                      zel_idl_error_frame *frame) {
    if (N > room) fail(frame, ZEL_IDL_E_LENGTH);
    std::memcpy(out_end - room, src, N);
    return room - N;
}

// A short scalar's item at out_end - room. The type is dispatched once, to a
// copy of fixed width, rather than turned into a size and dispatched again
// for the copy.
[[gnu::always_inline]] inline uint32_t put_short_scalar_item(uint8_t *out_end, uint32_t room,
                                                             const uint8_t *src, uint32_t type,
                                                             zel_idl_error_frame *frame) {
    switch (type) {
        case ZEL_IDL_T_PLAIN_1: return put_fixed_item<1>(out_end, room, src, frame);
        case ZEL_IDL_T_PLAIN_2: return put_fixed_item<2>(out_end, room, src, frame);
        case ZEL_IDL_T_PLAIN_4: return put_fixed_item<4>(out_end, room, src, frame);
        default: return put_fixed_item<8>(out_end, room, src, frame);
    }
}

// A member scalar: the item at out_end - room.
[[gnu::always_inline]] inline uint32_t write_short_scalar(uint8_t *out_end, uint32_t room,
                                                          const uint8_t *c_base,
                                                          const uint8_t *desc,
                                                          zel_idl_error_frame *frame) {
    return put_short_scalar_item(out_end, room, c_base + desc[1], desc[0], frame);
}

// A member text: its 1-byte length prefix, then its characters.
[[gnu::always_inline]] inline uint32_t write_short_string(uint8_t *out_end, uint32_t room,
                                                          const uint8_t *c_base,
                                                          const uint8_t *desc,
                                                          zel_idl_error_frame *frame) {
    const uint8_t *field = c_base + desc[1];
    const uint32_t length = text_length(field, desc[2], frame);
    if (room < 1) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    out[0] = static_cast<uint8_t>(length);
    if (length > room - 1) fail(frame, ZEL_IDL_E_LENGTH);
    std::memcpy(out + 1, field, length);
    return room - 1 - length;
}

// A TLV whose value is a short scalar. The item goes in first, so that the
// header is written only once the item is known to fit.
[[gnu::always_inline]] inline uint32_t write_short_scalar_tlv(uint8_t *out_end, uint32_t room,
                                                              const uint8_t *c_base,
                                                              const uint8_t *desc,
                                                              uint32_t tlv_type, int32_t tlv_mode,
                                                              zel_idl_error_frame *frame) {
    const uint8_t *field = c_base + desc[1];
    if (is_absent_optional(field, tlv_mode)) return room;
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    const uint32_t value_room = room - kTlvHeaderSize;
    const uint32_t left = put_short_scalar_item(out_end, value_room, field, desc[0], frame);
    write_tlv_header(out_end - room, tlv_type, value_room - left);
    return left;
}

// A TLV whose value is a short text: no prefix, the TLV's length tells it.
[[gnu::always_inline]] inline uint32_t write_short_string_tlv(uint8_t *out_end, uint32_t room,
                                                              const uint8_t *c_base,
                                                              const uint8_t *desc,
                                                              uint32_t tlv_type, int32_t tlv_mode,
                                                              zel_idl_error_frame *frame) {
    const uint8_t *field = c_base + desc[1];
    if (is_absent_optional(field, tlv_mode)) return room;
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    const uint32_t length = text_length(field, desc[2], frame);
    if (length > room - kTlvHeaderSize) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    write_tlv_header(out, tlv_type, length);
    std::memcpy(out + kTlvHeaderSize, field, length);
    return room - kTlvHeaderSize - length;
}

}  // namespace zel
