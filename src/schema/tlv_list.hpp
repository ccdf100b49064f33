// Message TLV lists: entry headers and the two walkers the decoder uses.
#pragma once

#include <cstdint>

#include "schema/descriptor.hpp"
#include "schema/error_frame.hpp"
#include "zel_idl.h"

namespace zel {

// A TLV on the wire: type (1 byte), value length (2 bytes), value.
inline constexpr uint32_t kTlvHeaderSize = 3;

// One entry of a TLV list, taken apart.
struct TlvEntry {
    uint32_t header;          // LAST and OPTIONAL bits, low four bits
    uint32_t type;            // the TLV type, 0 to 255
    uint32_t mode;            // 0 for mandatory, else the valid-flag distance
    const uint8_t *descriptor;  // the entry's element descriptor
};

// A mandatory entry carries its type in the low header bits; an optional one
// carries the valid-flag distance there and its type in the next byte.
[[gnu::always_inline]] inline TlvEntry read_tlv_entry(const uint8_t *p) {
    uint32_t header = p[0];
    if (header & ZEL_IDL_TLV_OPTIONAL) return TlvEntry{header, p[1], header & 0x0Fu, p + 2};
    return TlvEntry{header, header & 0x0Fu, 0, p + 1};
}

inline bool is_last_entry(const TlvEntry &e) { return (e.header & ZEL_IDL_TLV_LAST) != 0; }

// The end of e's descriptor when it is a plain scalar, short or wide, which
// is stepped over at once; null for any other element.
[[gnu::always_inline]] inline const uint8_t *scalar_descriptor_end(const TlvEntry &e) {
    const uint8_t *d = e.descriptor;
    if (is_short_scalar(d[0])) return d + kShortScalarSize;
    if (is_wide_scalar(d[0])) return d + kWideScalarSize;
    return nullptr;
}

// The entry after e, which must not be the last. Lists of structures past
// 255 bytes are full of plain scalars at 16-bit offsets, which are stepped
// over at once, as the short ones are.
[[gnu::always_inline]] inline const uint8_t *next_tlv_entry(const TlvEntry &e) {
    const uint8_t *end = scalar_descriptor_end(e);
    return end != nullptr ? end : skip_descriptor(e.descriptor);
}

// The same, for the walks that do little but step from entry to entry.
[[gnu::always_inline]] inline const uint8_t *step_to_next_tlv_entry(const TlvEntry &e) {
    return next_tlv_entry(e);
}

// The first entry from `entry` on that lists tlv_type, or null.
const uint8_t *find_tlv_entry_from(const uint8_t *entry, uint32_t tlv_type);

// The descriptor of tlv_type's entry, or null; the first match in list order
// wins. Stores the entry's mode only on a match.
const uint8_t *find_tlv(const uint8_t *tlv_list, uint32_t tlv_type, uint32_t *tlv_mode);

// Aborts with ZEL_IDL_E_TLV_MISSING at the first mandatory entry, from
// entry on (null: none), whose type was_seen(type) denies. Mandatory entries
// come first; the first optional one ends the check.
template <typename WasSeen, typename F>
void verify_mandatory_from(const uint8_t *entry, const WasSeen &was_seen, F *frame) {
    if (entry == nullptr) return;
    for (const uint8_t *p = entry;;) {
        TlvEntry e = read_tlv_entry(p);
        if (e.header & ZEL_IDL_TLV_OPTIONAL) return;
        if (!was_seen(e.type)) {
            if constexpr (F::kDiagnoses) frame->at_missing_tlv(e.type);
            frame->fail(ZEL_IDL_E_TLV_MISSING, "mandatory TLV did not arrive");
        }
        if (is_last_entry(e)) return;
        p = next_tlv_entry(e);
    }
}

// Aborts with ZEL_IDL_E_TLV_MISSING at the first mandatory entry whose type
// has a zero byte in seen (indexed by type, entries 0 to 15 read).
void verify_mandatory(const uint8_t *tlv_list, const uint8_t *seen, zel::Frame *frame);

}  // namespace zel
