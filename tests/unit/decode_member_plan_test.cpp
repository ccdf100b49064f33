// Arrays of aggregates read through a plan of their members. Every payload
// must decode exactly as the member walk decodes it: the same status, the
// same structure, failures included, for every truncation of the value and
// every structure size up to the one that holds the whole array.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/element_decode.hpp"
#include "decode/member_plan.hpp"
#include "decode_harness.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::expect_same_decoding;
using zel::test::first_bytes;
using zel::test::general_form;
using zel::test::tlv;

// A text member with its one-byte prefix, the form generated tables give.
Elem text(uint32_t offset, uint32_t bound) { return string(offset, bound); }

Elem checked(Elem e, uint32_t which) {
    e.value_check = which;
    return e;
}

int32_t accept_all(void *) { return ZEL_IDL_VC_ACCEPT; }

struct PlanCase {
    const char *name;
    uint32_t item_size;  // the aggregate's c_size, the distance between items
    std::vector<Elem> members;
    uint32_t bound;
    Bytes value;  // the TLV value: a one-byte count, then the items
};

void PrintTo(const PlanCase &c, std::ostream *os) { *os << c.name; }

// The message: an optional TLV's valid flag at 0, the C length field at 4
// and the array at 8.
constexpr uint32_t kLengthAt = 4;
constexpr uint32_t kArrayAt = 8;

Bytes member_list(const std::vector<Elem> &members, bool general) {
    Bytes out;
    for (const Elem &m : members) {
        Bytes d = desc(general ? general_form(m) : m);
        out.insert(out.end(), d.begin(), d.end());
    }
    out.push_back(ZEL_IDL_END_OF_STRUCT);
    return out;
}

// The array's message; with `general` every descriptor takes its general
// form, so that no member list can make a plan.
void build(DecodeBed &bed, const PlanCase &c, bool general, bool optional, uint32_t c_size) {
    bed.tt.add_value_check(accept_all);
    uint32_t type = bed.tt.add_type(c.item_size, member_list(c.members, general));
    Elem array = struct_array(kArrayAt, struct_ref(0, type), c.bound, kArrayAt - kLengthAt);
    if (general) array = general_form(array);
    TlvList list;
    if (optional) {
        list.optional(1, kArrayAt, desc(array));
    } else {
        list.mandatory(1, desc(array));
    }
    bed.message(c_size, list);
}

class PlanVersusWalk : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanVersusWalk, SameForEveryTruncationAndStructureSize) {
    const PlanCase &c = GetParam();
    const uint32_t whole = kArrayAt + c.bound * c.item_size;
    Bytes longer = c.value;
    longer.push_back(0x5A);  // a byte the array leaves unread
    for (bool optional : {false, true}) {
        for (uint32_t c_size = 0; c_size <= whole; ++c_size) {
            DecodeBed fast;
            DecodeBed general;
            build(fast, c, false, optional, c_size);
            build(general, c, true, optional, c_size);
            for (size_t n = 0; n <= c.value.size(); ++n) {
                SCOPED_TRACE(testing::Message() << "optional " << optional << ", c_size "
                                                << c_size << ", value bytes " << n);
                expect_same_decoding(fast, general, tlv(1, first_bytes(c.value, n)));
            }
            SCOPED_TRACE(testing::Message() << "one byte more, c_size " << c_size);
            expect_same_decoding(fast, general, tlv(1, longer));
        }
    }
}

// An id, flags and a kind back to back, then a label bound to `bound`
// characters: items of size 8 + bound.
std::vector<Elem> tagged_item(uint32_t bound) {
    return {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4), plain(ZEL_IDL_T_PLAIN_1, 6),
            text(7, bound)};
}

// count bytes counting up from first.
Bytes iota_bytes(uint8_t count, uint8_t first) {
    Bytes v;
    for (uint8_t i = 0; i < count; ++i) v.push_back(static_cast<uint8_t>(first + i));
    return v;
}

// The medium shape's item, whose label is bound to 15 characters.
const std::vector<Elem> kTaggedItem = tagged_item(15);

Bytes tagged_items(uint8_t count, std::initializer_list<uint8_t> label_lengths) {
    Bytes v{count};
    uint8_t next = 1;
    for (uint8_t len : label_lengths) {
        for (int i = 0; i < 7; ++i) v.push_back(next++);
        v.push_back(len);
        for (uint8_t i = 0; i < len; ++i) v.push_back(static_cast<uint8_t>('a' + i));
    }
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Members, PlanVersusWalk,
    testing::Values(
        PlanCase{"tagged_items", 23, kTaggedItem, 4, tagged_items(3, {0, 5, 15})},
        PlanCase{"count_at_bound", 23, kTaggedItem, 4, tagged_items(4, {1, 2, 3, 4})},
        PlanCase{"count_above_bound", 23, kTaggedItem, 4, tagged_items(5, {1, 2, 3, 4, 5})},
        PlanCase{"label_above_its_bound", 23, kTaggedItem, 4, tagged_items(2, {3, 16})},
        PlanCase{"empty_array", 23, kTaggedItem, 4, {0}},
        // Labels of up to 16 characters copy in at most two 8-byte moves;
        // longer bounds take the loop whose copy may call the C library.
        PlanCase{"label_bound_16", 24, tagged_item(16), 3, tagged_items(3, {16, 8, 7})},
        PlanCase{"label_bound_17", 25, tagged_item(17), 3, tagged_items(3, {17, 16, 3})},
        PlanCase{"scalars_back_to_back", 8,
                 {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4),
                  plain(ZEL_IDL_T_PLAIN_1, 6)},
                 3, {3, 1, 2, 3, 4, 5, 6, 7, 11, 12, 13, 14, 15, 16, 17, 21, 22, 23, 24, 25, 26, 27}},
        PlanCase{"text_alone", 6, {text(0, 5)}, 3, {3, 5, 'a', 'b', 'c', 'd', 'e', 0, 6, 'f'}},
        // A run of 8 to 16 bytes before the text, and a label at its bound.
        PlanCase{"long_run_then_text",
                 20,
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_2, 8), text(10, 7)},
                 3,
                 {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 7, 'a', 'b', 'c', 'd', 'e', 'f', 'g',
                  11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0,
                  21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 8, 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'}},
        // The same with a label longer than 16 characters.
        PlanCase{"long_run_then_long_text", 31,
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_2, 8), text(10, 20)}, 3,
                 cat({{3}, iota_bytes(10, 1), {20}, iota_bytes(20, 'A'), iota_bytes(10, 11),
                      {17}, iota_bytes(17, 'a'), iota_bytes(10, 21), {0}})},
        // The head of an item (the run and the text's length byte) moves
        // whole when the text follows the run: up to 15 bytes of run, its
        // text empty, at its bound, in between. A run of 16, or a text
        // placed elsewhere in the item, take the general loop; the bytes
        // between run and text stay as cleared.
        PlanCase{"run_of_15_then_text", 19,
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_4, 8),
                  plain(ZEL_IDL_T_PLAIN_2, 12), plain(ZEL_IDL_T_PLAIN_1, 14), text(15, 3)},
                 3,
                 cat({{3}, iota_bytes(15, 1), {0}, iota_bytes(15, 21), {3, 'a', 'b', 'c'},
                      iota_bytes(15, 41), {1, 'd'}})},
        PlanCase{"run_of_16_then_text", 20,
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_8, 8), text(16, 3)}, 2,
                 cat({{2}, iota_bytes(16, 1), {2, 'a', 'b'}, iota_bytes(16, 21), {0}})},
        PlanCase{"text_apart_from_run", 16,
                 {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4), text(8, 5)}, 3,
                 cat({{3}, iota_bytes(6, 1), {0}, iota_bytes(6, 11), {5, 'a', 'b', 'c', 'd', 'e'},
                      iota_bytes(6, 21), {1, 'f'}})},
        // A text right after the run but followed by another member.
        PlanCase{"member_after_the_text", 14,
                 {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4),
                  plain(ZEL_IDL_T_PLAIN_1, 6), text(7, 5), plain(ZEL_IDL_T_PLAIN_1, 13)},
                 3,
                 cat({{2}, iota_bytes(7, 1), {2, 'a', 'b', 9}, iota_bytes(7, 11), {0, 19}})},
        // Padding between members, a fixed array and a text in the middle:
        // several runs of copies.
        PlanCase{"padded_members",
                 32,
                 {plain(ZEL_IDL_T_PLAIN_1, 0), plain(ZEL_IDL_T_PLAIN_4, 4),
                  plain(ZEL_IDL_T_PLAIN_2, 8), fixed_array(ZEL_IDL_T_PLAIN_1, 10, 3),
                  text(13, 5), plain(ZEL_IDL_T_PLAIN_8, 24)},
                 3,
                 {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 'a', 'b', 'c', 11, 12, 13, 14, 15, 16,
                  17, 18, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 0, 31, 32, 33, 34, 35, 36,
                  37, 38}},
        PlanCase{"text_first", 6, {text(0, 3), plain(ZEL_IDL_T_PLAIN_2, 4)}, 3,
                 {3, 3, 'x', 'y', 'z', 1, 2, 0, 3, 4, 2, 'p', 'q', 5, 6}},
        PlanCase{"two_texts", 8, {text(0, 3), text(4, 2)}, 2,
                 {2, 1, 'a', 2, 'b', 'c', 0, 2, 'd', 'e'}},
        PlanCase{"members_out_of_order", 4,
                 {plain(ZEL_IDL_T_PLAIN_2, 2), plain(ZEL_IDL_T_PLAIN_2, 0)}, 3,
                 {3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        // Members at two-byte offsets, and items longer than 255 bytes.
        PlanCase{"wide_offsets", 300,
                 {plain(ZEL_IDL_T_PLAIN_1, 0), plain(ZEL_IDL_T_PLAIN_4, 296)}, 2,
                 {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Forms the plan does not take: the walk decodes them throughout.
        PlanCase{"fixed_text_member", 5, {plain(ZEL_IDL_T_PLAIN_1, 0), fixed_text(1, 2)}, 3,
                 {2, 1, 'a', 'b', 2, 'c', 'd'}},
        PlanCase{"checked_member", 2,
                 {checked(plain(ZEL_IDL_T_PLAIN_1, 0), 0), plain(ZEL_IDL_T_PLAIN_1, 1)}, 3,
                 {2, 1, 2, 3, 4}},
        PlanCase{"more_runs_than_a_plan_holds",
                 36,
                 {plain(ZEL_IDL_T_PLAIN_1, 0), plain(ZEL_IDL_T_PLAIN_1, 4),
                  plain(ZEL_IDL_T_PLAIN_1, 8), plain(ZEL_IDL_T_PLAIN_1, 12),
                  plain(ZEL_IDL_T_PLAIN_1, 16), plain(ZEL_IDL_T_PLAIN_1, 20),
                  plain(ZEL_IDL_T_PLAIN_1, 24), plain(ZEL_IDL_T_PLAIN_1, 28),
                  plain(ZEL_IDL_T_PLAIN_1, 32)},
                 2,
                 {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}}),
    [](const auto &info) { return std::string(info.param.name); });

// decode_items_by_plan called directly: how many items it takes, and where
// it leaves the read position when it hands an item back to the walk.
struct Taken {
    uint32_t items = 0;
    uint32_t remaining = 0;
    size_t wire_used = 0;
    Bytes c;  // the structure, 0xEE where nothing was stored
};

Taken take_by_plan(const std::vector<Elem> &members, uint32_t item_size, uint32_t count,
                   const Bytes &items, uint32_t c_size) {
    TypeTable tt;
    tt.add_type(item_size, member_list(members, false));
    const zel_idl_type_table_object *table = tt.object();
    Bytes c(c_size, 0xEE);
    Taken t;
    int32_t status = under_library_frame([&](zel::Frame *frame) {
        zel::DecodeContext ctx{c.data(), static_cast<uint32_t>(c.size()), frame, 0};
        const uint8_t *in = items.data();
        uint64_t r = zel::decode_items_by_plan(
            &table->types[0], count, static_cast<uint32_t>(items.size()), &in, 0, ctx);
        t.items = count - zel::items_left_to_walk(r);
        t.remaining = zel::planned_remaining(r);
        t.wire_used = static_cast<size_t>(in - items.data());
    });
    EXPECT_EQ(status, ZEL_IDL_OK);  // the plan never fails; the walk does
    t.c = c;
    return t;
}

TEST(MemberPlan, TakesWholeItemsAndHandsBackTheFirstThatWouldFail) {
    // The count prefix is the element's: the plan starts at the first item.
    const Bytes value = tagged_items(3, {2, 0, 15});
    const Bytes items(value.begin() + 1, value.end());
    struct {
        const char *name;
        uint32_t count;
        Bytes wire;
        uint32_t c_size;
        Taken expected;
    } cases[] = {
        {"all_items", 3, items, 3 * 23, {3, 0, items.size()}},
        {"extra_bytes_stay", 3, cat({items, {9, 9}}), 3 * 23, {3, 2, items.size()}},
        // Item 2's label is cut short: items 0 and 1 are taken, and the read
        // position stands at item 2's start.
        {"short_label", 3, first_bytes(items, items.size() - 1), 3 * 23,
         {2, 8 + 15 - 1, 8 + 2 + 8}},
        {"label_prefix_missing", 2, first_bytes(items, 8 + 2 + 7), 2 * 23, {1, 7, 8 + 2}},
        // The last item's label would end past the structure: nothing taken.
        {"structure_too_small", 3, items, 3 * 23 - 1, {0, static_cast<uint32_t>(items.size()), 0}},
        {"no_items", 0, items, 3 * 23, {0, static_cast<uint32_t>(items.size()), 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Taken t = take_by_plan(kTaggedItem, 23, c.count, c.wire, c.c_size);
        EXPECT_EQ(t.items, c.expected.items);
        EXPECT_EQ(t.remaining, c.expected.remaining);
        EXPECT_EQ(t.wire_used, c.expected.wire_used);
    }
    // Each label ends in a NUL, and nothing after it is stored.
    Taken t = take_by_plan(kTaggedItem, 23, 3, items, 3 * 23);
    const Bytes item0(t.c.begin(), t.c.begin() + 11);
    EXPECT_EQ(item0, (Bytes{1, 2, 3, 4, 5, 6, 7, 'a', 'b', 0, 0xEE}));
    EXPECT_EQ(t.c[23 + 7], 0);
    EXPECT_EQ(t.c[23 + 8], 0xEE);
    EXPECT_EQ(t.c[46 + 7 + 15], 0);
}

TEST(MemberPlan, LeavesEveryOtherMemberFormToTheWalk) {
    const Bytes wire(64, 1);
    struct {
        const char *name;
        std::vector<Elem> members;
    } cases[] = {
        {"value_check", {checked(plain(ZEL_IDL_T_PLAIN_1, 0), 0)}},
        {"enum", {plain(ZEL_IDL_T_ENUM_1, 0)}},
        {"nested_aggregate", {structure(0, struct_ref(0, 0))}},
        {"variable_plain_array", {var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4)}},
        {"two_byte_text_prefix", {string(0, 3, ZEL_IDL_F_COUNT16)}},
        {"fixed_text", {fixed_text(0, 3)}},
        {"wide_text", {wide_string(0, 3)}},
        {"general_form_scalar", {general_form(plain(ZEL_IDL_T_PLAIN_1, 0))}},
        {"after_simple_members", {plain(ZEL_IDL_T_PLAIN_1, 0), plain(ZEL_IDL_T_ENUM_1, 4)}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Taken t = take_by_plan(c.members, 16, 2, wire, 64);
        EXPECT_EQ(t.items, 0u);
        EXPECT_EQ(t.wire_used, 0u);
    }
    // 256 bytes of scalars back to back: more than a segment's copy holds.
    std::vector<Elem> run;
    for (uint32_t at = 0; at < 256; at += 8) run.push_back(plain(ZEL_IDL_T_PLAIN_8, at));
    Taken t = take_by_plan(run, 256, 2, Bytes(512, 1), 512);
    EXPECT_EQ(t.items, 0u);
    EXPECT_EQ(t.wire_used, 0u);
}

// A rejection already raised when an optional TLV's own array starts drops
// the valid flag after the first member, which only the walk does; the
// plan must not take such an array.
TEST(MemberPlan, EarlierRejectionStillDropsTheValidFlag) {
    TypeTable tt;
    uint32_t pair = tt.add_type(2, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                            desc(plain(ZEL_IDL_T_PLAIN_1, 1))}));
    const zel_idl_type_table_object *table = tt.object();
    const Bytes descriptor = desc(struct_array(8, struct_ref(0, pair), 3, 4));
    const Bytes value = {2, 0xA, 0xB, 0xC, 0xD};
    for (uint8_t rejected : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "rejected " << int{rejected});
        Bytes c(12, 0);
        uint32_t unread = 99;
        int32_t status = under_library_frame([&](zel::Frame *frame) {
            zel::DecodeContext ctx{c.data(), static_cast<uint32_t>(c.size()), frame, rejected};
            const uint8_t *in = value.data();
            const uint8_t *d = descriptor.data();
            unread = zel::decode_element(0, &in, static_cast<uint32_t>(value.size()), 8, &d,
                                         table, ctx);
        });
        EXPECT_EQ(status, ZEL_IDL_OK);
        EXPECT_EQ(unread, 0u);
        EXPECT_EQ(c, (Bytes{static_cast<uint8_t>(rejected ? 0 : 1), 0, 0, 0, 2, 0, 0, 0, 0xA,
                            0xB, 0xC, 0xD}));
    }
}

}  // namespace
