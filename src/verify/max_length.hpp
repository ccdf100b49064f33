// The largest encoding the tables allow: what a message's max_msg_len and a
// service's max_service_len must at least hold, and what a table generator
// emits there. The rules (the element's are here; tlv_list_check.cpp and
// service_check.cpp add them up with tlv_max_wire):
//
//   message       sum over ALL entries of its TLV list (optional ones counted
//                 as present) of 3 + the TLV's value; 0 for a null list
//   TLV value     the largest encoding of its element at tlv_mode 0 or the
//                 valid-flag distance; must be at most 65535 (16-bit length)
//   element       prefix + bound x item, where
//     count       1 without ZEL_IDL_F_ARRAY, else the bound (an array or
//                 text never sends more than its bound)
//     prefix      ZEL_IDL_F_COUNT16: 2, ZEL_IDL_F_COUNT32: 4, else 1 byte,
//                 written when of ARRAY, VARLEN, COUNT_FROM_TLV, SPLIT_DATA
//                 exactly ARRAY and VARLEN are set (wide strings included);
//                 a string has one only as a member of an aggregate, and not
//                 with SPLIT_DATA or COUNT_FROM_TLV; never as a TLV's whole
//                 value
//     SPLIT_COUNT the prefix alone, no items
//     item        plain types 1, 2, 4, 8; ENUM_1 1; ENUM_2 2; a character 1;
//                 an aggregate the sum of its members' largest encodings
//   service       the largest of its own messages (those of its msg_index).
//
// Sums saturate instead of wrapping, so a table whose sizes cannot fit is
// still reported as too large.

#pragma once

#include <cstdint>

#include "schema/descriptor.hpp"

namespace zel::verify {

inline constexpr uint64_t kSaturated = 0xFFFFFFFFull;
inline constexpr uint32_t kTlvHeader = 3;
inline constexpr uint32_t kMaxTlvValue = 0xFFFF;

uint64_t add_saturated(uint64_t a, uint64_t b);
uint64_t mul_saturated(uint64_t a, uint64_t b);

// The largest encoding of one element: d read from its descriptor,
// tlv_mode -1 for a member of an aggregate and 0 or more for a TLV's value,
// struct_item the largest encoding of one item of its aggregate type (for
// ZEL_IDL_T_STRUCT).
uint64_t element_max_wire(const Descriptor &d, int32_t tlv_mode, uint64_t struct_item);

// The bytes one TLV takes at most: its header and its value.
inline uint64_t tlv_max_wire(uint64_t value) { return add_saturated(kTlvHeader, value); }

}  // namespace zel::verify
