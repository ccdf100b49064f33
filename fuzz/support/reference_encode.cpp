// The plain reference encoder. See reference_encode.hpp.
//
// Every function returns a status, ZEL_IDL_OK to go on, and every caller
// passes a failure straight up: the first failure found is the one reported,
// and nothing written before it is undone, as in the library.
//
// Fields are addressed by their distance from the start of the message's C
// structure at every level of nesting, never by pointer, so that each read
// can be checked against the structure's size before it is made.
#include "reference_encode.hpp"

#include <cstdlib>
#include <cstring>

#include "zel_idl.h"

namespace zel::fuzz {

namespace {

// The four flags whose combination decides whether a variable array gets a
// length prefix: it does when exactly ARRAY and VARLEN of them are set.
constexpr uint32_t kPrefixMask =
    ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA;
constexpr uint32_t kPrefixWanted = ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN;

// The header every written TLV starts with: type and a 16-bit length.
constexpr uint32_t kTlvHeader = 3;
constexpr uint32_t kLargestTlvValue = 0xFFFF;

// tlv_mode of a member of an aggregate.
constexpr int32_t kMember = -1;

// An unsigned little-endian number of 1 to 4 bytes, in the structure and
// the descriptors alike.
uint32_t little_endian(const uint8_t *p, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// ---------------------------------------------------------------------------
// The three things the encoder touches: the C structure (read), the output
// (written) and the descriptor byte-code (read, trusted).
// ---------------------------------------------------------------------------

// The caller's C structure, read only inside its bytes.
class CStruct {
  public:
    CStruct(const uint8_t *bytes, uint32_t size) : bytes_(bytes), size_(size) {}

    uint8_t byte(uint64_t at) const {
        require(at, 1);
        return bytes_[at];
    }

    // Little-endian, as the hosts served store their numbers.
    uint32_t u16(uint64_t at) const {
        require(at, 2);
        return little_endian(bytes_ + at, 2);
    }

    uint32_t u32(uint64_t at) const {
        require(at, 4);
        return little_endian(bytes_ + at, 4);
    }

    void copy_out(uint64_t at, uint32_t n, uint8_t *to) const {
        require(at, n);
        if (n > 0) std::memcpy(to, bytes_ + at, n);
    }

  private:
    // The fixtures keep every field inside the structure, so a read outside
    // it is the reference's own fault: stop rather than read on.
    void require(uint64_t at, uint64_t n) const {
        if (at > size_ || n > size_ - at) std::abort();
    }

    const uint8_t *bytes_;
    uint32_t size_;
};

// Where a byte lies `distance` bytes before `at`: the valid flag before an
// optional TLV's field, the C length field before its array.
uint64_t before(uint64_t at, uint64_t distance) {
    if (distance > at) std::abort();  // would lie in front of the structure
    return at - distance;
}

// The caller's output buffer. The room is always what is left after the
// write position, so the two can never drift apart.
class Output {
  public:
    Output(uint8_t *bytes, uint32_t size) : bytes_(bytes), size_(size) {}

    uint32_t room() const { return size_ - at_; }
    uint32_t position() const { return at_; }

    // Passes over n bytes without writing them (the TLV header, filled in
    // once the value's length is known).
    void reserve(uint32_t n) {
        require(n);
        at_ += n;
    }

    void put(uint8_t b) {
        require(1);
        bytes_[at_++] = b;
    }

    // Writes into bytes already passed over: only reserved header bytes.
    void put_back(uint32_t at, uint8_t b) {
        if (at >= at_) std::abort();
        bytes_[at] = b;
    }

  private:
    // The encoder tests the room before it writes; a write past it is the
    // reference's own fault.
    void require(uint32_t n) const {
        if (n > room()) std::abort();
    }

    uint8_t *bytes_;
    uint32_t size_;
    uint32_t at_ = 0;
};

// A position in the descriptor byte-code. Descriptors come with the tables
// and are trusted: nothing here is bounded.
class Descriptor {
  public:
    explicit Descriptor(const uint8_t *at) : at_(at) {}

    uint8_t byte() { return *at_++; }

    // An unsigned little-endian field of 1 to 4 bytes.
    uint32_t number(unsigned width) {
        const uint32_t v = little_endian(at_, width);
        at_ += width;
        return v;
    }

    void skip(unsigned n) { at_ += n; }

    bool at_end_of_struct() const { return *at_ == ZEL_IDL_END_OF_STRUCT; }

  private:
    const uint8_t *at_;
};

// ---------------------------------------------------------------------------
// Reading the descriptor's fields, in the order in which they lie.
// ---------------------------------------------------------------------------

uint32_t type_of(uint32_t flags) { return flags & ZEL_IDL_T_MASK; }

bool has(uint32_t flags, uint32_t flag) { return (flags & flag) != 0; }

bool is_plain(uint32_t type) { return type <= ZEL_IDL_T_PLAIN_8; }

bool is_enum(uint32_t type) { return type == ZEL_IDL_T_ENUM_1 || type == ZEL_IDL_T_ENUM_2; }

// One, two or three flag bytes, each announced by a bit of the one before.
uint32_t read_flags(Descriptor &d) {
    uint32_t flags = d.byte();
    if (has(flags, ZEL_IDL_F_EXT1)) {
        flags |= static_cast<uint32_t>(d.byte()) << 8;
        if (has(flags, ZEL_IDL_F_EXT2)) flags |= static_cast<uint32_t>(d.byte()) << 16;
    }
    return flags;
}

// OFFSET16 wins when both offset flags are set.
uint32_t read_offset(Descriptor &d, uint32_t flags) {
    if (has(flags, ZEL_IDL_F_OFFSET16)) return d.number(2);
    if (has(flags, ZEL_IDL_F_OFFSET24)) return d.number(3);
    return d.number(1);
}

// A COUNT32 bound takes four bytes, of which only the first two count.
uint32_t read_bound(Descriptor &d, uint32_t flags) {
    if (has(flags, ZEL_IDL_F_COUNT32)) {
        const uint32_t bound = d.number(2);
        d.skip(2);
        return bound;
    }
    if (has(flags, ZEL_IDL_F_COUNT16)) return d.number(2);
    return d.number(1);
}

// Texts are terminated in the structure instead of counted, so only the
// other variable arrays carry the distance to a C length field.
bool has_length_field(uint32_t flags) {
    return has(flags, ZEL_IDL_F_VARLEN) && type_of(flags) != ZEL_IDL_T_STRING &&
           !has(flags, ZEL_IDL_F_WIDE_STRING);
}

// What is left of a descriptor after its offset, passed over unread: the
// same steps as a walker takes over a whole descriptor.
void skip_rest(Descriptor &d, uint32_t flags) {
    if (has(flags, ZEL_IDL_F_ARRAY)) {
        if (has(flags, ZEL_IDL_F_COUNT32)) {
            d.skip(4);
        } else if (has(flags, ZEL_IDL_F_COUNT16)) {
            d.skip(2);
        } else {
            d.skip(1);
        }
        if (has_length_field(flags)) d.skip(1);
    }
    if (has(flags, ZEL_IDL_F_VALUE_CHECK)) d.skip(4);
    if (type_of(flags) == ZEL_IDL_T_STRUCT) d.skip(2);
}

// ---------------------------------------------------------------------------
// Counting.
// ---------------------------------------------------------------------------

// Characters of a NUL-terminated text, looked for within its field of
// bound + 1 characters only: a field without a NUL measures bound + 1, which
// is above the bound.
uint32_t text_length(const CStruct &c, uint64_t field, uint32_t bound) {
    uint32_t n = 0;
    while (n <= bound && c.byte(field + n) != 0) ++n;
    return n;
}

// The same for a text of 16-bit units ended by a unit of 0.
uint32_t wide_text_length(const CStruct &c, uint64_t field, uint32_t bound) {
    uint32_t n = 0;
    while (n <= bound && c.u16(field + 2 * uint64_t{n}) != 0) ++n;
    return n;
}

// The number of items of an element other than a string. Reads the bound
// and, for a variable array, the length-field distance from the descriptor.
int32_t find_count(const CStruct &c, Descriptor &d, uint32_t flags, uint64_t field,
                   uint32_t *count) {
    if (has(flags, ZEL_IDL_F_WIDE_STRING)) {
        const uint32_t bound = read_bound(d, flags);
        *count = wide_text_length(c, field, bound);
        return *count > bound ? ZEL_IDL_E_TOO_MANY : ZEL_IDL_OK;
    }
    if (!has(flags, ZEL_IDL_F_ARRAY)) {
        *count = 1;
        return ZEL_IDL_OK;
    }
    if (!has(flags, ZEL_IDL_F_VARLEN)) {
        *count = read_bound(d, flags);  // a fixed array is always full
        return ZEL_IDL_OK;
    }
    const uint32_t bound = read_bound(d, flags);
    const uint32_t distance = d.byte();
    *count = c.u32(before(field, distance));
    return *count > bound ? ZEL_IDL_E_TOO_MANY : ZEL_IDL_OK;
}

// ---------------------------------------------------------------------------
// Writing.
// ---------------------------------------------------------------------------

// The count in front of the items: 1, 2 or 4 bytes. A count never exceeds
// its 16-bit bound, so the top two bytes of the 4-byte form are 0.
int32_t encode_length_prefix(Output &out, uint32_t flags, uint32_t count) {
    uint32_t width = 1;
    if (has(flags, ZEL_IDL_F_COUNT16)) {
        width = 2;
    } else if (has(flags, ZEL_IDL_F_COUNT32)) {
        width = 4;
    }
    if (out.room() < width) return ZEL_IDL_E_LENGTH;
    out.put(static_cast<uint8_t>(count));
    if (width >= 2) out.put(static_cast<uint8_t>(count >> 8));
    if (width == 4) {
        out.put(0);
        out.put(0);
    }
    return ZEL_IDL_OK;
}

// Plain items travel as the bytes they are in the structure.
int32_t write_plain_items(const CStruct &c, Output &out, uint32_t type, uint64_t field,
                          uint32_t count) {
    const uint32_t n = count << type;
    if (n > out.room()) return ZEL_IDL_E_LENGTH;
    for (uint32_t i = 0; i < n; ++i) out.put(c.byte(field + i));
    return ZEL_IDL_OK;
}

// An enum is a 32-bit item in the structure and its low one or two bytes
// on the wire; nothing checks that the value fits.
int32_t write_enum_items(const CStruct &c, Output &out, uint32_t type, uint64_t field,
                         uint32_t count) {
    const uint32_t wire_bytes = type == ZEL_IDL_T_ENUM_1 ? 1 : 2;
    if (wire_bytes * count > out.room()) return ZEL_IDL_E_LENGTH;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t item = field + 4 * uint64_t{i};
        for (uint32_t b = 0; b < wire_bytes; ++b) out.put(c.byte(item + b));
    }
    return ZEL_IDL_OK;
}

int32_t encode_element(const CStruct &c, Output &out, uint64_t c_base, Descriptor &d,
                       const zel_idl_type_table_object *table, int32_t tlv_mode);

// The aggregate type a struct reference names, and the table object whose
// ref_tables and value_checks its members resolve in.
struct Aggregate {
    const zel_idl_type_entry *entry;
    const zel_idl_type_table_object *table;
};

// Bits 8-11 pick the slot; bits 0-7 and 12-15 make up the type index.
Aggregate resolve(const zel_idl_type_table_object *table, uint32_t ref) {
    const uint32_t slot = (ref >> 8) & 0xFu;
    const uint32_t index = (ref & 0xFFu) | ((ref >> 12) & 0xFu) << 8;
    const zel_idl_type_table_object *holder = table->ref_tables[slot];
    return Aggregate{&holder->types[index], holder};
}

// Each item member by member, in the order of the type's element list; the
// marker is looked at only after a member, so a list holds at least one.
int32_t write_struct_items(const CStruct &c, Output &out, Descriptor &d,
                           const zel_idl_type_table_object *table, uint64_t field,
                           uint32_t count) {
    const Aggregate type = resolve(table, d.number(2));
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t item = field + uint64_t{i} * type.entry->c_size;
        Descriptor member(type.entry->elements);
        do {
            const int32_t status = encode_element(c, out, item, member, type.table, kMember);
            if (status != ZEL_IDL_OK) return status;
        } while (!member.at_end_of_struct());
    }
    return ZEL_IDL_OK;
}

// One call per item, first item first, after all items are written. The
// buffer is the reference's own, 8-byte aligned and cleared before each
// call; a plain item's bytes go to its start, an enum's whole 32-bit value
// to its first four bytes. What the function leaves there is never read:
// on encoding anything but "accept" is a failure.
int32_t run_value_checks(const CStruct &c, uint32_t type, uint64_t field, uint32_t count,
                         const zel_idl_type_table_object *table, uint32_t index) {
    const uint32_t c_width = is_enum(type) ? 4 : 1u << type;
    for (uint32_t i = 0; i < count; ++i) {
        alignas(8) uint8_t value[8];
        std::memset(value, 0, sizeof value);
        c.copy_out(field + uint64_t{i} * c_width, c_width, value);
        const zel_idl_value_check_fn check = table->value_checks[index];
        if (check(value) != ZEL_IDL_VC_ACCEPT) return ZEL_IDL_E_VALUE_CHECK;
    }
    return ZEL_IDL_OK;
}

// A text of characters. As a TLV's whole value it has no prefix (the TLV's
// length tells it); as a member it has one, unless its items travel apart
// (SPLIT_DATA) or its count is what is left of the TLV (COUNT_FROM_TLV).
// VARLEN plays no part here. No value check runs for a text.
int32_t encode_string(const CStruct &c, Output &out, Descriptor &d, uint32_t flags,
                      uint64_t field, int32_t tlv_mode) {
    // A string's bound is read whether or not the flags say ARRAY.
    uint32_t bound = 0;
    if (has(flags, ZEL_IDL_F_COUNT16) || has(flags, ZEL_IDL_F_COUNT32)) {
        bound = d.number(2);
        if (has(flags, ZEL_IDL_F_COUNT32)) d.skip(2);
    } else {
        bound = d.number(1);
    }
    const uint32_t length = text_length(c, field, bound);
    if (length > bound) return ZEL_IDL_E_TOO_MANY;

    if (tlv_mode == kMember && !has(flags, ZEL_IDL_F_SPLIT_DATA) &&
        !has(flags, ZEL_IDL_F_COUNT_FROM_TLV)) {
        const int32_t status = encode_length_prefix(out, flags, length);
        if (status != ZEL_IDL_OK) return status;
    }
    // A count-only element stops after the prefix step, whether or not a
    // prefix was written; the cursor must still end after the descriptor.
    if (has(flags, ZEL_IDL_F_SPLIT_COUNT)) {
        if (has(flags, ZEL_IDL_F_VALUE_CHECK)) d.skip(4);
        return ZEL_IDL_OK;
    }

    if (length > out.room()) return ZEL_IDL_E_LENGTH;
    for (uint32_t i = 0; i < length; ++i) out.put(c.byte(field + i));  // the NUL stays behind
    if (has(flags, ZEL_IDL_F_VALUE_CHECK)) d.skip(4);
    return ZEL_IDL_OK;
}

// One element: the whole value of a TLV (tlv_mode 0, or the valid-flag
// distance of an optional TLV), or a member of an aggregate (tlv_mode -1).
// The failures come in the order: header room, bound, prefix room, item
// room, value checks. On success the descriptor cursor stands just after
// the element's descriptor; a failure ends the whole encoding, so where the
// cursor stands then does not matter.
int32_t encode_element(const CStruct &c, Output &out, uint64_t c_base, Descriptor &d,
                       const zel_idl_type_table_object *table, int32_t tlv_mode) {
    const uint32_t flags = read_flags(d);
    const uint32_t type = type_of(flags);
    const uint64_t field = c_base + read_offset(d, flags);

    // An optional TLV whose valid flag is 0 is left out without a trace.
    if (tlv_mode > 0 && c.byte(before(field, static_cast<uint64_t>(tlv_mode))) == 0) {
        skip_rest(d, flags);
        return ZEL_IDL_OK;
    }

    // Room for the header, which the message walk fills in afterwards.
    if (tlv_mode != kMember) {
        if (out.room() < kTlvHeader) return ZEL_IDL_E_NO_ROOM;
        out.reserve(kTlvHeader);
    }

    if (type == ZEL_IDL_T_STRING) return encode_string(c, out, d, flags, field, tlv_mode);

    uint32_t count = 0;
    int32_t status = find_count(c, d, flags, field, &count);
    if (status != ZEL_IDL_OK) return status;

    const bool checked = has(flags, ZEL_IDL_F_VALUE_CHECK);
    const uint32_t check_index = checked ? d.number(4) : 0;

    // The same test at every tlv_mode: a variable array keeps its prefix
    // also as a TLV's whole value.
    if ((flags & kPrefixMask) == kPrefixWanted) {
        status = encode_length_prefix(out, flags, count);
        if (status != ZEL_IDL_OK) return status;
    }
    // A count-only element writes no items and runs no checks.
    if (has(flags, ZEL_IDL_F_SPLIT_COUNT)) {
        if (type == ZEL_IDL_T_STRUCT) d.skip(2);
        return ZEL_IDL_OK;
    }

    if (is_plain(type)) {
        status = write_plain_items(c, out, type, field, count);
    } else if (is_enum(type)) {
        status = write_enum_items(c, out, type, field, count);
    } else {
        status = write_struct_items(c, out, d, table, field, count);
    }
    if (status != ZEL_IDL_OK) return status;

    // An aggregate's own check index is never used: its members carry theirs.
    if (checked && (is_plain(type) || is_enum(type)))
        return run_value_checks(c, type, field, count, table, check_index);
    return ZEL_IDL_OK;
}

}  // namespace

int32_t reference_encode(const FuzzMessage &m, const uint8_t *c_struct, uint8_t *out,
                         uint32_t room, uint32_t *out_len) {
    // Nothing to write: an empty structure, or a message without TLVs. An
    // empty room is no reason to stop here; the walk below finds out whether
    // anything needed it.
    if (m.c_struct_size == 0 || m.tlv_list == nullptr) {
        *out_len = 0;
        return ZEL_IDL_OK;
    }

    const CStruct c(c_struct, m.c_struct_size);
    Output o(out, room);
    Descriptor list(m.tlv_list);
    uint32_t total = 0;
    for (;;) {
        // A mandatory entry keeps its type in the header; an optional one
        // keeps its valid-flag distance there and its type in the next byte.
        const uint8_t header = list.byte();
        int32_t tlv_mode = 0;
        uint8_t tlv_type = 0;
        if (has(header, ZEL_IDL_TLV_OPTIONAL)) {
            tlv_mode = header & ZEL_IDL_TLV_LOW_MASK;
            tlv_type = list.byte();
        } else {
            tlv_type = static_cast<uint8_t>(header & ZEL_IDL_TLV_LOW_MASK);
        }

        const uint32_t header_at = o.position();
        const uint32_t room_before = o.room();
        const int32_t status = encode_element(c, o, 0, list, m.table, tlv_mode);
        if (status != ZEL_IDL_OK) return status;
        const uint32_t room_after = o.room();

        // An unchanged room means an absent TLV: nothing was written for it.
        if (room_after != room_before) {
            // A written TLV took at least its header.
            if (room_before < room_after + kTlvHeader) return ZEL_IDL_E_LENGTH;
            const uint32_t value_len = room_before - kTlvHeader - room_after;
            // The 16-bit length could not tell a longer value.
            if (value_len > kLargestTlvValue) return ZEL_IDL_E_LENGTH;
            o.put_back(header_at, tlv_type);
            o.put_back(header_at + 1, static_cast<uint8_t>(value_len));
            o.put_back(header_at + 2, static_cast<uint8_t>(value_len >> 8));
            total += kTlvHeader + value_len;
        }

        if (has(header, ZEL_IDL_TLV_LAST)) break;
    }

    // The TLVs lie back to back from the start of the output.
    if (total != o.position()) std::abort();
    *out_len = total;
    return ZEL_IDL_OK;
}

}  // namespace zel::fuzz
