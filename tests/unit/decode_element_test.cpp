// The element decoder: count sources, C length fields, bounds of the wire
// and of the C structure, enum widening, texts, aggregates and split arrays.
// Each case decodes one TLV and compares the whole C structure, failures
// included, since what was stored before a failure stays.
#include <gtest/gtest.h>

#include "decode/element_decode.hpp"
#include "decode_harness.hpp"
#include "schema/error_frame.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::tlv;

// Aggregate types every case may refer to, by index in the bed's table.
enum : uint32_t {
    kPairOfBytes,   // c_size 2: u8 @0, u8 @1
    kTaggedText,    // c_size 5: u8 @0, text of up to 3 @1
    kSplitU16s,     // c_size 14: count @0, u8 @4, up to 4 u16 @6 (split)
    kHugeStride,    // c_size 0xFFFFFFFF: u8 @0
    kCountBehind,   // c_size 4: up to 4 u8 @0, their C length field 8 bytes before the item
    kHugeCountBehind,  // the same with c_size 0xFFFFFFFF
    kSplitCountBehind, // c_size 4: the count half of a split array, its field 8 bytes before
};

void add_shared_types(TypeTable &tt) {
    tt.add_type(2, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(plain(ZEL_IDL_T_PLAIN_1, 1))}));
    tt.add_type(5, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(string(1, 3))}));
    tt.add_type(14, members({desc(var_array(ZEL_IDL_T_PLAIN_2, 6, 4, 6, ZEL_IDL_F_SPLIT_COUNT)),
                             desc(plain(ZEL_IDL_T_PLAIN_1, 4)),
                             desc(var_array(ZEL_IDL_T_PLAIN_2, 6, 4, 6, ZEL_IDL_F_SPLIT_DATA))}));
    tt.add_type(0xFFFFFFFFu, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0))}));
    tt.add_type(4, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 0, 4, 8))}));
    tt.add_type(0xFFFFFFFFu, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 0, 4, 8))}));
    tt.add_type(4, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 0, 4, 8, ZEL_IDL_F_SPLIT_COUNT))}));
}

// Works on a copy and ORs the new bits in, so flags the shorthand already set, such as those of a
// fixed array, are kept.
Elem with_flags(Elem e, uint32_t flags) {
    e.flags |= flags;
    return e;
}

// The cases fill these fields by position, so reordering them would change what the tables mean.
// flag_distance comes last with a default so that mandatory cases can leave it out.
struct ElementCase {
    const char *name;
    Elem elem;
    // Both the message's c_struct_size and the length of the buffer decoded into; the "c_hi" in
    // case names is this limit.
    uint32_t c_size;
    // The TLV's value alone; tlv() puts the type and the length in front of it.
    Bytes value;
    int32_t status;
    // Has to be c_size bytes long, since the vectors are compared whole. Bytes the decoding did
    // not fill are expected to be 0, although the bed fills the buffer with 0xA5 beforehand, so a
    // byte left uncleared shows up too.
    Bytes c;                       // the whole structure afterwards
    // With the element at offset 2 and a distance of 2, the flag is byte 0. Since 0 selects a
    // mandatory TLV, an optional one at distance 0 cannot be written as a case.
    uint32_t flag_distance = 0;    // 0: a mandatory TLV; else optional, flag this far before
};

// Test names come from the case name; the bytes would say nothing.
void PrintTo(const ElementCase &c, std::ostream *os) { *os << c.name; }

class Element : public testing::TestWithParam<ElementCase> {};

// Builds a message whose TLV list holds the case's element as its sole entry, type 1, and sends
// one TLV of that type. A new bed per case keeps tables and message indexes from carrying over.
TEST_P(Element, DecodesIntoTheStructure) {
    const ElementCase &c = GetParam();
    DecodeBed bed;
    // Done for plain elements as well, so that a struct_ref in any case finds its type at the
    // expected index.
    add_shared_types(bed.tt);
    TlvList list;
    if (c.flag_distance == 0) {
        list.mandatory(1, desc(c.elem));
    } else {
        list.optional(1, c.flag_distance, desc(c.elem));
    }
    // Has to come before decode(), which takes the buffer length from the c_size recorded here.
    bed.message(c.c_size, list);
    Decoded d = bed.decode(tlv(1, c.value));
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.c, c.c);
    // Catches a write outside the structure even when the status and the structure's own bytes are
    // as expected.
    EXPECT_TRUE(d.guards_intact);
}

// Stands for several failures in the tables: a value that ends too early, bytes left over after
// the element, and a field that does not fit in the C structure.
constexpr int32_t kLen = ZEL_IDL_E_LENGTH;
// A count above the element's bound, which is reported even when the wire holds all the items.
constexpr int32_t kTooMany = ZEL_IDL_E_TOO_MANY;

// The failing cases are one step over a limit. Three u16 at offset 4 end at 4 + 6 = 10, past 8,
// and a u32 at 5 ends at 9. With five wire bytes for a six-byte array nothing is stored, so the
// length is tested for the whole array and not item by item.
INSTANTIATE_TEST_SUITE_P(
    Plain, Element,
    testing::Values(
        ElementCase{"u64_scalar", plain(ZEL_IDL_T_PLAIN_8, 0), 8, {1, 2, 3, 4, 5, 6, 7, 8}, 0,
                    {1, 2, 3, 4, 5, 6, 7, 8}},
        ElementCase{"fixed_u16_array", fixed_array(ZEL_IDL_T_PLAIN_2, 2, 3), 8,
                    {1, 2, 3, 4, 5, 6}, 0, {0, 0, 1, 2, 3, 4, 5, 6}},
        ElementCase{"fixed_array_wire_short", fixed_array(ZEL_IDL_T_PLAIN_2, 2, 3), 8,
                    {1, 2, 3, 4, 5}, kLen, Bytes(8, 0)},
        ElementCase{"fixed_array_past_c_hi", fixed_array(ZEL_IDL_T_PLAIN_2, 4, 3), 8,
                    {1, 2, 3, 4, 5, 6}, kLen, Bytes(8, 0)},
        ElementCase{"scalar_past_c_hi", plain(ZEL_IDL_T_PLAIN_4, 5), 8, {1, 2, 3, 4}, kLen,
                    Bytes(8, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

// The last number given to var_array is the distance back from the items to the four-byte C length
// field: 4 - 4 puts it at 0. At 2 - 4 it would start before the structure, and at 8 - 2 = 6 it
// would end at 10, past 8; both fail with nothing stored. In items_past_c_hi the bound of 8 allows
// five items, but 4 + 5 = 9 does not fit, and the count is already stored. For a count from the
// TLV, five bytes give 5 / 2 = 2 items, and the byte left over then fails the decoding.
INSTANTIATE_TEST_SUITE_P(
    CountSources, Element,
    testing::Values(
        ElementCase{"one_byte_prefix", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), 8,
                    {3, 0xA, 0xB, 0xC}, 0, {3, 0, 0, 0, 0xA, 0xB, 0xC, 0}},
        ElementCase{"prefix_missing", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), 8, {}, kLen,
                    Bytes(8, 0)},
        ElementCase{"two_byte_prefix", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_COUNT16),
                    8, {2, 0, 0xA, 0xB}, 0, {2, 0, 0, 0, 0xA, 0xB, 0, 0}},
        ElementCase{"two_byte_prefix_cut", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_COUNT16),
                    8, {2}, kLen, Bytes(8, 0)},
        // Only the low two bytes of a four-byte prefix count; all four are taken.
        ElementCase{"four_byte_prefix", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_COUNT32),
                    8, {3, 0, 1, 0, 0xA, 0xB, 0xC}, 0, {3, 0, 0, 0, 0xA, 0xB, 0xC, 0}},
        ElementCase{"four_byte_prefix_cut", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_COUNT32),
                    8, {0, 0, 0}, kLen, Bytes(8, 0)},
        ElementCase{"count_at_bound", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), 8, {4, 1, 2, 3, 4},
                    0, {4, 0, 0, 0, 1, 2, 3, 4}},
        // The C length field already holds the count when the bound test fails.
        ElementCase{"count_above_bound", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), 8,
                    {5, 1, 2, 3, 4, 5}, kTooMany, {5, 0, 0, 0, 0, 0, 0, 0}},
        ElementCase{"items_past_c_hi", var_array(ZEL_IDL_T_PLAIN_1, 4, 8, 4), 8,
                    {5, 1, 2, 3, 4, 5}, kLen, {5, 0, 0, 0, 0, 0, 0, 0}},
        ElementCase{"items_longer_than_value", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), 8, {3, 1},
                    kLen, {3, 0, 0, 0, 0, 0, 0, 0}},
        ElementCase{"length_field_before_c_lo", var_array(ZEL_IDL_T_PLAIN_1, 2, 4, 4), 8, {0},
                    kLen, Bytes(8, 0)},
        ElementCase{"length_field_past_c_hi", var_array(ZEL_IDL_T_PLAIN_1, 8, 0, 2), 8, {0},
                    kLen, Bytes(8, 0)},
        // The rest of the value, in whole items; a stray byte stays unread.
        ElementCase{"from_tlv_whole_items",
                    var_array(ZEL_IDL_T_PLAIN_2, 4, 4, 4, ZEL_IDL_F_COUNT_FROM_TLV), 12,
                    {1, 2, 3, 4}, 0, {2, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
        ElementCase{"from_tlv_leaves_remainder",
                    var_array(ZEL_IDL_T_PLAIN_2, 4, 4, 4, ZEL_IDL_F_COUNT_FROM_TLV), 12,
                    {1, 2, 3, 4, 5}, kLen, {2, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0}},
        ElementCase{"from_tlv_enum1",
                    var_array(ZEL_IDL_T_ENUM_1, 4, 4, 4, ZEL_IDL_F_COUNT_FROM_TLV), 20,
                    {1, 2, 3}, 0, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0}},
        ElementCase{"from_tlv_above_bound",
                    var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4, ZEL_IDL_F_COUNT_FROM_TLV), 8,
                    {1, 2, 3}, kTooMany, {3, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// The closing zero needs room beyond the bound: five characters fit in 6 bytes but not in 5. A
// narrow text that lacks this room stores nothing, while a wide one has its units copied before
// the zero is tested. Three wide units end at byte 6, so the zero unit must start inside the
// structure. With 7 bytes it does, and the intact guards show that its high byte is not written at
// byte 7.
INSTANTIATE_TEST_SUITE_P(
    Texts, Element,
    testing::Values(
        // A TLV that is a text is all text: no prefix, its length is the count.
        ElementCase{"text_at_bound", string(0, 5), 6, {'h', 'e', 'l', 'l', 'o'}, 0,
                    {'h', 'e', 'l', 'l', 'o', 0}},
        ElementCase{"text_above_bound", string(0, 4), 6, {'h', 'e', 'l', 'l', 'o'}, kTooMany,
                    Bytes(6, 0)},
        ElementCase{"text_nul_at_c_hi", string(0, 5), 5, {'h', 'e', 'l', 'l', 'o'}, kLen,
                    Bytes(5, 0)},
        ElementCase{"empty_text", string(1, 5), 7, {}, 0, Bytes(7, 0)},
        ElementCase{"text_with_count_flags_still_whole_value",
                    string(0, 5, ZEL_IDL_F_COUNT16 | ZEL_IDL_F_COUNT_FROM_TLV), 6, {'h', 'i'}, 0,
                    {'h', 'i', 0, 0, 0, 0}},
        // Wide texts take a prefix and end in a zero unit inside the structure.
        ElementCase{"wide_text", wide_string(0, 3), 8, {3, 'a', 0, 'b', 0, 'c', 0}, 0,
                    {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        ElementCase{"wide_text_zero_unit_high_byte_at_c_hi", wide_string(0, 3), 7,
                    {3, 'a', 0, 'b', 0, 'c', 0}, 0, {'a', 0, 'b', 0, 'c', 0, 0}},
        ElementCase{"wide_text_zero_at_c_hi", wide_string(0, 3), 6, {3, 'a', 0, 'b', 0, 'c', 0},
                    kLen, {'a', 0, 'b', 0, 'c', 0}},
        ElementCase{"wide_text_above_bound", wide_string(0, 2), 8, {3, 'a', 0, 'b', 0, 'c', 0},
                    kTooMany, Bytes(8, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

// Texts whose descriptor is three bytes (flags, offset, bound) take a
// shorter road; these pin that it keeps every rule of the general one.
INSTANTIATE_TEST_SUITE_P(
    ShortTexts, Element,
    testing::Values(
        // Without VARLEN a text holds its bound, whatever the value's length.
        ElementCase{"fixed_text_takes_bound", fixed_text(0, 3), 5, {'a', 'b', 'c'}, 0,
                    {'a', 'b', 'c', 0, 0}},
        ElementCase{"fixed_text_leaves_rest", fixed_text(0, 2), 5, {'a', 'b', 'c'}, kLen,
                    {'a', 'b', 0, 0, 0}},
        ElementCase{"fixed_text_wire_short", fixed_text(0, 3), 5, {'a', 'b'}, kLen, Bytes(5, 0)},
        ElementCase{"optional_text_raises_flag", string(2, 3), 6, {'h', 'i'}, 0,
                    {1, 0, 'h', 'i', 0, 0}, 2},
        ElementCase{"optional_text_flag_before_c_lo", string(1, 3), 6, {'h', 'i'}, kLen,
                    Bytes(6, 0), 2},
        ElementCase{"optional_text_flag_stays_above_bound", string(2, 1), 6, {'h', 'i'},
                    kTooMany, {1, 0, 0, 0, 0, 0}, 2},
        ElementCase{"text_past_c_hi", string(4, 5), 6, {'h', 'i'}, kLen, Bytes(6, 0)},
        ElementCase{"text_member_prefix_missing", structure(0, struct_ref(0, kTaggedText)), 5,
                    {7}, kLen, {7, 0, 0, 0, 0}},
        ElementCase{"text_member_wire_short", structure(0, struct_ref(0, kTaggedText)), 5,
                    {7, 3, 'h', 'i'}, kLen, {7, 0, 0, 0, 0}},
        ElementCase{"text_member_past_c_hi", structure(1, struct_ref(0, kTaggedText)), 5,
                    {7, 3, 'a', 'b', 'c'}, kLen, {0, 7, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// An enum takes one or two bytes on the wire but four in C. 0xFF becomes FF FF FF FF when
// sign-extended and FF 00 00 00 with UNSIGNED. The room test must use the wide size: a one-byte
// enum at offset 1 ends at 1 + 4 = 5, past 4.
INSTANTIATE_TEST_SUITE_P(
    Enums, Element,
    testing::Values(
        ElementCase{"enum1_sign_extended", fixed_array(ZEL_IDL_T_ENUM_1, 0, 2), 8, {0xFF, 0x7F},
                    0, {0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0}},
        ElementCase{"enum1_unsigned",
                    with_flags(fixed_array(ZEL_IDL_T_ENUM_1, 0, 2), ZEL_IDL_F_UNSIGNED), 8,
                    {0xFF, 0x7F}, 0, {0xFF, 0, 0, 0, 0x7F, 0, 0, 0}},
        ElementCase{"enum2_sign_extended", plain(ZEL_IDL_T_ENUM_2, 0), 4, {0x00, 0x80}, 0,
                    {0x00, 0x80, 0xFF, 0xFF}},
        ElementCase{"enum2_unsigned", with_flags(plain(ZEL_IDL_T_ENUM_2, 0), ZEL_IDL_F_UNSIGNED),
                    4, {0x00, 0x80}, 0, {0x00, 0x80, 0, 0}},
        ElementCase{"enum1_past_c_hi", plain(ZEL_IDL_T_ENUM_1, 1), 4, {1}, kLen, Bytes(4, 0)},
        ElementCase{"enum2_wire_short", plain(ZEL_IDL_T_ENUM_2, 0), 4, {1}, kLen, Bytes(4, 0)}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Aggregates, Element,
    testing::Values(
        ElementCase{"struct_array", struct_array(4, struct_ref(0, kPairOfBytes), 3, 4), 10,
                    {2, 0xA, 0xB, 0xC, 0xD}, 0, {2, 0, 0, 0, 0xA, 0xB, 0xC, 0xD, 0, 0}},
        ElementCase{"struct_array_empty", struct_array(4, struct_ref(0, kPairOfBytes), 3, 4), 10,
                    {0}, 0, Bytes(10, 0)},
        ElementCase{"struct_array_above_bound",
                    struct_array(4, struct_ref(0, kPairOfBytes), 3, 4), 12,
                    {4, 1, 2, 3, 4, 5, 6, 7, 8}, kTooMany, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        ElementCase{"struct_items_from_tlv",
                    with_flags(struct_array(4, struct_ref(0, kPairOfBytes), 3, 4),
                               ZEL_IDL_F_COUNT_FROM_TLV),
                    10, {0xA, 0xB}, kLen, {2, 0, 0, 0, 0xA, 0xB, 0, 0, 0, 0}},
        // Inside an aggregate a text takes a prefix like any variable array.
        ElementCase{"text_member_takes_prefix", structure(0, struct_ref(0, kTaggedText)), 5,
                    {7, 2, 'h', 'i'}, 0, {7, 'h', 'i', 0, 0}},
        ElementCase{"text_member_above_bound", structure(0, struct_ref(0, kTaggedText)), 5,
                    {7, 4, 'h', 'i', 'y', 'a'}, kTooMany, {7, 0, 0, 0, 0}},
        // The count half stores the prefix; the data half reads it back.
        ElementCase{"split_array", structure(0, struct_ref(0, kSplitU16s)), 14,
                    {2, 0x7F, 0x11, 0x12, 0x21, 0x22}, 0,
                    {2, 0, 0, 0, 0x7F, 0, 0x11, 0x12, 0x21, 0x22, 0, 0, 0, 0}},
        ElementCase{"split_array_above_bound", structure(0, struct_ref(0, kSplitU16s)), 14,
                    {5, 0x7F}, kTooMany, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Every item reads its own counts, though the members' readings
        // are taken once for the array.
        ElementCase{"split_array_items_differ",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 0,
                         .bound = 2, .struct_ref = struct_ref(0, kSplitU16s)},
                    28, {2, 0x7F, 0x11, 0x12, 0x21, 0x22, 1, 0x55, 0x31, 0x32}, 0,
                    {2, 0, 0, 0, 0x7F, 0, 0x11, 0x12, 0x21, 0x22, 0, 0, 0, 0,
                     1, 0, 0, 0, 0x55, 0, 0x31, 0x32, 0, 0, 0, 0, 0, 0}},
        ElementCase{"split_array_second_item_above_bound",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 0,
                         .bound = 2, .struct_ref = struct_ref(0, kSplitU16s)},
                    28, {1, 0x7F, 0x11, 0x12, 5, 0x55}, kTooMany,
                    {1, 0, 0, 0, 0x7F, 0, 0x11, 0x12, 0, 0, 0, 0, 0, 0,
                     5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Item 1 starts at 1 + 0xFFFFFFFF: exactly 2^32, which 32-bit
        // arithmetic would wrap to offset 0, inside the structure.
        ElementCase{"item_offset_beyond_32_bits",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 1,
                         .bound = 2, .struct_ref = struct_ref(0, kHugeStride)},
                    4, {0xA, 0xB}, kLen, {0, 0xA, 0, 0}},
        // Item 1 starts at 12, one byte past the structure's end: its C
        // length field (at 4) lies inside and takes the count, but even an
        // empty array of its items lies outside.
        ElementCase{"empty_items_of_item_past_c_hi",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 8,
                         .bound = 2, .struct_ref = struct_ref(0, kCountBehind)},
                    11, {1, 0xA, 0}, kLen, {1, 0, 0, 0, 0, 0, 0, 0, 0xA, 0, 0}},
        ElementCase{"count_of_item_past_c_hi_above_bound",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 8,
                         .bound = 2, .struct_ref = struct_ref(0, kCountBehind)},
                    11, {1, 0xA, 5}, kTooMany, {1, 0, 0, 0, 5, 0, 0, 0, 0xA, 0, 0}},
        ElementCase{"length_field_of_member_before_c_lo",
                    structure(4, struct_ref(0, kCountBehind)), 8, {0}, kLen, Bytes(8, 0)},
        // A count half stores nothing at its item: items 1 and 2 start 1 and
        // 5 bytes past the end, and only item 1's length field lies inside.
        ElementCase{"split_counts_of_items_past_c_hi",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 8,
                         .bound = 3, .struct_ref = struct_ref(0, kSplitCountBehind)},
                    11, {1, 2, 3}, kLen, {1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0}},
        // Item 1 starts at 2^32 + 8: its length field at 2^32, which 32-bit
        // places would wrap to 0, inside the structure.
        ElementCase{"length_field_of_item_past_32_bits",
                    Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 9,
                         .bound = 2, .struct_ref = struct_ref(0, kHugeCountBehind)},
                    12, {1, 0xA, 2, 0xB, 0xC}, kLen, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0xA, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// The flag's byte is the element's offset less the distance: 2 - 1 = 1 when it fits, 12 - 2 = 10
// is one past a 10-byte structure, and 1 - 2 falls before its start.
INSTANTIATE_TEST_SUITE_P(
    ValidFlags, Element,
    testing::Values(
        ElementCase{"flag_set", plain(ZEL_IDL_T_PLAIN_2, 2), 4, {5, 6}, 0, {0, 1, 5, 6}, 1},
        ElementCase{"flag_at_c_hi", plain(ZEL_IDL_T_PLAIN_1, 12), 10, {5}, kLen, Bytes(10, 0), 2},
        ElementCase{"flag_before_c_lo", plain(ZEL_IDL_T_PLAIN_1, 1), 4, {5}, kLen, Bytes(4, 0), 2},
        // The flag is raised before the value is read, and stays.
        ElementCase{"flag_stays_when_value_fails", plain(ZEL_IDL_T_PLAIN_4, 4), 8, {5, 6}, kLen,
                    {1, 0, 0, 0, 0, 0, 0, 0}, 4}),
    [](const auto &info) { return std::string(info.param.name); });

// A count above its bound three aggregates down ends the decoding at once;
// what was decoded before stays.
TEST(ElementDecode, CountAboveBoundThreeLevelsDown) {
    // The shared types are not added here; the references use the indexes that add_type returns,
    // so inner types have to be added before the ones that contain them.
    DecodeBed bed;
    uint32_t inner = bed.tt.add_type(8, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4))}));
    uint32_t middle = bed.tt.add_type(
        12, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(structure(4, struct_ref(0, inner)))}));
    // Nesting adds up the offsets: middle starts at 4 and inner at 4 + 4 = 8, so the count lies at
    // 8 and the two items at 12 and 13.
    uint32_t outer = bed.tt.add_type(16, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                                  desc(structure(4, struct_ref(0, middle)))}));
    // TLV 2 sits at byte 16, just past the outer aggregate, so the two TLVs share no bytes.
    bed.message(17, TlvList()
                        .mandatory(1, desc(structure(0, struct_ref(0, outer))))
                        .mandatory(2, desc(plain(ZEL_IDL_T_PLAIN_1, 16))));
    // TLV 2 is sent first on purpose: in the failing run below, its byte is then already stored
    // when TLV 1 ends the decoding.
    Decoded ok = bed.decode(cat({tlv(2, {0x77}), tlv(1, {0xA, 0xB, 2, 0xC, 0xD})}));
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.c, (Bytes{0xA, 0, 0, 0, 0xB, 0, 0, 0, 2, 0, 0, 0, 0xC, 0xD, 0, 0, 0x77}));
    // Three items really follow the count of 3, so the bound of 2 is what fails here and not a
    // short value.
    Decoded d = bed.decode(cat({tlv(2, {0x77}), tlv(1, {0xA, 0xB, 3, 0xC, 0xD, 0xE})}));
    EXPECT_EQ(d.status, ZEL_IDL_E_TOO_MANY);
    // The rejected count stays at byte 8, bytes 12 and 13 hold no items, and 0x77 from the earlier
    // TLV survives.
    EXPECT_EQ(d.c, (Bytes{0xA, 0, 0, 0, 0xB, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0x77}));
    EXPECT_TRUE(d.guards_intact);
}

// decode_element called directly: where it leaves both cursors.
struct Walk {
    // Stays 0 unless walk() comes back through the frame. In that case the fields below keep their
    // zeros, as they are set after decode_element returns.
    int32_t status = 0;
    // What decode_element returns: the value bytes it did not take. In the cases below, unread and
    // wire_used add up to the value's length.
    uint32_t unread = 0;
    size_t wire_used = 0;
    size_t desc_used = 0;  // always the whole descriptor
};

void walk(const Bytes &descriptor, const Bytes &value, const zel_idl_type_table_object *table,
          Bytes *c, Walk *out) {
    out->status = under_library_frame([&](zel::Frame *frame) {
        uint8_t rejected = 0;
        zel::DecodeContext ctx{c->data(), static_cast<uint32_t>(c->size()), frame, &rejected};
        const uint8_t *in = value.data();
        const uint8_t *d = descriptor.data();
        out->unread = zel::decode_element(0, &in, static_cast<uint32_t>(value.size()), 0, &d, table,
                                          ctx);
        out->wire_used = static_cast<size_t>(in - value.data());
        out->desc_used = static_cast<size_t>(d - descriptor.data());
    });
}

TEST(ElementDecode, CursorsStandPastWhatWasUsed) {
    TypeTable tt;
    add_shared_types(tt);
    // Taken after the last type is added, because the pointer is good only until the next add or
    // object() call.
    const zel_idl_type_table_object *table = tt.object();
    struct {
        const char *name;
        Bytes descriptor;
        Bytes value;
        // Given as status, unread, wire_used. For the odd-byte case {0, 1, 4} means success, with
        // two u16 items taking 4 of the 5 bytes and one left. Here a remainder is no failure:
        // decode_element reports it and leaves the verdict to its caller.
        Walk expected;
        Bytes c;
    } cases[] = {
        {"empty_struct_array", desc(struct_array(4, struct_ref(0, kPairOfBytes), 3, 4)),
         {0, 0xEE}, {0, 1, 1}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"split_count_takes_the_prefix_only",
         desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 2, 4, ZEL_IDL_F_SPLIT_COUNT)),
         {2, 0xEE, 0xEE}, {0, 2, 1}, {2, 0, 0, 0, 0, 0, 0, 0}},
        {"split_count_of_structs",
         desc(with_flags(struct_array(4, struct_ref(0, kPairOfBytes), 3, 4),
                         ZEL_IDL_F_SPLIT_COUNT)),
         {1, 0xEE}, {0, 1, 1}, {1, 0, 0, 0, 0, 0, 0, 0}},
        {"from_tlv_leaves_odd_byte",
         desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 2, 4, ZEL_IDL_F_COUNT_FROM_TLV)),
         {1, 2, 3, 4, 5}, {0, 1, 4}, {2, 0, 0, 0, 1, 2, 3, 4}},
        {"count32_prefix", desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_COUNT32)),
         {3, 0, 1, 0, 7, 8, 9}, {0, 0, 7}, {3, 0, 0, 0, 7, 8, 9, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Eight zero bytes, new for each case, match the length of the expected structures and
        // keep one case's output out of the next.
        Bytes out(8, 0);
        Walk w;
        walk(c.descriptor, c.value, table, &out, &w);
        EXPECT_EQ(w.status, c.expected.status);
        EXPECT_EQ(w.unread, c.expected.unread);
        EXPECT_EQ(w.wire_used, c.expected.wire_used);
        // Checked against the descriptor itself, as the table leaves desc_used out. It must hold
        // even when no item is decoded, since in a member list the next descriptor starts where
        // this one ends.
        EXPECT_EQ(w.desc_used, c.descriptor.size());
        EXPECT_EQ(out, c.c);
    }
}

}  // namespace
