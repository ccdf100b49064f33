// Taking bytes from the value of the TLV being decoded.
//
// The read position is a cursor and the bytes still unread in the value are
// a length; every take tests the length first, so nothing past the value is
// read and no end pointer is needed.
#pragma once

#include <cstdint>

#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"

namespace zel {

// Returns the cursor's bytes and moves it past size of them; fails with
// ZEL_IDL_E_LENGTH when fewer than size are left.
inline const uint8_t *take_wire(const uint8_t **in_cursor, uint32_t *remaining, uint64_t size,
                                zel::Frame *frame) {
    if (size > *remaining) fail(frame, ZEL_IDL_E_LENGTH);
    const uint8_t *p = *in_cursor;
    *in_cursor = p + size;
    *remaining -= static_cast<uint32_t>(size);
    return p;
}

// A length prefix of 1, 2 or 4 bytes; of the 4-byte form only the low two
// bytes carry the count.
inline uint32_t take_length_prefix(const uint8_t **in_cursor, uint32_t *remaining,
                                   uint32_t width, zel::Frame *frame) {
    const uint8_t *p = take_wire(in_cursor, remaining, width, frame);
    return width == 1 ? p[0] : load_le16(p);
}

}  // namespace zel
