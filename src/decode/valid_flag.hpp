// An optional TLV's valid flag, as the element decoder raises and drops it.
#pragma once

#include <cstdint>
#include <type_traits>

#include "decode/c_struct_bounds.hpp"
#include "schema/target_knobs.hpp"

namespace zel {

// Where an element's valid flag lies, for the top-level value of an
// optional TLV (tlv_mode above 0); the offset is already bounds-tested,
// and held as a TLV's top-level places are.
struct ValidFlag {
    bool present;
    std::conditional_t<knobs::kNarrowTopLevelPlaces, uint32_t, uint64_t> offset;
};

// The optional TLV's flag is raised before anything of the value is read,
// so a TLV that fails half-way still shows as having arrived; distance is
// a TLV's mode, 0 for a mandatory TLV, which has no flag.
template <typename Ctx, typename Off>
inline ValidFlag raise_valid_flag(uint32_t distance, Off field, const Ctx &ctx) {
    if (distance == 0) return ValidFlag{false, 0};
    constexpr const char *outside = "valid flag lies outside the C structure";
    Off offset;
    if constexpr (sizeof(Off) > sizeof(uint32_t)) {
        // A field nearer the start than the distance wraps far past every
        // 32-bit size, so one compare tests both ends of the structure.
        offset = field - distance;
        if (offset >= ctx.c_size) ctx.frame->fail(ZEL_IDL_E_LENGTH, outside);
        ctx.c_lo[offset] = 1;
    } else {
        offset = c_offset_before(ctx, field, distance, outside);
        *c_place(ctx, offset, 1, outside) = 1;
    }
    // The offset lies inside the structure, whose size has 32 bits.
    return ValidFlag{true, static_cast<decltype(ValidFlag::offset)>(offset)};
}

// The same for an element's tlv_mode: -1 for a member, which has no flag.
template <typename Ctx, typename Off>
inline ValidFlag raise_valid_flag(int32_t tlv_mode, Off field, const Ctx &ctx) {
    return raise_valid_flag(tlv_mode > 0 ? static_cast<uint32_t>(tlv_mode) : 0u, field, ctx);
}

template <typename Ctx>
inline void clear_valid_flag(const ValidFlag &flag, const Ctx &ctx) {
    ctx.c_lo[flag.offset] = 0;
}

}  // namespace zel
