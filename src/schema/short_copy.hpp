// Copies and fills of a few bytes without a call into the C library.
//
// Texts and aggregate members are mostly a handful of bytes long, and a
// call of memcpy for them costs more than the bytes; most messages' C
// structures are a few dozen bytes, and a call of memset costs about as
// much as the stores that clear them. Two moves of a fixed
// width, one from the start and one ending at the end, cover every length
// from that width to twice it; where they overlap they write the same
// bytes. Longer copies go to memcpy.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace zel {

// What one move of W bytes passes through. Up to 8 bytes it is an integer,
// which the compiler keeps in registers: on 32-bit ARM an 8-byte structure
// goes through the stack, doubling the memory operations of a move.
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

// dst and src do not overlap, so each move may store before the next
// loads: one chunk is held at a time, which leaves registers to the loops
// around the copy where they are few (32-bit ARM).
template <uint32_t W>
[[gnu::always_inline]] inline void move_ends(uint8_t *dst, const uint8_t *src, uint32_t n) {
    using Chunk = typename MoveChunk<W>::type;
    Chunk chunk;
    std::memcpy(&chunk, src, W);
    std::memcpy(dst, &chunk, W);
    // The second move reads back from the source's end, which the loops
    // that step past a copy form too: gcc for 32-bit ARM then forms it once
    // and reads at an offset from it, about three instructions fewer an
    // aggregate item than with the start and n - W.
    const uint8_t *src_end = src + n;
    std::memcpy(&chunk, src_end - W, W);
    std::memcpy(dst + n - W, &chunk, W);
}

// Copies n bytes, n below 8; dst and src do not overlap.
[[gnu::always_inline]] inline void copy_below_8(uint8_t *dst, const uint8_t *src, uint32_t n) {
    if (n >= 4) {
        move_ends<4>(dst, src, n);
    } else if (n >= 2) {
        move_ends<2>(dst, src, n);
    } else if (n != 0) {
        dst[0] = src[0];
    }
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
    } else {
        copy_below_8(dst, src, n);
    }
}

// The same for an n known to be at most 16, one test fewer: the texts of
// most aggregates are bound to 16 characters or fewer.
[[gnu::always_inline]] inline void copy_at_most_16(uint8_t *dst, const uint8_t *src, uint32_t n) {
    if (n >= 8) {
        move_ends<8>(dst, src, n);
    } else {
        copy_below_8(dst, src, n);
    }
}

// A copy whose size is the same for every item of an array, dispatched once
// for the array: the form of copy_short that its size takes. kAny is
// copy_short itself, dispatching on every copy.
enum class CopyForm : uint8_t { kNone, kByte, kEnds2, kEnds4, kEnds8, kCall, kAny };

inline CopyForm copy_form(uint32_t n) {
    if (n > 16) return CopyForm::kCall;
    if (n >= 8) return CopyForm::kEnds8;
    if (n >= 4) return CopyForm::kEnds4;
    if (n >= 2) return CopyForm::kEnds2;
    return n != 0 ? CopyForm::kByte : CopyForm::kNone;
}

// copy_short for an n of form F.
template <CopyForm F>
[[gnu::always_inline]] inline void copy_in_form(uint8_t *dst, const uint8_t *src, uint32_t n) {
    if constexpr (F == CopyForm::kByte) {
        dst[0] = src[0];
    } else if constexpr (F == CopyForm::kEnds2) {
        move_ends<2>(dst, src, n);
    } else if constexpr (F == CopyForm::kEnds4) {
        move_ends<4>(dst, src, n);
    } else if constexpr (F == CopyForm::kEnds8) {
        move_ends<8>(dst, src, n);
    } else if constexpr (F == CopyForm::kCall) {
        std::memcpy(dst, src, n);
    } else if constexpr (F == CopyForm::kAny) {
        copy_short(dst, src, n);
    }
}

// body(form), form a std::integral_constant of the form of a copy of n
// bytes: the form made a constant once, for a loop of such copies.
template <typename Body>
[[gnu::always_inline]] inline auto in_copy_form(uint32_t n, Body body) {
    switch (copy_form(n)) {
        case CopyForm::kNone: return body(std::integral_constant<CopyForm, CopyForm::kNone>{});
        case CopyForm::kByte: return body(std::integral_constant<CopyForm, CopyForm::kByte>{});
        case CopyForm::kEnds2: return body(std::integral_constant<CopyForm, CopyForm::kEnds2>{});
        case CopyForm::kEnds4: return body(std::integral_constant<CopyForm, CopyForm::kEnds4>{});
        case CopyForm::kEnds8: return body(std::integral_constant<CopyForm, CopyForm::kEnds8>{});
        default: return body(std::integral_constant<CopyForm, CopyForm::kCall>{});
    }
}

template <uint32_t W>
[[gnu::always_inline]] inline void clear_ends(uint8_t *dst, uint32_t n) {
    struct Chunk {
        uint8_t b[W];
    };
    const Chunk zero{};
    std::memcpy(dst, &zero, W);
    std::memcpy(dst + n - W, &zero, W);
}

#if defined(__arm__) && defined(__clang__)
// Clears the 8 bytes at dst, which lies on a 4-byte boundary.
[[gnu::always_inline]] inline void clear_word_pair(uint8_t *dst) {
    const uint64_t zero = 0;
    std::memcpy(__builtin_assume_aligned(dst, 4), &zero, sizeof zero);
}
#endif

// Sets n bytes to zero, nothing outside them. From 16 to 64 bytes, two
// moves of 16 from the start and two ending at the end, which meet.
[[gnu::always_inline]] inline void clear_short(uint8_t *dst, uint32_t n) {
    if (n >= 16) {
        if (n > 64) {
            std::memset(dst, 0, n);
            return;
        }
#if defined(__arm__) && defined(__clang__)
        // 32-bit ARM has no 16-byte store in the general registers, and
        // its paired store needs a word boundary: told of one, clang pairs
        // the stores, so a structure of whole words on a word boundary, the
        // common case, clears in half of them. gcc stores single words
        // either way, and keeps the path below.
        if (((reinterpret_cast<uintptr_t>(dst) | n) & 3u) == 0) {
            uint8_t *end = dst + n;
            clear_word_pair(dst), clear_word_pair(dst + 8);
            clear_word_pair(end - 16), clear_word_pair(end - 8);
            if (n > 32) {
                clear_word_pair(dst + 16), clear_word_pair(dst + 24);
                clear_word_pair(end - 32), clear_word_pair(end - 24);
            }
            return;
        }
#endif
        clear_ends<16>(dst, n);                    // [0, 16) and [n - 16, n)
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
