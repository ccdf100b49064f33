// Finding each arriving TLV type in the message's TLV list.
//
// Senders write TLVs in list order, so the entry after the previous match
// is tried first and the list is searched from its start only when that
// guess fails: a payload in list order costs one entry read per TLV. Types
// are never listed twice, so the guess, when it matches, is the entry a
// search from the start would find.
#pragma once

#include <cstdint>

#include "schema/tlv_list.hpp"

namespace zel {

class TlvLookup {
  public:
    explicit TlvLookup(const uint8_t *tlv_list) : list_(tlv_list), guess_(tlv_list) {}

    // The entry listing tlv_type, into *found; false when none does.
    bool find(uint32_t tlv_type, TlvEntry *found) const;

    // Records that the value of entry `matched` was decoded and its
    // descriptor ended at descriptor_end, where the next entry starts.
    void decoded(const TlvEntry &matched, const uint8_t *descriptor_end) {
        guess_ = is_last_entry(matched) ? list_ : descriptor_end;
    }

  private:
    const uint8_t *list_;   // null for a message without TLVs
    const uint8_t *guess_;  // the entry after the previous match
};

}  // namespace zel
