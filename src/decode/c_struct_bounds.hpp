// The caller's C structure as the decoder sees it: a start and a size.
//
// Places inside it are offsets from the start: 32 bits at a TLV's top
// level on 32-bit targets, else 64, because an item index times an
// aggregate's size can pass 32 bits; an aggregate's items may instead be
// held as a start and a room (decode/item_place.hpp). A pointer is formed
// only after the whole store has been tested against the size, so no pointer
// outside the structure is ever computed, on 32-bit targets included.
#pragma once

#include <cstdint>
#include <type_traits>

#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel {

// What every element of one message decoding shares. The frame's type is
// that of the walk: a library frame, or one that diagnoses a failure.
template <typename F>
struct BasicDecodeContext {
    static constexpr bool kDiagnoses = F::kDiagnoses;
    uint8_t *c_lo;      // start of the message's C structure
    uint32_t c_size;    // the message's c_struct_size: c_hi is c_lo + c_size
    F *frame;
    uint8_t *rejected;  // raised by a rejected value outside an optional TLV's top level
};
using DecodeContext = BasicDecodeContext<zel::Frame>;

// Offsets of aggregate items are capped here: any place at or beyond it is
// far outside every structure (sizes are 32-bit, offsets and distances
// smaller still), so the cap changes no bounds test, and sums of nested
// offsets can never wrap, however deep aggregates nest.
inline constexpr uint64_t kFarOutside = uint64_t{1} << 40;

// True when size bytes at offset lie inside the structure. Offsets are
// held in 64 bits inside aggregates, where they stay below kFarOutside
// plus an aggregate array's reach (2^16 strides of 32 bits), and in 32 bits
// at a TLV's top level (offsets below 2^24); sizes stay below 2^20. So the
// sum cannot wrap in its type and one compare decides.
template <typename Ctx, typename Off>
inline bool c_range_fits(const Ctx &ctx, Off offset, std::type_identity_t<Off> size) {
    return offset + size <= ctx.c_size;
}

// The address of size bytes distance bytes before field, a place below 2^16
// (a valid flag, a C length field); fails with ZEL_IDL_E_LENGTH first when
// they do not lie inside the structure. The place and the size are below
// 2^16, so every test is a 32-bit compare on every target. Inline always:
// the framing loop raises valid flags through it.
template <typename Ctx>
[[gnu::always_inline]] inline uint8_t *c_near_place_before(const Ctx &ctx, uint32_t field,
                                                           uint32_t distance, uint32_t size,
                                                           const char *check) {
    if (field < distance || !c_range_fits(ctx, field - distance, size))
        ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
    return ctx.c_lo + (field - distance);
}

// The address of size bytes at offset; fails with ZEL_IDL_E_LENGTH first
// when they do not lie inside the structure; check names what is placed.
template <typename Ctx, typename Off>
inline uint8_t *c_place(const Ctx &ctx, Off offset, std::type_identity_t<Off> size,
                        const char *check) {
    if (!c_range_fits(ctx, offset, size)) ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
    return ctx.c_lo + offset;
}

// The offset distance bytes before offset; fails when that lies before the
// structure's start.
template <typename Ctx, typename Off>
inline Off c_offset_before(const Ctx &ctx, Off offset, uint32_t distance, const char *check) {
    if (offset < distance) ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
    return offset - distance;
}

}  // namespace zel
