#include "decode/tlv_lookup.hpp"

namespace zel {

// Every entry but the guess, once each. Onward from the guess, on from the
// list's start after its last entry, until the walk is back at the guess;
// a match found only after that wrap shows a payload running against list
// order, and the next search looks at the entries before the guess first
// (and does not walk them again after the wrap).
bool TlvLookup::search_past_guess(uint32_t tlv_type, TlvEntry *found) {
    if (guess_ == nullptr) return false;
    if (against_order_ && search_before_guess(tlv_type, found)) return true;
    const uint8_t *stop = against_order_ ? list_ : guess_;
    TlvEntry e = read_tlv_entry(guess_);  // tested by find already
    bool wrapped = false;
    for (;;) {
        const uint8_t *p;
        if (is_last_entry(e)) {
            p = list_;
            wrapped = true;
        } else {
            p = next_tlv_entry(e);
        }
        if (p == stop) return false;
        e = read_tlv_entry(p);
        if (e.type == tlv_type) {
            *found = e;
            against_order_ = wrapped;
            return true;
        }
    }
}

// The entries from the list's start up to the guess, which always stands
// on an entry of the list.
bool TlvLookup::search_before_guess(uint32_t tlv_type, TlvEntry *found) const {
    for (const uint8_t *p = list_; p != guess_;) {
        TlvEntry e = read_tlv_entry(p);
        if (e.type == tlv_type) {
            *found = e;
            return true;
        }
        p = next_tlv_entry(e);
    }
    return false;
}

}  // namespace zel
