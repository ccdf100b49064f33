// The element decoder: one element from the payload into the C structure,
// as its descriptor says, by one kernel per form (schema/element_form.hpp),
// each used as a TLV's value and as an aggregate's member.
//
// Checks come in this order: the valid flag's place (-45), the length
// prefix (-45), the C length field's place (-45), the count against its
// bound (-42), the items' wire bytes and their place in the structure
// (-45), the value checks, and a wide text's terminator (-45). Every store
// is tested against the structure first. After a failure the failing TLV's
// fields may hold part of its value.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "decode/c_struct_bounds.hpp"
#include "decode/item_place.hpp"
#include "decode/valid_flag.hpp"
#include "decode/value_check_decode.hpp"
#include "decode/wire_reader.hpp"
#include "schema/bytes.hpp"
#include "schema/element_form.hpp"
#include "schema/short_copy.hpp"
#include "schema/target_knobs.hpp"
#include "schema/value_check.hpp"
#include "zel_idl.h"

namespace zel {

inline constexpr uint32_t kEnumCShift = 2;
inline constexpr uint32_t kEnumCSize = 1u << kEnumCShift;

// The count aggregates (at least one) of the type struct_ref names in
// table, item i at first plus i times the type's size, from the wire at
// `at` with `left` bytes of the value left; returns the bytes left after
// them. The wire comes and goes by value, so that no walker's cursor has a
// place in memory.
template <typename Ctx>
uint32_t read_aggregates(ItemPlace first, uint32_t count, uint32_t struct_ref, const uint8_t *at,
                         uint32_t left, ValidFlag flag, const zel_idl_type_table_object *table,
                         const Ctx &ctx);

namespace decode_kernel {

// Where a wire take's failure goes: a TLV's value hands the context over,
// so that the framing loop keeps no frame at hand for its takes; a member
// hands the frame, which the aggregate walks keep at hand.
template <Context C, typename Ctx>
[[gnu::always_inline]] inline decltype(auto) take_failure_to(const Ctx &ctx) {
    if constexpr (C == Context::tlv_value) {
        return (ctx);
    } else {
        return ctx.frame;
    }
}

// The C length field of a variable array lies len_dist bytes before it.
template <typename Ctx, typename Off>
[[gnu::always_inline]] inline uint8_t *length_field_at(const Element &e, Off field,
                                                       const Ctx &ctx) {
    return c_place_before(ctx, field, e.len_dist, 4, "C length field lies outside the C structure");
}

// The count of a variable array, from its source: a TLV's whole value for
// a text that is one, the bytes left, the C length field a split count
// element filled, or a length prefix (consumed). A count with a C length
// field is stored there before the caller tests it against the bound.
template <Context C, typename Ctx, typename Off>
[[gnu::always_inline]] inline uint32_t variable_count(const Element &e, Off field, Wire &w,
                                                      const Ctx &ctx) {
    if (C == Context::tlv_value && e.type() == ZEL_IDL_T_STRING) return w.left;
    uint32_t count;
    if (e.count_from_length()) {
        count = w.left >> e.wire_shift();
    } else if (e.split_data()) {
        return load_u32(length_field_at(e, field, ctx));
    } else {
        count = take_length_prefix(w, e.prefix_width(), take_failure_to<C>(ctx));
    }
    if (e.has_length_field()) store_u32(length_field_at(e, field, ctx), count);
    return count;
}

// Each item to the value check, item 0 first, after all are stored: plain
// items (of 1 << type bytes) as their wire bytes, enums (is_enum, type 2:
// their C size) in their widened C value. A replaced value is copied back
// over its item.
template <typename Ctx>
[[gnu::noinline]] inline void check_items(bool is_enum, uint32_t type, uint32_t vc_index,
                                          uint8_t *dst, const uint8_t *src, uint32_t count,
                                          ValidFlag flag, const zel_idl_type_table_object *table,
                                          const Ctx &ctx) {
    ValueBuffer buf;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t *item = dst + (static_cast<size_t>(i) << type);
        const zel_idl_value_check_fn check = value_check_at(table, vc_index);
        const int32_t r = check_value(check, &buf,
                                      is_enum ? load_u32(item)
                                              : load_item_zero_extended(src + (i << type), type));
        if constexpr (Ctx::kDiagnoses) ctx.frame->at_checked_item(i);
        if (act_on_check_result(r, flag, ctx)) copy_plain_item(item, buf.bytes, type);
    }
    if constexpr (Ctx::kDiagnoses) ctx.frame->past_checked_items();
}

// Plain items (and a wide text's units) travel as they lie: one copy. A
// wide text then ends in a zero unit, whose high byte the clearing of the
// structure left 0. A single item that must fill the whole value (kWhole)
// is tested for that at once where no value check can fail first
// (kSingleItemFillsValue): one compare for a value too short and one too
// long; one too long is still stored before it is refused, as the caller
// would refuse it.
template <Context C, bool kWhole, typename Ctx, typename Off>
[[gnu::always_inline]] inline void read_plain(const Element &e, Off field, uint32_t count,
                                              Wire &w, const ValidFlag &flag,
                                              const zel_idl_type_table_object *table,
                                              const Ctx &ctx) {
    const uint32_t size = count << e.type();  // count has at most 16 bits
    const bool whole =
        knobs::kSingleItemFillsValue && kWhole && !e.is_array() && !e.checked();
    bool unfilled = false;
    if (whole && size != w.left) [[unlikely]] {
        if (size > w.left) fail_wire(ctx, "items run past the TLV value");
        unfilled = true;
    }
    const uint8_t *src =
        whole ? take_unchecked(w, size)
              : take_wire(w, size, take_failure_to<C>(ctx), "items run past the TLV value");
    uint8_t *dst = c_place(ctx, field, size, "items lie outside the C structure");
    if (!e.is_array()) {
        copy_plain_item(dst, src, e.type());
    } else {
        copy_short(dst, src, size);
    }
    if (e.checked() && count != 0) {
        check_items(false, e.type(), e.vc_index, dst, src, count, flag, table, ctx);
    }
    if (e.items() == Items::wide_text)
        *c_place(ctx, field + size, 1, "wide text's terminator lies outside the C structure") = 0;
    if (whole) {
        if (unfilled) [[unlikely]]
            fail_wire(ctx, "TLV value has bytes its element leaves unread");
        w.left = 0;
    }
}

template <typename WireItem>
[[gnu::always_inline]] inline void widen(uint8_t *dst, const uint8_t *src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        WireItem v;
        std::memcpy(&v, src + i * sizeof(WireItem), sizeof(WireItem));
        store_u32(dst + kEnumCSize * i, static_cast<uint32_t>(static_cast<int32_t>(v)));
    }
}

// Enums are 1 or 2 bytes on the wire and 32-bit in the structure,
// sign-extended unless the element is unsigned.
template <Context C, typename Ctx, typename Off>
[[gnu::always_inline]] inline void read_enums(const Element &e, Off field, uint32_t count,
                                              Wire &w, const ValidFlag &flag,
                                              const zel_idl_type_table_object *table,
                                              const Ctx &ctx) {
    const uint32_t shift = e.wire_shift();
    const uint8_t *src =
        take_wire(w, count << shift, take_failure_to<C>(ctx), "items run past the TLV value");
    uint8_t *dst = c_place(ctx, field, PlaceSize<Off>{kEnumCSize} * count,
                           "items lie outside the C structure");
    const bool is_unsigned = e.has(ZEL_IDL_F_UNSIGNED);
    if (shift == 0) {
        is_unsigned ? widen<uint8_t>(dst, src, count) : widen<int8_t>(dst, src, count);
    } else {
        is_unsigned ? widen<uint16_t>(dst, src, count) : widen<int16_t>(dst, src, count);
    }
    if (e.checked() && count != 0) {
        check_items(true, kEnumCShift, e.vc_index, dst, src, count, flag, table, ctx);
    }
}

// Texts travel without their NUL; the structure gets one after them.
template <Context C, typename Ctx, typename Off>
[[gnu::always_inline]] inline void read_text(Off field, uint32_t count, Wire &w,
                                             const Ctx &ctx) {
    const uint8_t *src =
        take_wire(w, count, take_failure_to<C>(ctx), "text runs past the TLV value");
    uint8_t *dst = c_place(ctx, field, PlaceSize<Off>{count} + 1,
                           "text and its NUL lie outside the C structure");
    copy_short(dst, src, count);
    dst[count] = 0;
}

}  // namespace decode_kernel

// The value of element e at field (an offset from the structure's start),
// in context C, from w. flag is the valid flag of an optional TLV's own
// value, already raised. A field at a TLV's top level is an offset (see
// c_range_fits); inside aggregates it is a member's place (item_place.hpp).
// kWhole: the element must take all of w, whose bytes left unread the
// caller then refuses with ZEL_IDL_E_LENGTH.
template <Context C, bool kWhole = false, typename Ctx, typename Off>
[[gnu::always_inline]] inline void read_value(Off field, const Element &e, Wire &w,
                                              const ValidFlag &flag,
                                              const zel_idl_type_table_object *table,
                                              const Ctx &ctx) {
    using namespace decode_kernel;
    if constexpr (Ctx::kDiagnoses) ctx.frame->at_element(w.at);
    uint32_t count = 1;
    if (e.is_array()) {
        count = e.bound;
        if (e.has(ZEL_IDL_F_VARLEN)) {
            count = variable_count<C>(e, field, w, ctx);
            if (count > e.bound) ctx.frame->fail(ZEL_IDL_E_TOO_MANY, "count is above its bound");
        }
    }
    // The count half of a split array ends once the count is stored.
    if (e.split_count()) return;
    switch (e.items()) {
        case Items::plain:
        case Items::wide_text:
            return read_plain<C, kWhole>(e, field, count, w, flag, table, ctx);
        case Items::enum_items:
            return read_enums<C>(e, field, count, w, flag, table, ctx);
        case Items::text:
            return read_text<C>(field, count, w, ctx);
        case Items::aggregate:
            if (count != 0) {
                const uint32_t left =
                    read_aggregates(item_place(ctx, field), count, e.struct_ref, w.at, w.left,
                                    flag, table, ctx);
                w.at += w.left - left;
                w.left = left;
            }
            return;
    }
}

// A TLV's value, its element descriptor at *desc (moved past it), which
// must take the whole value: bytes it leaves unread the caller refuses.
// The optional TLV's flag is raised first, so a TLV that fails half-way
// still shows as having arrived. A diagnosis takes the value as any
// element's, so that it names the test that fails.
template <typename Ctx>
[[gnu::always_inline]] inline void read_tlv_value(Wire &w, uint32_t tlv_mode,
                                                  const uint8_t **desc,
                                                  const zel_idl_type_table_object *table,
                                                  const Ctx &ctx) {
    using Place = std::conditional_t<knobs::kNarrowTopLevelPlaces, uint32_t, uint64_t>;
    read_element(*desc, [&](const Element &e) ZEL_INLINE {
        if constexpr (Ctx::kDiagnoses) ctx.frame->at_element(w.at);
        const Place field = e.offset;
        const ValidFlag flag = raise_valid_flag(tlv_mode, field, ctx);
        read_value<Context::tlv_value, !Ctx::kDiagnoses>(field, e, w, flag, table, ctx);
    });
}

// The element at *desc_cursor, from *in_cursor with remaining bytes of the
// value left, into the structure at c_base (an offset from ctx.c_lo);
// tlv_mode -1 for a member, 0 for a mandatory TLV's value, else the
// valid-flag distance. Returns the bytes of the value still unread.
uint32_t decode_element(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                        int32_t tlv_mode, const uint8_t **desc_cursor,
                        const zel_idl_type_table_object *table, const DecodeContext &ctx);

}  // namespace zel
