#include "decode/tlv_lookup.hpp"

namespace zel {

bool TlvLookup::search_from_start(uint32_t tlv_type, TlvEntry *found) const {
    if (list_ == nullptr) return false;
    for (const uint8_t *p = list_;;) {
        TlvEntry e = read_tlv_entry(p);
        if (e.type == tlv_type) {
            *found = e;
            return true;
        }
        if (is_last_entry(e)) return false;
        p = next_tlv_entry(e);
    }
}

}  // namespace zel
