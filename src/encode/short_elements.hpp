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

// A member scalar: the item at out_end - room.
[[gnu::always_inline]] inline uint32_t write_short_scalar(uint8_t *out_end, uint32_t room,
                                                          const uint8_t *c_base,
                                                          const uint8_t *desc,
                                                          zel_idl_error_frame *frame) {
    const uint32_t type = desc[0];
    const uint32_t n = 1u << type;
    if (n > room) fail(frame, ZEL_IDL_E_LENGTH);
    copy_plain_item(out_end - room, c_base + desc[1], type);
    return room - n;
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

inline void write_tlv_header(uint8_t *out, uint32_t tlv_type, uint32_t value_len) {
    out[0] = static_cast<uint8_t>(tlv_type);
    store_le16(out + 1, value_len);
}

// A TLV whose value is a short scalar.
[[gnu::always_inline]] inline uint32_t write_short_scalar_tlv(uint8_t *out_end, uint32_t room,
                                                              const uint8_t *c_base,
                                                              const uint8_t *desc,
                                                              uint32_t tlv_type, int32_t tlv_mode,
                                                              zel_idl_error_frame *frame) {
    const uint32_t type = desc[0];
    const uint8_t *field = c_base + desc[1];
    if (is_absent_optional(field, tlv_mode)) return room;
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    const uint32_t n = 1u << type;
    if (n > room - kTlvHeaderSize) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    write_tlv_header(out, tlv_type, n);
    copy_plain_item(out + kTlvHeaderSize, field, type);
    return room - kTlvHeaderSize - n;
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
