#include "fixture_services.hpp"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "fixtures.hpp"

namespace zel::fuzz {

namespace {

using namespace zel::fx;

// ---------------------------------------------------------------------------
// Value checks. Each one also checks the buffer it is handed: 8-byte
// aligned, and for a plain item of W bytes the bytes after the item zero.
// A check called with the wrong table's index usually sees the wrong width
// and traps, so table mix-ups show up as crashes.
// ---------------------------------------------------------------------------

template <unsigned W>
void require_plain_buffer(const void *value) {
    if (reinterpret_cast<uintptr_t>(value) % 8 != 0) __builtin_trap();
    const uint8_t *b = static_cast<const uint8_t *>(value);
    for (unsigned i = W; i < 8; ++i) {
        if (b[i] != 0) __builtin_trap();
    }
}

void require_enum_buffer(const void *value) {
    if (reinterpret_cast<uintptr_t>(value) % 8 != 0) __builtin_trap();
}

int32_t react(uint8_t *b, unsigned width) {
    switch (b[0]) {
        case kVcReplace: std::memset(b, kVcReplacement, width); return ZEL_IDL_VC_REPLACED;
        case kVcReject: return ZEL_IDL_VC_REJECT;
        case kVcStatus5: return 5;
        case kVcStatus200: return 200;
        case kVcStatus256: return 256;
        case kVcMinus3: return -3;
        case kVcStatus127: return 127;
        default: return ZEL_IDL_VC_ACCEPT;
    }
}

template <unsigned W>
int32_t accept_plain(void *value) {
    require_plain_buffer<W>(value);
    return ZEL_IDL_VC_ACCEPT;
}

int32_t accept_enum(void *value) {
    require_enum_buffer(value);
    return ZEL_IDL_VC_ACCEPT;
}

template <unsigned W>
int32_t react_plain(void *value) {
    require_plain_buffer<W>(value);
    return react(static_cast<uint8_t *>(value), W);
}

int32_t react_enum(void *value) {
    require_enum_buffer(value);
    return react(static_cast<uint8_t *>(value), 4);
}

Elem checked(Elem e, uint32_t index) {
    e.value_check = index;
    return e;
}

Elem with(Elem e, uint32_t extra_flags) {
    e.flags |= extra_flags;
    return e;
}

Elem enum1(uint32_t offset, bool is_unsigned) {
    return with(plain(ZEL_IDL_T_ENUM_1, offset), is_unsigned ? ZEL_IDL_F_UNSIGNED : 0u);
}

Elem enum2(uint32_t offset, bool is_unsigned) {
    return with(plain(ZEL_IDL_T_ENUM_2, offset), is_unsigned ? ZEL_IDL_F_UNSIGNED : 0u);
}

// A variable struct array whose count comes from somewhere other than a
// one-byte prefix.
Elem struct_var(uint32_t offset, uint16_t ref, uint32_t bound, uint32_t len_dist,
                uint32_t extra_flags) {
    Elem e = var_array(ZEL_IDL_T_STRUCT, offset, bound, len_dist, extra_flags);
    e.struct_ref = ref;
    return e;
}

// ---------------------------------------------------------------------------
// The tables. C holds the innermost aggregates, B the middle ones, A the
// service's own messages and outer aggregates; PT belongs to the parent and
// OT to the old service. Value-check arrays differ in order between tables.
// ---------------------------------------------------------------------------

struct Tables {
    TypeTable a, b, c, pt, ot;
    Service child{6, a, 0x100};
    Service parent{5, pt, 0x200};
    Service old{3, ot, 0x300};
    TypeTable spare_table;
    Service spare{6, spare_table, 0x400};
    zel_idl_service_object *old_short = nullptr;  // the short heap copy of old
    FuzzChain chain{};
    std::vector<FuzzMessage> messages;
};

// Indexes into each table's value_checks.
struct ChecksA { uint32_t acc1, acc2, acc4, acc8, acc_enum, re1, re2, re4, re8, re_enum; };
struct ChecksB { uint32_t acc8, acc_enum, acc2, re1, re2, re_enum, acc1, re8; };
struct ChecksC { uint32_t acc4, re4, acc1; };

ChecksA add_checks_a(TypeTable &t) {
    ChecksA k{};
    k.acc1 = t.add_value_check(accept_plain<1>);
    k.acc2 = t.add_value_check(accept_plain<2>);
    k.acc4 = t.add_value_check(accept_plain<4>);
    k.acc8 = t.add_value_check(accept_plain<8>);
    k.acc_enum = t.add_value_check(accept_enum);
    k.re1 = t.add_value_check(react_plain<1>);
    k.re2 = t.add_value_check(react_plain<2>);
    k.re4 = t.add_value_check(react_plain<4>);
    k.re8 = t.add_value_check(react_plain<8>);
    k.re_enum = t.add_value_check(react_enum);
    return k;
}

ChecksB add_checks_b(TypeTable &t) {
    ChecksB k{};
    k.acc8 = t.add_value_check(accept_plain<8>);
    k.acc_enum = t.add_value_check(accept_enum);
    k.acc2 = t.add_value_check(accept_plain<2>);
    k.re1 = t.add_value_check(react_plain<1>);
    k.re2 = t.add_value_check(react_plain<2>);
    k.re_enum = t.add_value_check(react_enum);
    k.acc1 = t.add_value_check(accept_plain<1>);
    k.re8 = t.add_value_check(react_plain<8>);
    return k;
}

ChecksC add_checks_c(TypeTable &t) {
    ChecksC k{};
    k.acc4 = t.add_value_check(accept_plain<4>);
    k.re4 = t.add_value_check(react_plain<4>);
    k.acc1 = t.add_value_check(accept_plain<1>);
    return k;
}

// Innermost aggregates (table C).
struct TypesC { uint32_t leaf, leaf_checked, byte_item; };

TypesC add_types_c(TypeTable &c, const ChecksC &k) {
    TypesC t{};
    // leaf, 12 bytes: u32 (checked), unsigned enum1, u8, string[2] with prefix.
    t.leaf = c.add_type(12, members({desc(checked(plain(ZEL_IDL_T_PLAIN_4, 0), k.acc4)),
                                     desc(enum1(4, true)), desc(plain(ZEL_IDL_T_PLAIN_1, 8)),
                                     desc(string(9, 2))}));
    t.leaf_checked = c.add_type(8, members({desc(checked(plain(ZEL_IDL_T_PLAIN_4, 0), k.re4)),
                                            desc(checked(plain(ZEL_IDL_T_PLAIN_1, 4), k.acc1))}));
    t.byte_item = c.add_type(1, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0))}));
    return t;
}

// Middle aggregates (table B: slot 0 itself, slot 2 table C).
struct TypesB { uint32_t middle, middle_checked, strings, split_structs; };

TypesB add_types_b(TypeTable &b, const ChecksB &k, const TypesC &c) {
    TypesB t{};
    // middle, 40 bytes: u64, leaf at 8, enum2 at 20, a split u16 array
    // (count with a 2-byte prefix, C length field at 24, items at 28), u8.
    t.middle = b.add_type(
        40, members({desc(checked(plain(ZEL_IDL_T_PLAIN_8, 0), k.acc8)),
                     desc(structure(8, struct_ref(2, c.leaf))),
                     desc(checked(enum2(20, false), k.acc_enum)),
                     desc(var_array(ZEL_IDL_T_PLAIN_2, 28, 4, 4,
                                    ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_COUNT16)),
                     desc(var_array(ZEL_IDL_T_PLAIN_2, 28, 4, 4, ZEL_IDL_F_SPLIT_DATA)),
                     desc(plain(ZEL_IDL_T_PLAIN_1, 36))}));
    t.middle_checked = b.add_type(
        24, members({desc(checked(plain(ZEL_IDL_T_PLAIN_1, 0), k.re1)),
                     desc(structure(4, struct_ref(2, c.leaf_checked))),
                     desc(checked(enum2(12, true), k.re_enum)),
                     desc(checked(plain(ZEL_IDL_T_PLAIN_8, 16), k.re8))}));
    // Strings inside an aggregate carry a prefix of every width.
    t.strings = b.add_type(
        40, members({desc(string(0, 10)), desc(string(11, 3, ZEL_IDL_F_COUNT16)),
                     desc(string(15, 4, ZEL_IDL_F_COUNT32)), desc(wide_string(20, 3)),
                     desc(wide_string(28, 2, ZEL_IDL_F_COUNT16)),
                     desc(checked(wide_string(34, 2, ZEL_IDL_F_COUNT32), k.acc2))}));
    // A split struct array with another member between count and items.
    t.split_structs = b.add_type(
        12, members({desc(struct_var(4, struct_ref(2, c.byte_item), 3, 4, ZEL_IDL_F_SPLIT_COUNT)),
                     desc(plain(ZEL_IDL_T_PLAIN_2, 8)),
                     desc(struct_var(4, struct_ref(2, c.byte_item), 3, 4, ZEL_IDL_F_SPLIT_DATA))}));
    return t;
}

// The fixed leaf[2] member of top needs its struct reference set.
Bytes top_members(const TypesB &b, const TypesC &c) {
    Elem leaves = fixed_array(ZEL_IDL_T_STRUCT, 44, 2);
    leaves.struct_ref = struct_ref(2, c.leaf);
    return members({desc(enum1(0, false)), desc(structure(4, struct_ref(1, b.middle))),
                    desc(leaves)});
}

// Outer aggregates (table A: slot 1 table B, slot 2 table C).
struct TypesA { uint32_t top, top_checked, resp, tail_string; };

TypesA add_types_a(TypeTable &a, const ChecksA &k, const TypesB &b, const TypesC &c) {
    TypesA t{};
    // top, 68 bytes: enum1, middle (which holds leaf) at 4, leaf[2] at 44.
    t.top = a.add_type(68, top_members(b, c));
    t.top_checked = a.add_type(32, members({desc(checked(plain(ZEL_IDL_T_PLAIN_2, 0), k.re2)),
                                            desc(structure(8, struct_ref(1, b.middle_checked)))}));
    t.resp = a.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_2, 0)),
                                    desc(plain(ZEL_IDL_T_PLAIN_2, 2))}));
    // A string that takes the rest of the TLV inside an aggregate.
    t.tail_string = a.add_type(
        8, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                    desc(string(1, 6, ZEL_IDL_F_COUNT_FROM_TLV))}));
    return t;
}

uint32_t add_plain_message(TypeTable &a, const ChecksA &k) {
    return a.add_message(
        48, TlvList()
                .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                .mandatory(2, desc(plain(ZEL_IDL_T_PLAIN_2, 2)))
                .mandatory(3, desc(checked(plain(ZEL_IDL_T_PLAIN_4, 4), k.acc4)))
                .mandatory(4, desc(plain(ZEL_IDL_T_PLAIN_8, 8)))
                .mandatory(5, desc(enum1(16, false)))
                .mandatory(6, desc(enum2(20, true)))
                .optional(0x20, 1, desc(enum1(25, true)))        // unaligned enum
                .optional(7, 3, desc(plain(ZEL_IDL_T_PLAIN_2, 32)))  // optional below 16
                .optional(0xFF, 15, desc(plain(ZEL_IDL_T_PLAIN_1, 45)))
                .optional(0x11, 0, desc(plain(ZEL_IDL_T_PLAIN_4, 40)))  // no valid flag
                .bytes());
}

uint32_t add_arrays_message(TypeTable &a, const ChecksA &k) {
    Elem count32 = checked(var_array(ZEL_IDL_T_ENUM_2, 1228, 4, 4, ZEL_IDL_F_COUNT32), k.acc_enum);
    count32.count32_pad = 0xEEEE;
    return a.add_message(
        1380,
        TlvList()
            .mandatory(0, desc(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 3)))
            .mandatory(1, desc(var_array(ZEL_IDL_T_PLAIN_1, 12, 8, 4)))
            .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_4, 24, 300, 4, ZEL_IDL_F_COUNT16)))
            .mandatory(3, desc(count32))
            .mandatory(4, desc(var_array(ZEL_IDL_T_PLAIN_8, 1248, 4, 4, ZEL_IDL_F_COUNT_FROM_TLV)))
            .mandatory(5, desc(var_array(ZEL_IDL_T_ENUM_1, 1284, 6, 4,
                                         ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_UNSIGNED)))
            // A split array whose count and items travel in two TLVs.
            .mandatory(6, desc(var_array(ZEL_IDL_T_PLAIN_1, 1340, 6, 4,
                                         ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_COUNT32)))
            .mandatory(7, desc(var_array(ZEL_IDL_T_PLAIN_1, 1340, 6, 4, ZEL_IDL_F_SPLIT_DATA)))
            .mandatory(8, desc(with(fixed_array(ZEL_IDL_T_ENUM_1, 1348, 3), ZEL_IDL_F_UNSIGNED)))
            .mandatory(9, desc(checked(fixed_array(ZEL_IDL_T_PLAIN_8, 1360, 2), k.acc8)))
            .mandatory(10, desc(var_array(ZEL_IDL_T_PLAIN_2, 1380, 0, 4)))  // bound 0, at the end
            .optional(0x30, 5, desc(var_array(ZEL_IDL_T_ENUM_2, 1313, 5, 4,
                                              ZEL_IDL_F_COUNT_FROM_TLV)))
            .bytes());
}

uint32_t add_strings_message(TypeTable &a, const ChecksA &k, const TypesB &b) {
    return a.add_message(
        1176, TlvList()
                  .mandatory(1, desc(string(0, 16)))
                  .mandatory(2, desc(string(17, 300)))
                  .mandatory(3, desc(string(318, 5, ZEL_IDL_F_COUNT32)))
                  .mandatory(4, desc(wide_string(325, 8)))  // odd address
                  .mandatory(5, desc(wide_string(343, 260)))
                  .mandatory(6, desc(structure(880, struct_ref(1, b.strings))))
                  .mandatory(7, desc(string(920, 255)))
                  .optional(0x40, 3, desc(checked(wide_string(868, 4, ZEL_IDL_F_COUNT32), k.acc2)))
                  .optional(0x41, 1, desc(string(879, 0)))
                  .bytes());
}

uint32_t add_aggregates_message(TypeTable &a, const TypesA &ta, const TypesB &b,
                                const TypesC &c) {
    Elem vc_struct = structure(292, struct_ref(2, c.leaf));
    vc_struct.value_check = 50;  // never called: aggregates are not checked
    Elem fixed32 = with(fixed_array(ZEL_IDL_T_STRUCT, 308, 2), ZEL_IDL_F_COUNT32);
    fixed32.struct_ref = struct_ref(2, c.leaf);
    return a.add_message(
        340,
        TlvList()
            .mandatory(1, desc(structure(0, struct_ref(0, ta.top))))
            .mandatory(2, desc(struct_array(72, struct_ref(1, b.middle), 3, 4)))
            .mandatory(3, desc(struct_var(196, struct_ref(2, c.leaf), 2, 4, ZEL_IDL_F_COUNT16)))
            .mandatory(4, desc(struct_var(224, struct_ref(2, c.byte_item), 5, 4,
                                          ZEL_IDL_F_COUNT_FROM_TLV)))
            .mandatory(5, desc(struct_var(336, struct_ref(2, c.byte_item), 4, 4, ZEL_IDL_F_COUNT32)))
            .optional(0x50, 1, desc(structure(232, struct_ref(1, b.strings))))
            .optional(0x51, 2, desc(structure(274, struct_ref(1, b.split_structs))))
            .optional(0x52, 4, desc(vc_struct))
            .optional(0x53, 1, desc(fixed32))
            .bytes());
}

uint32_t add_checked_message(TypeTable &a, const ChecksA &k, const TypesA &ta,
                             const TypesC &c) {
    return a.add_message(
        200,
        TlvList()
            .mandatory(1, desc(checked(plain(ZEL_IDL_T_PLAIN_1, 0), k.re1)))
            .mandatory(2, desc(checked(fixed_array(ZEL_IDL_T_PLAIN_2, 2, 3), k.re2)))
            .mandatory(3, desc(checked(var_array(ZEL_IDL_T_PLAIN_4, 12, 3, 4), k.re4)))
            .mandatory(4, desc(checked(plain(ZEL_IDL_T_PLAIN_8, 24), k.re8)))
            .mandatory(5, desc(checked(var_array(ZEL_IDL_T_ENUM_1, 36, 4, 4,
                                                 ZEL_IDL_F_COUNT_FROM_TLV), k.re_enum)))
            .mandatory(6, desc(structure(90, struct_ref(0, ta.top_checked))))
            .optional(0x60, 1, desc(checked(enum2(53, true), k.re_enum)))
            .optional(0x61, 1, desc(structure(58, struct_ref(0, ta.top_checked))))
            .optional(0x62, 2, desc(checked(wide_string(124, 4), k.re2)))
            .optional(0x63, 5, desc(checked(var_array(ZEL_IDL_T_PLAIN_2, 140, 3, 4,
                                                      ZEL_IDL_F_COUNT16), k.re2)))
            .optional(0x64, 1, desc(structure(149, struct_ref(0, ta.tail_string))))
            .optional(0x65, 0, desc(struct_var(164, struct_ref(2, c.leaf), 3, 4,
                                               ZEL_IDL_F_COUNT_FROM_TLV)))
            .bytes());
}

uint32_t add_far_message(TypeTable &a, const TypesC &c) {
    return a.add_message(
        0x10040,
        TlvList()
            .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0x10004)))
            .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_1, 0x1000C, 4, 4)))
            .mandatory(3, desc(Elem{.type = ZEL_IDL_T_PLAIN_2,
                                    .flags = ZEL_IDL_F_OFFSET16 | ZEL_IDL_F_OFFSET24,
                                    .offset = 0x1234}))
            .mandatory(4, desc(structure(0x10030, struct_ref(2, c.leaf))))
            .mandatory(5, desc(plain(ZEL_IDL_T_PLAIN_1, 0x200)))
            .optional(0x70, 15, desc(string(0x10020, 8)))
            .bytes());
}

// Deliberately too small for its fields: the decoder's own bounds tests are
// all that stands between a count or an offset and a write outside.
uint32_t add_tight_message(TypeTable &a, const TypesC &c) {
    Elem leaves = fixed_array(ZEL_IDL_T_STRUCT, 0, 2);
    leaves.struct_ref = struct_ref(2, c.leaf);
    return a.add_message(
        20,
        TlvList()
            .mandatory(1, desc(var_array(ZEL_IDL_T_PLAIN_4, 4, 5, 4)))  // 4 items end at the end
            .mandatory(2, desc(string(14, 8)))                          // 6 chars need byte 20
            .optional(0x80, 0, desc(fixed_array(ZEL_IDL_T_ENUM_2, 16, 2)))
            .optional(0x81, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 21)))  // valid flag at the end
            .optional(0x82, 5, desc(plain(ZEL_IDL_T_PLAIN_1, 2)))   // valid flag before the start
            .optional(0x83, 0, desc(var_array(ZEL_IDL_T_PLAIN_1, 1, 4, 3)))  // length field before
            .optional(0x84, 0, desc(var_array(ZEL_IDL_T_PLAIN_1, 30, 4, 12)))  // length field past
            .optional(0x85, 0, desc(wide_string(12, 4)))  // terminator at the end
            .optional(0x86, 0, desc(leaves))              // second item past the end
            .optional(0x87, 0, desc(plain(ZEL_IDL_T_PLAIN_8, 40)))
            .optional(0x88, 0, desc(var_array(ZEL_IDL_T_ENUM_1, 8, 10, 4, ZEL_IDL_F_COUNT_FROM_TLV)))
            .bytes());
}

// What the walkers' fast paths take: arrays of aggregates walked through a
// member plan (runs of members back to back, a fixed plain array, a text
// between runs, texts long enough for the wide search and copy), a scalar
// past offset 255 inside a large aggregate and as a TLV, a plain array and a
// long text as TLVs.
uint32_t add_planned_message(TypeTable &a) {
    // row, 24 bytes: u32, u16[2], text[9] with prefix, u8, u16 after a gap.
    uint32_t row = a.add_type(24, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                           desc(fixed_array(ZEL_IDL_T_PLAIN_2, 4, 2)),
                                           desc(string(8, 9)),
                                           desc(plain(ZEL_IDL_T_PLAIN_1, 18)),
                                           desc(plain(ZEL_IDL_T_PLAIN_2, 20))}));
    // note, 44 bytes: u8, text[40] with prefix.
    uint32_t note = a.add_type(
        44, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(string(1, 40))}));
    // wide, 272 bytes: u8, u32 at 260.
    uint32_t wide = a.add_type(
        272, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(plain(ZEL_IDL_T_PLAIN_4, 260))}));
    // scattered, 20 bytes: ten u8 with a gap after each, more runs than a
    // plan holds.
    std::vector<Bytes> bytes_apart;
    for (uint32_t at = 0; at < 20; at += 2) bytes_apart.push_back(desc(plain(ZEL_IDL_T_PLAIN_1, at)));
    Bytes scattered_members;
    for (const Bytes &d : bytes_apart) scattered_members.insert(scattered_members.end(), d.begin(), d.end());
    scattered_members.push_back(ZEL_IDL_END_OF_STRUCT);
    uint32_t scattered = a.add_type(20, scattered_members);
    // tagged, 12 bytes: u8, signed enum1, signed enum2 at an odd address, u16
    // (an enum takes four bytes in the structure).
    uint32_t tagged = a.add_type(12, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                              desc(enum1(1, false)), desc(enum2(5, false)),
                                              desc(plain(ZEL_IDL_T_PLAIN_2, 10))}));
    // label, 24 bytes: u32, u16, u8 back to back, text[15] with prefix;
    // long_label, 40 bytes: u64, u32, text[20]; short_label, 28 bytes: u64,
    // u32, text[12]; and wide_label, 32 bytes: u32, u16, u8, text[24]. The
    // commonest aggregates, a run of scalars and a text, which both walkers
    // move through loops of their own for runs of 4 to 8 and of 8 to 16
    // bytes, and for texts of up to 16 characters and longer ones.
    uint32_t label = a.add_type(24, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                             desc(plain(ZEL_IDL_T_PLAIN_2, 4)),
                                             desc(plain(ZEL_IDL_T_PLAIN_1, 6)),
                                             desc(string(7, 15))}));
    uint32_t long_label = a.add_type(40, members({desc(plain(ZEL_IDL_T_PLAIN_8, 0)),
                                                  desc(plain(ZEL_IDL_T_PLAIN_4, 8)),
                                                  desc(string(12, 20))}));
    uint32_t short_label = a.add_type(28, members({desc(plain(ZEL_IDL_T_PLAIN_8, 0)),
                                                   desc(plain(ZEL_IDL_T_PLAIN_4, 8)),
                                                   desc(string(12, 12))}));
    uint32_t wide_label = a.add_type(32, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                                  desc(plain(ZEL_IDL_T_PLAIN_2, 4)),
                                                  desc(plain(ZEL_IDL_T_PLAIN_1, 6)),
                                                  desc(string(7, 24))}));
    return a.add_message(
        1124, TlvList()
                 .mandatory(1, desc(struct_array(4, struct_ref(0, row), 4, 4)))
                 .mandatory(2, desc(struct_array(104, struct_ref(0, note), 3, 4)))
                 .optional(0x21, 4, desc(structure(240, struct_ref(0, wide))))
                 .mandatory(3, desc(plain(ZEL_IDL_T_PLAIN_2, 520)))
                 .optional(0x22, 4, desc(plain(ZEL_IDL_T_PLAIN_8, 528)))
                 .mandatory(4, desc(var_array(ZEL_IDL_T_PLAIN_2, 544, 6, 4)))
                 .mandatory(5, desc(string(560, 40)))
                 .optional(0x26, 0, desc(struct_array(608, struct_ref(0, scattered), 3, 4)))
                 .optional(0x27, 0, desc(struct_array(672, struct_ref(0, tagged), 3, 4)))
                 .optional(0x28, 0, desc(struct_array(712, struct_ref(0, label), 4, 4)))
                 .optional(0x29, 0, desc(struct_array(816, struct_ref(0, long_label), 3, 4)))
                 .optional(0x2A, 0, desc(struct_array(940, struct_ref(0, short_label), 3, 4)))
                 .optional(0x2B, 0, desc(struct_array(1028, struct_ref(0, wide_label), 3, 4)))
                 .bytes());
}

// Structures of a few bytes, which the decoder clears with single stores.
uint32_t add_small_message(TypeTable &a, uint32_t size) {
    TlvList list;
    list.mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)));
    if (size >= 3) list.optional(0x24, 0, desc(plain(ZEL_IDL_T_PLAIN_2, 1)));
    if (size >= 6) list.optional(0x25, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 4)));
    return a.add_message(size, list.bytes());
}

uint32_t add_response(TypeTable &a, const TypesA &ta) {
    return a.add_message(24, TlvList()
                                 .mandatory(2, desc(structure(0, struct_ref(0, ta.resp))))
                                 .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 4)))
                                 .mandatory(3, desc(string(8, 10)))
                                 .optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 20)))
                                 .bytes());
}

// The type-2 TLV may be empty here, so a response can carry no result byte.
uint32_t add_response_open(TypeTable &a) {
    return a.add_message(
        12, TlvList()
                .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_COUNT_FROM_TLV)))
                .mandatory(0, desc(plain(ZEL_IDL_T_PLAIN_2, 8)))
                .bytes());
}

// Held by table B: its descriptors resolve in B (B's own slot 0 and checks).
uint32_t add_table_b_message(TypeTable &b, const ChecksB &k, const TypesB &tb) {
    return b.add_message(48, TlvList()
                                 .mandatory(1, desc(checked(plain(ZEL_IDL_T_PLAIN_8, 0), k.acc8)))
                                 .mandatory(2, desc(structure(8, struct_ref(0, tb.middle))))
                                 .bytes());
}

uint32_t add_parent_message(TypeTable &pt, uint32_t acc2, const TypesB &tb) {
    return pt.add_message(48, TlvList()
                                  .mandatory(1, desc(structure(0, struct_ref(1, tb.middle))))
                                  .mandatory(2, desc(checked(plain(ZEL_IDL_T_PLAIN_2, 40), acc2)))
                                  .optional(0x90, 1, desc(enum2(43, false)))
                                  .bytes());
}

uint32_t add_old_message(TypeTable &ot) {
    return ot.add_message(8, TlvList()
                                 .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                                 .optional(0x20, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 6)))
                                 .bytes());
}

// A revision 1 to 4 object may end after type_table; the copy does, so a
// read of the later fields is caught.
zel_idl_service_object *short_copy(const zel_idl_service_object *full) {
    size_t size = offsetof(zel_idl_service_object, idl_minor_version);
    void *mem = std::malloc(size);
    if (mem == nullptr) std::abort();
    std::memcpy(mem, full, size);
    return static_cast<zel_idl_service_object *>(mem);
}

FuzzMessage describe(const char *name, const zel_idl_service_object *service, uint32_t kind,
                     uint32_t msg_id, bool conforming, bool round_trip) {
    zel_idl_error_frame frame;
    const zel_idl_type_table_object *table = nullptr;
    if (ZEL_IDL_ABORTED(&frame)) std::abort();  // the fixtures are broken
    const zel_idl_message_entry *entry = zel_idl_find_msg(service, kind, msg_id, &frame, &table);
    return FuzzMessage{name,       service,    kind,      msg_id, entry->c_struct_size,
                       entry->tlv_list, table, conforming, round_trip};
}

Tables *build_tables() {
    Tables *t = new Tables;
    t->a.set_ref(1, t->b);
    t->a.set_ref(2, t->c);
    t->b.set_ref(2, t->c);
    t->pt.set_ref(1, t->b);
    t->pt.set_ref(2, t->c);

    ChecksA ka = add_checks_a(t->a);
    ChecksB kb = add_checks_b(t->b);
    ChecksC kc = add_checks_c(t->c);
    TypesC tc = add_types_c(t->c, kc);
    TypesB tb = add_types_b(t->b, kb, tc);
    TypesA ta = add_types_a(t->a, ka, tb, tc);

    // The messages array of the child's own table holds one entry per index
    // entry of the child (the last one, spare, stands for the message that
    // lives in table B).
    uint32_t m_plain = add_plain_message(t->a, ka);
    uint32_t m_arrays = add_arrays_message(t->a, ka);
    uint32_t m_strings = add_strings_message(t->a, ka, tb);
    uint32_t m_aggr = add_aggregates_message(t->a, ta, tb, tc);
    uint32_t m_checked = add_checked_message(t->a, ka, ta, tc);
    uint32_t m_far = add_far_message(t->a, tc);
    uint32_t m_tight = add_tight_message(t->a, tc);
    uint32_t m_resp = add_response(t->a, ta);
    uint32_t m_resp_open = add_response_open(t->a);
    uint32_t m_empty = t->a.add_message(0, {});
    uint32_t m_no_list = t->a.add_message(8, {});
    t->a.add_message(4, {});  // spare
    uint32_t m_planned = add_planned_message(t->a);
    uint32_t m_small6 = add_small_message(t->a, 6);
    uint32_t m_small3 = add_small_message(t->a, 3);
    uint32_t m_small1 = add_small_message(t->a, 1);
    uint32_t m_in_b = add_table_b_message(t->b, kb, tb);

    uint32_t pt_acc2 = t->pt.add_value_check(accept_plain<2>);
    t->pt.add_value_check(react_plain<2>);
    uint32_t m_parent_dup = t->pt.add_message(8, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_8, 0))).bytes());
    uint32_t m_parent = add_parent_message(t->pt, pt_acc2, tb);
    uint32_t m_old = add_old_message(t->ot);
    t->spare_table.add_message(16, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_8, 8))).bytes());

    t->child.message(0, 0x10, 0, m_plain, 48)
        .message(0, 0x11, 0, m_arrays, 1600)
        .message(0, 0x12, 0, m_strings, 1200)
        .message(0, 0x13, 0, m_aggr, 700)
        .message(0, 0x14, 0, m_checked, 300)
        .message(0, 0x15, 0, m_far, 64)
        .message(0, 0x16, 0, m_tight, 90)
        .message(0, 0x17, 0, m_planned, 900)
        .message(0, 0x18, 0, m_small6, 13)
        .message(0, 0x19, 0, m_small3, 9)
        .message(0, 0x1A, 0, m_small1, 4)
        .message(1, 0x10, 0, m_resp, 40)
        .message(1, 0x11, 0, m_resp_open, 20)
        .message(2, 0, 0, m_empty, 0)
        .message(2, 1, 0, m_no_list, 0)
        .message(2, 2, 1, m_in_b, 70);
    t->parent.message(0, 0x10, 0, m_parent_dup, 11).message(0, 0x50, 0, m_parent, 80);
    t->old.message(0, 1, 0, m_old, 12);
    t->spare.message(0, 0x10, 0, 0, 11);

    t->a.object();
    t->b.object();
    t->c.object();
    t->pt.object();
    t->ot.object();
    t->spare_table.object();
    t->old_short = short_copy(t->old.object());
    zel_idl_service_object *parent = t->parent.object();
    parent->idl_minor_version = 2;
    parent->parent_service = t->old_short;  // the chain ends at the old object
    t->child.parent(&t->parent);
    zel_idl_service_object *child = t->child.object();
    child->idl_minor_version = 1;
    t->chain = FuzzChain{child, parent, t->old_short, t->spare.object()};

    const zel_idl_service_object *s = child;
    t->messages = {
        describe("plain", s, 0, 0x10, true, true),
        describe("arrays", s, 0, 0x11, true, true),
        describe("strings", s, 0, 0x12, true, true),
        describe("aggregates", s, 0, 0x13, true, true),
        describe("checked", s, 0, 0x14, true, false),
        describe("far", s, 0, 0x15, true, true),
        describe("tight", s, 0, 0x16, false, false),
        describe("planned", s, 0, 0x17, true, true),
        describe("small6", s, 0, 0x18, true, true),
        describe("small3", s, 0, 0x19, true, true),
        describe("small1", s, 0, 0x1A, true, true),
        describe("response", s, 1, 0x10, true, true),
        describe("response_open", s, 1, 0x11, true, true),
        describe("empty", s, 2, 0, true, true),
        describe("no_list", s, 2, 1, true, true),
        describe("in_table_b", s, 2, 2, true, true),
        describe("from_parent", s, 0, 0x50, true, true),
        describe("from_old", s, 0, 1, true, true),
        describe("old_direct", t->old_short, 0, 1, true, true),
    };
    return t;
}

Tables &tables() {
    static Tables *t = build_tables();  // fuzz harness state, built once per process
    return *t;
}

}  // namespace

bool is_expected_decode_status(int32_t status) {
    switch (status) {
        case ZEL_IDL_OK:
        case ZEL_IDL_E_NO_ROOM:
        case ZEL_IDL_E_TOO_MANY:
        case ZEL_IDL_E_TLV_REPEATED:
        case ZEL_IDL_E_LENGTH:
        case ZEL_IDL_E_TLV_MISSING:
        case ZEL_IDL_E_TLV_UNKNOWN:
        case 5:    // kVcStatus5
        case -56:  // kVcStatus200 cut to 8 bits
        case 1:    // kVcStatus256: low byte zero
        case 127:  // kVcStatus127
            return true;
        default:
            return false;
    }
}

const std::vector<FuzzMessage> &fuzz_messages() { return tables().messages; }

namespace {

std::vector<const FuzzMessage *> select(bool FuzzMessage::*property) {
    std::vector<const FuzzMessage *> out;
    for (const FuzzMessage &m : fuzz_messages()) {
        if (m.*property) out.push_back(&m);
    }
    return out;
}

}  // namespace

const std::vector<const FuzzMessage *> &conforming_messages() {
    static const std::vector<const FuzzMessage *> subset = select(&FuzzMessage::conforming);
    return subset;
}

const std::vector<const FuzzMessage *> &round_trip_messages() {
    static const std::vector<const FuzzMessage *> subset = select(&FuzzMessage::round_trip);
    return subset;
}

const FuzzChain &fuzz_chain() { return tables().chain; }

}  // namespace zel::fuzz
