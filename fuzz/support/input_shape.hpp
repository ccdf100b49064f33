// How the first bytes of a fuzz input shape a call.
//
//   decode, round trip:  [message] [shape] payload...
//   encode:              [message] [shape] [room lo] [room hi] structure bytes...
//
// The shape byte chooses how the caller's C structure is placed: bits 0-2
// misalign it (lead bytes), bit 3 gives it 16 bytes of slack past the
// message's size, bit 4 makes it one byte short of the message's size, and
// bit 5 passes a null buffer when the payload or the output room is empty.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel::fuzz {

struct Shape {
    unsigned lead;      // bytes in front of the structure, 0 to 7
    uint32_t c_len;     // what the call is told the structure holds
    bool short_struct;  // c_len is below the message's size
    bool null_when_empty;
};

inline constexpr uint32_t kSlack = 16;

inline Shape read_shape(uint8_t byte, uint32_t c_struct_size, bool allow_size_changes) {
    Shape s{};
    s.lead = byte & 7u;
    s.c_len = c_struct_size;
    s.null_when_empty = (byte & 0x20u) != 0;
    if (!allow_size_changes) return s;
    if ((byte & 0x10u) && c_struct_size > 0) {
        s.c_len = c_struct_size - 1;
        s.short_struct = true;
    } else if (byte & 0x08u) {
        s.c_len = c_struct_size + kSlack;
    }
    return s;
}

// Encodes a shape byte for the corpus generator.
inline uint8_t shape_byte(unsigned lead, bool slack, bool short_struct) {
    return static_cast<uint8_t>((lead & 7u) | (slack ? 0x08u : 0u) | (short_struct ? 0x10u : 0u));
}

}  // namespace zel::fuzz
