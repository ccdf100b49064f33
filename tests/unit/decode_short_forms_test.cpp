// Elements whose short descriptors the decoder reads on roads of their
// own: plain scalars at one- and two-byte offsets and short texts, which a
// TLV's framing loop decodes itself, plain arrays, aggregates of one item
// and variable arrays of aggregates with a single flag byte. Each must
// decode exactly as its general form does (the same element with an empty
// second flag byte): the same status and the same structure for every
// truncation of the value, every structure size around the element, and
// every kind of TLV, mandatory or optional with its valid flag near or
// outside the structure.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_harness.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::expect_same_decoding;
using zel::test::first_bytes;
using zel::test::general_form;
using zel::test::tlv;

int32_t reject(void *) { return ZEL_IDL_VC_REJECT; }

Elem with_flags(Elem e, uint32_t flags) {
    e.flags |= flags;
    return e;
}

Elem rejected(Elem e) {
    e.value_check = 0;  // the bed's first check
    return e;
}

// Aggregate types the cases refer to, by index in the bed's table.
enum : uint32_t {
    kPair,        // c_size 2: u8 @0, u8 @1
    kWideFields,  // c_size 300: u16 @0, u32 @296
    kPicky,       // c_size 2: u8 @0 that its check rejects, u8 @1
    kNested,      // c_size 4: u8 @0, a pair @2
    kHugeHolder,  // c_size 0xFFFFFFFF: a pair @0
};

void add_types(TypeTable &tt, bool general) {
    auto d = [general](Elem e) { return desc(general ? general_form(e) : e); };
    tt.add_value_check(reject);
    tt.add_type(2, members({d(plain(ZEL_IDL_T_PLAIN_1, 0)), d(plain(ZEL_IDL_T_PLAIN_1, 1))}));
    tt.add_type(300, members({d(plain(ZEL_IDL_T_PLAIN_2, 0)), d(plain(ZEL_IDL_T_PLAIN_4, 296))}));
    tt.add_type(2, members({d(rejected(plain(ZEL_IDL_T_PLAIN_1, 0))),
                            d(plain(ZEL_IDL_T_PLAIN_1, 1))}));
    tt.add_type(4, members({d(plain(ZEL_IDL_T_PLAIN_1, 0)), d(structure(2, struct_ref(0, kPair)))}));
    tt.add_type(0xFFFFFFFFu, members({d(structure(0, struct_ref(0, kPair)))}));
}

struct FormCase {
    const char *name;
    Elem elem;
    uint32_t c_min;  // structure sizes from c_min to c_max are tried
    uint32_t c_max;
    Bytes value;
};

void PrintTo(const FormCase &c, std::ostream *os) { *os << c.name; }

// The element is TLV 1's. With a follower, TLV 2 comes next in the list: a
// u8 in the structure's last byte, optional when TLV 1 is, its flag just
// before it.
void build(DecodeBed &bed, const FormCase &c, bool general, uint32_t flag_distance,
           uint32_t c_size, bool follower = false) {
    add_types(bed.tt, general);
    const Bytes d = desc(general ? general_form(c.elem) : c.elem);
    TlvList list;
    if (flag_distance == 0) {
        list.mandatory(1, d);
    } else {
        list.optional(1, flag_distance, d);
    }
    if (follower) {
        const Bytes next = desc(plain(ZEL_IDL_T_PLAIN_1, c_size - 1));
        if (flag_distance == 0) {
            list.mandatory(2, next);
        } else {
            list.optional(2, 1, next);
        }
    }
    bed.message(c_size, list);
}

class ShortForm : public testing::TestWithParam<FormCase> {};

TEST_P(ShortForm, DecodesAsItsGeneralForm) {
    const FormCase &c = GetParam();
    Bytes longer = c.value;
    longer.push_back(0x5A);  // a byte the element leaves unread
    // 0: a mandatory TLV; else an optional one whose flag lies that far
    // before the field, up to the largest distance there is.
    for (uint32_t flag_distance : {0u, 1u, 3u, 15u}) {
        for (uint32_t c_size = c.c_min; c_size <= c.c_max; ++c_size) {
            DecodeBed fast;
            DecodeBed general;
            build(fast, c, false, flag_distance, c_size);
            build(general, c, true, flag_distance, c_size);
            for (size_t n = 0; n <= c.value.size(); ++n) {
                SCOPED_TRACE(testing::Message() << "flag distance " << flag_distance
                                                << ", c_size " << c_size << ", value bytes "
                                                << n);
                expect_same_decoding(fast, general, tlv(1, first_bytes(c.value, n)));
            }
            SCOPED_TRACE(testing::Message() << "one byte more, c_size " << c_size);
            expect_same_decoding(fast, general, tlv(1, longer));
        }
    }
}

// The decoder reads the entry after a short form where the form's
// descriptor ends, which only a TLV after it shows: the payload in list
// order must decode as after the general form, TLV 2 included.
TEST_P(ShortForm, NextEntryStartsWhereItsDescriptorEnds) {
    const FormCase &c = GetParam();
    const uint32_t c_size = c.c_max + 1;
    Bytes payload = tlv(1, c.value);
    const Bytes second = tlv(2, {0xA5});
    payload.insert(payload.end(), second.begin(), second.end());
    for (uint32_t flag_distance : {0u, 3u}) {
        SCOPED_TRACE(testing::Message() << "flag distance " << flag_distance);
        DecodeBed fast;
        DecodeBed general;
        build(fast, c, false, flag_distance, c_size, true);
        build(general, c, true, flag_distance, c_size, true);
        expect_same_decoding(fast, general, payload);
        const Decoded d = fast.decode(payload);
        if (d.status == ZEL_IDL_OK) {
            EXPECT_EQ(d.c[c_size - 1], 0xA5);
        }
    }
}

// An explicit OFFSET16 keeps the two-byte offset even below 256, so the
// valid flag can lie before the structure.
Elem at_offset16(Elem e) { return with_flags(e, ZEL_IDL_F_OFFSET16); }

// The framing loop's own: the value's length against the scalar's size,
// fields ending at and past the structure's end, flags before its start.
INSTANTIATE_TEST_SUITE_P(
    ScalarsAndTexts, ShortForm,
    testing::Values(
        FormCase{"u8_at_0", plain(ZEL_IDL_T_PLAIN_1, 0), 0, 3, {7}},
        FormCase{"u16_at_2", plain(ZEL_IDL_T_PLAIN_2, 2), 0, 6, {7, 8}},
        FormCase{"u32_at_255", plain(ZEL_IDL_T_PLAIN_4, 255), 240, 262, {7, 8, 9, 10}},
        FormCase{"u64_at_9", plain(ZEL_IDL_T_PLAIN_8, 9), 0, 20, {1, 2, 3, 4, 5, 6, 7, 8}},
        FormCase{"text", string(3, 5), 0, 12, {'a', 'b', 'c', 'd', 'e'}},
        FormCase{"text_above_bound", string(3, 4), 0, 10, {'a', 'b', 'c', 'd', 'e'}},
        FormCase{"text_long", string(250, 40), 250, 295,
                 Bytes(40, 'x')},
        FormCase{"fixed_text", fixed_text(1, 3), 0, 7, {'a', 'b', 'c'}},
        FormCase{"fixed_text_empty", fixed_text(2, 0), 0, 4, {}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    WideScalars, ShortForm,
    testing::Values(
        FormCase{"u8", plain(ZEL_IDL_T_PLAIN_1, 300), 280, 302, {7}},
        FormCase{"u16", plain(ZEL_IDL_T_PLAIN_2, 300), 280, 303, {7, 8}},
        FormCase{"u32", plain(ZEL_IDL_T_PLAIN_4, 300), 280, 305, {7, 8, 9, 10}},
        FormCase{"u64", plain(ZEL_IDL_T_PLAIN_8, 0xFFF0), 0xFFE0, 0xFFFA,
                 {1, 2, 3, 4, 5, 6, 7, 8}},
        FormCase{"u32_at_small_offset", at_offset16(plain(ZEL_IDL_T_PLAIN_4, 2)), 0, 8,
                 {7, 8, 9, 10}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    PlainArrays, ShortForm,
    testing::Values(
        FormCase{"fixed_u8", fixed_array(ZEL_IDL_T_PLAIN_1, 1, 4), 0, 7, {1, 2, 3, 4}},
        FormCase{"fixed_u16_wide_offset", fixed_array(ZEL_IDL_T_PLAIN_2, 260, 3), 250, 268,
                 {1, 2, 3, 4, 5, 6}},
        FormCase{"fixed_u32_two_byte_bound",
                 with_flags(fixed_array(ZEL_IDL_T_PLAIN_4, 4, 2), ZEL_IDL_F_COUNT16), 0, 14,
                 {1, 2, 3, 4, 5, 6, 7, 8}},
        FormCase{"fixed_empty", fixed_array(ZEL_IDL_T_PLAIN_8, 3, 0), 0, 4, {}},
        FormCase{"var_u8", var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), 0, 10, {3, 1, 2, 3}},
        FormCase{"var_u8_at_bound", var_array(ZEL_IDL_T_PLAIN_1, 4, 3, 4), 0, 9, {3, 1, 2, 3}},
        FormCase{"var_u8_above_bound", var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4), 0, 9,
                 {3, 1, 2, 3}},
        FormCase{"var_u8_empty", var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4), 0, 6, {0}},
        FormCase{"var_u32_two_byte_count",
                 var_array(ZEL_IDL_T_PLAIN_4, 8, 3, 4, ZEL_IDL_F_COUNT16), 0, 22,
                 {2, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        FormCase{"var_u16_count_above_bound_high_byte",
                 var_array(ZEL_IDL_T_PLAIN_2, 8, 3, 4, ZEL_IDL_F_COUNT16), 0, 16,
                 {1, 1, 1, 2}},
        FormCase{"var_u64_wide_offset", var_array(ZEL_IDL_T_PLAIN_8, 264, 2, 8), 250, 282,
                 {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        // The C length field would start before the structure.
        FormCase{"var_length_field_before_c_lo", var_array(ZEL_IDL_T_PLAIN_1, 2, 4, 4), 0, 8,
                 {2, 1, 2}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Aggregates, ShortForm,
    testing::Values(
        FormCase{"pair", structure(1, struct_ref(0, kPair)), 0, 5, {1, 2}},
        FormCase{"pair_at_offset16", at_offset16(structure(3, struct_ref(0, kPair))), 0, 7,
                 {1, 2}},
        FormCase{"wide_fields", structure(2, struct_ref(0, kWideFields)), 290, 304,
                 {1, 2, 3, 4, 5, 6}},
        FormCase{"nested", structure(1, struct_ref(0, kNested)), 0, 7, {1, 2, 3}},
        // Its first member rejected: an optional TLV loses its flag.
        FormCase{"rejected_member", structure(4, struct_ref(0, kPicky)), 0, 8, {1, 2}},
        // Item 1 starts at 2^32, where 32-bit arithmetic would wrap back
        // inside the structure; the pair in it must fail, not land there.
        FormCase{"pair_in_item_beyond_32_bits",
                 Elem{.type = ZEL_IDL_T_STRUCT, .flags = ZEL_IDL_F_ARRAY, .offset = 1,
                      .bound = 2, .struct_ref = struct_ref(0, kHugeHolder)},
                 0, 6, {1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

// Variable arrays of aggregates, the C length field 4 bytes before them:
// counts the member plan takes (two and more) and those it leaves to the
// walk, the bound, the length field and a member's check.
INSTANTIATE_TEST_SUITE_P(
    AggregateArrays, ShortForm,
    testing::Values(
        FormCase{"pairs", struct_array(8, struct_ref(0, kPair), 3, 4), 0, 16,
                 {2, 1, 2, 3, 4}},
        FormCase{"pairs_at_bound", struct_array(8, struct_ref(0, kPair), 2, 4), 0, 14,
                 {2, 1, 2, 3, 4}},
        FormCase{"pairs_above_bound", struct_array(8, struct_ref(0, kPair), 1, 4), 0, 12,
                 {2, 1, 2, 3, 4}},
        FormCase{"one_pair", struct_array(8, struct_ref(0, kPair), 3, 4), 0, 12, {1, 5, 6}},
        FormCase{"no_pairs", struct_array(8, struct_ref(0, kPair), 3, 4), 0, 10, {0}},
        FormCase{"nested", struct_array(8, struct_ref(0, kNested), 2, 4), 0, 18,
                 {2, 1, 2, 3, 4, 5, 6}},
        FormCase{"rejected_member", struct_array(8, struct_ref(0, kPicky), 3, 4), 0, 14,
                 {2, 1, 2, 3, 4}},
        // The C length field clear of the valid flag, which the count would
        // otherwise overwrite: the flag's drop for the rejection shows.
        FormCase{"rejected_member_flag_apart", struct_array(12, struct_ref(0, kPicky), 3, 8),
                 0, 18, {2, 1, 2, 3, 4}},
        FormCase{"length_field_before_c_lo", struct_array(2, struct_ref(0, kPair), 3, 4), 0,
                 10, {2, 1, 2, 3, 4}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
