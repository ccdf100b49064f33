// How many items a variable array holds, from wherever this element keeps
// its count: the whole TLV value for a TLV's text, the bytes left for
// COUNT_FROM_TLV, the C length field for the data half of a split array, or
// a length prefix of 1, 2 or 4 bytes.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "decode/wire_reader.hpp"
#include "schema/descriptor.hpp"

namespace zel {

// Bytes one item takes on the wire, as a shift, for counting items in the
// bytes left; texts, one-byte enums and aggregates count one per byte.
inline uint32_t wire_item_shift(uint32_t type) {
    if (type <= ZEL_IDL_T_PLAIN_8) return type;
    return type == ZEL_IDL_T_ENUM_2 ? 1u : 0u;
}

inline uint32_t length_prefix_width(const Descriptor &d) {
    if (d.has(ZEL_IDL_F_COUNT32)) return 4;
    return d.has(ZEL_IDL_F_COUNT16) ? 2 : 1;
}

// The C length field of a variable array lies len_dist bytes before it.
inline uint8_t *length_field_at(const Descriptor &d, uint64_t field, const DecodeContext &ctx) {
    return c_place(ctx, c_offset_before(ctx, field, d.len_dist), 4);
}

// The count of a variable array, taken from its source (a prefix is
// consumed); a count that has a C length field is stored there, before the
// caller tests it against the bound.
inline uint32_t variable_count(const Descriptor &d, int32_t tlv_mode, uint64_t field,
                               const uint8_t **in_cursor, uint32_t *remaining,
                               const DecodeContext &ctx) {
    // A TLV whose whole value is a text carries no prefix: its length is the
    // text's length.
    if (tlv_mode != -1 && d.type() == ZEL_IDL_T_STRING) return *remaining;
    uint32_t count;
    if (d.has(ZEL_IDL_F_COUNT_FROM_TLV)) {
        count = *remaining >> wire_item_shift(d.type());
    } else if (d.has(ZEL_IDL_F_SPLIT_DATA)) {
        // The split array's count element filled the field earlier.
        return load_u32(length_field_at(d, field, ctx));
    } else {
        count = take_length_prefix(in_cursor, remaining, length_prefix_width(d), ctx.frame);
    }
    if (d.has_length_field()) store_u32(length_field_at(d, field, ctx), count);
    return count;
}

}  // namespace zel
