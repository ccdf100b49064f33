/*
 * Computes how many bytes one element can take on the wire at most. element_max_wire picks the
 * item size by type, multiplies it by the bound for an array and adds a prefix where prefix_of
 * finds one; the size of a struct item has to come from the caller, already saturated.
 */
#include "max_length.hpp"

namespace zel::verify {

uint64_t add_saturated(uint64_t a, uint64_t b) {
    const uint64_t s = a + b;  // both at most kSaturated: no wrap
    return s > kSaturated ? kSaturated : s;
}

// The largest product, (2^32 - 1) squared, is 2^64 - 2^33 + 1 and still fits 64 bits, so the
// comparison sees the true value.
uint64_t mul_saturated(uint64_t a, uint64_t b) {
    const uint64_t p = a * b;  // both at most kSaturated: no wrap
    return p > kSaturated ? kSaturated : p;
}

namespace {

uint64_t prefix_width(uint32_t flags) {
    if (flags & ZEL_IDL_F_COUNT16) return 2;
    if (flags & ZEL_IDL_F_COUNT32) return 4;
    return 1;
}

uint64_t item_wire(uint32_t type, uint64_t struct_item) {
    switch (type) {
        case ZEL_IDL_T_PLAIN_1:
        case ZEL_IDL_T_PLAIN_2:
        case ZEL_IDL_T_PLAIN_4:
        case ZEL_IDL_T_PLAIN_8: return uint64_t{1} << type;
        case ZEL_IDL_T_ENUM_1: return 1;
        case ZEL_IDL_T_ENUM_2: return 2;
        case ZEL_IDL_T_STRING: return 1;
        default: return struct_item;
    }
}

// The length prefix the element carries: 0 when it has none.
uint64_t prefix_of(const Descriptor &d, int32_t tlv_mode) {
    uint64_t prefix = 0;
    if (d.type() == ZEL_IDL_T_STRING) {
        if (tlv_mode == -1 && !d.has(ZEL_IDL_F_SPLIT_DATA | ZEL_IDL_F_COUNT_FROM_TLV))
            prefix = prefix_width(d.flags);
    } else {
        constexpr uint32_t kPrefixMask =
            ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA;
        if ((d.flags & kPrefixMask) == (ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN))
            prefix = prefix_width(d.flags);
    }
    return prefix;
}

}  // namespace

// For example, a variable array of at most 10 PLAIN_4 items with a 2-byte prefix gives 2 + 10 x 4
// = 42.
uint64_t element_max_wire(const Descriptor &d, int32_t tlv_mode, uint64_t struct_item) {
    const uint64_t item = item_wire(d.type(), struct_item);
    if (!d.has(ZEL_IDL_F_ARRAY)) return item;
    const uint64_t prefix = prefix_of(d, tlv_mode);
    if (d.has(ZEL_IDL_F_SPLIT_COUNT)) return prefix;
    return add_saturated(prefix, mul_saturated(d.bound, item));
}

}  // namespace zel::verify
