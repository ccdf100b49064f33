#include "reference_decode.hpp"

#include <cstring>

namespace zel::fuzz {

namespace {

constexpr int32_t kOk = ZEL_IDL_OK;

// ---------------------------------------------------------------------------
// Table bytes. Descriptors and TLV lists come with the generated tables and
// are trusted, so reading them cannot fail.
// ---------------------------------------------------------------------------

// An unsigned little-endian number of `width` bytes, in the tables and on
// the wire alike.
uint32_t little_endian(const uint8_t *p, unsigned width) {
    uint32_t v = 0;
    for (unsigned i = 0; i < width; ++i) v |= uint32_t{p[i]} << (8 * i);
    return v;
}

struct TableBytes {
    const uint8_t *at;

    uint8_t byte() { return *at++; }

    uint32_t number(unsigned width) {
        const uint32_t v = little_endian(at, width);
        at += width;
        return v;
    }

    void step(unsigned width) { at += width; }
};

bool has(uint32_t flags, uint32_t flag) { return (flags & flag) != 0; }

uint32_t type_of(uint32_t flags) { return flags & ZEL_IDL_T_MASK; }

// One, two or three flag bytes: the second only after EXT1, the third only
// after EXT2, which lives in the second.
uint32_t read_flags(TableBytes &t) {
    uint32_t flags = t.byte();
    if (has(flags, ZEL_IDL_F_EXT1)) {
        flags |= uint32_t{t.byte()} << 8;
        if (has(flags, ZEL_IDL_F_EXT2)) flags |= uint32_t{t.byte()} << 16;
    }
    return flags;
}

// OFFSET16 wins when both offset flags are set.
unsigned offset_width(uint32_t flags) {
    if (has(flags, ZEL_IDL_F_OFFSET16)) return 2;
    if (has(flags, ZEL_IDL_F_OFFSET24)) return 3;
    return 1;
}

// The bound field; with COUNT32 only its first two bytes are the bound.
unsigned bound_width(uint32_t flags) {
    if (has(flags, ZEL_IDL_F_COUNT32)) return 4;
    if (has(flags, ZEL_IDL_F_COUNT16)) return 2;
    return 1;
}

// Variable arrays keep their count in a C length field; texts (strings and
// wide strings) are terminated instead and have none.
bool has_length_field(uint32_t flags) {
    return has(flags, ZEL_IDL_F_ARRAY) && has(flags, ZEL_IDL_F_VARLEN) &&
           type_of(flags) != ZEL_IDL_T_STRING && !has(flags, ZEL_IDL_F_WIDE_STRING);
}

// Steps over one descriptor, or over an end-of-struct marker.
const uint8_t *skip_descriptor(const uint8_t *p) {
    TableBytes t{p};
    uint32_t flags = read_flags(t);
    if (flags == ZEL_IDL_END_OF_STRUCT) return t.at;
    t.step(offset_width(flags));
    if (has(flags, ZEL_IDL_F_ARRAY)) {
        t.step(bound_width(flags));
        if (has_length_field(flags)) t.step(1);
    }
    if (has(flags, ZEL_IDL_F_VALUE_CHECK)) t.step(4);
    if (type_of(flags) == ZEL_IDL_T_STRUCT) t.step(2);
    return t.at;
}

// ---------------------------------------------------------------------------
// The TLV list, walked from the start for every question.
// ---------------------------------------------------------------------------

struct ListEntry {
    uint8_t header;
    uint32_t type;
    int32_t mode;  // 0 for a mandatory entry, else the valid-flag distance
    const uint8_t *descriptor;
};

ListEntry read_entry(const uint8_t *p) {
    ListEntry e{};
    e.header = p[0];
    if (has(e.header, ZEL_IDL_TLV_OPTIONAL)) {
        e.type = p[1];
        e.mode = static_cast<int32_t>(e.header & ZEL_IDL_TLV_LOW_MASK);
        e.descriptor = p + 2;
    } else {
        e.type = e.header & ZEL_IDL_TLV_LOW_MASK;
        e.mode = 0;
        e.descriptor = p + 1;
    }
    return e;
}

bool is_last(const ListEntry &e) { return has(e.header, ZEL_IDL_TLV_LAST); }

bool is_optional(const ListEntry &e) { return has(e.header, ZEL_IDL_TLV_OPTIONAL); }

// The first entry of the list for `type`; false when none is.
bool find_entry(const uint8_t *list, uint32_t type, ListEntry *found) {
    if (list == nullptr) return false;
    const uint8_t *p = list;
    for (;;) {
        ListEntry e = read_entry(p);
        if (e.type == type) {
            *found = e;
            return true;
        }
        if (is_last(e)) return false;
        p = skip_descriptor(e.descriptor);
    }
}

// Mandatory entries come first, so the check ends at the first optional one.
int32_t check_mandatory(const uint8_t *list, const uint8_t *seen) {
    if (list == nullptr) return kOk;
    const uint8_t *p = list;
    for (;;) {
        ListEntry e = read_entry(p);
        if (is_optional(e)) return kOk;
        if (seen[e.type] == 0) return ZEL_IDL_E_TLV_MISSING;
        if (is_last(e)) return kOk;
        p = skip_descriptor(e.descriptor);
    }
}

// ---------------------------------------------------------------------------
// The structure and the payload, both addressed by offsets.
// ---------------------------------------------------------------------------

// The message's structure: offset 0 is its first byte and `size` the first
// offset that may not be written. Places computed from descriptors can lie
// anywhere, in front of the structure too, so they are signed 64-bit.
struct CStruct {
    uint8_t *bytes;
    uint32_t size;

    // Whether the n bytes from `at` lie wholly inside.
    bool holds(int64_t at, uint64_t n) const {
        if (at < 0) return false;
        uint64_t from = static_cast<uint64_t>(at);
        return from <= size && n <= size - from;
    }
};

int32_t store(CStruct &c, int64_t at, const void *from, uint64_t n) {
    if (!c.holds(at, n)) return ZEL_IDL_E_LENGTH;
    if (n != 0) std::memcpy(c.bytes + at, from, n);
    return kOk;
}

int32_t store_u8(CStruct &c, int64_t at, uint8_t v) { return store(c, at, &v, 1); }

int32_t store_u32(CStruct &c, int64_t at, uint32_t v) {
    uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                     static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return store(c, at, le, 4);
}

int32_t load_u32(const CStruct &c, int64_t at, uint32_t *v) {
    if (!c.holds(at, 4)) return ZEL_IDL_E_LENGTH;
    *v = little_endian(c.bytes + at, 4);
    return kOk;
}

// The payload with the read cursor as an offset into it.
struct Wire {
    const uint8_t *bytes;
    uint32_t len;
    uint64_t pos;
};

// Takes n bytes of the current TLV value, of which `remaining` are left.
// The TLV lengths were tested against the payload, so a value never runs
// past it; if it would, the reference itself is wrong.
int32_t take(Wire &w, uint32_t &remaining, uint64_t n, const uint8_t **out) {
    if (n > remaining) return ZEL_IDL_E_LENGTH;
    if (n > w.len || w.pos > w.len - n) return kReferenceBroken;
    *out = w.bytes + w.pos;
    w.pos += n;
    remaining -= static_cast<uint32_t>(n);
    return kOk;
}

// ---------------------------------------------------------------------------
// Elements.
// ---------------------------------------------------------------------------

struct Decoding {
    CStruct c;
    Wire wire;
    uint8_t rejected;  // a value was rejected where no valid flag could take it
};

// What has been read of one element's descriptor so far.
struct Element {
    uint32_t flags = 0;
    int64_t field = 0;     // offset of the field in the structure
    int32_t tlv_mode = 0;  // -1 member, 0 mandatory, n > 0 optional
    int64_t valid_at = 0;  // the valid flag, when tlv_mode > 0
    uint32_t bound = 0;
    int64_t length_at = 0;  // the C length field, when there is one
    uint32_t count = 1;
    bool checked = false;
    uint32_t check_index = 0;
    const zel_idl_type_table_object *table = nullptr;  // where the descriptor resolves

    uint32_t type() const { return type_of(flags); }
};

int32_t decode_element(Decoding &d, int64_t c_base, uint32_t &remaining, int32_t tlv_mode,
                       const uint8_t *&desc, const zel_idl_type_table_object *table);

// A value check's positive result comes back as its low byte read as a
// signed number; a zero low byte would read as success, so it becomes 1.
int32_t cut_status(int32_t r) {
    int32_t low = r & 0xFF;
    if (low >= 128) low -= 256;
    return low == 0 ? 1 : low;
}

// Hands one item to the element's value check and acts on the answer.
// `slot` is the 8-byte value buffer, already filled; after a replacement its
// first `width` bytes go back over the item at `item_at`.
int32_t check_item(Decoding &d, const Element &e, uint64_t &slot, int64_t item_at,
                   unsigned width) {
    zel_idl_value_check_fn fn = e.table->value_checks[e.check_index];
    int32_t r = fn(&slot);
    if (r == ZEL_IDL_VC_REJECT) {
        // An optional TLV's own value drops the TLV at once; anywhere else
        // the rejection is left to the aggregate loop above.
        if (e.tlv_mode > 0) return store_u8(d.c, e.valid_at, 0);
        d.rejected = 1;
        return kOk;
    }
    if (r > 0) return cut_status(r);
    if (r == ZEL_IDL_VC_REPLACED) return store(d.c, item_at, &slot, width);
    return kOk;
}

// The wire size an item counts for when the count comes from the bytes left.
uint32_t counting_size(uint32_t type) {
    switch (type) {
        case ZEL_IDL_T_PLAIN_1:
        case ZEL_IDL_T_PLAIN_2:
        case ZEL_IDL_T_PLAIN_4:
        case ZEL_IDL_T_PLAIN_8:
            return 1u << type;
        case ZEL_IDL_T_ENUM_2:
            return 2;
        default:  // one-byte enums, strings, and aggregates counted by bytes
            return 1;
    }
}

// A length prefix of `width` bytes in front of the items; a four-byte one
// carries the count in its first two.
int32_t read_prefix(Decoding &d, uint32_t &remaining, unsigned width, uint32_t *count) {
    const uint8_t *p = nullptr;
    int32_t s = take(d.wire, remaining, width, &p);
    if (s != kOk) return s;
    *count = little_endian(p, width < 2 ? width : 2);
    return kOk;
}

// The count of a variable array: the first source whose condition holds.
int32_t variable_count(Decoding &d, Element &e, uint32_t &remaining) {
    const bool c16 = has(e.flags, ZEL_IDL_F_COUNT16);
    const bool c32 = has(e.flags, ZEL_IDL_F_COUNT32);
    const bool from_tlv = has(e.flags, ZEL_IDL_F_COUNT_FROM_TLV);
    const bool split_data = has(e.flags, ZEL_IDL_F_SPLIT_DATA);

    // A string that is a TLV's whole value is the whole value.
    if (e.tlv_mode != -1 && e.type() == ZEL_IDL_T_STRING) {
        e.count = remaining;
        return kOk;
    }
    if (!c16 && !c32 && !from_tlv && !split_data) return read_prefix(d, remaining, 1, &e.count);
    if (c16 && !c32 && !from_tlv && !split_data) return read_prefix(d, remaining, 2, &e.count);
    if (c32 && !from_tlv && !split_data) return read_prefix(d, remaining, 4, &e.count);
    // The data half of a split array: its count half stored the count.
    if (split_data && !from_tlv) return load_u32(d.c, e.length_at, &e.count);
    e.count = remaining / counting_size(e.type());
    return kOk;
}

// An array's bound, its count, the C length field and the bound test, in
// that order. Sets *count_only when the element is the count half of a split
// array, which ends there.
int32_t array_count(Decoding &d, Element &e, TableBytes &t, uint32_t &remaining,
                    bool *count_only) {
    e.bound = t.number(bound_width(e.flags) == 1 ? 1 : 2);
    if (bound_width(e.flags) == 4) t.step(2);  // never read
    if (!has(e.flags, ZEL_IDL_F_VARLEN)) {
        e.count = e.bound;
        return kOk;
    }
    // The distance is read here because the split data half needs the C
    // length field to find its count.
    const bool length_field = has_length_field(e.flags);
    if (length_field) e.length_at = e.field - t.byte();

    int32_t s = variable_count(d, e, remaining);
    if (s != kOk) return s;
    if (length_field) {
        s = store_u32(d.c, e.length_at, e.count);
        if (s != kOk) return s;
    }
    if (e.count > e.bound) return ZEL_IDL_E_TOO_MANY;
    if (has(e.flags, ZEL_IDL_F_SPLIT_COUNT)) {
        if (e.type() == ZEL_IDL_T_STRUCT) t.step(2);  // the struct reference
        *count_only = true;
    }
    return kOk;
}

int32_t plain_items(Decoding &d, const Element &e, uint32_t &remaining) {
    const unsigned item = 1u << e.type();
    const uint64_t size = uint64_t{e.count} * item;
    if (size > remaining) return ZEL_IDL_E_LENGTH;
    if (!d.c.holds(e.field, size)) return ZEL_IDL_E_LENGTH;
    const uint8_t *wire = nullptr;
    int32_t s = take(d.wire, remaining, size, &wire);
    if (s != kOk) return s;
    s = store(d.c, e.field, wire, size);
    if (s != kOk) return s;
    if (e.checked) {
        for (uint32_t i = 0; i < e.count; ++i) {
            // The buffer starts cleared, so a short item reads zero-extended.
            uint64_t slot = 0;
            std::memcpy(&slot, wire + uint64_t{i} * item, item);
            s = check_item(d, e, slot, e.field + int64_t{i} * item, item);
            if (s != kOk) return s;
        }
    }
    // A wide string ends in a zero unit; its high byte is zero from the
    // clearing, so only the first byte is stored.
    if (has(e.flags, ZEL_IDL_F_WIDE_STRING)) {
        s = store_u8(d.c, e.field + static_cast<int64_t>(size), 0);
        if (s != kOk) return s;
    }
    return kOk;
}

int32_t enum_items(Decoding &d, const Element &e, uint32_t &remaining) {
    const unsigned width = e.type() == ZEL_IDL_T_ENUM_1 ? 1 : 2;
    const uint64_t wire_size = uint64_t{e.count} * width;
    if (wire_size > remaining) return ZEL_IDL_E_LENGTH;
    if (!d.c.holds(e.field, uint64_t{e.count} * 4)) return ZEL_IDL_E_LENGTH;
    const uint8_t *wire = nullptr;
    int32_t s = take(d.wire, remaining, wire_size, &wire);
    if (s != kOk) return s;
    for (uint32_t i = 0; i < e.count; ++i) {
        uint32_t raw = little_endian(wire + uint64_t{i} * width, width);
        uint32_t sign = 1u << (8 * width - 1);
        if (!has(e.flags, ZEL_IDL_F_UNSIGNED) && (raw & sign) != 0) raw |= ~((sign << 1) - 1);
        s = store_u32(d.c, e.field + int64_t{i} * 4, raw);
        if (s != kOk) return s;
    }
    if (e.checked) {
        for (uint32_t i = 0; i < e.count; ++i) {
            // The check sees the value as stored, after widening.
            uint32_t value = 0;
            s = load_u32(d.c, e.field + int64_t{i} * 4, &value);
            if (s != kOk) return s;
            uint64_t slot = 0;
            std::memcpy(&slot, &value, 4);
            s = check_item(d, e, slot, e.field + int64_t{i} * 4, 4);
            if (s != kOk) return s;
        }
    }
    return kOk;
}

int32_t string_items(Decoding &d, const Element &e, uint32_t &remaining) {
    if (e.count > remaining) return ZEL_IDL_E_LENGTH;
    if (!d.c.holds(e.field, uint64_t{e.count} + 1)) return ZEL_IDL_E_LENGTH;
    const uint8_t *wire = nullptr;
    int32_t s = take(d.wire, remaining, e.count, &wire);
    if (s != kOk) return s;
    s = store(d.c, e.field, wire, e.count);
    if (s != kOk) return s;
    return store_u8(d.c, e.field + e.count, 0);
}

int32_t struct_items(Decoding &d, const Element &e, TableBytes &t, uint32_t &remaining) {
    const uint32_t ref = t.number(2);
    const uint32_t slot = (ref >> 8) & 0x0Fu;
    const uint32_t index = (ref & 0xFFu) | ((ref >> 12) << 8);
    const zel_idl_type_table_object *holder = e.table->ref_tables[slot];
    const zel_idl_type_entry &type = holder->types[index];
    for (uint32_t i = 0; i < e.count; ++i) {
        const int64_t item = e.field + int64_t{i} * type.c_size;
        const uint8_t *member = type.elements;
        do {
            int32_t s = decode_element(d, item, remaining, -1, member, holder);
            if (s != kOk) return s;
            // A member rejected anywhere below drops the optional TLV that
            // holds the aggregate.
            if (d.rejected == 1 && e.tlv_mode > 0) {
                s = store_u8(d.c, e.valid_at, 0);
                if (s != kOk) return s;
            }
        } while (*member != ZEL_IDL_END_OF_STRUCT);
    }
    return kOk;
}

// Reads one element: a TLV's value (c_base 0) or a member of an aggregate
// item. Leaves `desc` past the descriptor and `remaining` at what is left.
int32_t decode_element(Decoding &d, int64_t c_base, uint32_t &remaining, int32_t tlv_mode,
                       const uint8_t *&desc, const zel_idl_type_table_object *table) {
    TableBytes t{desc};
    Element e;
    e.table = table;
    e.tlv_mode = tlv_mode;
    e.flags = read_flags(t);
    e.field = c_base + t.number(offset_width(e.flags));

    // The valid flag is set before anything else is read, so a value that
    // fails later leaves the TLV marked present.
    if (tlv_mode > 0) {
        e.valid_at = e.field - tlv_mode;
        int32_t s = store_u8(d.c, e.valid_at, 1);
        if (s != kOk) return s;
    }

    if (has(e.flags, ZEL_IDL_F_ARRAY)) {
        bool count_only = false;
        int32_t s = array_count(d, e, t, remaining, &count_only);
        if (s != kOk) return s;
        if (count_only) {
            desc = t.at;
            return kOk;
        }
    }

    if (has(e.flags, ZEL_IDL_F_VALUE_CHECK)) {
        e.check_index = t.number(4);
        // Only plain and enum items are handed to a check.
        e.checked = e.type() != ZEL_IDL_T_STRING && e.type() != ZEL_IDL_T_STRUCT;
    }

    int32_t s = kOk;
    switch (e.type()) {
        case ZEL_IDL_T_PLAIN_1:
        case ZEL_IDL_T_PLAIN_2:
        case ZEL_IDL_T_PLAIN_4:
        case ZEL_IDL_T_PLAIN_8:
            s = plain_items(d, e, remaining);
            break;
        case ZEL_IDL_T_ENUM_1:
        case ZEL_IDL_T_ENUM_2:
            s = enum_items(d, e, remaining);
            break;
        case ZEL_IDL_T_STRING:
            s = string_items(d, e, remaining);
            break;
        default:
            s = struct_items(d, e, t, remaining);
            break;
    }
    // The struct reference is read before the items, so the cursor already
    // stands past the whole descriptor.
    desc = t.at;
    return s;
}

// ---------------------------------------------------------------------------
// Messages.
// ---------------------------------------------------------------------------

struct TlvHeader {
    uint32_t type;
    uint32_t length;
};

// Reads a header at the cursor; `left` counts the payload bytes not yet
// taken. The value must fit in what is left after the header.
int32_t read_header(Wire &w, uint32_t &left, TlvHeader *h) {
    if (left < 3) return ZEL_IDL_E_LENGTH;
    const uint8_t *p = w.bytes + w.pos;
    h->type = p[0];
    h->length = little_endian(p + 1, 2);
    w.pos += 3;
    left -= 3;
    if (h->length > left) return ZEL_IDL_E_LENGTH;
    return kOk;
}

// One TLV whose header has been read; the cursor stands on its value.
int32_t decode_tlv(Decoding &d, const FuzzMessage &m, const TlvHeader &h, uint8_t *seen,
                   uint8_t &result_byte) {
    ListEntry e{};
    if (!find_entry(m.tlv_list, h.type, &e)) {
        if (h.type < 16) return ZEL_IDL_E_TLV_UNKNOWN;
        // Types from 16 up that the list does not hold are passed over, and
        // not remembered, so they may come again.
        d.wire.pos += h.length;
        return kOk;
    }
    if (seen[h.type] != 0) return ZEL_IDL_E_TLV_REPEATED;
    seen[h.type] = 1;
    // A response's result byte is taken from the payload before the value
    // is decoded; an empty value counts as result 0.
    if (m.kind == 1 && h.type == 2) result_byte = h.length > 0 ? d.wire.bytes[d.wire.pos] : 0;

    // A rejection only reaches the optional aggregate TLV it happened in.
    d.rejected = 0;
    uint32_t remaining = h.length;
    const uint8_t *desc = e.descriptor;
    int32_t s = decode_element(d, 0, remaining, e.mode, desc, m.table);
    if (s != kOk) return s;
    // The element must take the value exactly.
    if (remaining != 0) return ZEL_IDL_E_LENGTH;
    return kOk;
}

}  // namespace

int32_t reference_decode(const FuzzMessage &m, const uint8_t *payload, uint32_t payload_len,
                         uint8_t *c_struct) {
    uint8_t seen[256];
    std::memset(seen, 0, sizeof seen);
    // The structure is cleared first: absent fields and the valid flags of
    // absent TLVs read as zero, and so does a wide string's high end byte.
    if (c_struct != nullptr && m.c_struct_size != 0) std::memset(c_struct, 0, m.c_struct_size);
    Decoding d{CStruct{c_struct, m.c_struct_size}, Wire{payload, payload_len, 0}, 0};

    if (payload_len == 0) return check_mandatory(m.tlv_list, seen);

    uint32_t left = payload_len;
    uint8_t result_byte = 0;
    TlvHeader h{};
    int32_t s = read_header(d.wire, left, &h);
    if (s != kOk) return s;
    for (;;) {
        s = decode_tlv(d, m, h, seen, result_byte);
        if (s != kOk) return s;
        left -= h.length;
        if (left == 0) break;
        s = read_header(d.wire, left, &h);
        if (s != kOk) return s;
    }
    // A response that reports a failure need not carry its other mandatory
    // TLVs.
    if (result_byte != 0) return kOk;
    return check_mandatory(m.tlv_list, seen);
}

const uint8_t *reference_find_tlv(const uint8_t *tlv_list, uint32_t tlv_type, uint32_t *tlv_mode) {
    ListEntry e{};
    if (!find_entry(tlv_list, tlv_type, &e)) return nullptr;
    *tlv_mode = static_cast<uint32_t>(e.mode);
    return e.descriptor;
}

int32_t reference_verify_mandatory(const uint8_t *tlv_list, const uint8_t *seen) {
    return check_mandatory(tlv_list, seen);
}

}  // namespace zel::fuzz
