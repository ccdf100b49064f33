// Where an element lies in its C structure: its items at their bound, the
// valid flag of an optional TLV, the C length field of a variable array.
// Every extent must lie inside the structure (the message's c_struct_size or
// the aggregate's c_size), and no two extents of one structure may overlap,
// except the length field that a split count and its data share.
#pragma once

#include <cstdint>

#include "schema/descriptor.hpp"

namespace zel::verify {

struct Extent {
    uint64_t start;
    uint64_t end;  // past the last byte; start == end for an empty extent
    bool below_start;  // the extent would begin before the structure
};

struct Extents {
    Extent items;
    Extent valid_flag;
    Extent length_field;
    bool split_count;  // shares its length field with its split data
    bool split_data;
};

// d at tlv_mode (0 or more at TLV level: the valid-flag distance; -1 for a
// member), item_c_size the c_size of its aggregate type (ZEL_IDL_T_STRUCT).
Extents element_extents(const Descriptor &d, int32_t tlv_mode, uint32_t item_c_size);

// The first extent of e that does not lie inside size bytes, or null.
const Extent *outside(const Extents &e, uint64_t size);

// Whether two elements' extents overlap (a and b may be the same element:
// then only its own extents are compared with each other).
bool overlap(const Extents &a, const Extents &b);
bool overlap_within(const Extents &e);

}  // namespace zel::verify
