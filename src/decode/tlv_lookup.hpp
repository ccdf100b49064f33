// Finding each arriving TLV type in the message's TLV list.
//
// Senders write TLVs in list order, so the entry after the previous match
// is tried first; when that guess fails, the search goes on from there to
// the list's end and then from its start back to the guess. A payload in
// list order, optional TLVs left out or not, then reads each entry about
// once. Types are never listed twice, so wherever the search starts, the
// entry it finds is the one a search from the start would find.
//
// The same in-order arrivals prove mandatory entries present as they pass:
// the lookup remembers the first entry not yet proven to have arrived, and
// the mandatory check after the payload starts there instead of at the
// list's start. For a payload in list order that leaves nothing to walk.
#pragma once

#include <cstdint>

#include "schema/tlv_list.hpp"

namespace zel {

class TlvLookup {
  public:
    explicit TlvLookup(const uint8_t *tlv_list)
        : list_(tlv_list), guess_(tlv_list), unproven_(tlv_list) {}

    // The entry listing tlv_type, into *found; false when none does.
    [[gnu::always_inline]] bool find(uint32_t tlv_type, TlvEntry *found) const {
        if (guess_ != nullptr) {
            TlvEntry e = read_tlv_entry(guess_);
            if (e.type == tlv_type) {
                *found = e;
                return true;
            }
        }
        return search_past_guess(tlv_type, found);
    }

    // Records that the value of entry `matched` was decoded and its
    // descriptor ended at descriptor_end, where the next entry starts.
    void decoded(const TlvEntry &matched, const uint8_t *descriptor_end) {
        if (is_mandatory_entry_at(matched, unproven_))
            unproven_ = is_last_entry(matched) ? nullptr : descriptor_end;
        guess_ = is_last_entry(matched) ? list_ : descriptor_end;
    }

    // Every entry before this one arrived, so a mandatory check may start
    // here; null when the list has no entry left to check.
    const uint8_t *first_unproven_entry() const { return unproven_; }

  private:
    bool search_past_guess(uint32_t tlv_type, TlvEntry *found) const;

    // Only a mandatory entry moves the proof on: an optional one ends the
    // mandatory check wherever it stands, so the check must still meet it.
    // A mandatory entry's descriptor follows its one header byte.
    static bool is_mandatory_entry_at(const TlvEntry &e, const uint8_t *entry) {
        return entry != nullptr && (e.header & ZEL_IDL_TLV_OPTIONAL) == 0 &&
               e.descriptor == entry + 1;
    }

    const uint8_t *list_;      // null for a message without TLVs
    const uint8_t *guess_;     // the entry after the previous match
    const uint8_t *unproven_;  // see first_unproven_entry
};

}  // namespace zel
