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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encode/element_encode.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "schema/short_copy.hpp"
#include "zel_idl.h"

namespace zel {

// A single aggregate at an offset below 256 is its type byte, its offset
// byte and its struct reference: no further flag byte, no array, no
// value-check index.
inline bool is_short_struct_item(uint8_t flags_byte0) { return flags_byte0 == ZEL_IDL_T_STRUCT; }
inline constexpr uint32_t kShortStructItemSize = 4;

// A variable plain array whose flags fit in one byte: the type code 0 to 3,
// ARRAY and VARLEN, no further flag byte, and so no COUNT32, COUNT_FROM_TLV,
// SPLIT_COUNT, SPLIT_DATA or value-check index; it always has a length
// prefix. Its offset is 1 or 2 bytes (OFFSET16), its bound and prefix 1 or 2
// (COUNT16), then comes the distance of its C length field.
inline bool is_short_plain_var_array(uint8_t flags_byte0) {
    constexpr uint8_t kNotPlain = ZEL_IDL_T_ENUM_1;  // the bit that type codes 4 to 7 share
    constexpr uint8_t kFixed = kNotPlain | ZEL_IDL_F_EXT1 | ZEL_IDL_F_VARLEN | ZEL_IDL_F_ARRAY;
    return (flags_byte0 & kFixed) == (ZEL_IDL_F_VARLEN | ZEL_IDL_F_ARRAY);
}
inline uint32_t plain_var_array_offset_size(uint8_t flags_byte0) {
    return (flags_byte0 & ZEL_IDL_F_OFFSET16) ? 2 : 1;
}
inline uint32_t plain_var_array_count_size(uint8_t flags_byte0) {
    return (flags_byte0 & ZEL_IDL_F_COUNT16) ? 2 : 1;
}

// A valid-flag distance of 0 means the optional TLV has no flag and is
// always sent.
[[gnu::always_inline]] inline bool is_absent_optional(const uint8_t *field, int32_t tlv_mode) {
    return tlv_mode > 0 && *(field - tlv_mode) == 0;
}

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
    // A 32-bit word takes the 32-bit count: the 64-bit one is a call into
    // the compiler's runtime on 32-bit targets.
    if constexpr (sizeof(Word) <= sizeof(uint32_t)) {
        *at = static_cast<uint32_t>(__builtin_ctz(z)) / 8;
    } else {
        *at = static_cast<uint32_t>(__builtin_ctzll(z)) / 8;
    }
    return true;
}

// Where the first NUL lies among the n bytes at field, n at least
// sizeof(Word), a word at a time: the last word is the one that ends with
// the field, overlapping bytes already known not to be 0.
template <typename Word>
[[gnu::always_inline]] inline bool find_nul_by_words(const uint8_t *field, uint32_t n,
                                                     uint32_t *at) {
    const uint32_t last = n - static_cast<uint32_t>(sizeof(Word));
    uint32_t i = 0;
    for (; i < last; i += sizeof(Word)) {
        if (first_zero_byte<Word>(field + i, at)) {
            *at += i;
            return true;
        }
    }
    if (!first_zero_byte<Word>(field + last, at)) return false;
    *at += last;
    return true;
}

// Fields up to this size are searched a word at a time, without a call;
// the C library's search, with its vector loads, wins on longer ones. Hosts
// with 16-byte compares search fields of 16 to 64 bytes in blocks (below);
// the others search those in words, a text of 16 characters in a 33-byte
// field for about 20 instructions less than the C library's search takes
// on 32-bit ARM.
#if defined(__SSE2__)
inline constexpr uint32_t kMaxWordSearch = 16;
#else
inline constexpr uint32_t kMaxWordSearch = 64;
#endif

// Fields up to this size, four words, are searched in straight code when
// all the fields of an array have one size (TextForm).
inline constexpr uint32_t kMaxStraightWords = 16;

// Where the first NUL lies among the n bytes at field, n from 4·K - 3 to
// 4·K and at least 4, in K 32-bit words from word I on: those at 0, 4, and
// so on, and the last ending with the field, overlapping bytes of the one
// before it that are tested first. Straight code, without a loop's steps,
// for an array whose fields all have one size.
template <uint32_t K, uint32_t I = 0>
[[gnu::always_inline]] inline bool find_nul_in_words(const uint8_t *field, uint32_t n,
                                                     uint32_t *at) {
    const uint32_t start = I + 1 < K ? 4 * I : n - 4;
    if (first_zero_byte<uint32_t>(field + start, at)) {
        *at += start;
        return true;
    }
    if constexpr (I + 1 < K) {
        return find_nul_in_words<K, I + 1>(field, n, at);
    } else {
        return false;
    }
}

#if defined(__SSE2__)
// Fields of 16 bytes up to this size are searched 16 bytes at a time where
// the host has 16-byte compares: a text that ends early costs one or two
// compares, where two words cost twice as much and the C library's search a
// call and its set-up; longer fields go to the C library, which is as quick
// once a text is long.
inline constexpr uint32_t kMaxBlockSearch = 64;

// Where the first NUL lies among the n bytes at field, n from 16 to
// kMaxBlockSearch, 16 bytes at a time: the last block is the one that ends
// with the field, overlapping bytes already known not to be 0.
[[gnu::always_inline]] inline bool find_nul_by_blocks(const uint8_t *field, uint32_t n,
                                                      uint32_t *at) {
    const uint32_t last = n - 16;
    for (uint32_t i = 0;; i += 16) {
        const uint32_t start = i < last ? i : last;
        __m128i block;
        std::memcpy(&block, field + start, sizeof block);
        const uint32_t zeros = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
        if (zeros != 0) {
            *at = start + static_cast<uint32_t>(__builtin_ctz(zeros));
            return true;
        }
        if (start == last) return false;
    }
}

// The same for n from 16 to 32: the first block, then the one that ends
// with the field, which for 16 is the first again.
[[gnu::always_inline]] inline bool find_nul_in_two_blocks(const uint8_t *field, uint32_t n,
                                                          uint32_t *at) {
    __m128i block;
    std::memcpy(&block, field, sizeof block);
    uint32_t zeros = static_cast<uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    if (__builtin_expect(zeros != 0, 1)) {  // texts end well before their bound
        *at = static_cast<uint32_t>(__builtin_ctz(zeros));
        return true;
    }
    const uint32_t last = n - 16;
    std::memcpy(&block, field + last, sizeof block);
    zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
    if (zeros == 0) return false;
    *at = last + static_cast<uint32_t>(__builtin_ctz(zeros));
    return true;
}
#endif

// A text field holds bound + 1 characters. Only those are searched, so a
// field without a NUL among them is too long and nothing past it is read.
[[gnu::always_inline]] inline bool find_text_length(const uint8_t *field, uint32_t bound,
                                                    uint32_t *length) {
    const uint32_t n = bound + 1;  // bound has at most 16 bits
#if defined(__SSE2__)
    if (n >= 16 && n <= kMaxBlockSearch) return find_nul_by_blocks(field, n, length);
#endif
    if (n > kMaxWordSearch) {
        const void *nul = std::memchr(field, 0, n);
        if (nul == nullptr) return false;
        *length = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - field);
        return true;
    }
    if (sizeof(uintptr_t) >= 8 && n >= 8) return find_nul_by_words<uint64_t>(field, n, length);
    if (n >= 4) return find_nul_by_words<uint32_t>(field, n, length);
    for (uint32_t i = 0; i < n; ++i) {
        if (field[i] == 0) {
            *length = i;
            return true;
        }
    }
    return false;
}

// A text search whose bound is the same for every item of an array,
// dispatched once for the array: the form find_text_length takes for it.
// Hosts with 16-byte compares search fields of 16 to 32 bytes as two
// blocks; the others search fields of 4 to 16 bytes in 1 to 4 words.
enum class TextForm : uint8_t { kAny, kTwoBlocks, kWords1, kWords2, kWords3, kWords4 };

inline TextForm text_form(uint32_t bound) {
    const uint32_t n = bound + 1;
#if defined(__SSE2__)
    if (n >= 16 && n <= 32) return TextForm::kTwoBlocks;
#else
    if (n >= 4 && n <= kMaxStraightWords) {
        return static_cast<TextForm>(static_cast<uint32_t>(TextForm::kWords1) + (n - 1) / 4);
    }
#endif
    return TextForm::kAny;
}

template <TextForm T>
[[gnu::always_inline]] inline bool find_text_length_in(const uint8_t *field, uint32_t bound,
                                                       uint32_t *length) {
#if defined(__SSE2__)
    if constexpr (T == TextForm::kTwoBlocks) {
        return find_nul_in_two_blocks(field, bound + 1, length);
    }
#endif
    if constexpr (T >= TextForm::kWords1) {
        constexpr uint32_t kWords =
            static_cast<uint32_t>(T) - static_cast<uint32_t>(TextForm::kWords1) + 1;
        return find_nul_in_words<kWords>(field, bound + 1, length);
    }
    return find_text_length(field, bound, length);
}

// The member loop's and the general path's: the C library's search, a call
// that keeps the walkers' frames, which every level of nesting repeats, as
// small as they were.
inline uint32_t text_length(const uint8_t *field, uint32_t bound, zel::Frame *frame) {
    const void *nul = std::memchr(field, 0, static_cast<size_t>(bound) + 1);
    if (nul == nullptr) fail(frame, ZEL_IDL_E_TOO_MANY);
    return static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - field);
}

inline void write_tlv_header(uint8_t *out, uint32_t tlv_type, uint32_t value_len) {
    out[0] = static_cast<uint8_t>(tlv_type);
    store_le16(out + 1, value_len);
}

// One item of N bytes at out_end - room. With N a constant the room test
// and the copy are one compare and one load/store pair.
template <uint32_t N>
[[gnu::always_inline]] inline uint32_t put_fixed_item(uint8_t *out_end, uint32_t room,
                                                      const uint8_t *src,
                                                      zel::Frame *frame) {
    if (N > room) fail(frame, ZEL_IDL_E_LENGTH);
    std::memcpy(out_end - room, src, N);
    return room - N;
}

// A short scalar's item at out_end - room. The type is dispatched once, to a
// copy of fixed width, rather than turned into a size and dispatched again
// for the copy.
[[gnu::always_inline]] inline uint32_t put_short_scalar_item(uint8_t *out_end, uint32_t room,
                                                             const uint8_t *src, uint32_t type,
                                                             zel::Frame *frame) {
    switch (type) {
        case ZEL_IDL_T_PLAIN_1: return put_fixed_item<1>(out_end, room, src, frame);
        case ZEL_IDL_T_PLAIN_2: return put_fixed_item<2>(out_end, room, src, frame);
        case ZEL_IDL_T_PLAIN_4: return put_fixed_item<4>(out_end, room, src, frame);
        default: return put_fixed_item<8>(out_end, room, src, frame);
    }
}

// A member scalar: the item at out_end - room.
[[gnu::always_inline]] inline uint32_t write_short_scalar(uint8_t *out_end, uint32_t room,
                                                          const uint8_t *c_base,
                                                          const uint8_t *desc,
                                                          zel::Frame *frame) {
    return put_short_scalar_item(out_end, room, c_base + desc[1], desc[0], frame);
}

// A member scalar at a 16-bit offset.
[[gnu::always_inline]] inline uint32_t write_wide_scalar(uint8_t *out_end, uint32_t room,
                                                         const uint8_t *c_base,
                                                         const uint8_t *desc,
                                                         zel::Frame *frame) {
    return put_short_scalar_item(out_end, room, c_base + load_le16(desc + 1),
                                 desc[0] & ZEL_IDL_T_MASK, frame);
}

// A member text: its 1-byte length prefix, then its characters.
[[gnu::always_inline]] inline uint32_t write_short_string(uint8_t *out_end, uint32_t room,
                                                          const uint8_t *c_base,
                                                          const uint8_t *desc,
                                                          zel::Frame *frame) {
    const uint8_t *field = c_base + desc[1];
    const uint32_t length = text_length(field, desc[2], frame);
    if (room < 1) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    out[0] = static_cast<uint8_t>(length);
    if (length > room - 1) fail(frame, ZEL_IDL_E_LENGTH);
    std::memcpy(out + 1, field, length);
    return room - 1 - length;
}

// A TLV that does not fit: the general path tests the room for the header
// before the room for the value, so the header's failure wins.
[[noreturn]] inline void fail_tlv_room(uint32_t room, zel::Frame *frame) {
    fail(frame, room < kTlvHeaderSize ? ZEL_IDL_E_NO_ROOM : ZEL_IDL_E_LENGTH);
}

// A TLV whose value is one scalar of N bytes at field, header and value
// written together once both fit: one room test, and the header as one
// store of four bytes whose last the item then overwrites (the hosts served
// are little-endian).
template <uint32_t N>
[[gnu::always_inline]] inline uint32_t put_scalar_tlv(uint8_t *out_end, uint32_t room,
                                                      const uint8_t *field, uint32_t tlv_type,
                                                      zel::Frame *frame) {
    if (room < kTlvHeaderSize + N) fail_tlv_room(room, frame);
    uint8_t *out = out_end - room;
    store_u32(out, tlv_type | N << 8);
    std::memcpy(out + kTlvHeaderSize, field, N);
    return room - kTlvHeaderSize - N;
}

// A TLV whose value is a plain scalar of the given type code, dispatched
// once to a copy of fixed width; 32-bit values, the commonest, first.
[[gnu::always_inline]] inline uint32_t write_scalar_tlv(uint8_t *out_end, uint32_t room,
                                                        const uint8_t *field, uint32_t type,
                                                        uint32_t tlv_type,
                                                        zel::Frame *frame) {
    if (type == ZEL_IDL_T_PLAIN_4) return put_scalar_tlv<4>(out_end, room, field, tlv_type, frame);
    if (type == ZEL_IDL_T_PLAIN_1) return put_scalar_tlv<1>(out_end, room, field, tlv_type, frame);
    if (type == ZEL_IDL_T_PLAIN_2) return put_scalar_tlv<2>(out_end, room, field, tlv_type, frame);
    return put_scalar_tlv<8>(out_end, room, field, tlv_type, frame);
}

// A TLV whose value is a short text: no prefix, the TLV's length tells it.
// The text is measured first, so that one room test covers header and
// value; a failure still reports what the general path's order gives,
// which tests the room for the header before the text.
[[gnu::always_inline]] inline uint32_t write_text_tlv(uint8_t *out_end, uint32_t room,
                                                      const uint8_t *field, uint32_t bound,
                                                      uint32_t tlv_type,
                                                      zel::Frame *frame) {
    uint32_t length;
    if (!find_text_length(field, bound, &length)) {
        fail(frame, room < kTlvHeaderSize ? ZEL_IDL_E_NO_ROOM : ZEL_IDL_E_TOO_MANY);
    }
    if (room < kTlvHeaderSize + length) fail_tlv_room(room, frame);
    uint8_t *out = out_end - room;
    write_tlv_header(out, tlv_type, length);
    copy_short(out + kTlvHeaderSize, field, length);
    return room - kTlvHeaderSize - length;
}

}  // namespace zel
