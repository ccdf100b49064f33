// Hand-written TLV codecs, one per shape: the wire form the library writes
// for that shape's tables, coded by hand for that shape alone. They are the
// limit a table-driven codec can hope to reach, so they check what the
// library checks (room, bounds, lengths, repeated, unknown and missing TLVs)
// and no more. The decoders clear the structure first, as the library does.
#pragma once

#include <cstdint>
#include <cstring>

#include "shapes/shapes.hpp"

namespace bench::hand {

int32_t encode(const SmallMsg &m, uint8_t *out, uint32_t room, uint32_t *len);
int32_t decode(const uint8_t *in, uint32_t len, SmallMsg *m);
int32_t encode(const MediumMsg &m, uint8_t *out, uint32_t room, uint32_t *len);
int32_t decode(const uint8_t *in, uint32_t len, MediumMsg *m);
int32_t encode(const BulkMsg &m, uint8_t *out, uint32_t room, uint32_t *len);
int32_t decode(const uint8_t *in, uint32_t len, BulkMsg *m);

// Shared pieces of the hand-written codecs.
inline uint8_t *put_header(uint8_t *p, uint8_t type, uint32_t len) {
    p[0] = type;
    p[1] = static_cast<uint8_t>(len);
    p[2] = static_cast<uint8_t>(len >> 8);
    return p + 3;
}

template <typename T>
inline uint8_t *put(uint8_t *p, T v) {
    std::memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

template <typename T>
inline T get(const uint8_t *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// One TLV of a payload being read: the walk stops with a status at the
// first header that does not fit.
struct TlvReader {
    const uint8_t *p;
    uint32_t left;

    // 1 when a TLV was read, 0 at the clean end, a negative status else.
    int32_t next(uint32_t *type, uint32_t *len, const uint8_t **value) {
        if (left == 0) return 0;
        if (left < 3) return ZEL_IDL_E_LENGTH;
        *type = p[0];
        *len = static_cast<uint32_t>(p[1]) | (static_cast<uint32_t>(p[2]) << 8);
        left -= 3;
        if (*len > left) return ZEL_IDL_E_LENGTH;
        *value = p + 3;
        p += 3 + *len;
        left -= *len;
        return 1;
    }
};

}  // namespace bench::hand
