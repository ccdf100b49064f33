/*
 * Builds, for each scaling series, the tables that describe its messages and the matching pairs of
 * C structure and payload. The table functions add the types and messages first, collect pairs of
 * message id and table number, and hand them to with_service. The point functions write both byte
 * sequences independently of those tables, so offsets, types and sizes must be kept equal on both
 * sides. Multi-byte values are written low byte first in the C structures as well, which is the
 * memory layout of a little-endian machine.
 */
#include "shapes/series.hpp"

namespace bench::series {

using namespace zel::fx;

namespace {

// Appends the low width bytes of v, lowest first: 0x1234 with width 2 becomes 34 12. Higher bytes
// are dropped.
void put_le(Bytes &out, uint32_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites existing bytes, so out must already reach at + width.
void put_le_at(Bytes &out, size_t at, uint32_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Layout is one type byte, a 2-byte length and the value. The length limits a value to 65535
// bytes; the longest array of the series needs 61440 + 2.
void put_tlv(Bytes &out, uint32_t type, const Bytes &value) {
    put_le(out, type, 1);
    put_le(out, static_cast<uint32_t>(value.size()), 2);
    out.insert(out.end(), value.begin(), value.end());
}

std::unique_ptr<Tables> with_service(std::unique_ptr<Tables> t,
                                     const std::vector<std::pair<uint32_t, uint32_t>> &ids) {
    t->service = std::make_unique<Service>(6, t->table);
    for (auto [id, number] : ids) t->service->message(0, static_cast<uint16_t>(id), 0, number);
    t->object();
    return t;
}

// Optional entry i: its valid flag at 8i, its u32 at 8i + 4.
constexpr uint32_t kSlot = 8;

}  // namespace

std::unique_ptr<Tables> tlv_count_tables() {
    auto t = std::make_unique<Tables>();
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    for (uint32_t n : kTlvCounts) {
        TlvList list;
        // Types run from 16 to 15 + n. The 4 is the distance from an entry's valid flag to its
        // value, matching the slot layout.
        for (uint32_t i = 0; i < n; ++i)
            list.optional(16 + i, 4, desc(plain(ZEL_IDL_T_PLAIN_4, kSlot * i + 4)));
        ids.push_back({n, t->table.add_message(kSlot * n, list.bytes())});
    }
    return with_service(std::move(t), ids);
}

Point tlv_count_point(uint32_t n, bool reversed) {
    Point p{n, Bytes(kSlot * n, 0), {}};
    for (uint32_t k = 0; k < n; ++k) {
        // Reversal affects only the payload order: with n = 4 the first TLV has type 19, while the
        // C structure stays the same.
        uint32_t i = reversed ? n - 1 - k : k;
        Bytes value;
        put_le(value, 0x1000u + i, 4);
        put_tlv(p.wire, 16 + i, value);
        p.c_struct[kSlot * i] = 1;
        put_le_at(p.c_struct, kSlot * i + 4, 0x1000u + i, 4);
    }
    return p;
}

// Type d - 1 describes level d: level 1 is {u32, u32}, level d is {u32,
// level d - 1}, so every level adds 4 bytes and one level of recursion.
std::unique_ptr<Tables> depth_tables() {
    auto t = std::make_unique<Tables>();
    t->table.add_type(8, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                  desc(plain(ZEL_IDL_T_PLAIN_4, 4))}));
    // References rely on the order of add_type calls. Level 3 becomes type 2, takes 16 bytes and
    // refers to type 1 at offset 4.
    for (uint32_t d = 2; d <= kMaxDepth; ++d) {
        t->table.add_type(4 * (d + 1), members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                                desc(structure(4, struct_ref(0, d - 2)))}));
    }
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    for (uint32_t d = 1; d <= kMaxDepth; ++d) {
        Bytes list = TlvList().mandatory(1, desc(structure(0, struct_ref(0, d - 1)))).bytes();
        ids.push_back({d, t->table.add_message(4 * (d + 1), list)});
    }
    return with_service(std::move(t), ids);
}

Point depth_point(uint32_t depth) {
    Point p{depth, {}, {}};
    // A nesting of depth levels holds depth + 1 words without padding, so the same bytes serve as
    // the TLV value.
    for (uint32_t i = 0; i <= depth; ++i) put_le(p.c_struct, 0xA0000000u + i, 4);
    put_tlv(p.wire, 1, p.c_struct);
    return p;
}

std::unique_ptr<Tables> array_tables() {
    auto t = std::make_unique<Tables>();
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    for (uint32_t n : kArrayLengths) {
        // The C structure has its u32 length at offset 0 and the array at offset 4, hence both the
        // offset and the distance are 4.
        Bytes list = TlvList()
                         .mandatory(1, desc(var_array(ZEL_IDL_T_PLAIN_1, 4, n, 4,
                                                      ZEL_IDL_F_COUNT16)))
                         .bytes();
        ids.push_back({n, t->table.add_message(4 + n, list)});
    }
    return with_service(std::move(t), ids);
}

// The length takes 4 bytes in the C structure but 2 in the payload: n = 16 gives 20 bytes there
// and 3 + 2 + 16 = 21 here.
Point array_point(uint32_t n) {
    Point p{n, {}, {}};
    put_le(p.c_struct, n, 4);
    Bytes value;
    put_le(value, n, 2);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t b = static_cast<uint8_t>(i * 13 + 1);
        p.c_struct.push_back(b);
        value.push_back(b);
    }
    put_tlv(p.wire, 1, value);
    return p;
}

std::unique_ptr<Tables> one_byte_tables() {
    auto t = std::make_unique<Tables>();
    uint32_t m = t->table.add_message(1, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0))).bytes());
    return with_service(std::move(t), {{1, m}});
}

Point one_byte_point() {
    // The payload is 01 01 00 5A: type, length, value.
    Point p{1, {0x5A}, {}};
    put_tlv(p.wire, 1, p.c_struct);
    return p;
}

}  // namespace bench::series
