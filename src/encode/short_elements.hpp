// A plain scalar at a small offset (is_short_scalar), the commonest element
// by far. Both walkers of the encoder, the framing loop and the member loop,
// write it themselves, without a call: it needs none of the general path's
// decisions, only the same room test and one fixed-width copy.
#pragma once

#include <cstdint>

#include "encode/element_encode.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"

namespace zel {

// A valid-flag distance of 0 means the optional TLV has no flag and is
// always sent.
[[gnu::always_inline]] inline bool is_absent_optional(const uint8_t *field, int32_t tlv_mode) {
    return tlv_mode > 0 && *(field - tlv_mode) == 0;
}

// The item of the short scalar descriptor at desc, from c_base, written at
// out_end - room.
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

// A whole TLV whose value is a short scalar: its length is known before
// anything is written, so header and value go out together. The tests come
// in the general path's order (valid flag, header room, value room), and
// nothing is written unless both fit.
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
    out[0] = static_cast<uint8_t>(tlv_type);
    store_le16(out + 1, n);
    copy_plain_item(out + kTlvHeaderSize, field, type);
    return room - kTlvHeaderSize - n;
}

}  // namespace zel
