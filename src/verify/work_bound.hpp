// How many element steps an encoding or decoding of a message can take, so
// that the verifier can bound it: one per element, and one per aggregate
// item at the bound plus its members' steps. Counts never exceed bounds, so
// no payload or structure makes a walk take more.
#pragma once

#include <cstdint>

#include "max_length.hpp"
#include "schema/descriptor.hpp"
#include "zel_idl_verify.h"

namespace zel::verify {

inline constexpr uint64_t kMaxWork = ZEL_IDL_VERIFY_MAX_WORK;

// d's steps, with item_work the steps one item of its aggregate type takes.
inline uint64_t element_work(const Descriptor &d, uint64_t item_work) {
    if (d.type() != ZEL_IDL_T_STRUCT || d.has(ZEL_IDL_F_SPLIT_COUNT)) return 1;
    const uint64_t items = d.has(ZEL_IDL_F_ARRAY) ? d.bound : 1;
    return add_saturated(1, mul_saturated(items, item_work));
}

}  // namespace zel::verify
