// The element decoder: one element from the payload into the C structure.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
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

// Decodes the element whose descriptor stands at *desc_cursor from the
// current TLV value (*in_cursor, remaining bytes of it left) into the C
// structure, at c_base (an offset from ctx.c_lo) plus the element's offset.
// tlv_mode is -1 for a member of an aggregate, 0 for a mandatory TLV's
// value, else the valid-flag distance of an optional TLV. table is the type
// table object that holds the descriptor. Both cursors are advanced past
// what was used; the result is the bytes of the value still unread. Every
// failure leaves through ctx.frame.
//
// The commonest element, the short scalar, is decided here, in the caller:
// the framing loop and the aggregate walker then need no call for it.
[[gnu::always_inline]] inline uint32_t decode_element(uint64_t c_base, const uint8_t **in_cursor,
                                                      uint32_t remaining, int32_t tlv_mode,
                                                      const uint8_t **desc_cursor,
                                                      const zel_idl_type_table_object *table,
                                                      const DecodeContext &ctx) {
    if (is_short_scalar(**desc_cursor))
        return decode_short_scalar(c_base, in_cursor, remaining, tlv_mode, desc_cursor, ctx);
    return decode_general_element(c_base, in_cursor, remaining, tlv_mode, desc_cursor, table, ctx);
}

}  // namespace zel
