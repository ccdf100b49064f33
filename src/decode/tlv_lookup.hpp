// Finding each arriving TLV type in the message's TLV list.
//
// Senders write TLVs in list order, so the message decoder starts with a
// lookup that only ever moves forward: the entry after the previous match
// (the guess) is tried first, then the entries after it. A payload in list
// order, optional TLVs left out or not, reads each entry about once and
// needs no memory beyond a few pointers.
//
// A TLV whose entry is not at or after the guess shows a payload out of
// list order (or a type the list does not hold). Once, the entries before
// the guess are searched as well, when there are few. After that the
// decoder's second loop takes over, with a lookup that keeps the place of
// every entry its walks have passed, by type, and walks over each entry
// once more at most: whatever the order, a payload costs what one in list
// order does plus a few walks of the list. Its index takes 320 bytes, which
// only the second loop's frame holds; payloads in list order never pay that
// stack.
//
// Types are never listed twice, so both lookups find the entry that a
// search from the list's start would find.
#pragma once

#include <cstdint>
#include <cstring>

#include "schema/bytes.hpp"
#include "schema/tlv_list.hpp"

namespace zel {

// The entry of tlv_type after the entry at `entry`, in list order; null
// when none of the entries after it lists that type.
const uint8_t *find_entry_after(const uint8_t *entry, uint32_t tlv_type);

// The entry of tlv_type from the list's start up to, not including, the
// entry at `stop` (null: to the list's end), among the first
// kShortSearchEntries entries: a search that would go further gives up.
struct EarlierEntry {
    const uint8_t *entry;  // null when not found
    bool searched_all;     // not found because no entry before stop lists the type
};
inline constexpr uint32_t kShortSearchEntries = 16;
EarlierEntry find_entry_before(const uint8_t *tlv_list, const uint8_t *stop, uint32_t tlv_type);

// Where a lookup of the first loop ended.
enum class Onward {
    found,        // the entry is in *found, after the one matched before
    found_back,   // the entry is in *found, and the second loop takes over: see InOrderLookup
    unlisted,     // the whole list was searched: no entry has the type
    look_before,  // the payload went back in list order again: see InOrderLookup
};

// The lookup of the decoder's first loop. Lives in the loop's locals, so
// that its pointers stay in registers, and calls out of line only to walk.
//
// The guess is tried first, then the entries after it. The first time an
// entry is not at or after the guess, the entries before it are searched
// too, if there are few: one more TLV at the end from a newer peer is
// common. An entry found there is a payload out of list order (found_back):
// the lookup is done, and the second loop takes the rest of the payload
// over, as it does the second time, or after a long way back (look_before).
// So it does when the first TLV is found further on than the guess or the
// entry after it: payloads that start so run against list order more often
// than not.
//
// While every entry before the guess has been matched (no gap), mandatory
// entries are proven present as they pass: those entries all arrived, and
// if one of them was optional, it ends the mandatory check before any entry
// that did not. The first gap fixes where the check must start.
//
// Every match it reports as found lies after the match before it: a match
// cannot be a repeat, as types are listed once, so the first loop never
// tests for one and keeps no record of what arrived. The arrivals are the
// types of the TLVs the payload held so far, which the decoder reads back
// from the payload once the lookup goes back, the second loop takes over,
// or the mandatory check needs them.
class InOrderLookup {
  public:
    // tlv_list is not null: a message without a list has nothing to look up.
    explicit InOrderLookup(const uint8_t *tlv_list)
        : list_(tlv_list), guess_(tlv_list), state_(kGapless) {}

    [[gnu::always_inline]] Onward find(uint32_t tlv_type, TlvEntry *found) {
        if ((state_ & kPastEnd) == 0) {
            TlvEntry e = read_tlv_entry(guess_);
            if (e.type == tlv_type) [[likely]]
                return take(e, found);
            const uint8_t *next = entry_after_scalar(e);
            if (next != nullptr) {
                TlvEntry n = read_tlv_entry(next);
                if (n.type == tlv_type) {
                    note_gap();
                    return take(n, found);
                }
            }
        }
        return find_off_guess(tlv_type, found);
    }

    // Records that the value of entry `matched` was decoded and its
    // descriptor ended at descriptor_end, where the next entry starts. Its
    // header joins the state here, not when find() matched it: the gap
    // noted on the way to a match is that of the entries matched before.
    [[gnu::always_inline]] void decoded(const TlvEntry &matched, const uint8_t *descriptor_end) {
        guess_ = descriptor_end;
        state_ |= matched.header;
    }

    // The entry after the last match; null past the list's last entry.
    const uint8_t *guess() const { return (state_ & kPastEnd) != 0 ? nullptr : guess_; }

    // The mandatory check after the payload may start here, every entry
    // before it having arrived; null when nothing is left to check.
    const uint8_t *first_unproven_entry() const {
        return (state_ & kGapless) != 0 ? proof_end() : unproven_;
    }

  private:
    // The commonest gap is one optional scalar left out, so the entry after
    // a scalar guess is tried here, before a search is called: the entry
    // after e when e is a scalar that is not the list's last, else null.
    [[gnu::always_inline]] const uint8_t *entry_after_scalar(const TlvEntry &e) const {
        if (is_last_entry(e)) return nullptr;
        return scalar_descriptor_end(e);
    }

    [[gnu::always_inline]] Onward take(const TlvEntry &e, TlvEntry *found) {
        *found = e;
        return Onward::found;
    }

    // The entry at `entry`, found where the payload runs against list order:
    // the second loop takes over after it.
    [[gnu::always_inline]] Onward take_back(const uint8_t *entry, TlvEntry *found) {
        note_gap();
        *found = read_tlv_entry(entry);
        return Onward::found_back;
    }

    [[gnu::always_inline]] Onward find_off_guess(uint32_t tlv_type, TlvEntry *found) {
        const uint8_t *entry = entry_after_guess(tlv_type);
        if (guess_ == list_) return found_first_off_guess(entry, found);
        return found_later_off_guess(entry, tlv_type, found);
    }

    // The entry of tlv_type after the guess, or null.
    [[gnu::always_inline]] const uint8_t *entry_after_guess(uint32_t tlv_type) const {
        return guess() != nullptr ? find_entry_after(guess_, tlv_type) : nullptr;
    }

    // Nothing has arrived yet, and the first TLV is not the list's first
    // entry, nor the next after a scalar: the rest of such a payload is
    // seldom in list order (against it, most often), so the second loop
    // takes it over at once. entry is the type's entry after the guess.
    [[gnu::always_inline]] Onward found_first_off_guess(const uint8_t *entry, TlvEntry *found) {
        if (entry == nullptr) return Onward::unlisted;
        return take_back(entry, found);
    }

    // A later TLV whose entry is not at the guess nor the next after a
    // scalar: entry is the type's entry further on, if any, else the entries
    // before the guess are searched, once.
    [[gnu::always_inline]] Onward found_later_off_guess(const uint8_t *entry, uint32_t tlv_type,
                                                        TlvEntry *found) {
        if (entry != nullptr) {
            note_gap();
            return take(read_tlv_entry(entry), found);
        }
        if ((state_ & kWentBack) != 0) return Onward::look_before;
        state_ |= kWentBack;
        EarlierEntry earlier = find_entry_before(list_, guess(), tlv_type);
        if (earlier.entry == nullptr)
            return earlier.searched_all ? Onward::unlisted : Onward::look_before;
        return take_back(earlier.entry, found);
    }

    const uint8_t *proof_end() const {
        return (state_ & ZEL_IDL_TLV_OPTIONAL) != 0 ? nullptr : guess();
    }

    void note_gap() {
        if ((state_ & kGapless) == 0) return;
        unproven_ = proof_end();
        state_ &= ~kGapless;
    }

    const uint8_t *list_;
    const uint8_t *guess_;     // the entry after the previous match, unless kPastEnd
    const uint8_t *unproven_ = nullptr;  // first_unproven_entry, once a gap fixed it
    // One word, so that it stays in a register: the decoded entries'
    // headers or-ed (bits 0-7; bits 8-15 are not read) and the flags from
    // bit 16 on. The last entry's LAST bit, or-ed in with its header, marks
    // the guess as past the list's end: the framing loop tests that bit
    // instead of keeping the guess null, which would take a select after
    // every match.
    static constexpr uint32_t kPastEnd = ZEL_IDL_TLV_LAST;
    static constexpr uint32_t kGapless = 0x10000;   // every entry before the guess was matched
    static constexpr uint32_t kWentBack = 0x20000;  // the entries before a guess were searched
    uint32_t state_;
};

// The lookup of the decoder's second loop, for payloads against list order.
// The guess is still tried first (a payload may return to list order), then
// the entries already known, then a walk on from the first entry no walk has
// passed yet, which notes each entry as it goes.
//
// An entry is known by its number in the list, a byte per type, and found
// from the place of every eighth entry: at most seven entries are stepped
// over to reach it. That is 320 bytes of stack, where a place per type
// would take 512.
class IndexedLookup {
  public:
    // guess as InOrderLookup left it.
    IndexedLookup(const uint8_t *tlv_list, const uint8_t *guess)
        : list_(tlv_list), guess_(guess), frontier_(tlv_list) {
        std::memset(number_, kNotKnown, sizeof number_);
    }

    // The entry listing tlv_type, into *found; false when none does.
    bool find(uint32_t tlv_type, TlvEntry *found) {
        if (guess_ != nullptr) {
            TlvEntry e = read_tlv_entry(guess_);
            if (e.type == tlv_type) {
                *found = e;
                return true;
            }
        }
        const uint8_t *entry = known_entry(tlv_type);
        if (entry == nullptr) {
            if (frontier_ == nullptr) return false;
            entry = walk_on(tlv_type);
            if (entry == nullptr) return false;
        }
        *found = read_tlv_entry(entry);
        return true;
    }

    void decoded(const TlvEntry &matched, const uint8_t *descriptor_end) {
        guess_ = is_last_entry(matched) ? nullptr : descriptor_end;
    }

  private:
    // The number of a type no walk has passed yet, and the first number not
    // kept: the entries from it on, or from a group of eight whose place
    // would not fit 16 bits, are searched for from there instead.
    static constexpr uint8_t kNotKnown = 0xFF;
    static constexpr uint32_t kGroupShift = 3;  // eight entries a place
    static constexpr uint32_t kFarPlace = 0xFFFF;

    const uint8_t *known_entry(uint32_t tlv_type) const {
        if (tlv_type > 0xFFu || number_[tlv_type] == kNotKnown) return nullptr;
        const uint32_t number = number_[tlv_type];
        const uint8_t *p = list_ + place_[number >> kGroupShift];
        for (uint32_t i = number & ((1u << kGroupShift) - 1); i != 0; --i)
            p = step_to_next_tlv_entry(read_tlv_entry(p));
        return p;
    }

    const uint8_t *walk_on(uint32_t tlv_type);

    const uint8_t *list_;
    const uint8_t *guess_;          // the entry after the previous match, or null
    const uint8_t *frontier_;       // the first entry no walk has passed; null past the end
    uint32_t frontier_number_ = 0;  // its number in the list
    // By type, the number of the first entry walks have passed with it.
    uint8_t number_[256];
    // The offset in the list of entries 0, 8, 16 and so on, as walks pass them.
    uint16_t place_[256 >> kGroupShift];
};

}  // namespace zel
