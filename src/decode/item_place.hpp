// Where an aggregate's item lies in the caller's C structure, as the
// decoder's aggregate walker holds it, and the places of the item's members.
//
// An item starts at an offset from the structure's start that an item index
// times an aggregate's size can take past 32 bits. Where 64 bits are one
// register the item is that offset, capped (WideItem). Elsewhere it is two
// 32-bit words (NarrowItem): the item's start and the structure's room from
// there, so that a member's store is tested by one 32-bit sum and compare,
// and an item beyond the structure's end keeps exactly what its tests need.
// knobs::kNarrowItemPlaces picks one; the element kernels take either.
#pragma once

#include <cstdint>
#include <type_traits>

#include "decode/c_struct_bounds.hpp"
#include "schema/target_knobs.hpp"

namespace zel {

// ---- Wide: one 64-bit offset.

// An item's offset is capped at kFarOutside, so that nested offsets never
// wrap: items then lie below kFarOutside plus 2^16 strides of 32 bits, far
// below 2^63, whose sums with members' offsets and sizes cannot wrap either.
using WideItem = uint64_t;

inline WideItem wide_item(uint64_t field) { return field > kFarOutside ? kFarOutside : field; }
inline uint64_t member_field(WideItem item, uint32_t offset) { return item + offset; }
inline WideItem next_item(WideItem item, uint32_t stride) { return item + stride; }

// ---- Narrow: the item's start and the room after it, 32 bits each.

// Items further than this beyond the structure's end fail every test alike:
// a C length field lies less than 256 bytes before its array's place.
inline constexpr uint32_t kFarBeyond = 256;

// An item starting at B, an offset from the structure's start. Inside (B at
// most c_size): base is B and room is c_size - B + 1, at least 1. Beyond:
// room is 0 and base is how far beyond, B - c_size, at most kFarBeyond.
struct NarrowItem {
    uint32_t base;
    uint32_t room;
};

// A member of a narrow item: the item and the member's offset inside it
// (below 2^24, or 2^24 plus a store's size for a wide text's terminator).
struct NarrowField {
    NarrowItem item;
    uint32_t offset;
    NarrowField operator+(uint32_t size) const { return {item, offset + size}; }
};

// Narrow places count on c_size < 2^32 - 1: on a 32-bit target the
// structure's end, c_lo + c_size, is an address, and c_lo is not null.
static_assert(!knobs::kNarrowItemPlaces || sizeof(void *) == 4,
              "narrow item places need a 32-bit address space");

// The item at offset p from the structure's start.
template <typename Ctx, typename P>
inline NarrowItem narrow_item(const Ctx &ctx, P p) {
    // c_size - p + 1 <= c_size + 1 < 2^32: no wrap.
    if (p <= ctx.c_size)
        return {static_cast<uint32_t>(p), ctx.c_size - static_cast<uint32_t>(p) + 1};
    const P beyond = p - ctx.c_size;
    return {beyond > kFarBeyond ? kFarBeyond : static_cast<uint32_t>(beyond), 0};
}

// How far beyond the structure's end the place distance bytes past an item
// lies, when that is beyond it: out of line, as few items do, and taking
// and returning words, which stay in registers.
[[gnu::noinline, gnu::cold]] inline uint32_t narrow_beyond(uint32_t base, uint32_t room,
                                                           uint32_t distance) {
    // Inside, distance >= room >= 1: the new start lies distance - (room - 1)
    // beyond the end, without a wrap. Beyond, base <= kFarBeyond: the sum of
    // two values at most kFarBeyond cannot wrap.
    const uint32_t beyond = room != 0 ? distance - (room - 1)
                                      : base + (distance > kFarBeyond ? kFarBeyond : distance);
    return beyond > kFarBeyond ? kFarBeyond : beyond;
}

// The item distance bytes after item (the next item, or a nested aggregate
// at a member's offset).
[[gnu::always_inline]] inline NarrowItem narrow_later(NarrowItem item, uint32_t distance) {
    // base + distance < base + room = c_size + 1, and room - distance >= 1.
    if (distance < item.room) [[likely]]
        return {item.base + distance, item.room - distance};
    return {narrow_beyond(item.base, item.room, distance), 0};
}

inline NarrowField member_field(NarrowItem item, uint32_t offset) { return {item, offset}; }
inline NarrowItem next_item(NarrowItem item, uint32_t stride) { return narrow_later(item, stride); }

// ---- The walker's item, from any element's place.

using ItemPlace = std::conditional_t<knobs::kNarrowItemPlaces, NarrowItem, WideItem>;

// The first item of an aggregate at field, a TLV's top-level place (32 or
// 64 bits) or a member's place; a wide one still to be capped (first_item).
template <typename Ctx, typename Off>
inline ItemPlace item_place(const Ctx &ctx, Off field) {
    if constexpr (std::is_same_v<Off, NarrowField>) {
        return narrow_later(field.item, field.offset);
    } else if constexpr (std::is_same_v<ItemPlace, NarrowItem>) {
        return narrow_item(ctx, field);
    } else {
        (void)ctx;
        return field;
    }
}

// The walker's first item: a wide place is capped there, once for all its
// callers; a narrow one comes exact.
inline WideItem first_item(WideItem at) { return wide_item(at); }
inline NarrowItem first_item(NarrowItem at) { return at; }

// Sizes of stores at a place: 64 bits beside a 64-bit place, else 32.
template <typename Off>
using PlaceSize = std::conditional_t<std::is_same_v<Off, uint64_t>, uint64_t, uint32_t>;

// A member's store of size bytes (below 2^20) at its offset (below 2^25):
// the sum cannot wrap, and lies inside when below the item's room.
template <typename Ctx>
inline uint8_t *c_place(const Ctx &ctx, NarrowField f, uint32_t size, const char *check) {
    if (f.offset + size >= f.item.room) ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
    return ctx.c_lo + f.item.base + f.offset;
}

// ---- Items proven to lie inside the structure.

// An item that a walk has proven, before its first item, to hold every
// store its member list can make, for this item and every later one: the
// largest reach of the list's stores from the last item's start lies
// inside the structure. Its members' stores need no test, and the next
// item no cap or test; every other use of a place is the item's own.
template <typename Item>
struct ProvenItem {
    Item item;
};

// A place past a proven member's (a wide text's terminator) is tested as
// any other: only the list's own stores are proven.
template <typename Field>
struct ProvenField {
    Field field;
    Field operator+(uint32_t size) const { return field + size; }
};

// Whether count items from first, stride bytes apart, each holding stores
// up to reach bytes from its start, lie inside the structure. count is at
// least 1 and below 2^16, stride below 2^32 and reach at most kFarOutside:
// the sums are 64-bit and cannot wrap, first being capped (WideItem) or
// inside (NarrowItem).
template <typename Ctx>
inline bool items_hold(const Ctx &ctx, WideItem first, uint32_t count, uint32_t stride,
                       uint64_t reach) {
    return first + uint64_t{count - 1} * stride + reach <= ctx.c_size;
}
template <typename Ctx>
inline bool items_hold(const Ctx &, NarrowItem first, uint32_t count, uint32_t stride,
                       uint64_t reach) {
    return uint64_t{count - 1} * stride + reach < first.room;
}

template <typename Item>
inline ProvenField<decltype(member_field(Item{}, 0))> member_field(ProvenItem<Item> p,
                                                                   uint32_t offset) {
    return {member_field(p.item, offset)};
}
inline ProvenItem<WideItem> next_item(ProvenItem<WideItem> p, uint32_t stride) {
    return {p.item + stride};
}
// The next item's start is at most the last one's, inside; its room at least 1.
inline ProvenItem<NarrowItem> next_item(ProvenItem<NarrowItem> p, uint32_t stride) {
    return {{p.item.base + stride, p.item.room - stride}};
}

// Other uses of a proven member's place are those of its field.
template <typename Ctx, typename Field>
inline ItemPlace item_place(const Ctx &ctx, ProvenField<Field> f) {
    return item_place(ctx, f.field);
}

// A proven member's store: its address, untested.
template <typename Ctx>
inline uint8_t *c_place(const Ctx &ctx, ProvenField<WideItem> f, uint32_t, const char *) {
    return ctx.c_lo + f.field;
}
template <typename Ctx>
inline uint8_t *c_place(const Ctx &ctx, ProvenField<NarrowField> f, uint32_t, const char *) {
    return ctx.c_lo + f.field.item.base + f.field.offset;
}

// The address of size bytes distance bytes before field (a C length field),
// failing first when they do not lie inside the structure.
template <typename Ctx, typename Off>
[[gnu::always_inline]] inline uint8_t *c_place_before(const Ctx &ctx, Off field,
                                                      uint32_t distance, uint32_t size,
                                                      const char *check) {
    return c_place(ctx, c_offset_before(ctx, field, distance, check), PlaceSize<Off>{size},
                   check);
}

// The same before a member; distance is below 256 and size at most 4.
template <typename Ctx>
[[gnu::always_inline]] inline uint8_t *c_place_before(const Ctx &ctx, NarrowField f,
                                                      uint32_t distance, uint32_t size,
                                                      const char *check) {
    if (f.offset >= distance)
        return c_place(ctx, NarrowField{f.item, f.offset - distance}, size, check);
    // The bytes start `back` (1 to 255) before the item's start B.
    const uint32_t back = distance - f.offset;
    const NarrowItem item = f.item;
    uint32_t at;
    if (item.room != 0) {
        // B = base <= c_size. They fit when B >= back and size - back < room.
        if (item.base < back || (size > back && size - back >= item.room))
            ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
        at = item.base - back;
    } else {
        // B = c_size + base, base at most kFarBeyond: they fit when they end
        // by c_size (base + size <= back) and start at or after 0.
        if (item.base + size > back || back - item.base > ctx.c_size)
            ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
        at = ctx.c_size - (back - item.base);
    }
    return ctx.c_lo + at;
}

template <typename Ctx, typename Field>
[[gnu::always_inline]] inline uint8_t *c_place_before(const Ctx &ctx, ProvenField<Field> f,
                                                      uint32_t distance, uint32_t size,
                                                      const char *check) {
    return c_place_before(ctx, f.field, distance, size, check);
}

}  // namespace zel
