// One element, TLV value or aggregate member: its descriptor, the aggregate
// it refers to (verified in turn), its extents and its largest encoding.
#pragma once

#include <cstdint>

#include "context.hpp"
#include "layout_check.hpp"
#include "schema/descriptor.hpp"

namespace zel::verify {

struct ElementFacts {
    Descriptor d;
    uint32_t end;  // offset after the descriptor in its list
    Extents extents;
    uint64_t max_wire;
    uint64_t work;  // element steps it takes at most (work_bound.hpp)
    bool needs_tail;  // must be the last element read from its TLV value
};

// The element at list.base + pos; tlv_mode -1 for a member, else 0 or the
// valid-flag distance of its TLV.
int32_t check_element(Context &c, const ByteList &list, uint32_t pos, int32_t tlv_mode,
                      ElementFacts *out);

// The element of a list already verified, as check_element saw it (extents
// and flags; no recursion, no largest encoding).
ElementFacts verified_element(const ByteList &list, uint32_t pos, int32_t tlv_mode);

}  // namespace zel::verify
