// The element decoder: one element from the payload into the C structure.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "decode/plain_array_decode.hpp"
#include "decode/valid_flag.hpp"
#include "decode/wire_reader.hpp"
#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"
#include "zel_idl.h"

namespace zel {

// Any element: the descriptor is read in full and the element's kind
// decides the rest. Parameters and result as for decode_element.
uint32_t decode_general_element(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                                int32_t tlv_mode, const uint8_t **desc_cursor,
                                const zel_idl_type_table_object *table, const DecodeContext &ctx);

// A plain scalar at a small offset (see is_short_scalar) has no count to
// find and no check to run: the same steps in the same order as the general
// path (valid flag, wire bytes, C bounds), with one fixed-width copy.
[[gnu::always_inline]] inline uint32_t decode_short_scalar(uint64_t c_base,
                                                           const uint8_t **in_cursor,
                                                           uint32_t remaining, int32_t tlv_mode,
                                                           const uint8_t **desc_cursor,
                                                           const DecodeContext &ctx) {
    const uint8_t *desc = *desc_cursor;
    const uint32_t type = desc[0];
    *desc_cursor = desc + kShortScalarSize;
    const uint64_t field = c_base + desc[1];
    raise_valid_flag(tlv_mode, field, ctx);
    const uint32_t size = 1u << type;
    const uint8_t *src = take_wire(in_cursor, &remaining, size, ctx.frame);
    copy_plain_item(c_place(ctx, field, size), src, type);
    return remaining;
}

// The same for a plain scalar at a two-byte offset (see is_wide_scalar), as
// structures longer than 255 bytes hold them.
[[gnu::always_inline]] inline uint32_t decode_wide_scalar(uint64_t c_base,
                                                          const uint8_t **in_cursor,
                                                          uint32_t remaining, int32_t tlv_mode,
                                                          const uint8_t **desc_cursor,
                                                          const DecodeContext &ctx) {
    const uint8_t *desc = *desc_cursor;
    const uint32_t type = desc[0] & ZEL_IDL_T_MASK;
    *desc_cursor = desc + kWideScalarSize;
    const uint64_t field = c_base + load_le16(desc + 1);
    raise_valid_flag(tlv_mode, field, ctx);
    const uint32_t size = 1u << type;
    const uint8_t *src = take_wire(in_cursor, &remaining, size, ctx.frame);
    copy_plain_item(c_place(ctx, field, size), src, type);
    return remaining;
}

// An aggregate that is one item, with flags of one byte: its descriptor is
// the flags, a one- or two-byte offset and the struct reference. Nested
// aggregates are mostly this, so the walk of nested levels goes through it
// and not through the general path.
inline bool is_short_struct(uint8_t flags_byte0) {
    return (flags_byte0 & ~ZEL_IDL_F_OFFSET16) == ZEL_IDL_T_STRUCT;
}

// Such an aggregate: parameters and result as for decode_element, the
// general path's steps in its order (valid flag, then the members).
uint32_t decode_short_struct(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                             int32_t tlv_mode, const uint8_t **desc_cursor,
                             const zel_idl_type_table_object *table, const DecodeContext &ctx);

// The items of a TLV's aggregate array (is_short_struct_array at desc, its
// value ending at value_end) that the member plan left to the member walk:
// the last items_left_to_walk(planned) of the count, from the value's last
// planned_remaining(planned) bytes on. count_and_mode holds the count in
// its low byte and the TLV's valid-flag distance above it; the flag is
// raised, and the count stored and tested, already. Returns the value's
// bytes left unread.
uint32_t decode_struct_array_rest(const DecodeContext &ctx, const uint8_t *value_end,
                                  uint32_t count_and_mode, const uint8_t *desc,
                                  const zel_idl_type_table_object *table, uint64_t planned);

// Texts travel without their NUL; the structure gets one after them.
inline void decode_string(uint64_t field, uint32_t count, const uint8_t **in_cursor,
                          uint32_t *remaining, const DecodeContext &ctx) {
    const uint8_t *src = take_wire(in_cursor, remaining, count, ctx.frame);
    uint8_t *dst = c_place(ctx, field, uint64_t{count} + 1);
    copy_bytes(dst, src, count);
    dst[count] = 0;
}

// A short text (see is_short_string) is its flags, offset and bound bytes:
// no C length field and no check, so only its count needs finding, and the
// steps keep the general path's order (valid flag, count, bound, wire
// bytes, C bounds). A fixed text holds its bound; a TLV's own text is the
// whole value; a text inside an aggregate has a one-byte prefix.
[[gnu::always_inline]] inline uint32_t decode_short_string(uint64_t c_base,
                                                           const uint8_t **in_cursor,
                                                           uint32_t remaining, int32_t tlv_mode,
                                                           const uint8_t **desc_cursor,
                                                           const DecodeContext &ctx) {
    const uint8_t *desc = *desc_cursor;
    const uint32_t flags = desc[0];
    const uint32_t bound = desc[2];
    *desc_cursor = desc + kShortStringSize;
    const uint64_t field = c_base + desc[1];
    raise_valid_flag(tlv_mode, field, ctx);
    uint32_t count = bound;
    if (flags & ZEL_IDL_F_VARLEN) {
        count = tlv_mode != -1 ? remaining
                               : take_length_prefix(in_cursor, &remaining, 1, ctx.frame);
        if (count > bound) fail(ctx.frame, ZEL_IDL_E_TOO_MANY);
    }
    decode_string(field, count, in_cursor, &remaining, ctx);
    return remaining;
}

// Decodes the element whose descriptor stands at *desc_cursor from the
// current TLV value (*in_cursor, remaining bytes of it left) into the C
// structure, at c_base (an offset from ctx.c_lo) plus the element's offset.
// tlv_mode is -1 for a member of an aggregate, 0 for a mandatory TLV's
// value, else the valid-flag distance of an optional TLV. table is the type
// table object that holds the descriptor. Both cursors are advanced past
// what was used; the result is the bytes of the value still unread. Every
// failure leaves through ctx.frame.
//
// The commonest elements, the plain scalars and the short text, are decided
// here, in the caller: the framing loop and the aggregate walker then need
// no call and no general descriptor reading for them.
[[gnu::always_inline]] inline uint32_t decode_element(uint64_t c_base, const uint8_t **in_cursor,
                                                      uint32_t remaining, int32_t tlv_mode,
                                                      const uint8_t **desc_cursor,
                                                      const zel_idl_type_table_object *table,
                                                      const DecodeContext &ctx) {
    if (is_short_scalar(**desc_cursor))
        return decode_short_scalar(c_base, in_cursor, remaining, tlv_mode, desc_cursor, ctx);
    if (is_short_string(**desc_cursor))
        return decode_short_string(c_base, in_cursor, remaining, tlv_mode, desc_cursor, ctx);
    if (is_wide_scalar(**desc_cursor))
        return decode_wide_scalar(c_base, in_cursor, remaining, tlv_mode, desc_cursor, ctx);
    // Bulk data is a TLV's whole value. Members do not test for it, so
    // that nesting pays nothing for the test: a plain array inside an
    // aggregate takes a plan (member_plan.hpp) or the general path.
    if (tlv_mode != -1 && is_short_plain_array(**desc_cursor))
        return decode_short_plain_array(c_base, in_cursor, remaining, tlv_mode, desc_cursor, ctx);
    if (is_short_struct(**desc_cursor))
        return decode_short_struct(c_base, in_cursor, remaining, tlv_mode, desc_cursor, table, ctx);
    return decode_general_element(c_base, in_cursor, remaining, tlv_mode, desc_cursor, table, ctx);
}

}  // namespace zel
