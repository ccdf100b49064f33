// Where a fixture message's elements lie in its C structure.
//
// The harnesses need this to compare decoded structures (texts only up to
// their terminator), to check valid flags and to fill sample structures for
// the seed corpus. The walk reads the descriptors with the library's own
// reader; it visits every element of every aggregate item it is told to.
#pragma once

#include <cstdint>
#include <vector>

#include "fixture_services.hpp"
#include "schema/descriptor.hpp"
#include "schema/tlv_list.hpp"

namespace zel::fuzz {

struct Site {
    uint64_t field;    // offset of the field from the message's C structure
    int32_t tlv_mode;  // -1 for a member of an aggregate
    uint32_t tlv_type; // the TLV that holds the element
    zel::Descriptor d;
    const zel_idl_type_table_object *table;  // where the descriptor resolves
    const zel_idl_type_entry *entry;         // ZEL_IDL_T_STRUCT: the aggregate type
    const zel_idl_type_table_object *entry_table;
};

namespace detail {

template <class Visit>
const uint8_t *walk_element(uint64_t base, int32_t mode, uint32_t tlv_type,
                            const zel_idl_type_table_object *table, const uint8_t *p,
                            Visit &visit);

template <class Visit>
void walk_members(uint64_t base, uint32_t tlv_type, const zel_idl_type_table_object *table,
                  const uint8_t *p, Visit &visit) {
    do {
        p = walk_element(base, -1, tlv_type, table, p, visit);
    } while (*p != ZEL_IDL_END_OF_STRUCT);
}

template <class Visit>
const uint8_t *walk_element(uint64_t base, int32_t mode, uint32_t tlv_type,
                            const zel_idl_type_table_object *table, const uint8_t *p,
                            Visit &visit) {
    Site s{};
    const uint8_t *next = zel::read_descriptor(p, &s.d);
    s.field = base + s.d.offset;
    s.tlv_mode = mode;
    s.tlv_type = tlv_type;
    s.table = table;
    if (s.d.type() == ZEL_IDL_T_STRUCT) {
        zel::ResolvedType r = zel::resolve_struct_ref(table, s.d.struct_ref);
        s.entry = r.entry;
        s.entry_table = r.table;
    }
    uint32_t items = visit(s);
    if (s.entry != nullptr && !s.d.has(ZEL_IDL_F_SPLIT_COUNT)) {
        for (uint32_t i = 0; i < items; ++i) {
            walk_members(s.field + uint64_t{i} * s.entry->c_size, tlv_type, s.entry_table,
                         s.entry->elements, visit);
        }
    }
    return next;
}

}  // namespace detail

// Calls visit(const Site &) for each element of m, TLV list order, members
// after their aggregate. For a ZEL_IDL_T_STRUCT element visit returns how
// many items to walk into; its result is ignored otherwise.
template <class Visit>
void walk_message(const FuzzMessage &m, Visit &&visit) {
    if (m.tlv_list == nullptr) return;
    const uint8_t *p = m.tlv_list;
    for (;;) {
        zel::TlvEntry e = zel::read_tlv_entry(p);
        const uint8_t *next =
            detail::walk_element(0, static_cast<int32_t>(e.mode), e.type, m.table, e.descriptor, visit);
        if (zel::is_last_entry(e)) return;
        p = next;
    }
}

// Items an element has room for: its bound for arrays, else 1.
inline uint32_t capacity(const zel::Descriptor &d) { return d.has(ZEL_IDL_F_ARRAY) ? d.bound : 1; }

struct TextField {
    uint64_t offset;
    uint32_t units;      // bound + 1
    uint32_t unit_size;  // 1 for strings, 2 for wide strings
};

std::vector<TextField> text_fields(const FuzzMessage &m);
std::vector<uint64_t> valid_flag_offsets(const FuzzMessage &m);

// Whether two elements of m store into a common byte of the C structure:
// fields (texts with their terminator), valid flags and C length fields,
// every aggregate item's members. A round trip of such a message depends on
// the order in which its TLVs arrive, so the round-trip messages must have
// none; the two halves of a split array share their C length field by
// design, which is not counted.
bool stores_overlap(const FuzzMessage &m);

// Zeroes every text's units after its first terminator: what a round trip
// keeps of a text that holds a zero.
void normalize_texts(uint8_t *c_struct, const std::vector<TextField> &texts);

}  // namespace zel::fuzz
