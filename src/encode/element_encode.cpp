#include "encode/element_encode.hpp"

#include "encode/member_plan.hpp"
#include "encode/short_elements.hpp"

#include <cstddef>
#include <cstring>

#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"
#include "schema/error_frame.hpp"
#include "schema/value_check.hpp"

namespace zel {

namespace {

constexpr uint32_t kEnumCSize = 4;

// A variable array has a length prefix unless the TLV length (COUNT_FROM_TLV)
// or a separate SPLIT_COUNT element carries its count instead.
constexpr uint32_t kPrefixMask =
    ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA;
constexpr uint32_t kPrefixed = ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN;

uint32_t prefix_width(uint32_t flags) {
    if (flags & ZEL_IDL_F_COUNT16) return 2;
    if (flags & ZEL_IDL_F_COUNT32) return 4;
    return 1;
}

// The count as a prefix of the width the flags give.
uint32_t write_length_prefix(uint8_t *out_end, uint32_t room, uint32_t flags, uint32_t count,
                             zel::Frame *frame) {
    const uint32_t width = prefix_width(flags);
    if (room < width) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    out[0] = static_cast<uint8_t>(count);
    if (width >= 2) out[1] = static_cast<uint8_t>(count >> 8);
    if (width == 4) {
        // Counts never exceed a 16-bit bound: the upper half is always 0.
        out[2] = 0;
        out[3] = 0;
    }
    return room - width;
}

uint32_t reserve_tlv_header(uint32_t room, zel::Frame *frame) {
    if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
    return room - kTlvHeaderSize;
}

// The same for a text of 16-bit units: bound + 1 units at most.
uint32_t wide_text_length(const uint8_t *field, uint32_t bound, zel::Frame *frame) {
    for (uint32_t i = 0; i <= bound; ++i) {
        if (load_le16(field + 2 * static_cast<size_t>(i)) == 0) return i;
    }
    fail(frame, ZEL_IDL_E_TOO_MANY);
}

// Items of every type but a string: one, the bound, the wide text's units
// or the C length field.
uint32_t element_count(const Descriptor &d, const uint8_t *field, zel::Frame *frame) {
    if (d.has(ZEL_IDL_F_WIDE_STRING)) return wide_text_length(field, d.bound, frame);
    if (!d.has(ZEL_IDL_F_ARRAY)) return 1;
    if (!d.has(ZEL_IDL_F_VARLEN)) return d.bound;
    uint32_t count = load_u32(field - d.len_dist);
    if (count > d.bound) fail(frame, ZEL_IDL_E_TOO_MANY);
    return count;
}

// Plain items travel as they lie in the structure: one block copy.
uint32_t write_plain_items(uint8_t *out_end, uint32_t room, const uint8_t *field,
                           uint32_t count, uint32_t type, zel::Frame *frame) {
    uint32_t n = count << type;
    if (n > room) fail(frame, ZEL_IDL_E_LENGTH);
    std::memcpy(out_end - room, field, n);
    return room - n;
}

// Enums are 32-bit in C and cut to their low byte or bytes on the wire,
// with no range check.
uint32_t write_enum1_items(uint8_t *out_end, uint32_t room, const uint8_t *field,
                           uint32_t count, zel::Frame *frame) {
    if (count > room) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    for (uint32_t i = 0; i < count; ++i) {
        out[i] = static_cast<uint8_t>(load_u32(field + kEnumCSize * static_cast<size_t>(i)));
    }
    return room - count;
}

uint32_t write_enum2_items(uint8_t *out_end, uint32_t room, const uint8_t *field,
                           uint32_t count, zel::Frame *frame) {
    uint32_t n = 2 * count;  // count has at most 16 bits
    if (n > room) fail(frame, ZEL_IDL_E_LENGTH);
    uint8_t *out = out_end - room;
    for (uint32_t i = 0; i < count; ++i) {
        store_le16(out + 2 * static_cast<size_t>(i),
                   load_u32(field + kEnumCSize * static_cast<size_t>(i)));
    }
    return room - n;
}

uint32_t write_struct_item(uint8_t *out_end, uint32_t room, const uint8_t *item,
                           uint32_t struct_ref, const zel_idl_type_table_object *table,
                           zel::Frame *frame);

// Every member of one item, in list order. The list holds at least one
// member, so the marker is looked at only after the first. Short elements
// are written here; the cursor handed to the general path is a copy, so that the
// loop's own stays in a register. A single aggregate at a small offset
// (is_short_struct_item) goes straight to its items: the general path would read
// its descriptor only to find a count of 1 and make the same call.
[[gnu::always_inline]] inline uint32_t encode_members(uint8_t *out_end, uint32_t room,
                                                     const uint8_t *item, const uint8_t *elements,
                                                     const zel_idl_type_table_object *table,
                                                     zel::Frame *frame) {
    const uint8_t *desc = elements;
    do {
        const uint8_t b0 = desc[0];
        if (is_short_scalar(b0)) {
            room = write_short_scalar(out_end, room, item, desc, frame);
            desc += kShortScalarSize;
        } else if (is_wide_scalar(b0)) {
            room = write_wide_scalar(out_end, room, item, desc, frame);
            desc += kWideScalarSize;
        } else if (is_short_string(b0)) {
            room = write_short_string(out_end, room, item, desc, frame);
            desc += kShortStringSize;
        } else if (is_short_struct_item(b0)) {
            room = write_struct_item(out_end, room, item + desc[1], load_le16(desc + 2), table,
                                     frame);
            desc += kShortStructItemSize;
        } else {
            const uint8_t *next = desc;
            room = write_element(out_end, room, item, &next, table, kMemberMode, frame);
            desc = next;
        }
    } while (*desc != ZEL_IDL_END_OF_STRUCT);
    return room;
}

// Members resolve in the table object that holds the aggregate's type, never
// in the referring one. Both walkers below are kept out of line so that
// write_element reaches them by a tail call: write_element's frame, with the
// descriptor read into it, is gone before the members recurse, and a level
// of nesting costs only the walker's frame. A single aggregate, the form
// nesting takes, has a walker of its own without the item loop.
[[gnu::noinline]] uint32_t write_struct_item(uint8_t *out_end, uint32_t room, const uint8_t *item,
                                             uint32_t struct_ref,
                                             const zel_idl_type_table_object *table,
                                             zel::Frame *frame) {
    const ResolvedType t = resolve_struct_ref(table, struct_ref);
    return encode_members(out_end, room, item, t.entry->elements, t.table, frame);
}

[[gnu::noinline]] uint32_t write_struct_items(uint8_t *out_end, uint32_t room, const uint8_t *field,
                            uint32_t count, uint32_t struct_ref,
                            const zel_idl_type_table_object *table, zel::Frame *frame) {
    ResolvedType t = resolve_struct_ref(table, struct_ref);
    const size_t stride = t.entry->c_size;
    for (uint32_t i = 0; i < count; ++i) {
        room = encode_members(out_end, room, field + stride * i, t.entry->elements, t.table,
                              frame);
    }
    return room;
}

// A single item gains nothing from reading its members twice.
constexpr uint32_t kMinPlannedItems = 2;

// Every item through write_item(&room, item), which writes it or, with a
// prefix of it written, refuses; a refused item goes whole through the
// member loop, which fails where and how it always does.
template <typename WriteItem>
[[gnu::always_inline]] inline uint32_t write_planned_items(uint8_t *out_end, uint32_t room,
                                                          const uint8_t *field, uint32_t count,
                                                          size_t stride, uint32_t struct_ref,
                                                          const zel_idl_type_table_object *table,
                                                          zel::Frame *frame,
                                                          WriteItem write_item) {
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *item = field + stride * i;
        const uint32_t item_room = room;
        if (!write_item(&room, item)) {
            room = write_struct_item(out_end, item_room, item, struct_ref, table, frame);
        }
    }
    return room;
}

// The items of a single step with a text tail, the commonest plan, with
// the forms of its copy and of its text's search dispatched once for all
// of them, and the step taken apart into what each item needs. A refused
// item goes to the member loop with all those after it, by a tail call:
// the member loop fails at that item anyway, and without a call in the
// loop nothing the items need is kept across one, so that it all stays in
// registers. A text of at most 16 characters (ShortText) copies without a
// test for the C library's copy: so does every field searched in straight
// words, which holds at most 16 bytes with its NUL.
template <CopyForm F, TextForm T, bool ShortText = (T >= TextForm::kWords1)>
[[gnu::always_inline]] inline uint32_t write_text_step_items(
    uint8_t *out_end, uint32_t room, const uint8_t *field, uint32_t count, size_t stride,
    uint32_t struct_ref, const zel_idl_type_table_object *table, zel::Frame *frame,
    const PlanStep &step) {
    static_assert(kMaxStraightWords <= 17);
    const uint32_t copy_size = step.copy_size;
    const uint32_t fixed_size = step.fixed_size;  // the copy and the length prefix
    const uint32_t bound = step.bound;
    const uint8_t *copy = field + step.copy_offset;
    const uint8_t *text = field + step.tail_offset;
    // The field pointers move on only to an item that follows, so that
    // they never point past the array.
    // count is at least kMinPlannedItems, so the loop tests it at the end.
    for (uint32_t left = count;;) {
        uint32_t length;
        if (!find_text_length_in<T>(text, bound, &length) || fixed_size + length > room) {
            return write_struct_items(out_end, room, text - step.tail_offset, left, struct_ref,
                                      table, frame);
        }
        uint8_t *out = out_end - room;
        room -= fixed_size + length;
        copy_in_form<F>(out, copy, copy_size);
        out[copy_size] = static_cast<uint8_t>(length);
        if constexpr (ShortText) {
            copy_at_most_16(out + fixed_size, text, length);
        } else {
            copy_short(out + fixed_size, text, length);
        }
        if (--left == 0) return room;
        copy += stride;
        text += stride;
    }
}

template <TextForm T, bool ShortText>
[[gnu::always_inline]] inline uint32_t write_text_step_items(
    uint8_t *out_end, uint32_t room, const uint8_t *field, uint32_t count, size_t stride,
    uint32_t struct_ref, const zel_idl_type_table_object *table, zel::Frame *frame,
    const PlanStep &step) {
    return in_copy_form(step.copy_size, [&](auto form) {
        return write_text_step_items<decltype(form)::value, T, ShortText>(
            out_end, room, field, count, stride, struct_ref, table, frame, step);
    });
}

// The items of an aggregate array, at least kMinPlannedItems of them,
// through a member plan when the members fit one. The plan lives in this
// frame, which is never on the stack while members recurse: members that
// fit a plan include no aggregate, and for those that do not the member
// loop is reached by a tail call.
[[gnu::noinline]] uint32_t write_struct_array(uint8_t *out_end, uint32_t room, const uint8_t *field,
                                              uint32_t count, uint32_t struct_ref,
                                              const zel_idl_type_table_object *table,
                                              zel::Frame *frame) {
    const ResolvedType t = resolve_struct_ref(table, struct_ref);
    const size_t stride = t.entry->c_size;
    // The commonest aggregates, a few scalars and at most one text, are one
    // step: its fields stay in registers from item to item.
    PlanStep step;
    MemberPlan plan;
    if (!read_single_step(t.entry->elements, &step)) {
        if (!build_member_plan(t.entry->elements, &plan)) {
            return write_struct_items(out_end, room, field, count, struct_ref, table, frame);
        }
        if (plan.n_steps > 1) {
            const PlanStep *const first = plan.steps;
            const PlanStep *const end = first + plan.n_steps;
            return write_planned_items(out_end, room, field, count, stride, struct_ref, table,
                                       frame, [&](uint32_t *left, const uint8_t *item) {
                                           return run_member_plan(out_end, left, item, first,
                                                                  end);
                                       });
        }
        step = plan.steps[0];  // a plan built has at least one step
    }
    if (step.tail == kTailText) {
        switch (text_form(step.bound)) {
#if defined(__SSE2__)
            case TextForm::kTwoBlocks:
                if (step.bound <= 16)
                    return write_text_step_items<TextForm::kTwoBlocks, true>(
                        out_end, room, field, count, stride, struct_ref, table, frame, step);
                return write_text_step_items<TextForm::kTwoBlocks, false>(
                    out_end, room, field, count, stride, struct_ref, table, frame, step);
#else
            case TextForm::kWords1:
                return write_text_step_items<CopyForm::kAny, TextForm::kWords1>(
                    out_end, room, field, count, stride, struct_ref, table, frame, step);
            case TextForm::kWords2:
                return write_text_step_items<CopyForm::kAny, TextForm::kWords2>(
                    out_end, room, field, count, stride, struct_ref, table, frame, step);
            case TextForm::kWords3:
                return write_text_step_items<CopyForm::kAny, TextForm::kWords3>(
                    out_end, room, field, count, stride, struct_ref, table, frame, step);
            case TextForm::kWords4:
                return write_text_step_items<CopyForm::kAny, TextForm::kWords4>(
                    out_end, room, field, count, stride, struct_ref, table, frame, step);
#endif
            default:
                // A search of another form costs more than a dispatch of the copy.
                return write_text_step_items<CopyForm::kAny, TextForm::kAny>(
                    out_end, room, field, count, stride, struct_ref, table, frame, step);
        }
    }
    return write_planned_items(out_end, room, field, count, stride, struct_ref, table, frame,
                               [&](uint32_t *left, const uint8_t *item) {
                                   return run_plan_step(out_end, left, item, step);
                               });
}

// Checks run once every item is on the wire; the buffer is never read back,
// so a check cannot change what is sent.
void check_plain_items(const Descriptor &d, const uint8_t *field, uint32_t count,
                       const zel_idl_type_table_object *table, zel::Frame *frame) {
    ValueBuffer buf;
    const uint32_t item_size = 1u << d.type();
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *item = field + static_cast<size_t>(item_size) * i;
        if (check_plain_item(value_check_at(table, d.vc_index), &buf, item, item_size) != 0) {
            fail(frame, ZEL_IDL_E_VALUE_CHECK);
        }
    }
}

// An enum is checked in its full 32-bit C value, not the bytes sent.
void check_enum_items(const Descriptor &d, const uint8_t *field, uint32_t count,
                      const zel_idl_type_table_object *table, zel::Frame *frame) {
    ValueBuffer buf;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t value = load_u32(field + kEnumCSize * static_cast<size_t>(i));
        if (check_enum_item(value_check_at(table, d.vc_index), &buf, value) != 0) {
            fail(frame, ZEL_IDL_E_VALUE_CHECK);
        }
    }
}

uint32_t write_items(uint8_t *out_end, uint32_t room, const uint8_t *field,
                     const Descriptor &d, uint32_t count, const zel_idl_type_table_object *table,
                     zel::Frame *frame) {
    const bool checked = d.has(ZEL_IDL_F_VALUE_CHECK);
    switch (d.type()) {
        case ZEL_IDL_T_ENUM_1:
            room = write_enum1_items(out_end, room, field, count, frame);
            if (checked) check_enum_items(d, field, count, table, frame);
            return room;
        case ZEL_IDL_T_ENUM_2:
            room = write_enum2_items(out_end, room, field, count, frame);
            if (checked) check_enum_items(d, field, count, table, frame);
            return room;
        case ZEL_IDL_T_STRUCT:
            return write_aggregates(out_end, room, field, count, d.struct_ref, table, frame);
        default:  // the four plain types
            room = write_plain_items(out_end, room, field, count, d.type(), frame);
            if (checked) check_plain_items(d, field, count, table, frame);
            return room;
    }
}

// A TLV's length tells where a string ends, so only a member carries a
// prefix, and only when nothing else carries the count for it: a separate
// count element, or the bytes left in the TLV (the text is then the value's
// last element and the decoder counts it from what remains).
uint32_t encode_string(uint8_t *out_end, uint32_t room, const uint8_t *field,
                       const Descriptor &d, int32_t tlv_mode, zel::Frame *frame) {
    uint32_t length = text_length(field, d.bound, frame);
    if (tlv_mode == kMemberMode && !d.has(ZEL_IDL_F_SPLIT_DATA | ZEL_IDL_F_COUNT_FROM_TLV)) {
        room = write_length_prefix(out_end, room, d.flags, length, frame);
        if (d.has(ZEL_IDL_F_SPLIT_COUNT)) return room;
    }
    return write_plain_items(out_end, room, field, length, ZEL_IDL_T_PLAIN_1, frame);
}

}  // namespace

uint32_t write_element(uint8_t *out_end, uint32_t room, const uint8_t *c_base,
                       const uint8_t **desc_cursor, const zel_idl_type_table_object *table,
                       int32_t tlv_mode, zel::Frame *frame) {
    if (is_short_scalar(**desc_cursor)) {
        const uint8_t *desc = *desc_cursor;
        *desc_cursor = desc + kShortScalarSize;
        if (is_absent_optional(c_base + desc[1], tlv_mode)) return room;
        if (tlv_mode != kMemberMode) room = reserve_tlv_header(room, frame);
        return write_short_scalar(out_end, room, c_base, desc, frame);
    }
    Descriptor d;
    *desc_cursor = read_descriptor(*desc_cursor, &d);
    const uint8_t *field = c_base + d.offset;
    if (is_absent_optional(field, tlv_mode)) return room;
    if (tlv_mode != kMemberMode) room = reserve_tlv_header(room, frame);
    if (d.type() == ZEL_IDL_T_STRING) return encode_string(out_end, room, field, d, tlv_mode, frame);

    const uint32_t count = element_count(d, field, frame);
    if ((d.flags & kPrefixMask) == kPrefixed) {
        room = write_length_prefix(out_end, room, d.flags, count, frame);
    }
    if (d.has(ZEL_IDL_F_SPLIT_COUNT)) return room;  // the items follow in their own element
    return write_items(out_end, room, field, d, count, table, frame);
}

uint32_t write_aggregates(uint8_t *out_end, uint32_t room, const uint8_t *field, uint32_t count,
                          uint32_t struct_ref, const zel_idl_type_table_object *table,
                          zel::Frame *frame) {
    if (count >= kMinPlannedItems) {
        return write_struct_array(out_end, room, field, count, struct_ref, table, frame);
    }
    if (count == 1) return write_struct_item(out_end, room, field, struct_ref, table, frame);
    return room;  // no items
}

uint32_t encode_element(uint8_t **out_cursor, uint32_t room, const uint8_t *c_base,
                        const uint8_t **desc_cursor, const zel_idl_type_table_object *table,
                        int32_t tlv_mode, zel::Frame *frame) {
    uint8_t *out_end = *out_cursor + room;
    const uint32_t left = write_element(out_end, room, c_base, desc_cursor, table, tlv_mode, frame);
    *out_cursor = out_end - left;
    return left;
}

uint32_t encode_length_prefix(uint8_t **out_cursor, uint32_t room, uint32_t flags,
                              uint32_t count, zel::Frame *frame) {
    uint8_t *out_end = *out_cursor + room;
    const uint32_t left = write_length_prefix(out_end, room, flags, count, frame);
    *out_cursor = out_end - left;
    return left;
}

}  // namespace zel
