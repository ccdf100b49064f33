#include "decode/tlv_lookup.hpp"

namespace zel {

namespace {

bool search_from_start(const uint8_t *list, uint32_t tlv_type, TlvEntry *found) {
    if (list == nullptr) return false;
    for (const uint8_t *p = list;;) {
        TlvEntry e = read_tlv_entry(p);
        if (e.type == tlv_type) {
            *found = e;
            return true;
        }
        if (is_last_entry(e)) return false;
        p = next_tlv_entry(e);
    }
}

}  // namespace

bool TlvLookup::find(uint32_t tlv_type, TlvEntry *found) const {
    if (guess_ != nullptr) {
        TlvEntry e = read_tlv_entry(guess_);
        if (e.type == tlv_type) {
            *found = e;
            return true;
        }
    }
    return search_from_start(list_, tlv_type, found);
}

}  // namespace zel
