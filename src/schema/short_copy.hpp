// Copies and fills of a few bytes without a call into the C library.
//
// Texts, scalars and aggregate members are mostly a handful of bytes long,
// and a call of memcpy for them costs more than the bytes; most messages'
// C structures are a few dozen bytes. Two moves of a fixed width, one from
// the start and one ending at the end, cover every length from that width
// to twice it; where they overlap they write the same bytes. Longer copies
// go to the C library.
#pragma once

#include <cstdint>
#include <cstring>

#include "schema/size_range.hpp"

namespace zel {

// What one move of W bytes passes through: up to 8 bytes an integer, which
// stays in registers.
template <uint32_t W>
struct MoveChunk {
    struct type {
        uint8_t b[W];
    };
};
template <>
struct MoveChunk<2> {
    using type = uint16_t;
};
template <>
struct MoveChunk<4> {
    using type = uint32_t;
};
template <>
struct MoveChunk<8> {
    using type = uint64_t;
};

// n from W to 2W; dst and src do not overlap.
template <uint32_t W>
[[gnu::always_inline]] inline void move_ends(uint8_t *dst, const uint8_t *src, uint32_t n) {
    using Chunk = typename MoveChunk<W>::type;
    Chunk chunk;
    std::memcpy(&chunk, src, W);
    std::memcpy(dst, &chunk, W);
    std::memcpy(&chunk, src + n - W, W);
    std::memcpy(dst + n - W, &chunk, W);
}

// Copies n bytes; dst and src do not overlap. Nothing is read or written
// outside the n bytes of each.
[[gnu::always_inline]] inline void copy_short(uint8_t *dst, const uint8_t *src, uint32_t n) {
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(dst, src, n);
        } else {
            move_ends<8>(dst, src, n);
        }
    } else if (n >= 4) {
        move_ends<4>(dst, src, n);
    } else if (n >= 2) {
        move_ends<2>(dst, src, n);
    } else if (n != 0) {
        dst[0] = src[0];
    }
}

// The sizes copy_short takes one path for, below the C library's.
inline constexpr SizeRange kCopyShortPaths[] = {{1, 1}, {2, 3}, {4, 7}, {8, 16}};

template <uint32_t W>
[[gnu::always_inline]] inline void clear_ends(uint8_t *dst, uint32_t n) {
    struct Chunk {
        uint8_t b[W];
    };
    const Chunk zero{};
    std::memcpy(dst, &zero, W);
    std::memcpy(dst + n - W, &zero, W);
}

// Sets n bytes to zero, nothing outside them. From 16 to 64 bytes, two
// moves of 16 from the start and two ending at the end, which meet.
[[gnu::always_inline]] inline void clear_short(uint8_t *dst, uint32_t n) {
    if (n >= 16) {
        if (n > 64) {
            std::memset(dst, 0, n);
            return;
        }
        clear_ends<16>(dst, n);                        // [0, 16) and [n - 16, n)
        if (n > 32) clear_ends<16>(dst + 16, n - 32);  // [16, 32) and [n - 32, n - 16)
    } else if (n >= 8) {
        clear_ends<8>(dst, n);
    } else if (n >= 4) {
        clear_ends<4>(dst, n);
    } else if (n >= 2) {
        clear_ends<2>(dst, n);
    } else if (n != 0) {
        dst[0] = 0;
    }
}

}  // namespace zel
