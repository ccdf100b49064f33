// The length of a NUL-terminated text, searched within its field only: a
// text field holds bound + 1 characters (a wide text bound + 1 units), and
// a field with no terminator among them is longer than its bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "schema/bytes.hpp"
#include "schema/size_range.hpp"
#include "schema/target_knobs.hpp"

namespace zel {

// The bytes of word w that are 0 have their top bit set in the result. A
// borrow can mark a byte above a zero byte too, never one below it, so the
// lowest mark is the first zero byte in memory on the little-endian hosts
// served.
template <typename Word>
[[gnu::always_inline]] inline Word zero_bytes(Word w) {
    constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
    return (w - kOnes) & ~w & (kOnes << 7);
}

// The index of the first zero byte of the word at p, if any.
template <typename Word>
[[gnu::always_inline]] inline bool first_zero_byte(const uint8_t *p, uint32_t *at) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    const Word z = zero_bytes(w);
    if (z == 0) return false;
    if constexpr (sizeof(Word) <= sizeof(uint32_t)) {
        *at = static_cast<uint32_t>(__builtin_ctz(z)) / 8;
    } else {
        *at = static_cast<uint32_t>(__builtin_ctzll(z)) / 8;
    }
    return true;
}

// The first NUL among the n bytes at field, n at least sizeof(Word), a word
// at a time; the last word ends with the field, overlapping bytes already
// known not to be 0.
template <typename Word>
[[gnu::always_inline]] inline bool find_nul_by_words(const uint8_t *field, uint32_t n,
                                                     uint32_t *at) {
    constexpr uint32_t W = sizeof(Word);
    const uint32_t last = n - W;
    // Fields of up to four words, the commonest, in straight code: the
    // first word, the second and third where the field reaches past them,
    // and the last.
    if (n <= 4 * W) {
        if (first_zero_byte<Word>(field, at)) return true;
        if (n > 2 * W) {
            if (first_zero_byte<Word>(field + W, at)) {
                *at += W;
                return true;
            }
            if (n > 3 * W && first_zero_byte<Word>(field + 2 * W, at)) {
                *at += 2 * W;
                return true;
            }
        }
        if (!first_zero_byte<Word>(field + last, at)) return false;
        *at += last;
        return true;
    }
    for (uint32_t i = 0; i < last; i += W) {
        if (first_zero_byte<Word>(field + i, at)) {
            *at += i;
            return true;
        }
    }
    if (!first_zero_byte<Word>(field + last, at)) return false;
    *at += last;
    return true;
}

// Where the first NUL lies among the bound + 1 bytes at field; false when
// there is none among them.
[[gnu::always_inline]] inline bool find_text_length(const uint8_t *field, uint32_t bound,
                                                    uint32_t *length) {
    const uint32_t n = bound + 1;  // bound has at most 16 bits
    if (n > knobs::kMaxWordSearch) {
        const void *nul = std::memchr(field, 0, n);
        if (nul == nullptr) return false;
        *length = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - field);
        return true;
    }
    if (knobs::kWideWords && n >= 8) return find_nul_by_words<uint64_t>(field, n, length);
    if (n >= 4) return find_nul_by_words<uint32_t>(field, n, length);
    for (uint32_t i = 0; i < n; ++i) {
        if (field[i] == 0) {
            *length = i;
            return true;
        }
    }
    return false;
}

// The bounds for which find_text_length searches in straight code, words
// of the target's width: fields of from one to four words, short of those
// left to the C library.
inline constexpr uint32_t kTextSearchWord = knobs::kWideWords ? 8 : 4;
inline constexpr SizeRange kTextSearchPaths[] = {
    {kTextSearchWord - 1,
     (4 * kTextSearchWord < knobs::kMaxWordSearch ? 4 * kTextSearchWord : knobs::kMaxWordSearch) -
         1}};
static_assert(2 * kTextSearchWord <= knobs::kMaxWordSearch);

// The units of a wide text before its zero unit, among bound + 1 units.
[[gnu::always_inline]] inline bool find_wide_text_length(const uint8_t *field, uint32_t bound,
                                                         uint32_t *length) {
    for (uint32_t i = 0; i <= bound; ++i) {
        if (load_le16(field + 2 * static_cast<size_t>(i)) == 0) {
            *length = i;
            return true;
        }
    }
    return false;
}

}  // namespace zel
