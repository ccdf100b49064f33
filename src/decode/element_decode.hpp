// The element decoder: one element from the payload into the C structure.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "zel_idl.h"

namespace zel {

// Decodes the element whose descriptor stands at *desc_cursor from the
// current TLV value (*in_cursor, remaining bytes of it left) into the C
// structure, at c_base (an offset from ctx.c_lo) plus the element's offset.
// tlv_mode is -1 for a member of an aggregate, 0 for a mandatory TLV's
// value, else the valid-flag distance of an optional TLV. table is the type
// table object that holds the descriptor. Both cursors are advanced past
// what was used; the result is the bytes of the value still unread. Every
// failure leaves through ctx.frame.
uint32_t decode_element(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                        int32_t tlv_mode, const uint8_t **desc_cursor,
                        const zel_idl_type_table_object *table, const DecodeContext &ctx);

}  // namespace zel
