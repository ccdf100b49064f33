// Arrays of aggregates read through a plan of their members.
//
// The member walk reads and dispatches every member descriptor again for
// every item. When all members are simple (plain scalars and fixed plain
// arrays with one flag byte, texts with a one-byte bound and prefix), the
// member list is read once into a few segments on the stack, members that
// lie next to each other in the structure merged into one copy, and each
// item only runs the segments.
//
// The plan never decides a failure. The stores of all items are tested
// against the structure once, before the first item, and an item whose
// wire bytes would fail any test of the walk (a value too short, a count
// above its bound) is handed back untouched on the wire side: the walk
// decodes it from its start and fails at the member, with the status and
// the stores, that it always would. What the plan stored of that item
// before it stopped, the walk stores again, with the same bytes.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "zel_idl.h"

namespace zel {

// Decodes items of an array of count aggregates of `type`, from item 0 on,
// item i at field plus i times the type's size, while the plan takes them:
// none when the members need the general walk. *in_cursor then stands at
// the start of the first item not decoded. Members carry no value checks,
// so nothing here raises the rejected flag. Kept out of line: the plan's
// stack is not part of the walker's frame.
//
// The result packs the items left to the walk (high half) and the bytes of
// the value still unread (low half) into one number, which every target
// returns in registers; a pointer to the walker's count would give its
// frame a slot. The items left rather than those decoded, so that the
// plan's loops count down to the result and keep no register for the
// count: on 32-bit ARM clang spilled a value of the item loop for it.
//
// remaining comes third, where 32-bit ARM passes it in a register: passed
// on the stack, after the 64-bit field, it made gcc keep the item loop's
// count of bytes left in its stack slot.
[[gnu::noinline]] uint64_t decode_items_by_plan(const zel_idl_type_entry *type, uint32_t count,
                                                uint32_t remaining, const uint8_t **in_cursor,
                                                uint64_t field, const DecodeContext &ctx);

inline uint64_t plan_result(uint32_t items_left, uint32_t remaining) {
    return (uint64_t{items_left} << 32) | remaining;
}
inline uint32_t items_left_to_walk(uint64_t result) {
    return static_cast<uint32_t>(result >> 32);
}
inline uint32_t planned_remaining(uint64_t result) { return static_cast<uint32_t>(result); }

}  // namespace zel
