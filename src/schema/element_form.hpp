// An element's form: what its items are and where its count comes from,
// decided from its descriptor's flags in one place for both directions.
//
// The encoder and the decoder each have one kernel per form; a kernel is
// used in every context a form appears in (a TLV's value, an aggregate's
// member), with the context a template parameter. read_element() is the one
// entry: it reads the descriptor and hands it, as an Element, to the
// kernel; read_member() does the same for an aggregate's members. A plain
// scalar at a one- or two-byte offset and a short text, the commonest
// elements, are handed over with flags the compiler can see, so that the
// kernel's tests of every other form fold away for them.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "schema/descriptor.hpp"
#include "schema/size_range.hpp"
#include "zel_idl.h"

// Kernels are handed to read_element() as lambdas, which must inline into
// it like the kernels themselves.
#define ZEL_INLINE __attribute__((always_inline))

namespace zel {

// Where an element stands: as a TLV's whole value, or as a member of an
// aggregate. A text carries its own length prefix only as a member, and
// only a TLV's value has a header and may have a valid flag.
enum class Context : uint8_t { tlv_value, member };

// What one item is.
enum class Items : uint8_t {
    plain,      // 1, 2, 4 or 8 bytes, travelling as they lie
    enum_items, // a 32-bit C value, 1 or 2 bytes on the wire
    text,       // characters up to a NUL, without it on the wire
    wide_text,  // 16-bit units up to a zero unit, without it on the wire
    aggregate,  // the members of an aggregate type, one after another
};

struct Element : Descriptor {
    Items items() const {
        const uint32_t t = type();
        if (t <= ZEL_IDL_T_PLAIN_8) {
            return has(ZEL_IDL_F_WIDE_STRING) ? Items::wide_text : Items::plain;
        }
        if (t <= ZEL_IDL_T_ENUM_2) return Items::enum_items;
        return t == ZEL_IDL_T_STRING ? Items::text : Items::aggregate;
    }
    // Bytes an item takes on the wire, as a shift; texts, one-byte enums
    // and aggregates count one per byte.
    [[gnu::always_inline]] uint32_t wire_shift() const {
        const uint32_t t = type();
        if (t <= ZEL_IDL_T_PLAIN_8) return t;
        return t == ZEL_IDL_T_ENUM_2 ? 1u : 0u;
    }
    bool is_array() const { return has(ZEL_IDL_F_ARRAY); }
    bool is_variable() const { return has(ZEL_IDL_F_ARRAY) && has(ZEL_IDL_F_VARLEN); }
    // The count halves of a split array: the count alone, or the items alone
    // with the count read back from the C length field.
    bool split_count() const { return has(ZEL_IDL_F_SPLIT_COUNT); }
    bool split_data() const { return has(ZEL_IDL_F_SPLIT_DATA); }
    // A variable array counted from the bytes left in its TLV value.
    bool count_from_length() const { return has(ZEL_IDL_F_COUNT_FROM_TLV); }
    bool checked() const { return has(ZEL_IDL_F_VALUE_CHECK); }
    // Width of the length prefix in front of a variable array's items, 0
    // when the TLV's length or a split count element carries the count.
    uint32_t prefix_width() const {
        if (!is_variable() || has(ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA)) return 0;
        if (has(ZEL_IDL_F_COUNT32)) return 4;
        return has(ZEL_IDL_F_COUNT16) ? 2 : 1;
    }
    // A text that is a TLV's whole value has no prefix: the TLV's length
    // tells where it ends.
    template <Context C>
    uint32_t prefix_width_in() const {
        if (C == Context::tlv_value && type() == ZEL_IDL_T_STRING) return 0;
        return prefix_width();
    }
};

// A text at an offset below 256 with a bound below 256, the commonest
// element after the plain scalars, is its flags byte (VARLEN or not), its
// offset byte and its bound byte.
inline bool is_short_text(uint8_t flags_byte0) {
    return (flags_byte0 & ~ZEL_IDL_F_VARLEN) == (ZEL_IDL_T_STRING | ZEL_IDL_F_ARRAY);
}
inline constexpr uint32_t kShortTextSize = 3;

// Flags only a few forms carry: a descriptor with none of them is handed
// over with its type and whether it is an array as constants.
inline constexpr uint32_t kRareFlags = ZEL_IDL_F_WIDE_STRING | ZEL_IDL_F_COUNT_FROM_TLV |
                                       ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_SPLIT_DATA |
                                       ZEL_IDL_F_COUNT32 | ZEL_IDL_F_VALUE_CHECK;

// kernel(e) for a descriptor read in full: each type, as a single item or
// as an array, its own instantiation, so that the kernels' tests of type and
// array fold away; a descriptor with rare flags is handed over as read.
template <typename Kernel>
[[gnu::always_inline]] inline auto hand_over(Element &e, Kernel kernel) {
    const uint32_t flags = e.flags;
    if ((flags & kRareFlags) != 0) return kernel(static_cast<const Element &>(e));
    const uint32_t kept = flags & ~(kRareFlags | ZEL_IDL_F_ARRAY | ZEL_IDL_T_MASK);
    const auto as = [&](uint32_t form) ZEL_INLINE {
        e.flags = kept | form;
        return kernel(static_cast<const Element &>(e));
    };
    constexpr uint32_t A = ZEL_IDL_F_ARRAY;
    switch (flags & (ZEL_IDL_T_MASK | A)) {
        case ZEL_IDL_T_PLAIN_1: return as(ZEL_IDL_T_PLAIN_1);
        case ZEL_IDL_T_PLAIN_2: return as(ZEL_IDL_T_PLAIN_2);
        case ZEL_IDL_T_PLAIN_4: return as(ZEL_IDL_T_PLAIN_4);
        case ZEL_IDL_T_PLAIN_8: return as(ZEL_IDL_T_PLAIN_8);
        case ZEL_IDL_T_ENUM_1: return as(ZEL_IDL_T_ENUM_1);
        case ZEL_IDL_T_ENUM_2: return as(ZEL_IDL_T_ENUM_2);
        case ZEL_IDL_T_STRING: return as(ZEL_IDL_T_STRING);
        case ZEL_IDL_T_STRUCT: return as(ZEL_IDL_T_STRUCT);
        case A | ZEL_IDL_T_PLAIN_1: return as(A | ZEL_IDL_T_PLAIN_1);
        case A | ZEL_IDL_T_PLAIN_2: return as(A | ZEL_IDL_T_PLAIN_2);
        case A | ZEL_IDL_T_PLAIN_4: return as(A | ZEL_IDL_T_PLAIN_4);
        case A | ZEL_IDL_T_PLAIN_8: return as(A | ZEL_IDL_T_PLAIN_8);
        case A | ZEL_IDL_T_ENUM_1: return as(A | ZEL_IDL_T_ENUM_1);
        case A | ZEL_IDL_T_ENUM_2: return as(A | ZEL_IDL_T_ENUM_2);
        case A | ZEL_IDL_T_STRING: return as(A | ZEL_IDL_T_STRING);
        default: return as(A | ZEL_IDL_T_STRUCT);
    }
}

// Reads the descriptor at p in full, moves p past it and returns
// kernel(element).
template <typename Kernel>
[[gnu::always_inline]] inline auto read_full_element(const uint8_t *&p, Kernel kernel) {
    Element e;
    p = read_descriptor(p, &e);
    return hand_over(e, kernel);
}

// A first look at an element's offset, before its form is dispatched on:
// where gate.skip(offset) holds, the element is stepped over and
// gate.skipped() is returned instead of the kernel's result. A gate whose
// kLooks is false has neither, and lets every element through.
struct PassEvery {
    static constexpr bool kLooks = false;
};

// Reads the element descriptor at p (not an end-of-struct marker), moves p
// past it and returns kernel(element) for the short readings; any other
// descriptor is left to other(p), which reads it in full and moves p past
// it. The short readings take the offset first, the same way for every
// width, and show it to gate before the width's dispatch.
template <typename Kernel, typename Other, typename Gate = PassEvery>
[[gnu::always_inline]] inline auto read_element_or(const uint8_t *&p, Kernel kernel, Other other,
                                                   Gate gate = {}) {
    Element e;
    if (is_short_scalar(p[0])) {
        e.offset = p[1];
        e.bound = 0, e.len_dist = 0, e.vc_index = 0, e.struct_ref = 0;
        const uint32_t type = p[0];
        p += kShortScalarSize;
        if constexpr (Gate::kLooks) {
            if (gate.skip(e.offset)) return gate.skipped();
        }
        // Each width its own instantiation, its size a constant.
        const auto as = [&](uint32_t t) ZEL_INLINE {
            e.flags = t;
            return kernel(static_cast<const Element &>(e));
        };
        switch (type) {
            case ZEL_IDL_T_PLAIN_1: return as(ZEL_IDL_T_PLAIN_1);
            case ZEL_IDL_T_PLAIN_2: return as(ZEL_IDL_T_PLAIN_2);
            case ZEL_IDL_T_PLAIN_4: return as(ZEL_IDL_T_PLAIN_4);
            default: return as(ZEL_IDL_T_PLAIN_8);
        }
    }
    if (is_short_text(p[0])) {
        e.flags = ZEL_IDL_T_STRING | ZEL_IDL_F_ARRAY | (p[0] & ZEL_IDL_F_VARLEN);
        e.offset = p[1];
        e.bound = p[2];
        e.len_dist = 0, e.vc_index = 0, e.struct_ref = 0;
        p += kShortTextSize;
        if constexpr (Gate::kLooks) {
            if (gate.skip(e.offset)) return gate.skipped();
        }
        return kernel(static_cast<const Element &>(e));
    }
    if (is_wide_scalar(p[0])) {
        e.flags = p[0] & 3u;  // what the test proved, the offset's width set apart
        e.offset = load_le16(p + 1);
        e.bound = 0, e.len_dist = 0, e.vc_index = 0, e.struct_ref = 0;
        p += kWideScalarSize;
        if constexpr (Gate::kLooks) {
            if (gate.skip(e.offset)) return gate.skipped();
        }
        return kernel(static_cast<const Element &>(e));
    }
    return other(p);
}

// The same with every descriptor read here, one instantiation for all
// that are not short: a TLV's value, where the framing loop around it is
// quicker for the smaller code. gate sees every element's offset before
// its kernel runs, as in read_element_or.
template <typename Kernel, typename Gate = PassEvery>
[[gnu::always_inline]] inline auto read_element(const uint8_t *&p, Kernel kernel,
                                                Gate gate = {}) {
    const auto other = [&](const uint8_t *&q) ZEL_INLINE {
        Element e;
        q = read_descriptor(q, &e);
        if constexpr (Gate::kLooks) {
            if (gate.skip(e.offset)) return gate.skipped();
        }
        return kernel(static_cast<const Element &>(e));
    };
    return read_element_or(p, kernel, other, gate);
}

// A run of plain scalar members (see read_member), as last found in a
// member list: where its first descriptor lies, the descriptor after it,
// and the block of bytes it makes; and the first member of the list that
// needs a full reading, as read: where its descriptor lies, the descriptor
// after it, and the element. The aggregate walkers keep one, so that every
// item after the first takes the run and that member as found; the first
// such member keeps the place, so that two of them in one list never take
// turns at it. The element is kept as bytes, written before full_at is
// set, which the compiler cannot see.
struct MemberMemo {
    const uint8_t *at = nullptr;
    const uint8_t *next = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
    const uint8_t *full_at = nullptr;
    const uint8_t *full_next = nullptr;
    alignas(Element) unsigned char full[sizeof(Element)];
};

// A single aggregate at an offset below 256 is its type byte, its offset
// byte and its two struct reference bytes: members that nest a type are
// mostly that.
inline bool is_short_struct(uint8_t flags_byte0) { return flags_byte0 == ZEL_IDL_T_STRUCT; }
inline constexpr uint32_t kShortStructSize = 4;

// Reads the short aggregate descriptor at p, moves p past it and returns
// kernel(element), its flags a constant.
template <typename Kernel>
[[gnu::always_inline]] inline auto read_short_struct(const uint8_t *&p, Kernel kernel) {
    Element e;
    e.flags = ZEL_IDL_T_STRUCT;
    e.offset = p[1];
    e.bound = 0, e.len_dist = 0, e.vc_index = 0;
    e.struct_ref = load_le16(p + 2);
    p += kShortStructSize;
    return kernel(static_cast<const Element &>(e));
}

// The same for a member of an aggregate, every full reading handed over by
// type and array (hand_over). Plain scalars that follow one
// another in the list and lie back to back in the structure travel as one
// block of their bytes, so a run of them reads as one fixed array of bytes:
// every check the kernels make of its members is one of room, wire bytes or
// place in the structure, which fail alike for the run. A walk that
// diagnoses a failure takes the members one by one (kOneByOne), to tell
// which of them failed. A walk of one item has no later item to take
// anything as found (kRemember false): it keeps no memo and reads short
// aggregates as such; a walk that remembers keeps the first full reading
// only where fills is true.
template <bool kOneByOne = false, bool kRemember = true, typename Kernel>
[[gnu::always_inline]] inline auto read_member(const uint8_t *&p, MemberMemo &memo, bool fills,
                                               Kernel kernel) {
    const auto run = [&](uint32_t offset, uint32_t size) ZEL_INLINE {
        Element e;
        e.flags = ZEL_IDL_T_PLAIN_1 | ZEL_IDL_F_ARRAY;
        e.offset = offset;
        e.bound = size;
        e.len_dist = 0, e.vc_index = 0, e.struct_ref = 0;
        return kernel(static_cast<const Element &>(e));
    };
    if (!kOneByOne && kRemember && p == memo.at) {
        p = memo.next;
        return run(memo.offset, memo.size);
    }
    if (!kOneByOne && is_short_scalar(p[0])) {
        const uint8_t *q = p + kShortScalarSize;
        const uint32_t offset = p[1];
        uint32_t end = offset + (1u << p[0]);
        if (is_short_scalar(q[0]) && q[1] == end) {
            do {
                end += 1u << q[0];
                q += kShortScalarSize;
            } while (is_short_scalar(q[0]) && q[1] == end);
            if (kRemember) memo.at = p, memo.next = q, memo.offset = offset, memo.size = end - offset;
            p = q;
            return run(offset, end - offset);
        }
    }
    if constexpr (!kRemember) {
        return read_element_or(p, kernel, [&](const uint8_t *&q) ZEL_INLINE {
            if (is_short_struct(q[0])) return read_short_struct(q, kernel);
            return read_full_element(q, kernel);
        });
    } else {
        return read_element_or(p, kernel, [&](const uint8_t *&q) ZEL_INLINE {
            Element e;
            if (q == memo.full_at) {
                std::memcpy(&e, memo.full, sizeof e);
                q = memo.full_next;
            } else {
                const uint8_t *const at = q;
                q = read_descriptor(q, &e);
                if (fills && memo.full_at == nullptr) {
                    std::memcpy(memo.full, &e, sizeof e);
                    memo.full_at = at;
                    memo.full_next = q;
                }
            }
            return hand_over(e, kernel);
        });
    }
}


// The commonest member lists, as a walk of many items reads them once
// before the first item: a run of plain scalars lying back to back (one
// scalar is a run of one), a short text with its length prefix, or a run
// then such a text. Every item then hands the same elements to the
// kernels, their forms constants (each shape is its own instantiation of
// the walk), with no descriptor read and no end marker looked at. Any
// other list is `other`, walked member by member.
enum class ListShape : uint8_t { other, run, text, run_text };

struct MemberList {
    ListShape shape = ListShape::other;
    uint32_t run_offset = 0;
    uint32_t run_size = 0;
    uint32_t text_offset = 0;
    uint32_t text_bound = 0;
    // The most bytes one item of the list takes on the wire: the run, and
    // the text's prefix and bound of characters.
    uint32_t largest_wire_item() const {
        return run_size + (shape == ListShape::run ? 0u : 1u + text_bound);
    }
};

// The shape of the member list at p.
inline MemberList read_member_list(const uint8_t *p) {
    MemberList l;
    bool has_run = false;
    if (is_short_scalar(p[0])) {
        l.run_offset = p[1];
        uint32_t end = l.run_offset;
        do {
            end += 1u << p[0];
            p += kShortScalarSize;
        } while (is_short_scalar(p[0]) && p[1] == end);
        l.run_size = end - l.run_offset;
        has_run = true;
    }
    if (p[0] == (ZEL_IDL_T_STRING | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN)) {
        l.text_offset = p[1];
        l.text_bound = p[2];
        p += kShortTextSize;
        if (p[0] == ZEL_IDL_END_OF_STRUCT) l.shape = has_run ? ListShape::run_text : ListShape::text;
        return l;
    }
    if (has_run && p[0] == ZEL_IDL_END_OF_STRUCT) l.shape = ListShape::run;
    return l;
}

// Whether the list at p may have a shape other than `other`: its first
// member is a short scalar or a short text. One look, before a walk makes
// the full reading.
inline bool may_have_shape(const uint8_t *p) { return is_short_scalar(p[0]) || is_short_text(p[0]); }

// walk(shape) with the list's shape as a constant, for every shape but
// `other`; other() for that.
template <typename Walk, typename Other>
[[gnu::always_inline]] inline auto with_list_shape(const MemberList &l, Walk walk, Other other) {
    using S = ListShape;
    switch (l.shape) {
        case S::run: return walk(std::integral_constant<S, S::run>{});
        case S::text: return walk(std::integral_constant<S, S::text>{});
        case S::run_text: return walk(std::integral_constant<S, S::run_text>{});
        default: return other();
    }
}

// kernel(member) for each member of a list of shape S, in list order. A
// walk that has tested the run's size against kRun and the text's bound
// against kText (see with_size_range) says so, and the kernels' tests of
// them fold to that.
template <ListShape S, SizeRange kRun = kAnySize, SizeRange kText = kAnySize, typename Kernel>
[[gnu::always_inline]] inline void each_member(const MemberList &l, Kernel kernel) {
    static_assert(S != ListShape::other);
    if constexpr (S == ListShape::run || S == ListShape::run_text) {
        Element e;
        e.flags = ZEL_IDL_T_PLAIN_1 | ZEL_IDL_F_ARRAY;
        e.offset = l.run_offset;
        e.bound = l.run_size;
        assume_within<kRun>(e.bound);
        e.len_dist = 0, e.vc_index = 0, e.struct_ref = 0;
        kernel(static_cast<const Element &>(e));
    }
    if constexpr (S == ListShape::text || S == ListShape::run_text) {
        Element e;
        e.flags = ZEL_IDL_T_STRING | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN;
        e.offset = l.text_offset;
        e.bound = l.text_bound;
        assume_within<kText>(e.bound);
        e.len_dist = 0, e.vc_index = 0, e.struct_ref = 0;
        kernel(static_cast<const Element &>(e));
    }
}

}  // namespace zel
