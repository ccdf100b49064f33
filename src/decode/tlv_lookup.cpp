#include "decode/tlv_lookup.hpp"

#include <cstddef>

namespace zel {

// Out of line, like find_entry_before: the first loop reaches them only
// when its guess fails, and keeps its own state in registers.
const uint8_t *find_entry_after(const uint8_t *entry, uint32_t tlv_type) {
    const TlvEntry e = read_tlv_entry(entry);
    return is_last_entry(e) ? nullptr
                            : find_tlv_entry_from(step_to_next_tlv_entry(e), tlv_type);
}

EarlierEntry find_entry_before(const uint8_t *tlv_list, const uint8_t *stop, uint32_t tlv_type) {
    const uint8_t *p = tlv_list;
    for (uint32_t searched = 0; p != stop && searched < kShortSearchEntries; ++searched) {
        TlvEntry e = read_tlv_entry(p);
        if (e.type == tlv_type) return EarlierEntry{p, false};
        if (is_last_entry(e)) return EarlierEntry{nullptr, true};
        p = step_to_next_tlv_entry(e);
    }
    return EarlierEntry{nullptr, p == stop};
}

// Walks on from the frontier to tlv_type's entry or the list's end, noting
// the number of every entry passed and the place of every eighth; the
// frontier moves on behind it, so no entry is walked twice. A list long
// enough to number an entry 255 or to put a place past 16 bits (one that
// lists types twice, since 255 entries of distinct types never come near
// 64 KiB) is searched from that entry on at each lookup instead: slower,
// and still what a search from the start finds.
const uint8_t *IndexedLookup::walk_on(uint32_t tlv_type) {
    const uint8_t *const list = list_;
    uint32_t number = frontier_number_;
    for (const uint8_t *p = frontier_;;) {
        if (number >= kNotKnown) {
            frontier_ = p;
            frontier_number_ = kNotKnown;
            return find_tlv_entry_from(p, tlv_type);
        }
        if ((number & ((1u << kGroupShift) - 1)) == 0) {
            const size_t offset = static_cast<size_t>(p - list);
            if (offset >= kFarPlace) {
                frontier_ = p;
                frontier_number_ = kNotKnown;
                return find_tlv_entry_from(p, tlv_type);
            }
            place_[number >> kGroupShift] = static_cast<uint16_t>(offset);
        }
        TlvEntry e = read_tlv_entry(p);
        if (number_[e.type] == kNotKnown) number_[e.type] = static_cast<uint8_t>(number);
        ++number;
        const uint8_t *next = is_last_entry(e) ? nullptr : step_to_next_tlv_entry(e);
        if (e.type == tlv_type || next == nullptr) {
            frontier_ = next;
            frontier_number_ = number;
            return e.type == tlv_type ? p : nullptr;
        }
        p = next;
    }
}

}  // namespace zel
