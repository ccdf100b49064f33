// What the decoder does with a value-check function's answer for one item.
#pragma once

#include <cstdint>

#include "decode/c_struct_bounds.hpp"
#include "decode/valid_flag.hpp"
#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel {

// A positive result ends the decoding with its low 8 bits read as a signed
// number; fail() turns a zero low byte into 1, so it never reads as success.
inline int32_t value_check_status(int32_t result) {
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<uint32_t>(result) & 0xFFu));
}

// Acts on a result and tells whether the value buffer replaces the item. A
// rejected value stays in place: an optional TLV's own value drops its
// valid flag at once, anything else raises the rejected flag, which an
// enclosing optional aggregate turns into a cleared valid flag.
template <typename Ctx>
inline bool act_on_check_result(int32_t result, const ValidFlag &flag, const Ctx &ctx) {
    if (result == ZEL_IDL_VC_REJECT) {
        if (flag.present) {
            clear_valid_flag(flag, ctx);
        } else {
            *ctx.rejected = 1;
        }
        return false;
    }
    if (result > 0) ctx.frame->fail(value_check_status(result), "a value check failed an item");
    return result == ZEL_IDL_VC_REPLACED;
}

}  // namespace zel
