// The elements that share one C structure: the TLVs of a message or the
// members of an aggregate. Each lies inside the structure, overlaps none of
// the others, and a split array's data follows its count on the same length
// field.
#pragma once

#include <cstdint>

#include "context.hpp"
#include "element_check.hpp"

namespace zel::verify {

enum class ListKind { tlv_list, member_list };

// Checks the element at pos (already checked on its own, as f) against the
// structure's size and against the elements before it in the list.
int32_t check_placement(Context &c, const ByteList &list, ListKind kind, uint32_t pos,
                        const ElementFacts &f, uint64_t size);

// After the whole list is verified: every split count has its data later on.
int32_t check_split_counts(Context &c, const ByteList &list, ListKind kind);

}  // namespace zel::verify
