// An aggregate array whose members are all simple is written through a
// member plan; any other goes member by member. Both must give the same
// status and leave the same bytes, for every count and at every room from
// none to more than enough: the same aggregate with one member carrying a
// value check that lets everything pass is kept off the plan and is the
// reference.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encode/member_plan.hpp"
#include "fixtures.hpp"

namespace {

using namespace zel::fx;

// Each case describes the members and contents of an aggregate, from which the test registers two
// item types that differ only in a value check on the first member. It first asserts that the
// plain list gets a plan exactly when the case says so and that the checked list gets none. It
// then encodes the same C structure through both messages, for counts from none to one above the
// bound and at each room up to a little more than needed, and compares status, buffer and length.
// A single step read directly must also equal the step that the builder makes.
constexpr uint8_t kGuard = 0xA5;
// The encoder is not told of these extra bytes at the end of each buffer, so a copy that runs past
// the room changes them and the buffers differ.
constexpr size_t kGuardLen = 8;
constexpr uint32_t kItems = 3;      // the array's bound
// Used both as the array's offset and as the distance back to its count, which puts the count at 4
// - 4 = 0. The structure thus begins with the count and the items follow directly.
constexpr uint32_t kItemsAt = 4;    // the array's offset, after its u32 count
constexpr uint16_t kPlanned = 1;    // message ids
constexpr uint16_t kReference = 2;

// Accepts any value by returning 0, so the check keeps the reference list off the plan without
// altering its status or bytes.
int32_t pass(void *) { return 0; }

// Sets only the type and the offset; the rest keeps Elem's defaults. The cases store four bytes
// for each enum, with values such as 0x1234 and 0xFFFFFFFE that are wider than one or two bytes,
// and leave it to the reference what the outcome must be.
Elem enum_member(uint32_t type, uint32_t offset) { return Elem{.type = type, .offset = offset}; }

struct PlanCase {
    // Used as the end of the GoogleTest test name: letters, digits and underscores only, and no
    // duplicates in the suite.
    const char *name;
    // Must not be empty, because the test puts the value check on the first member. The order is
    // that of the descriptor list and need not follow the offsets.
    std::vector<Elem> members;
    // The distance between items, which may exceed the end of the last member: in
    // scalars_then_text the text's 16-byte field starts at 7 and ends at 23, and the item takes
    // 24.
    uint32_t item_size;
    // Per item: (offset in the item, bytes) to put there; the rest is 0.
    std::vector<std::vector<std::pair<uint32_t, Bytes>>> items;
    // False for the list of nine texts, the one with a variable array and the one whose text has
    // ZEL_IDL_F_COUNT16. Those cases check that the builder refuses the list and that the array
    // still encodes like the reference.
    bool plans;  // whether the members fit a plan at all
    // Whether they are read straight into the one step that the builder
    // makes of them, without the builder.
    bool read_as_one_step = false;
};

// Leaves out the NUL. A text is terminated only by the zero fill of the structure, so one that
// covers its whole field, such as "abcd" in a field of 4 bytes, has no terminator there.
Bytes str(const char *s) { return Bytes(s, s + std::strlen(s)); }

// Lowest byte first: le(0x0605, 2) gives 05 06. The width may be at most 8, as a shift by 64 or
// more is undefined.
Bytes le(uint64_t v, unsigned width) {
    Bytes out;
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// Joins the members' descriptors and closes them with the end marker. The plan functions are given
// only a pointer to the list, with no length, so the marker is what tells them where to stop.
Bytes member_list(const std::vector<Elem> &elems) {
    Bytes out;
    for (const Elem &e : elems) {
        Bytes d = desc(e);
        out.insert(out.end(), d.begin(), d.end());
    }
    out.push_back(ZEL_IDL_END_OF_STRUCT);
    return out;
}

// Lays out the count at 0 and then space for exactly kItems items. The count is independent of the
// items: all three are filled in even when it is 0, so an encoder that takes more items than the
// count says produces different bytes.
Bytes c_struct(const PlanCase &c, uint32_t count) {
    Bytes s(kItemsAt + kItems * c.item_size, 0);
    std::memcpy(s.data(), &count, sizeof count);
    for (size_t i = 0; i < c.items.size() && i < kItems; ++i) {
        for (const auto &[at, bytes] : c.items[i]) {
            // Nothing checks that the offset and the length stay inside the item, so the case has
            // to see to it. Where two entries overlap, the later one wins.
            std::memcpy(s.data() + kItemsAt + i * c.item_size + at, bytes.data(), bytes.size());
        }
    }
    return s;
}

// The buffer holds the room and then the guard, and is meaningful after a failure as well; the
// length is compared only after a success.
struct Outcome {
    int32_t status;
    std::vector<uint8_t> buf;
    uint32_t msg_len;
};

// Both messages go through this one function with the same input, so the message id, and with it
// the item type, is all that differs between the two results.
Outcome encode(const zel_idl_service_object *svc, uint16_t id, const Bytes &c, uint32_t room) {
    Outcome r{ZEL_IDL_OK, std::vector<uint8_t>(room + kGuardLen, kGuard), 0};
    r.status = zel_idl_message_encode(svc, 0, id, c.data(), static_cast<uint32_t>(c.size()),
                                      r.buf.data(), room, &r.msg_len);
    return r;
}

class MemberPlanPath : public testing::TestWithParam<PlanCase> {};

// Checks the plan itself first and the encoded output second, so that a mismatch in the output can
// be told from a list that took another path than the case expects.
TEST_P(MemberPlanPath, AgreesWithTheMemberLoopAtEveryCountAndRoom) {
    const PlanCase &c = GetParam();
    std::vector<Elem> checked = c.members;
    // Refers to the first value check in the type table, the one that add_value_check(pass)
    // registers below. One checked member is enough to keep the whole list off the plan.
    checked[0].value_check = 0;

    const Bytes planned_list = member_list(c.members);
    zel::MemberPlan plan;
    // Only an expectation, so a wrong answer is reported and the output is still compared;
    // whichever path is taken, the bytes have to match.
    EXPECT_EQ(zel::build_member_plan(planned_list.data(), &plan), c.plans);
    zel::PlanStep one{};
    // An assertion, because the step is compared field by field below and means something only if
    // it was really read.
    ASSERT_EQ(zel::read_single_step(planned_list.data(), &one), c.read_as_one_step);
    if (c.read_as_one_step) {
        // The count of steps is asserted before steps[0] is looked at. The step read directly must
        // then match the built one in its copy, its tail and its bound and sizes, since either may
        // be used for the same list.
        ASSERT_EQ(plan.n_steps, 1u);
        const zel::PlanStep &built = plan.steps[0];
        EXPECT_EQ(one.copy_offset, built.copy_offset);
        EXPECT_EQ(one.copy_size, built.copy_size);
        EXPECT_EQ(one.tail, built.tail);
        EXPECT_EQ(one.tail_offset, built.tail_offset);
        EXPECT_EQ(one.bound, built.bound);
        EXPECT_EQ(one.fixed_size, built.fixed_size);
    }
    // Without this the comparison could prove nothing, as both messages might run the same plan.
    // It comes after the step comparison because it passes the same plan object to the builder
    // again. The temporary list lives until the call has returned.
    ASSERT_FALSE(zel::build_member_plan(member_list(checked).data(), &plan));

    TypeTable tt;
    // The first check registered, so that it has the index 0 that the checked member carries.
    tt.add_value_check(pass);
    // Both types have the same item size and the same offsets, so one C structure serves as input
    // for either.
    const uint32_t planned = tt.add_type(c.item_size, planned_list);
    const uint32_t reference = tt.add_type(c.item_size, member_list(checked));
    const uint32_t size = kItemsAt + kItems * c.item_size;
    // Builds a message whose only TLV is the aggregate array, and varies nothing but the item
    // type. The bound, the offset and the place of the count are shared, so any difference in the
    // output comes from how the items are written.
    auto message = [&](uint32_t type) {
        return tt.add_message(
            size, TlvList()
                      .mandatory(1, desc(struct_array(kItemsAt, struct_ref(0, type), kItems,
                                                      kItemsAt)))
                      .bytes());
    };
    Service svc(6, tt);
    svc.message(0, kPlanned, 0, message(planned)).message(0, kReference, 0, message(reference));
    const zel_idl_service_object *s = svc.object();

    // Runs from 0 to 4. The last is one above the bound of 3, and the structure has no fourth
    // item, so the encoder has to turn it down by the count alone.
    for (uint32_t count = 0; count <= kItems + 1; ++count) {
        const Bytes in = c_struct(c, count);
        // A first encode with plenty of room finds out how long the message is. The reference is
        // used for this, so the range of rooms does not depend on the path under test.
        const Outcome full = encode(s, kReference, in, 4096);
        // On success the rooms go two bytes past the exact fit, which covers the last one that is
        // too small, the exact one and some to spare: a message of 20 bytes is tried in rooms 0 to
        // 22. A failed encode gives no length to go by, so rooms up to 64 are tried.
        const uint32_t most = full.status == ZEL_IDL_OK ? full.msg_len + 2 : 64;
        for (uint32_t room = 0; room <= most; ++room) {
            SCOPED_TRACE("count " + std::to_string(count) + ", room " + std::to_string(room));
            const Outcome want = encode(s, kReference, in, room);
            const Outcome got = encode(s, kPlanned, in, room);
            EXPECT_EQ(got.status, want.status);
            // Holds for failures too. When the room runs out inside an item, the plan must have
            // left the same bytes behind as the member loop, although it copies several members at
            // once.
            EXPECT_EQ(got.buf, want.buf);
            if (want.status == ZEL_IDL_OK) {
                EXPECT_EQ(got.msg_len, want.msg_len);
            }
        }
    }
}

// Item contents: texts short and long, empty, of exactly their bound, and
// without a NUL in their field; scalars with every byte distinct.
INSTANTIATE_TEST_SUITE_P(
    Encoder, MemberPlanPath,
    testing::Values(
        PlanCase{"scalars_then_text",
                 {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4),
                  plain(ZEL_IDL_T_PLAIN_1, 6), string(7, 15)},
                 24,
                 {{{0, le(0x04030201, 4)}, {4, le(0x0605, 2)}, {6, {7}}, {7, str("label one")}},
                  {{0, le(0x14131211, 4)}, {4, le(0x1615, 2)}, {6, {0x17}}},
                  {{0, le(0x24232221, 4)}, {6, {0x27}}, {7, str("exactly fifteen")}}},
                 true,
                 true},
        PlanCase{"text_first_then_scalars",
                 {string(0, 7), plain(ZEL_IDL_T_PLAIN_4, 8), plain(ZEL_IDL_T_PLAIN_2, 12)},
                 16,
                 {{{0, str("abc")}, {8, le(0x0B0A0908, 4)}, {12, le(0x0D0C, 2)}},
                  {{0, str("seven!!")}, {8, le(0x1B1A1918, 4)}},
                  {{12, le(0x2D2C, 2)}}},
                 true},
        PlanCase{"texts_between_scalars_one_long",
                 {plain(ZEL_IDL_T_PLAIN_1, 0), string(1, 5), plain(ZEL_IDL_T_PLAIN_2, 8),
                  string(10, 40)},
                 52,
                 {{{0, {1}}, {1, str("hi")}, {8, le(0x0302, 2)},
                   {10, str("a text of more than sixteen characters")}},
                  {{0, {2}}, {1, str("five!")}, {8, le(0x1312, 2)}, {10, str("short")}},
                  {{0, {3}}, {8, le(0x2322, 2)}, {10, str("seventeen chars..")}}},
                 true},
        PlanCase{"texts_without_nul_in_field",
                 {plain(ZEL_IDL_T_PLAIN_2, 0), string(2, 4), plain(ZEL_IDL_T_PLAIN_1, 7)},
                 8,
                 {{{0, le(0x0201, 2)}, {2, str("ok")}, {7, {3}}},
                  {{0, le(0x1211, 2)}, {2, str("wxyzq")}, {7, {0x13}}},
                  {{0, le(0x2221, 2)}, {2, str("four")}, {7, {0x23}}}},
                 true},
        PlanCase{"enums_and_scalars",
                 {enum_member(ZEL_IDL_T_ENUM_1, 0), plain(ZEL_IDL_T_PLAIN_1, 4),
                  enum_member(ZEL_IDL_T_ENUM_2, 8), plain(ZEL_IDL_T_PLAIN_2, 12)},
                 16,
                 {{{0, le(0x1234, 4)}, {4, {5}}, {8, le(0xFFFFFFFE, 4)}, {12, le(0x0D0C, 2)}},
                  {{0, le(0x7F, 4)}, {4, {0x15}}, {8, le(0x00012345, 4)}},
                  {{4, {0x25}}, {12, le(0x2D2C, 2)}}},
                 true},
        PlanCase{"scalars_apart_and_out_of_order",
                 {plain(ZEL_IDL_T_PLAIN_2, 6), plain(ZEL_IDL_T_PLAIN_4, 0),
                  plain(ZEL_IDL_T_PLAIN_1, 12), plain(ZEL_IDL_T_PLAIN_8, 16)},
                 24,
                 {{{0, le(0x04030201, 4)}, {6, le(0x0807, 2)}, {12, {0x0D}},
                   {16, le(0x1817161514131211, 8)}},
                  {{0, le(0x24232221, 4)}, {16, le(0x3837363534333231, 8)}},
                  {{6, le(0x4847, 2)}, {12, {0x4D}}}},
                 true},
        PlanCase{"long_run_of_scalars_and_a_fixed_array",
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_8, 8),
                  plain(ZEL_IDL_T_PLAIN_8, 16), plain(ZEL_IDL_T_PLAIN_4, 24),
                  fixed_array(ZEL_IDL_T_PLAIN_1, 28, 5), fixed_array(ZEL_IDL_T_PLAIN_2, 34, 0)},
                 36,
                 {{{0, le(0x0807060504030201, 8)}, {8, le(0x100F0E0D0C0B0A09, 8)},
                   {16, le(0x1817161514131211, 8)}, {24, le(0x1C1B1A19, 4)},
                   {28, {0x1D, 0x1E, 0x1F, 0x20, 0x21}}},
                  {{0, le(0x4847464544434241, 8)}, {28, {0x5D, 0x5E, 0x5F, 0x60, 0x61}}},
                  {{24, le(0x7C7B7A79, 4)}}},
                 true},
        PlanCase{"members_at_wide_offsets",
                 {fixed_array(ZEL_IDL_T_PLAIN_2, 0, 3), plain(ZEL_IDL_T_PLAIN_4, 300),
                  string(304, 6), plain(ZEL_IDL_T_PLAIN_1, 6)},
                 312,
                 {{{0, le(0x060504030201, 6)}, {300, le(0x0C0B0A09, 4)}, {304, str("wide")},
                   {6, {7}}},
                  {{0, le(0x161514131211, 6)}, {300, le(0x1C1B1A19, 4)}, {6, {0x17}}},
                  {{304, str("sixsix")}}},
                 true},
        PlanCase{"only_texts",
                 {string(0, 3), string(4, 0), string(5, 16)},
                 22,
                 {{{0, str("abc")}, {5, str("sixteen chars ok")}},
                  {{0, str("x")}},
                  {{5, str("q")}}},
                 true},
        PlanCase{"texts_of_64_and_65_byte_fields",
                 {string(0, 63), string(64, 64), plain(ZEL_IDL_T_PLAIN_1, 129)},
                 130,
                 {{{0, Bytes(47, 'a')}, {64, Bytes(64, 'b')}, {129, {1}}},
                  {{0, Bytes(63, 'c')}, {64, Bytes(16, 'd')}, {129, {2}}},
                  {{0, Bytes(64, 'e')}, {129, {3}}}},
                 true},
        PlanCase{"texts_of_small_bounds",
                 {string(0, 1), string(2, 2), plain(ZEL_IDL_T_PLAIN_1, 5)},
                 6,
                 {{{0, str("a")}, {2, str("bc")}, {5, {1}}},
                  {{3, str("b")}, {5, {2}}},
                  {{0, str("xy")}, {5, {3}}}},
                 true},
        // One step of a copy and a text: a copy of every form copy_short
        // takes (none, a byte, 2 to 3, 4 to 7, 8 to 16 and more), and
        // fields of 15, 16, 17, 32 and 33 bytes, either side of those
        // searched as two 16-byte blocks, of 17 and 18, either side of
        // those whose text copies in at most two 8-byte moves, and of 4, 5,
        // 8, 12 and 13 bytes, searched in one to four words where there are
        // no such blocks.
        PlanCase{"u8_then_text_in_a_4_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_1, 0), string(1, 3)},
                 5,
                 {{{0, {1}}, {1, str("abc")}}, {{0, {2}}}, {{0, {3}}, {1, str("abcd")}}},
                 true,
                 true},
        PlanCase{"u16_then_text_in_a_5_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_2, 0), string(2, 4)},
                 7,
                 {{{0, le(0x0201, 2)}, {2, str("four")}},
                  {{0, le(0x1211, 2)}, {2, str("a")}},
                  {{0, le(0x2221, 2)}, {2, str("fives")}}},
                 true,
                 true},
        PlanCase{"u32_then_text_in_a_12_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_4, 0), string(4, 11)},
                 16,
                 {{{0, le(0x04030201, 4)}, {4, str("eleven char")}},
                  {{0, le(0x14131211, 4)}, {4, str("six ch")}},
                  {{0, le(0x24232221, 4)}, {4, str("twelve chars")}}},
                 true,
                 true},
        PlanCase{"u32_u16_u8_then_text_in_a_13_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4),
                  plain(ZEL_IDL_T_PLAIN_1, 6), string(7, 12)},
                 20,
                 {{{0, le(0x04030201, 4)}, {4, le(0x0605, 2)}, {6, {7}}, {7, str("twelve chars")}},
                  {{0, le(0x14131211, 4)}, {7, str("nine char")}},
                  {{6, {0x27}}, {7, str("thirteen char")}}},
                 true,
                 true},
        PlanCase{"text_alone_in_a_16_byte_field",
                 {string(0, 15)},
                 16,
                 {{}, {{0, str("fifteen chars..")}}, {{0, str("sixteen chars...")}}},  // "", 15, 16
                 true,
                 true},
        PlanCase{"byte_then_text_in_a_32_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_1, 0), string(1, 31)},
                 33,
                 {{{0, {1}}, {1, str("twenty characters...")}},
                  {{0, {2}}, {1, Bytes(31, 'b')}},
                  {{0, {3}}, {1, Bytes(32, 'c')}}},
                 true,
                 true},
        PlanCase{"u16_then_text_in_a_17_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_2, 0), string(2, 16)},
                 19,
                 {{{0, le(0x0201, 2)}, {2, Bytes(16, 'a')}},
                  {{0, le(0x1211, 2)}, {2, str("abc")}},
                  {{0, le(0x2221, 2)}, {2, Bytes(17, 'c')}}},
                 true,
                 true},
        PlanCase{"u16_then_text_in_an_18_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_2, 0), string(2, 17)},
                 20,
                 {{{0, le(0x0201, 2)}, {2, Bytes(17, 'a')}},
                  {{0, le(0x1211, 2)}, {2, Bytes(16, 'b')}},
                  {{0, le(0x2221, 2)}, {2, Bytes(18, 'c')}}},
                 true,
                 true},
        PlanCase{"u32_then_text_in_a_15_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_4, 0), string(4, 14)},
                 20,
                 {{{0, le(0x04030201, 4)}, {4, str("fourteen chars")}},
                  {{0, le(0x14131211, 4)}},  // an empty text
                  {{0, le(0x24232221, 4)}, {4, Bytes(15, 'c')}}},
                 true,
                 true},
        PlanCase{"twelve_bytes_then_text_in_a_33_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_4, 8), string(12, 32)},
                 48,
                 {{{0, le(0x0807060504030201, 8)}, {8, le(0x0C0B0A09, 4)}, {12, Bytes(32, 'a')}},
                  {{0, le(0x1817161514131211, 8)}, {12, Bytes(17, 'b')}},
                  {{8, le(0x2C2B2A29, 4)}, {12, Bytes(33, 'c')}}},
                 true,
                 true},
        PlanCase{"twenty_bytes_then_text_in_an_8_byte_field",
                 {plain(ZEL_IDL_T_PLAIN_8, 0), plain(ZEL_IDL_T_PLAIN_8, 8),
                  plain(ZEL_IDL_T_PLAIN_4, 16), string(20, 7)},
                 28,
                 {{{0, le(0x0807060504030201, 8)}, {8, le(0x100F0E0D0C0B0A09, 8)},
                   {16, le(0x14131211, 4)}, {20, str("seven!!")}},
                  {{0, le(0x2827262524232221, 8)}, {20, str("ab")}},
                  {{16, le(0x34333231, 4)}, {20, Bytes(8, 'c')}}},
                 true,
                 true},
        PlanCase{"scalars_back_to_back",
                 {plain(ZEL_IDL_T_PLAIN_4, 0), plain(ZEL_IDL_T_PLAIN_2, 4),
                  plain(ZEL_IDL_T_PLAIN_1, 6), plain(ZEL_IDL_T_PLAIN_1, 7)},
                 8,
                 {{{0, le(0x04030201, 4)}, {4, le(0x0605, 2)}, {6, {7, 8}}},
                  {{0, le(0x14131211, 4)}, {7, {0x18}}},
                  {{4, le(0x2625, 2)}, {6, {0x27}}}},
                 true,
                 true},
        // 256 bytes of scalars back to back: more than one step's copy.
        PlanCase{"a_run_of_scalars_longer_than_a_step",
                 [] {
                     std::vector<Elem> run;
                     // Offsets 0, 8 and so on to 248 make 32 members that touch each other and
                     // fill the 256-byte item exactly. With no gap between them, only the limit on
                     // a step's copy can split the run, and the case's items set values near both
                     // ends.
                     for (uint32_t at = 0; at < 256; at += 8) {
                         run.push_back(plain(ZEL_IDL_T_PLAIN_8, at));
                     }
                     return run;
                 }(),
                 256,
                 {{{0, le(0x0807060504030201, 8)}, {248, le(0x1817161514131211, 8)}},
                  {{240, le(0x2827262524232221, 8)}},
                  {{8, le(0x3837363534333231, 8)}}},
                 true},
        PlanCase{"more_steps_than_fit",
                 {string(0, 1), string(2, 1), string(4, 1), string(6, 1), string(8, 1),
                  string(10, 1), string(12, 1), string(14, 1), string(16, 1)},
                 18,
                 {{{0, str("a")}, {16, str("i")}}, {{2, str("b")}}, {{14, str("h")}}},
                 false},
        PlanCase{"variable_array_member",
                 {plain(ZEL_IDL_T_PLAIN_4, 0), var_array(ZEL_IDL_T_PLAIN_1, 8, 4, 4)},
                 12,
                 {{{4, le(2, 4)}, {8, {1, 2, 3, 4}}}, {{4, le(4, 4)}}, {{4, le(5, 4)}}},
                 false},
        PlanCase{"text_with_two_byte_prefix",
                 {plain(ZEL_IDL_T_PLAIN_1, 0), string(1, 8, ZEL_IDL_F_COUNT16)},
                 10,
                 {{{0, {1}}, {1, str("abc")}}, {{0, {2}}}, {{1, str("eightchr")}}},
                 false}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
