// The name an input is kept under, in the corpus and as an artifact: a
// 64-bit FNV-1a hash in 16 hex digits. Plain arithmetic on the bytes, so the
// crash and timeout handlers may call it from a signal handler.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel::fuzz::standalone {

inline constexpr size_t kHashDigits = 16;

inline uint64_t input_hash(const uint8_t *data, size_t size) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001B3ull;
    }
    return h;
}

// Writes exactly kHashDigits characters, no terminator.
inline void hash_digits(uint64_t h, char *out) {
    for (size_t i = 0; i < kHashDigits; ++i) {
        out[kHashDigits - 1 - i] = "0123456789abcdef"[h & 15u];
        h >>= 4;
    }
}

}  // namespace zel::fuzz::standalone
