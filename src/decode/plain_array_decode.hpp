// Plain arrays whose flags fit in one byte, as bulk data travels.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "zel_idl.h"

namespace zel {

// No value check, no wide text, no split or TLV-counted count: the
// descriptor is the flags, a one- or two-byte offset, a one- or two-byte
// bound and, when variable, the length-field distance; the count is the
// bound or a length prefix of the bound's width.
inline bool is_short_plain_array(uint8_t flags_byte0) {
    constexpr uint32_t kDecides = ZEL_IDL_F_EXT1 | ZEL_IDL_F_ARRAY | ZEL_IDL_T_ENUM_1;
    return (flags_byte0 & kDecides) == ZEL_IDL_F_ARRAY;  // types 0 to 3 lack the enum bit
}

// Such an array, parameters and result as for decode_element: the general
// path's steps in its order (valid flag, prefix, C length field, bound,
// wire bytes, C bounds) with nothing left to decide, the count tested once
// and the items moved in one block.
uint32_t decode_short_plain_array(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                                  int32_t tlv_mode, const uint8_t **desc_cursor,
                                  const DecodeContext &ctx);

}  // namespace zel
