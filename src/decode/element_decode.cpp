#include "decode/element_decode.hpp"

#include <cstring>

#include "decode/element_count.hpp"
#include "decode/member_plan.hpp"
#include "decode/value_check_decode.hpp"
#include "decode/wire_reader.hpp"
#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"
#include "schema/value_check.hpp"

namespace zel {

namespace {

// Plain items travel as they lie in memory and move in one block; checks
// then see each item's wire bytes, which are the bytes just stored.
void decode_plain_items(const Descriptor &d, uint64_t field, uint32_t count,
                        const uint8_t **in_cursor, uint32_t *remaining, const ValidFlag &flag,
                        const zel_idl_type_table_object *table, const DecodeContext &ctx) {
    uint32_t item_size = 1u << d.type();
    uint32_t size = count * item_size;  // count is at most 65535: no overflow
    const uint8_t *src = take_wire(in_cursor, remaining, size, ctx.frame);
    uint8_t *dst = c_place(ctx, field, size);
    copy_bytes(dst, src, size);
    if (d.has(ZEL_IDL_F_VALUE_CHECK)) {
        ValueBuffer buf;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t at = i * item_size;
            int32_t r = check_plain_item(value_check_at(table, d.vc_index), &buf, src + at,
                                         item_size);
            if (act_on_check_result(r, flag, ctx)) std::memcpy(dst + at, buf.bytes, item_size);
        }
    }
    // A wide text ends in a zero unit; its high byte is zero from the
    // clearing of the structure.
    if (d.has(ZEL_IDL_F_WIDE_STRING)) *c_place(ctx, field + size, 1) = 0;
}

template <typename Wire>
void widen_items(uint8_t *dst, const uint8_t *src, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        Wire w;
        std::memcpy(&w, src + i * sizeof(Wire), sizeof(Wire));  // wire and host are little-endian
        store_u32(dst + 4 * i, static_cast<uint32_t>(static_cast<int32_t>(w)));
    }
}

// Enum items are 32-bit in the structure and 1 or 2 bytes on the wire,
// sign-extended unless the element is unsigned; checks see the widened value.
void decode_enum_items(const Descriptor &d, uint64_t field, uint32_t count,
                       const uint8_t **in_cursor, uint32_t *remaining, const ValidFlag &flag,
                       const zel_idl_type_table_object *table, const DecodeContext &ctx) {
    bool one_byte = d.type() == ZEL_IDL_T_ENUM_1;
    uint32_t wire_size = one_byte ? count : 2 * count;
    const uint8_t *src = take_wire(in_cursor, remaining, wire_size, ctx.frame);
    uint8_t *dst = c_place(ctx, field, uint64_t{4} * count);
    bool is_unsigned = d.has(ZEL_IDL_F_UNSIGNED);
    if (one_byte) {
        is_unsigned ? widen_items<uint8_t>(dst, src, count) : widen_items<int8_t>(dst, src, count);
    } else {
        is_unsigned ? widen_items<uint16_t>(dst, src, count)
                    : widen_items<int16_t>(dst, src, count);
    }
    if (!d.has(ZEL_IDL_F_VALUE_CHECK)) return;
    ValueBuffer buf;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t r = check_enum_item(value_check_at(table, d.vc_index), &buf, load_u32(dst + 4 * i));
        if (act_on_check_result(r, flag, ctx)) std::memcpy(dst + 4 * i, buf.bytes, 4);
    }
}

// One item of an aggregate is its members, decoded in turn against the
// table object that holds the aggregate's type. A value rejected anywhere
// below an optional TLV's own aggregate drops that TLV's valid flag.
[[gnu::always_inline]] inline uint32_t decode_members(uint64_t item, const ResolvedType &type,
                                                      const uint8_t **in_cursor,
                                                      uint32_t remaining, const ValidFlag &flag,
                                                      const DecodeContext &ctx) {
    const uint8_t *member = type.entry->elements;
    do {
        remaining = decode_element(item, in_cursor, remaining, -1, &member, type.table, ctx);
        if (flag.present && ctx.rejected != 0) clear_valid_flag(flag, ctx);
    } while (*member != ZEL_IDL_END_OF_STRUCT);
    return remaining;
}

// An item's offset is capped at kFarOutside, so that nested offsets never
// wrap.
inline uint64_t capped(uint64_t item) { return item > kFarOutside ? kFarOutside : item; }

// Items first to count of an aggregate array at field, by the member walk.
[[gnu::always_inline]] inline uint32_t walk_items(const ResolvedType &type, uint64_t field,
                                                  uint32_t first, uint32_t count,
                                                  const uint8_t **in_cursor, uint32_t remaining,
                                                  const ValidFlag &flag,
                                                  const DecodeContext &ctx) {
    const uint32_t stride = type.entry->c_size;
    for (uint32_t i = first; i < count; ++i)
        remaining = decode_members(capped(field + uint64_t{i} * stride), type, in_cursor,
                                   remaining, flag, ctx);
    return remaining;
}

// The items of an aggregate array, one after another. An array of simple
// members goes through a plan first (member_plan.hpp), and the member walk
// takes over at the first item the plan hands back. A rejection raised
// before the array would drop the valid flag after its first member; the
// walk does that, so such an array takes it throughout.
[[gnu::always_inline]] inline uint32_t decode_struct_items(
    uint32_t struct_ref, uint64_t field, uint32_t count, const uint8_t **in_cursor,
    uint32_t remaining, const ValidFlag &flag, const zel_idl_type_table_object *table,
    const DecodeContext &ctx) {
    const ResolvedType type = resolve_struct_ref(table, struct_ref);
    uint32_t first = 0;
    if (count >= 2 && !(flag.present && ctx.rejected != 0)) {
        const uint64_t r = decode_items_by_plan(type.entry, count, remaining, in_cursor, field, ctx);
        first = count - items_left_to_walk(r);
        remaining = planned_remaining(r);
    }
    return walk_items(type, field, first, count, in_cursor, remaining, flag, ctx);
}

// The number of items: 1 for a scalar, the bound for a fixed array, else
// from the count's source, tested against the bound.
uint32_t element_count(const Descriptor &d, int32_t tlv_mode, uint64_t field,
                       const uint8_t **in_cursor, uint32_t *remaining, const DecodeContext &ctx) {
    if (!d.has(ZEL_IDL_F_ARRAY)) return 1;
    if (!d.has(ZEL_IDL_F_VARLEN)) return d.bound;
    uint32_t count = variable_count(d, tlv_mode, field, in_cursor, remaining, ctx);
    if (count > d.bound) fail(ctx.frame, ZEL_IDL_E_TOO_MANY);
    return count;
}

}  // namespace

uint32_t decode_short_struct(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                             int32_t tlv_mode, const uint8_t **desc_cursor,
                             const zel_idl_type_table_object *table, const DecodeContext &ctx) {
    const uint8_t *p = *desc_cursor;
    const uint32_t flags = *p++;
    const uint32_t offset = read_short_offset(p, flags);
    const uint32_t struct_ref = load_le16(p);
    *desc_cursor = p + 2;
    const uint64_t field = c_base + offset;
    const ValidFlag flag = raise_valid_flag(tlv_mode, field, ctx);
    return decode_members(capped(field), resolve_struct_ref(table, struct_ref), in_cursor,
                          remaining, flag, ctx);
}

uint32_t decode_struct_array_rest(const DecodeContext &ctx, const uint8_t *value_end,
                                  uint32_t count_and_mode, const uint8_t *desc,
                                  const zel_idl_type_table_object *table, uint64_t planned) {
    const uint32_t count = count_and_mode & 0xFFu;
    const uint32_t tlv_mode = count_and_mode >> 8;
    const uint32_t field = desc[1];
    const ResolvedType type = resolve_struct_ref(table, load_le16(desc + 4));
    // The flag was raised, and its place tested, before the items.
    const ValidFlag flag{tlv_mode != 0, uint64_t{field} - tlv_mode};
    const uint32_t remaining = planned_remaining(planned);
    const uint8_t *cursor = value_end - remaining;
    return walk_items(type, field, count - items_left_to_walk(planned), count, &cursor,
                      remaining, flag, ctx);
}

uint32_t decode_general_element(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                                int32_t tlv_mode, const uint8_t **desc_cursor,
                                const zel_idl_type_table_object *table, const DecodeContext &ctx) {
    Descriptor d;
    *desc_cursor = read_descriptor(*desc_cursor, &d);
    uint64_t field = c_base + d.offset;
    ValidFlag flag = raise_valid_flag(tlv_mode, field, ctx);
    uint32_t count = element_count(d, tlv_mode, field, in_cursor, &remaining, ctx);
    // The count half of a split array ends once the count is stored.
    if (d.has(ZEL_IDL_F_SPLIT_COUNT)) return remaining;
    switch (d.type()) {
        case ZEL_IDL_T_PLAIN_1:
        case ZEL_IDL_T_PLAIN_2:
        case ZEL_IDL_T_PLAIN_4:
        case ZEL_IDL_T_PLAIN_8:
            decode_plain_items(d, field, count, in_cursor, &remaining, flag, table, ctx);
            return remaining;
        case ZEL_IDL_T_ENUM_1:
        case ZEL_IDL_T_ENUM_2:
            decode_enum_items(d, field, count, in_cursor, &remaining, flag, table, ctx);
            return remaining;
        case ZEL_IDL_T_STRING:
            decode_string(field, count, in_cursor, &remaining, ctx);
            return remaining;
        default:
            return decode_struct_items(d.struct_ref, field, count, in_cursor, remaining, flag,
                                       table, ctx);
    }
}

}  // namespace zel
