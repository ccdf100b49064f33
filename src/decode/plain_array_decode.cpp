/*
 * Decodes one fixed or counted array of plain scalars as its descriptor lays out, copying the
 * elements in one block; both cursors advance, and the unread byte count goes back to the caller.
 */
#include "decode/plain_array_decode.hpp"

#include "decode/valid_flag.hpp"
#include "decode/wire_reader.hpp"
#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"
#include "schema/error_frame.hpp"

namespace zel {

uint32_t decode_short_plain_array(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                                  int32_t tlv_mode, const uint8_t **desc_cursor,
                                  const DecodeContext &ctx) {
    const uint8_t *p = *desc_cursor;
    const uint32_t flags = *p++;
    const uint32_t offset = read_short_offset(p, flags);
    // The descriptor's bound and the wire's count prefix share this width.
    const uint32_t width = (flags & ZEL_IDL_F_COUNT16) ? 2 : 1;
    const uint32_t bound = width == 2 ? load_le16(p) : p[0];
    p += width;
    const bool variable = (flags & ZEL_IDL_F_VARLEN) != 0;
    const uint32_t len_dist = variable ? *p++ : 0;
    *desc_cursor = p;
    const uint64_t field = c_base + offset;
    raise_valid_flag(tlv_mode, field, ctx);
    uint32_t count = bound;
    if (variable) {
        count = take_length_prefix(in_cursor, &remaining, width, ctx.frame);
        // Stored before the bound test, so a count above the bound is already in the structure
        // when decoding fails.
        store_u32(c_place(ctx, c_offset_before(ctx, field, len_dist), 4), count);
        if (count > bound) fail(ctx.frame, ZEL_IDL_E_TOO_MANY);
    }
    // The masked type bits serve as a shift: 3 elements with type bits 2 take 12 bytes.
    const uint32_t size = count << (flags & ZEL_IDL_T_MASK);  // count is at most 65535
    const uint8_t *src = take_wire(in_cursor, &remaining, size, ctx.frame);
    copy_bytes(c_place(ctx, field, size), src, size);  // tested even when nothing is copied
    return remaining;
}

}  // namespace zel
