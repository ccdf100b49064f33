// Unaligned little-endian loads and stores. Descriptors, payloads and the
// fields of caller structures carry no alignment guarantee, so every
// multi-byte access goes through memcpy, which compilers turn into a plain
// load where the target allows it.
#pragma once

#include <cstdint>
#include <cstring>

namespace zel {

inline uint16_t load_le16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t load_le24(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t load_le32(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);  // the hosts served are little-endian
    return v;
}

// One 16-bit store where the target allows it at any address, not two
// byte stores (the hosts served are little-endian).
inline void store_le16(uint8_t *p, uint32_t v) {
    const uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(p, &h, sizeof h);
}

// Host-order 32-bit fields of a caller's C structure (C length fields,
// enum items), which may lie at any address the descriptor names.
inline uint32_t load_u32(const void *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_u32(void *p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// One plain item of 1 << type bytes (type 0 to 3). Each size is a copy of
// fixed width, which compilers turn into one load and one store instead of
// a call for a handful of bytes.
inline void copy_plain_item(uint8_t *dst, const uint8_t *src, uint32_t type) {
    switch (type) {
        case 0: std::memcpy(dst, src, 1); return;
        case 1: std::memcpy(dst, src, 2); return;
        case 2: std::memcpy(dst, src, 4); return;
        default: std::memcpy(dst, src, 8); return;
    }
}

// A block copy of size bytes, any size; copying nothing still must not hand
// memcpy a pointer it may not accept.
inline void copy_bytes(uint8_t *dst, const uint8_t *src, uint32_t size) {
    if (size != 0) std::memcpy(dst, src, size);
}

}  // namespace zel
