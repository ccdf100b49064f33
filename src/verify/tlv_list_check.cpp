/*
 * Walks the byte list that describes one message, entry by entry, and returns at the first rule an
 * entry breaks. The header is decoded here, the descriptor after it goes to check_element, and the
 * facts that come back go to check_placement with the structure's size. Where one descriptor ends
 * the next header starts, so the walk moves on only past an accepted entry. Split counts wait
 * until the whole list is accepted, because their data comes later in it.
 */
#include "tlv_list_check.hpp"

#include "element_check.hpp"
#include "max_length.hpp"
#include "structure_check.hpp"
#include "work_bound.hpp"

namespace zel::verify {

namespace {

constexpr uint8_t kHeaderZeroBits = 0x30;  // bits 4-5 of an entry header

// With no bounds record for the holder the limit is kUnbounded: has_byte then accepts any
// position, and the closing length comparison is skipped.
uint32_t tlv_list_limit(const Context &c, const zel_idl_type_table_object *holder,
                        uint32_t number) {
    const zel_idl_table_bounds *b = find_bounds(c, holder);
    if (b == nullptr || b->message_tlv_list_len == nullptr || number >= b->message_count)
        return kUnbounded;
    return b->message_tlv_list_len[number];
}

bool has_byte(const ByteList &list, uint32_t pos) {
    return list.limit == kUnbounded || pos < list.limit;
}

// A set of TLV types, 0 to 255.
class TypeSet {
  public:
    bool insert(uint32_t type) {
        // The upper three bits of a type choose the word and the lower five the bit: type 37 is
        // bit 5 of word 1.
        const uint32_t bit = 1u << (type & 31);
        const bool had = (words_[type >> 5] & bit) != 0;
        words_[type >> 5] |= bit;
        return !had;
    }

  private:
    uint32_t words_[8] = {};
};

}  // namespace

// *max_wire stays 0 on failure, since the total is stored only after the last check.
int32_t check_message(Context &c, const zel_idl_type_table_object *holder, uint32_t number,
                      uint64_t *max_wire) {
    const zel_idl_message_entry &m = holder->messages[number];
    const ByteList list{m.tlv_list, tlv_list_limit(c, holder, number), holder, kNone};
    *max_wire = 0;
    if (list.base == nullptr) return ZEL_IDL_OK;  // a message without TLVs
    const uint64_t size = m.c_struct_size;
    uint64_t total = 0;
    uint64_t work = 0;
    TypeSet listed;
    bool optional_seen = false;
    uint32_t pos = 0;
    for (uint32_t entry = 0;; ++entry) {
        // The type is not known until the header is read, so a fault before that names the entry
        // alone.
        at_tlv(c, kNone, entry);
        if (!has_byte(list, pos)) return fail(c, ZEL_IDL_E_TBL_LIST_END, &list, pos);
        const uint8_t header = list.base[pos];
        const bool optional = (header & ZEL_IDL_TLV_OPTIONAL) != 0;
        uint32_t type = header & ZEL_IDL_TLV_LOW_MASK;
        int32_t mode = 0;
        if (optional) {
            if (!has_byte(list, pos + 1)) return fail(c, ZEL_IDL_E_TBL_TRUNCATED, &list, pos);
            mode = static_cast<int32_t>(header & ZEL_IDL_TLV_LOW_MASK);
            type = list.base[pos + 1];
        }
        at_tlv(c, type, entry);
        if (header & kHeaderZeroBits) return fail(c, ZEL_IDL_E_TBL_LIST_HEADER, &list, pos, header);
        if (optional) {
            optional_seen = true;
        } else if (optional_seen) {
            return fail(c, ZEL_IDL_E_TBL_LIST_ORDER, &list, pos);
        }
        if (!listed.insert(type)) return fail(c, ZEL_IDL_E_TBL_TLV_TWICE, &list, pos, type);
        const uint32_t desc = pos + (optional ? 2 : 1);
        // A TLV list ends by the last-entry bit, so the marker that closes a member list is
        // refused here. A descriptor beyond the limit is left to check_element.
        if (has_byte(list, desc) && list.base[desc] == ZEL_IDL_END_OF_STRUCT)
            return fail(c, ZEL_IDL_E_TBL_MARKER, &list, desc);
        ElementFacts f{};
        int32_t st = check_element(c, list, desc, mode, &f);
        if (st == ZEL_IDL_OK) st = check_placement(c, list, ListKind::tlv_list, desc, f, size);
        if (st != ZEL_IDL_OK) return st;
        if (f.max_wire > kMaxTlvValue) {
            return fail(c, ZEL_IDL_E_TBL_TLV_TOO_LONG, &list, desc,
                        static_cast<uint32_t>(f.max_wire), kMaxTlvValue);
        }
        total = add_saturated(total, tlv_max_wire(f.max_wire));
        work = add_saturated(work, f.work);
        // The sum saturates, so a huge total stays above the limit instead of wrapping below it.
        if (work > kMaxWork) {
            return fail(c, ZEL_IDL_E_TBL_WORK, &list, desc, static_cast<uint32_t>(work),
                        static_cast<uint32_t>(kMaxWork));
        }
        pos = f.end;
        if (header & ZEL_IDL_TLV_LAST) break;
    }
    at_tlv(c, kNone, kNone);
    // pos is now one past the last entry. A 4-byte list whose only entry takes 3 bytes stops at 3
    // and is refused.
    if (list.limit != kUnbounded && pos != list.limit)
        return fail(c, ZEL_IDL_E_TBL_LIST_LENGTH, &list, pos, pos, list.limit);
    const int32_t st = check_split_counts(c, list, ListKind::tlv_list);
    if (st != ZEL_IDL_OK) return st;
    *max_wire = total;
    return ZEL_IDL_OK;
}

}  // namespace zel::verify
