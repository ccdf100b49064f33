// TLVs whose whole value is a plain scalar or a short text, decoded by the
// framing loop itself.
//
// The value is the TLV's own: its start and length are the loop's locals,
// and the field lies at its descriptor's one-byte offset from the
// structure's start (two bytes for a wide scalar), so every C bounds test
// is one 32-bit compare and no cursor needs a place in memory. The steps
// and their order are the element decoder's (valid flag, count, bound, wire
// bytes, C bounds, the copy, then the value consumed exactly); a scalar that
// fails a test leaves through a cold path that takes the same steps.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "schema/short_copy.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel {

// An optional TLV's flag, tlv_mode bytes before the field (mode 1 to 15,
// field below 2^16), raised before anything of the value is read.
[[gnu::always_inline]] inline void raise_near_valid_flag(uint32_t tlv_mode, uint32_t field,
                                                         const DecodeContext &ctx) {
    *c_near_place_before(ctx, field, tlv_mode, 1) = 1;
}

// A scalar whose value is not exactly its size, or whose field does not fit:
// the wire bytes are tested first, then the field, and a value longer than
// the scalar fails only once the scalar is stored.
[[noreturn, gnu::cold, gnu::noinline]] inline void decode_misfit_scalar_tlv(
    const uint8_t *value, uint32_t length, uint32_t type, uint32_t field,
    const DecodeContext &ctx) {
    const uint32_t size = 1u << type;
    if (length >= size && c_near_range_fits(ctx, field, size))
        copy_plain_item(ctx.c_lo + field, value, type);
    fail(ctx.frame, ZEL_IDL_E_LENGTH);
}

// The same for an optional scalar TLV, whose flag is raised first.
[[noreturn, gnu::cold, gnu::noinline]] inline void decode_misfit_optional_scalar_tlv(
    const uint8_t *value, uint32_t length, uint32_t tlv_mode, uint32_t type, uint32_t field,
    const DecodeContext &ctx) {
    raise_near_valid_flag(tlv_mode, field, ctx);
    decode_misfit_scalar_tlv(value, length, type, field, ctx);
}

// A TLV's value that is a plain scalar of type T at field (below 2^16): its
// size, the length test and the copy are constants. A flag tlv_mode bytes
// before a field that fits lies inside the structure as well, so one set of
// tests serves the flag and the field; a TLV that fails them takes the
// steps one by one, and leaves in the structure what they would.
template <uint32_t T, bool kFlagged>
[[gnu::always_inline]] inline void decode_sized_scalar_tlv(const uint8_t *value, uint32_t length,
                                                           uint32_t tlv_mode, uint32_t field,
                                                           const DecodeContext &ctx) {
    constexpr uint32_t size = 1u << T;
    if (length != size || !c_near_range_fits(ctx, field, size) || field < tlv_mode) [[unlikely]] {
        if (tlv_mode != 0)
            decode_misfit_optional_scalar_tlv(value, length, tlv_mode, T, field, ctx);
        decode_misfit_scalar_tlv(value, length, T, field, ctx);
    }
    // Both places are formed before either store, which the compiler must
    // otherwise take to change the context's c_lo. A mandatory entry's
    // tlv_mode is 0, so its flag's place is the field's first byte, which
    // the copy then overwrites: cheaper than a test.
    uint8_t *const lo = ctx.c_lo;
    if (kFlagged) lo[field - tlv_mode] = 1;
    copy_plain_item(lo + field, value, T);
}

// A TLV's value that is a plain scalar of `type` at field (below 2^16): a
// short scalar (see is_short_scalar) or a wide one (is_wide_scalar), of an
// entry that may be optional (kFlagged: a flag is raised) or is known to be
// mandatory (mode 0). One dispatch on the type serves the length test and
// the copy alike; 32-bit scalars, the commonest in messages (identifiers,
// counts, handles), are tested for first.
template <bool kFlagged = true>
[[gnu::always_inline]] inline void decode_scalar_tlv(const uint8_t *value, uint32_t length,
                                                     uint32_t tlv_mode, uint32_t type,
                                                     uint32_t field, const DecodeContext &ctx) {
    if (type == ZEL_IDL_T_PLAIN_4) [[likely]]
        return decode_sized_scalar_tlv<ZEL_IDL_T_PLAIN_4, kFlagged>(value, length, tlv_mode,
                                                                    field, ctx);
    switch (type) {
        case 0: return decode_sized_scalar_tlv<0, kFlagged>(value, length, tlv_mode, field, ctx);
        case 1: return decode_sized_scalar_tlv<1, kFlagged>(value, length, tlv_mode, field, ctx);
        default: return decode_sized_scalar_tlv<3, kFlagged>(value, length, tlv_mode, field, ctx);
    }
}

// A TLV's value that is a short text (see is_short_string) at desc: a
// variable text is the whole value, a fixed one its bound of characters.
[[gnu::always_inline]] inline void decode_short_string_tlv(const uint8_t *value, uint32_t length,
                                                           uint32_t tlv_mode, const uint8_t *desc,
                                                           const DecodeContext &ctx) {
    const uint32_t flags = desc[0];
    const uint32_t field = desc[1];
    const uint32_t bound = desc[2];
    if (tlv_mode != 0) raise_near_valid_flag(tlv_mode, field, ctx);
    uint32_t count = bound;
    if (flags & ZEL_IDL_F_VARLEN) {
        count = length;
        if (count > bound) fail(ctx.frame, ZEL_IDL_E_TOO_MANY);
    }
    if (count > length || !c_near_range_fits(ctx, field, count + 1))
        fail(ctx.frame, ZEL_IDL_E_LENGTH);
    uint8_t *dst = ctx.c_lo + field;
    copy_short(dst, value, count);
    dst[count] = 0;
    if (count != length) fail(ctx.frame, ZEL_IDL_E_LENGTH);
}

}  // namespace zel
