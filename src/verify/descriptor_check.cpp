/*
 * Reads one element descriptor from a byte list and checks it piece by piece. read_element must
 * succeed first: it fills the Descriptor that check_flags, check_value_check and resolve_type then
 * examine. Every broken rule goes through fail(), which records the list and the element's
 * position, and its status is handed straight back. Counts come from find_bounds; for a table
 * without them, only null pointers can be detected.
 */
#include "descriptor_check.hpp"

namespace zel::verify {

namespace {

// The bytes after the flags that the flags announce, field by field as the
// descriptor format lays them out.
uint32_t body_size(const Descriptor &shape) {
    // Example: OFFSET16, ARRAY and COUNT16 with no length field, value check or structure give 2 +
    // 2 = 4 bytes.
    uint32_t n = shape.has(ZEL_IDL_F_OFFSET16) ? 2 : shape.has(ZEL_IDL_F_OFFSET24) ? 3 : 1;
    if (shape.has(ZEL_IDL_F_ARRAY)) {
        n += shape.has(ZEL_IDL_F_COUNT32) ? 4 : shape.has(ZEL_IDL_F_COUNT16) ? 2 : 1;
        if (shape.has_length_field()) n += 1;
    }
    if (shape.has(ZEL_IDL_F_VALUE_CHECK)) n += 4;
    if (shape.type() == ZEL_IDL_T_STRUCT) n += 2;
    return n;
}

// Subtracting only after pos <= limit keeps the unsigned arithmetic from wrapping, as pos + size
// could. With limit 10 and pos 8, size 2 fits and size 3 does not. An unbounded list passes every
// test.
bool within(const ByteList &list, uint32_t pos, uint32_t size) {
    return list.limit == kUnbounded || (pos <= list.limit && size <= list.limit - pos);
}

constexpr uint32_t kReserved = 0xBF0000u;  // flag bits 16-21 and 23
constexpr uint32_t kArrayOnly = ZEL_IDL_F_VARLEN | ZEL_IDL_F_COUNT16 | ZEL_IDL_F_COUNT32 |
                                ZEL_IDL_F_WIDE_STRING | ZEL_IDL_F_COUNT_FROM_TLV |
                                ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_SPLIT_DATA;
constexpr uint32_t kCountSources =
    ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_SPLIT_DATA;

bool flags_allowed(const Descriptor &d) {
    const uint32_t f = d.flags;
    const uint32_t type = d.type();
    if (f & kReserved) return false;
    if ((f & kArrayOnly) && !(f & ZEL_IDL_F_ARRAY)) return false;
    if ((f & ZEL_IDL_F_COUNT16) && (f & ZEL_IDL_F_COUNT32)) return false;
    const uint32_t sources = f & kCountSources;
    // Clearing the lowest set bit leaves something only when two or more sources are set; with
    // none, 0 & 0xFFFFFFFF is still 0.
    if (sources & (sources - 1)) return false;  // at most one other count source
    if (sources && !(f & ZEL_IDL_F_VARLEN)) return false;
    // Text is either the string type or an array of 2-byte items flagged as wide; both must be
    // variable-length arrays.
    const bool text = type == ZEL_IDL_T_STRING || (f & ZEL_IDL_F_WIDE_STRING);
    if (text && !((f & ZEL_IDL_F_ARRAY) && (f & ZEL_IDL_F_VARLEN))) return false;
    if ((f & ZEL_IDL_F_WIDE_STRING) && type != ZEL_IDL_T_PLAIN_2) return false;
    if (text && (f & (ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_SPLIT_DATA))) return false;
    if ((f & ZEL_IDL_F_SPLIT_COUNT) && (f & ZEL_IDL_F_VALUE_CHECK)) return false;
    if ((f & ZEL_IDL_F_UNSIGNED) && type != ZEL_IDL_T_ENUM_1 && type != ZEL_IDL_T_ENUM_2)
        return false;
    return true;
}

}  // namespace

int32_t read_element(Context &c, const ByteList &list, uint32_t pos, Descriptor *d,
                     uint32_t *end) {
    const uint8_t *p = list.base + pos;
    uint32_t flags_len = 1;
    // Each flag byte is tested before it is read, because only the byte before it tells whether it
    // is there.
    if (!within(list, pos, 1)) return fail(c, ZEL_IDL_E_TBL_TRUNCATED, &list, pos);
    uint32_t flags = p[0];
    if (flags & ZEL_IDL_F_EXT1) {
        if (!within(list, pos, 2)) return fail(c, ZEL_IDL_E_TBL_TRUNCATED, &list, pos);
        flags |= static_cast<uint32_t>(p[1]) << 8;
        flags_len = 2;
        if (flags & ZEL_IDL_F_EXT2) {
            if (!within(list, pos, 3)) return fail(c, ZEL_IDL_E_TBL_TRUNCATED, &list, pos);
            flags |= static_cast<uint32_t>(p[2]) << 16;
            flags_len = 3;
        }
    }
    // The size must be known before the body may be read, so this descriptor holds the flags
    // alone, which is all body_size looks at.
    Descriptor shape{};
    shape.flags = flags;
    const uint32_t size = flags_len + body_size(shape);
    if (!within(list, pos, size)) return fail(c, ZEL_IDL_E_TBL_TRUNCATED, &list, pos);
    // Reached only once the whole element is known to fit; on any failure above, d and end are
    // left unwritten.
    const uint8_t *after = read_descriptor_body(p + flags_len, flags, d);
    *end = pos + static_cast<uint32_t>(after - p);
    return ZEL_IDL_OK;
}

int32_t check_flags(Context &c, const ByteList &list, uint32_t pos, const Descriptor &d) {
    if (!flags_allowed(d)) return fail(c, ZEL_IDL_E_TBL_FLAGS, &list, pos, d.flags);
    return ZEL_IDL_OK;
}

int32_t check_value_check(Context &c, const ByteList &list, uint32_t pos, const Descriptor &d) {
    // Strings and aggregates step over their index; nothing is called.
    if (!d.has(ZEL_IDL_F_VALUE_CHECK) || d.type() == ZEL_IDL_T_STRING ||
        d.type() == ZEL_IDL_T_STRUCT)
        return ZEL_IDL_OK;
    const zel_idl_type_table_object *t = list.table;
    if (t->value_checks == nullptr)
        return fail(c, ZEL_IDL_E_TBL_VALUE_CHECK, &list, pos, d.vc_index);
    const zel_idl_table_bounds *b = find_bounds(c, t);
    // The index must pass the count before the entry itself is read below, or that read could run
    // past the array.
    if (b != nullptr && d.vc_index >= b->value_check_count)
        return fail(c, ZEL_IDL_E_TBL_VALUE_CHECK, &list, pos, d.vc_index, b->value_check_count);
    if (t->value_checks[d.vc_index] == nullptr)
        return fail(c, ZEL_IDL_E_TBL_VALUE_CHECK, &list, pos, d.vc_index);
    return ZEL_IDL_OK;
}

namespace {

// The slot is the four bits 8 to 11, and the index is the low byte with the bits from 12 up placed
// above it: 0x2345 gives slot 3 and index 0x245.
uint32_t ref_slot(uint32_t struct_ref) { return (struct_ref >> 8) & 0x0Fu; }
uint32_t ref_index(uint32_t struct_ref) { return (struct_ref & 0xFFu) | ((struct_ref >> 12) << 8); }

}  // namespace

int32_t resolve_type(Context &c, const ByteList &list, uint32_t pos, const Descriptor &d,
                     TypeRef *out) {
    const zel_idl_type_table_object *t = list.table;
    const uint32_t slot = ref_slot(d.struct_ref);
    if (t->ref_tables == nullptr) return fail(c, ZEL_IDL_E_TBL_MISSING, &list, pos);
    const zel_idl_table_bounds *b = find_bounds(c, t);
    if (b != nullptr && slot >= b->ref_table_count)
        return fail(c, ZEL_IDL_E_TBL_SLOT, &list, pos, slot, b->ref_table_count);
    const zel_idl_type_table_object *holder = t->ref_tables[slot];
    if (holder == nullptr) return fail(c, ZEL_IDL_E_TBL_SLOT, &list, pos, slot);
    const uint32_t index = ref_index(d.struct_ref);
    if (holder->types == nullptr) return fail(c, ZEL_IDL_E_TBL_TYPE_INDEX, &list, pos, index);
    // The index counts types in the holder, not in the table that refers to it, so the holder's
    // own bounds apply.
    const zel_idl_table_bounds *hb = find_bounds(c, holder);
    if (hb != nullptr && index >= hb->type_count)
        return fail(c, ZEL_IDL_E_TBL_TYPE_INDEX, &list, pos, index, hb->type_count);
    *out = TypeRef{holder, &holder->types[index], index};
    return ZEL_IDL_OK;
}

// Repeats resolve_type's lookup without its tests, so the same table and reference must have
// passed there first; a null table or slot would be dereferenced here.
TypeRef resolved_type(const zel_idl_type_table_object *table, uint32_t struct_ref) {
    const zel_idl_type_table_object *holder = table->ref_tables[ref_slot(struct_ref)];
    const uint32_t index = ref_index(struct_ref);
    return TypeRef{holder, &holder->types[index], index};
}

}  // namespace zel::verify
