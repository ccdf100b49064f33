/*
 * Holds the elements of one list, a TLV list or an aggregate's members, against each other and
 * against the size of their structure. check_placement compares an element with those before it,
 * so calling it for each element in list order covers every pair. check_split_counts needs the
 * finished list, because a count looks forward for its data. Both decode the list again through
 * Walk instead of storing it, so entries must be verified before they are walked.
 */
#include "structure_check.hpp"

namespace zel::verify {

namespace {

// Steps through a list whose entries are already verified.
class Walk {
  public:
    Walk(const ByteList &list, ListKind kind) : list_(list), kind_(kind) {}

    // The next element and its offset; false after the last.
    bool next(uint32_t *pos, ElementFacts *f) {
        if (done_) return false;
        const uint8_t *base = list_.base;
        int32_t mode = -1;
        uint32_t at = next_;
        if (kind_ == ListKind::tlv_list) {
            // An optional entry is a header, a type byte and then the descriptor, which so starts
            // 2 bytes on; the header's low bits are the valid-flag distance. A mandatory entry
            // keeps its type in those bits and its descriptor starts 1 byte on.
            const uint8_t header = base[at];
            const bool optional = header & ZEL_IDL_TLV_OPTIONAL;
            mode = optional ? static_cast<int32_t>(header & ZEL_IDL_TLV_LOW_MASK) : 0;
            tlv_type_ = optional ? base[at + 1] : (header & ZEL_IDL_TLV_LOW_MASK);
            at += optional ? 2 : 1;
            // Set before the element is returned: the last entry still comes out and the following
            // call gives false.
            done_ = (header & ZEL_IDL_TLV_LAST) != 0;
        } else if (base[at] == ZEL_IDL_END_OF_STRUCT) {
            done_ = true;
            return false;
        }
        *f = verified_element(list_, at, mode);
        *pos = at;
        next_ = f->end;
        ++count_;
        return true;
    }

    // The ordinal of the element next() gave last, and its TLV type.
    uint32_t ordinal() const { return count_ - 1; }
    uint32_t tlv_type() const { return tlv_type_; }

  private:
    const ByteList &list_;
    ListKind kind_;
    uint32_t next_ = 0;
    uint32_t count_ = 0;
    uint32_t tlv_type_ = kNone;
    bool done_ = false;
};

uint64_t length_field_at(const ElementFacts &f) { return f.extents.length_field.start; }

uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

}  // namespace

int32_t check_placement(Context &c, const ByteList &list, ListKind kind, uint32_t pos,
                        const ElementFacts &f, uint64_t size) {
    // A 4-byte field at offset 6 of an 8-byte structure is reported as found 10, needed 8; an
    // extent that would begin before the structure has found 0.
    if (const Extent *x = outside(f.extents, size)) {
        return fail(c, ZEL_IDL_E_TBL_EXTENT, &list, pos, x->below_start ? 0 : clamp32(x->end),
                    clamp32(size));
    }
    if (overlap_within(f.extents)) return fail(c, ZEL_IDL_E_TBL_OVERLAP, &list, pos, pos);
    bool count_found = false;
    Walk walk(list, kind);
    uint32_t other_pos = 0;
    ElementFacts other{};
    while (walk.next(&other_pos, &other) && other_pos != pos) {
        if (overlap(other.extents, f.extents))
            return fail(c, ZEL_IDL_E_TBL_OVERLAP, &list, pos, other_pos);
        if (other.d.has(ZEL_IDL_F_SPLIT_COUNT) && f.d.has(ZEL_IDL_F_SPLIT_DATA) &&
            length_field_at(other) == length_field_at(f))
            count_found = true;
    }
    if (f.d.has(ZEL_IDL_F_SPLIT_DATA) && !count_found)
        return fail(c, ZEL_IDL_E_TBL_SPLIT, &list, pos);
    return ZEL_IDL_OK;
}

int32_t check_split_counts(Context &c, const ByteList &list, ListKind kind) {
    Walk counts(list, kind);
    uint32_t pos = 0;
    ElementFacts f{};
    while (counts.next(&pos, &f)) {
        if (!f.d.has(ZEL_IDL_F_SPLIT_COUNT)) continue;
        bool data_found = false;
        Walk later(list, kind);
        uint32_t other_pos = 0;
        ElementFacts other{};
        while (later.next(&other_pos, &other)) {
            if (other_pos > pos && other.d.has(ZEL_IDL_F_SPLIT_DATA) &&
                length_field_at(other) == length_field_at(f)) {
                data_found = true;
                break;
            }
        }
        if (!data_found) {
            // The location is the count's, not that of the last element seen.
            if (kind == ListKind::tlv_list) {
                at_tlv(c, counts.tlv_type(), counts.ordinal());
            } else {
                // The last path slot belongs to this aggregate, so path_len must be at least 1
                // here.
                c.where.path[c.where.path_len - 1] = counts.ordinal();
            }
            return fail(c, ZEL_IDL_E_TBL_SPLIT, &list, pos);
        }
    }
    return ZEL_IDL_OK;
}

}  // namespace zel::verify
