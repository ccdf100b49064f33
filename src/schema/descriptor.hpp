// Element descriptors: the one reader that every walker shares.
//
// A descriptor is read in place, field by field, exactly as far as its flags
// say. read_descriptor() takes every field apart; skip_descriptor() is the
// same reader with the values thrown away, so the stepping rule exists once
// and the encoder, the decoder and the TLV list walkers always agree on where
// the next descriptor starts.
#pragma once

#include <cstdint>

#include "schema/bytes.hpp"
#include "zel_idl.h"

namespace zel {

struct Descriptor {
    uint32_t flags;     // flag bytes 0-2 as one number
    uint32_t offset;    // distance of the field from c_base
    uint32_t bound;     // arrays: largest count (16 bits); else 0
    uint32_t len_dist;  // variable arrays with a C length field: its distance
    uint32_t vc_index;  // with ZEL_IDL_F_VALUE_CHECK: index into value_checks
    uint32_t struct_ref;  // ZEL_IDL_T_STRUCT: the 16-bit struct reference

    uint32_t type() const { return flags & ZEL_IDL_T_MASK; }
    bool has(uint32_t f) const { return (flags & f) != 0; }
    // Variable arrays other than texts keep their count in a C length field.
    bool has_length_field() const {
        return has(ZEL_IDL_F_ARRAY) && has(ZEL_IDL_F_VARLEN) && type() != ZEL_IDL_T_STRING &&
               !has(ZEL_IDL_F_WIDE_STRING);
    }
};

// Flag bytes: byte 1 follows with EXT1, byte 2 follows byte 1 with EXT2.
[[gnu::always_inline]] inline uint32_t read_flags(const uint8_t *&p) {
    uint32_t flags = p[0];
    if (flags & ZEL_IDL_F_EXT1) {
        flags |= static_cast<uint32_t>(p[1]) << 8;
        if (flags & ZEL_IDL_F_EXT2) {
            flags |= static_cast<uint32_t>(p[2]) << 16;
            p += 3;
            return flags;
        }
        p += 2;
        return flags;
    }
    p += 1;
    return flags;
}

// Everything after the flags. With COUNT32 the bound field is 4 bytes, of
// which only the first two are a value.
[[gnu::always_inline]] inline const uint8_t *read_descriptor_body(const uint8_t *p,
                                                                   uint32_t flags,
                                                                   Descriptor *d) {
    d->flags = flags;
    if (flags & ZEL_IDL_F_OFFSET16) {
        d->offset = load_le16(p);
        p += 2;
    } else if (flags & ZEL_IDL_F_OFFSET24) {
        d->offset = load_le24(p);
        p += 3;
    } else {
        d->offset = p[0];
        p += 1;
    }
    d->bound = 0;
    d->len_dist = 0;
    if (flags & ZEL_IDL_F_ARRAY) {
        if (flags & ZEL_IDL_F_COUNT32) {
            d->bound = load_le16(p);
            p += 4;
        } else if (flags & ZEL_IDL_F_COUNT16) {
            d->bound = load_le16(p);
            p += 2;
        } else {
            d->bound = p[0];
            p += 1;
        }
        if (d->has_length_field()) {
            d->len_dist = p[0];
            p += 1;
        }
    }
    d->vc_index = 0;
    if (flags & ZEL_IDL_F_VALUE_CHECK) {
        d->vc_index = load_le32(p);
        p += 4;
    }
    d->struct_ref = 0;
    if ((flags & ZEL_IDL_T_MASK) == ZEL_IDL_T_STRUCT) {
        d->struct_ref = load_le16(p);
        p += 2;
    }
    return p;
}

// Reads the element descriptor at p into d and returns the address after it.
// p must not be an end-of-struct marker.
[[gnu::always_inline]] inline const uint8_t *read_descriptor(const uint8_t *p, Descriptor *d) {
    uint32_t flags = read_flags(p);
    return read_descriptor_body(p, flags, d);
}

// A plain scalar at an offset below 256, the commonest element by far, is
// its type byte and its offset byte and nothing else: a flags byte of 0 to
// 3 has no further flag byte, no wide offset, no array and no struct.
inline bool is_short_scalar(uint8_t flags_byte0) { return flags_byte0 <= ZEL_IDL_T_PLAIN_8; }
inline constexpr uint32_t kShortScalarSize = 2;

// A plain scalar at an offset of 256 to 65535 is its type byte with
// OFFSET16 and two offset bytes: structures longer than 255 bytes are full
// of them.
inline bool is_wide_scalar(uint8_t flags_byte0) {
    return (flags_byte0 & ~ZEL_IDL_T_PLAIN_8) == ZEL_IDL_F_OFFSET16;
}
inline constexpr uint32_t kWideScalarSize = 3;

// Steps over the descriptor or end-of-struct marker at p.
[[gnu::always_inline]] inline const uint8_t *skip_descriptor(const uint8_t *p) {
    if (is_short_scalar(p[0])) return p + kShortScalarSize;
    const uint8_t *q = p;
    uint32_t flags = read_flags(q);
    if (flags == ZEL_IDL_END_OF_STRUCT) return q;
    Descriptor unused;
    return read_descriptor_body(q, flags, &unused);
}

// A struct reference names a slot of the current ref_tables (bits 8-11) and
// a 12-bit type index (bits 0-7 low, bits 12-15 high) in that object's types.
struct ResolvedType {
    const zel_idl_type_table_object *table;  // holds the entry; members resolve here
    const zel_idl_type_entry *entry;
};

inline ResolvedType resolve_struct_ref(const zel_idl_type_table_object *current,
                                       uint32_t struct_ref) {
    uint32_t slot = (struct_ref >> 8) & 0x0Fu;
    uint32_t index = (struct_ref & 0xFFu) | ((struct_ref >> 12) << 8);
    const zel_idl_type_table_object *table = current->ref_tables[slot];
    return ResolvedType{table, &table->types[index]};
}

}  // namespace zel
