// A TLV whose whole value is a variable array of aggregates in its short
// form (is_short_struct_array), as the framing loops decode it.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "decode/element_decode.hpp"
#include "decode/member_plan.hpp"
#include "decode/valid_flag.hpp"
#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"
#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel {

// The value, `length` bytes at value, of the array at desc: the general
// path's steps in its order (valid flag, length prefix, C length field,
// bound, then the items), without reading the descriptor apart. The field
// lies at a one-byte offset from the structure's start, so each bounds test
// before the items is one 32-bit compare. Returns the value's bytes left
// unread. The member plan takes the items first; only those it leaves to
// the member walk (every item of an array of one, or of aggregates that
// take no plan, and those from an item that does not fit on) go on, out of
// line, to decode_struct_array_rest. Across the plan's call this keeps no
// more than the value's end (the framing loop's read position), the
// descriptor, the count with the valid flag's distance in one word, and the
// table, so that a framing loop that takes these steps itself keeps its own
// values in registers.
[[gnu::always_inline]] inline uint32_t decode_struct_array_tlv(
    const DecodeContext &ctx, const uint8_t *value, uint32_t length, uint32_t tlv_mode,
    const uint8_t *desc, const zel_idl_type_table_object *table) {
    const uint32_t field = desc[1];
    raise_valid_flag(static_cast<int32_t>(tlv_mode), field, ctx);
    if (length < 1) fail(ctx.frame, ZEL_IDL_E_LENGTH);
    const uint32_t count = value[0];
    store_u32(c_near_place_before(ctx, field, desc[3], 4), count);
    if (count > desc[2]) fail(ctx.frame, ZEL_IDL_E_TOO_MANY);
    uint64_t planned = plan_result(count, length - 1);
    if (count >= 2) {
        const uint8_t *cursor = value + 1;
        const ResolvedType type = resolve_struct_ref(table, load_le16(desc + 4));
        planned = decode_items_by_plan(type.entry, count, length - 1, &cursor, field, ctx);
        if (items_left_to_walk(planned) == 0) return planned_remaining(planned);
    }
    return decode_struct_array_rest(ctx, value + length, count | tlv_mode << 8, desc, table,
                                    planned);
}

}  // namespace zel
