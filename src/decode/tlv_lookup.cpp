#include "decode/tlv_lookup.hpp"

namespace zel {

// Every entry but the guess, once each: onward from the guess, on from the
// list's start after its last entry, until the walk is back at the guess.
bool TlvLookup::search_past_guess(uint32_t tlv_type, TlvEntry *found) const {
    if (guess_ == nullptr) return false;
    TlvEntry e = read_tlv_entry(guess_);  // tested by find already
    for (;;) {
        const uint8_t *p = is_last_entry(e) ? list_ : next_tlv_entry(e);
        if (p == guess_) return false;
        e = read_tlv_entry(p);
        if (e.type == tlv_type) {
            *found = e;
            return true;
        }
    }
}

}  // namespace zel
