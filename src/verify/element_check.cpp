/*
 * Turns one descriptor into the facts that the placement, length and work checks need.
 * check_element reads the bytes, applies the flag and value-check rules and, for a struct,
 * verifies the referenced type first, because extents, largest encoding and work depend on that
 * type's facts. verified_element later rebuilds the descriptor, its end and its extents without
 * reporting anything, so it may only be given a position that check_element has accepted.
 */
#include "element_check.hpp"

#include "descriptor_check.hpp"
#include "max_length.hpp"
#include "type_check.hpp"
#include "work_bound.hpp"

namespace zel::verify {

int32_t check_element(Context &c, const ByteList &list, uint32_t pos, int32_t tlv_mode,
                      ElementFacts *out) {
    Descriptor &d = out->d;
    int32_t st = read_element(c, list, pos, &d, &out->end);
    if (st == ZEL_IDL_OK) st = check_flags(c, list, pos, d);
    if (st == ZEL_IDL_OK) st = check_value_check(c, list, pos, d);
    if (st != ZEL_IDL_OK) return st;

    uint32_t item_c_size = 0;
    uint64_t item_wire = 0;
    uint64_t item_work = 0;
    // The need for the tail is inherited: an aggregate whose last member takes its count from the
    // TLV length passes that need on to the element that holds it.
    bool needs_tail = d.has(ZEL_IDL_F_COUNT_FROM_TLV);
    if (d.type() == ZEL_IDL_T_STRUCT) {
        TypeRef ref{};
        st = resolve_type(c, list, pos, d, &ref);
        TypeFacts facts{};
        if (st == ZEL_IDL_OK) st = check_type(c, list, pos, ref, &facts);
        if (st != ZEL_IDL_OK) return st;
        // An aggregate whose last member reads the rest of the TLV can be
        // read once per TLV: not as an array of several items.
        if (facts.needs_tail && d.has(ZEL_IDL_F_ARRAY) && d.bound > 1)
            return fail(c, ZEL_IDL_E_TBL_COUNT_FROM_TLV, &list, pos);
        item_c_size = facts.c_size;
        item_wire = facts.max_wire;
        item_work = facts.work;
        needs_tail = needs_tail || facts.needs_tail;
    }
    out->extents = element_extents(d, tlv_mode, item_c_size);
    out->max_wire = element_max_wire(d, tlv_mode, item_wire);
    out->work = element_work(d, item_work);
    out->needs_tail = needs_tail;
    return ZEL_IDL_OK;
}

ElementFacts verified_element(const ByteList &list, uint32_t pos, int32_t tlv_mode) {
    ElementFacts f{};
    const uint8_t *after = read_descriptor(list.base + pos, &f.d);
    f.end = pos + static_cast<uint32_t>(after - (list.base + pos));
    uint32_t item_c_size = 0;
    if (f.d.type() == ZEL_IDL_T_STRUCT) item_c_size = resolved_type(list.table, f.d.struct_ref).entry->c_size;
    f.extents = element_extents(f.d, tlv_mode, item_c_size);
    return f;
}

}  // namespace zel::verify
