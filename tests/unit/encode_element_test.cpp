// The element encoder, called directly: wire forms of every element kind,
// absent optional TLVs, failures and their order, and value-check calls.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "encode/element_encode.hpp"
#include "fixtures.hpp"
#include "schema/error_frame.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;

// These tests run the element encoder and its length-prefix writer on small hand-built inputs and
// compare the bytes, the cursors and the status with what is expected. Descriptors come from the
// fixture builders, resolve against one type table built on first use and shared by the element
// tests, and pass with a C structure to a helper that encodes into a guarded buffer. A second path
// installs a recording value check and calls the encoder on its own buffer, since the recorder
// must know the output address beforehand. The recorder writes to a global log, so a test that
// reads or may fill that log has to reset it first.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardLen = 16;
// Bytes set aside in front of a TLV's value for its header. In these tests the element encoder
// only reserves them: they count against the room and move the cursor, but keep the guard pattern.
constexpr uint32_t kHeader = 3;

// Gives the low `width` bytes of v, least significant first: le(300, 4) is 2C 01 00 00, and
// le(0x1234, 1) would keep only 34. The width must not exceed 8, because a shift by 64 bits is
// undefined.
Bytes le(uint64_t v, unsigned width) {
    Bytes out;
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes zeros(size_t n) { return Bytes(n, 0); }

// A text field of n bytes: the characters, then NULs.
Bytes field(const char *s, size_t n) {
    // The zero fill supplies the terminator, as memcpy leaves the NUL of s out. n must be at least
    // strlen(s), or the copy runs past the vector; with n equal to strlen(s) the field would have
    // no NUL at all.
    Bytes out(n, 0);
    std::memcpy(out.data(), s, std::strlen(s));
    return out;
}

// ---------------------------------------------------------------------------
// Calling encode_element under a frame of the test's own.

struct Call {
    // Passed by address, so after the run it shows how far the encoder got, not where the buffer
    // starts.
    uint8_t *out;
    // Room counted from `out`, with the reserved header included when there is one.
    uint32_t room;
    const uint8_t *c_base;
    // Also advanced by the encoder. It points into the caller's bytes, which must therefore
    // outlive the call.
    const uint8_t *desc;
    const zel_idl_type_table_object *table;
    // kMemberMode reserves no header. Otherwise the value is the distance from the element's
    // offset back to its valid flag, and 0 means there is no flag: an item at offset 4 with mode 4
    // has its flag at byte 0.
    int32_t mode;
    uint32_t left;
};

// Taking the Call by pointer lets the caller read the moved cursors afterwards. The status comes
// from the frame helper, while `left` is assigned only if encode_element returns normally, so
// after a failure it may still hold its initial value.
int32_t encode_under_frame(Call *c) {
    return under_library_frame([c](zel::Frame *frame) {
        c->left = zel::encode_element(&c->out, c->room, c->c_base, &c->desc, c->table, c->mode, frame);
    });
}

struct ElementResult {
    int32_t status;
    uint32_t left;
    size_t written;    // how far the output cursor moved
    size_t desc_used;  // how far the descriptor cursor moved
    Bytes out;         // the room's bytes, reserved header included
};

// Encodes into a buffer of exactly `room` bytes followed by guard bytes, and
// checks on every path that the guard is untouched. The C structure is an
// allocation of exactly its size, so a read past it shows under ASan.
ElementResult run_element(const Bytes &desc, const Bytes &c_struct, uint32_t room, int32_t mode,
                          const zel_idl_type_table_object *table) {
    // The guard bytes also keep the allocation non-empty when room is 0, so the encoder gets a
    // real pointer even in the cases with no room.
    std::vector<uint8_t> buf(room + kGuardLen, kGuard);
    std::vector<uint8_t> c(c_struct);
    Call call{buf.data(), room, c.data(), desc.data(), table, mode, 0};
    ElementResult r{};
    r.status = encode_under_frame(&call);
    r.left = call.left;
    r.written = static_cast<size_t>(call.out - buf.data());
    r.desc_used = static_cast<size_t>(call.desc - desc.data());
    // Leaves the guard out, so a test can compare the whole of `out` with the header bytes plus
    // the wire form.
    r.out.assign(buf.begin(), buf.begin() + room);
    for (size_t i = room; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], kGuard) << "guard byte " << i - room << " overwritten";
    }
    return r;
}

// ---------------------------------------------------------------------------
// Value-check functions and what they saw.

struct CheckLog {
    // One entry per call, in call order, holding all eight bytes the check was given.
    std::vector<std::array<uint8_t, 8>> buffers;
    // Null switches the comparison in record() off, which is what a freshly reset log does.
    // Otherwise it must point to at least items.size() readable bytes.
    const uint8_t *out = nullptr;  // where the element's items go
    Bytes items;                   // what must be there at every call
    // Starts true and is only ever cleared, so one early call is enough to fail the test. It also
    // stays true when no check ran, which is why the recorded buffers are compared as well.
    bool items_written_at_each_call = true;
};
// Global because a value check receives nothing but the value pointer. Assign a new CheckLog
// before a run that may reach record(): `out` otherwise still points at the buffer of an earlier
// test, which is gone by then.
CheckLog g_log;

// Copies eight bytes whatever the item's width, so the encoder must hand over a buffer of at least
// that size even for a one-byte item. The output is compared at the moment of the call, since
// afterwards an early call could no longer be told from a late one.
int32_t record(void *value) {
    std::array<uint8_t, 8> b;
    std::memcpy(b.data(), value, 8);
    g_log.buffers.push_back(b);
    if (g_log.out != nullptr &&
        std::memcmp(g_log.out, g_log.items.data(), g_log.items.size()) != 0) {
        g_log.items_written_at_each_call = false;
    }
    return ZEL_IDL_VC_ACCEPT;
}
// The comma operator logs the call first and then returns the refusal. ElementFailure depends on
// this logging to notice a check that ran although an earlier failure should have won.
int32_t refuse_positive(void *value) { return record(value), 1; }
int32_t refuse_replaced(void *value) { return record(value), ZEL_IDL_VC_REPLACED; }
int32_t refuse_reject(void *value) { return record(value), ZEL_IDL_VC_REJECT; }
int32_t accept(void *) { return ZEL_IDL_VC_ACCEPT; }

// Value-check indexes of the main table.
constexpr uint32_t kRefuse = 0, kRecord = 1, kReplaced = 2, kReject = 3;

// Types of the main table.
constexpr uint32_t kPoint = 0;   // c_size 8: u32 at 0, u8 at 4; wire 5 bytes
constexpr uint32_t kNamed = 1;   // c_size 12: u8 at 0, string(5) at 1
constexpr uint32_t kNested = 2;  // c_size 16: point at 0, u16 at 8
constexpr uint32_t kDeep = 3;    // c_size 16: nested at 0
// Types 4, 5 and 6 form the chain, each struct lying at offset 0 of the one above, so the
// innermost count and items are found at the start of the outermost structure.
constexpr uint32_t kLevel1 = 4;  // c_size 8: level 2 at 0; level 2: level 3 at 0;
                                 // level 3: u8 array (bound 2) counted by the u32 at 0
constexpr uint32_t kMixed = 7;   // c_size 16: enum1 at 0, u16[2] at 4, u8 at 8, enum2 at 12
constexpr uint32_t kViaFar = 8;  // c_size 2: the far table's type 259 at 0

// The main table, and in its slot 2 a table whose type 259 holds a member
// that resolves through the far table's own slot 0 and value checks: the far
// type 0 is a single checked u16, where the main type 0 is five bytes and the
// main check 0 refuses everything.
struct Tables {
    TypeTable main;
    TypeTable far;
    const zel_idl_type_table_object *object;

    Tables() {
        // Value checks get their indexes in the order they are added, so these four calls must
        // stay in step with kRefuse, kRecord, kReplaced and kReject.
        main.add_value_check(refuse_positive);
        main.add_value_check(record);
        main.add_value_check(refuse_replaced);
        main.add_value_check(refuse_reject);
        // Types are numbered by order of addition as well: this one becomes 0, which is kPoint,
        // and the last one below becomes 8, which is kViaFar. Inserting a type in the middle would
        // shift every later constant and the references that use them.
        main.add_type(8, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                  desc(plain(ZEL_IDL_T_PLAIN_1, 4))}));
        main.add_type(12, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(string(1, 5))}));
        main.add_type(16, members({desc(structure(0, struct_ref(0, kPoint))),
                                   desc(plain(ZEL_IDL_T_PLAIN_2, 8))}));
        main.add_type(16, members({desc(structure(0, struct_ref(0, kNested)))}));
        main.add_type(8, members({desc(structure(0, struct_ref(0, kLevel1 + 1)))}));
        main.add_type(8, members({desc(structure(0, struct_ref(0, kLevel1 + 2)))}));
        // The last argument is the distance from the items back to the C length field: items at 4,
        // less 4, puts the count at 0. The bound is 2, so a count of 3 fails.
        main.add_type(8, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4))}));
        main.add_type(16, members({desc(plain(ZEL_IDL_T_ENUM_1, 0)),
                                   desc(fixed_array(ZEL_IDL_T_PLAIN_2, 4, 2)),
                                   desc(plain(ZEL_IDL_T_PLAIN_1, 8)),
                                   desc(plain(ZEL_IDL_T_ENUM_2, 12))}));
        // The reference names slot 2 and type 259. 259 is 0x103 and does not fit in one byte, so a
        // reader that took only the low byte would end up at type 3.
        main.add_type(2, members({desc(structure(0, struct_ref(2, 259)))}));

        far.add_value_check(accept);
        Elem checked_u16 = plain(ZEL_IDL_T_PLAIN_2, 0);
        checked_u16.value_check = 0;
        far.add_type(2, members({desc(checked_u16)}));
        // Filler for indexes 1 to 258, so that the type added next gets index 259. Changing the
        // loop bound would move that type away from the number the references use.
        for (uint32_t i = 1; i < 259; ++i) far.add_type(1, members({desc(plain(0, 0))}));
        far.add_type(2, members({desc(structure(0, struct_ref(0, 0)))}));
        far.object();

        main.set_ref(2, far);
        object = main.object();
    }
};

// A function-local static is built on the first call and then shared by all cases until the
// program ends. The pointer stays valid as long, and tests must not alter the table, since later
// cases would see the change.
const zel_idl_type_table_object *tables() {
    static Tables t;
    return t.object;
}

// Works on a copy, so one element can be used with and without a check.
Elem with_check(Elem e, uint32_t index) {
    e.value_check = index;
    return e;
}

// A variable array whose C length field is the u32 at offset 0 and whose
// items start at offset 4.
Bytes counted(uint32_t count, const Bytes &items) { return cat({le(count, 4), items}); }

// The values run 1, 8, 15 and so on, modulo 256. Neighbours always differ, so a dropped, repeated
// or shifted item shows up in the comparison; the pattern repeats only after 256 items.
Bytes sequence(size_t n) {
    Bytes out(n);
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i * 7 + 1);
    return out;
}

// ---------------------------------------------------------------------------
// Wire forms.

struct FormCase {
    // Becomes the suffix of the test's name, so it must be unique within the suite and made of
    // letters, digits and underscores.
    const char *name;
    Bytes desc;
    Bytes c_struct;
    int32_t mode;  // kMemberMode, or 0 for a TLV's value (after a reserved header)
    Bytes wire;    // what follows the reserved header
};

class ElementForm : public testing::TestWithParam<FormCase> {};

// The smallest room that can succeed. A four-byte value needs 7 bytes as a TLV's value, 3 of them
// for the header, but only 4 as a member.
uint32_t exact_room(const FormCase &c) {
    return static_cast<uint32_t>(c.wire.size()) + (c.mode == zel::kMemberMode ? 0 : kHeader);
}

TEST_P(ElementForm, WritesExactlyItsWireFormInExactRoom) {
    const FormCase &c = GetParam();
    const uint32_t room = exact_room(c);
    ElementResult r = run_element(c.desc, c.c_struct, room, c.mode, tables());
    ASSERT_EQ(r.status, ZEL_IDL_OK);
    EXPECT_EQ(r.left, 0u);
    EXPECT_EQ(r.written, room);
    // For a struct, only the element's own descriptor is stepped over, not the members of the type
    // it refers to. A caller walking a list relies on this to find the next entry.
    EXPECT_EQ(r.desc_used, c.desc.size());
    const size_t header = room - c.wire.size();
    EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + header), Bytes(header, kGuard))
        << "the header is reserved, not written";
    EXPECT_EQ(Bytes(r.out.begin() + header, r.out.end()), c.wire);
}

TEST_P(ElementForm, FailsWithOneByteLessRoom) {
    const FormCase &c = GetParam();
    const uint32_t room = exact_room(c);
    // With room 0 the subtraction below would wrap to the largest uint32_t and ask for a huge
    // buffer instead of a short one.
    if (room == 0) GTEST_SKIP() << "needs no room";
    ElementResult r = run_element(c.desc, c.c_struct, room - 1, c.mode, tables());
    // Too little room for the header has its own status. An empty string as a TLV's value needs 3
    // bytes, so 2 give NO_ROOM; a four-byte value needs 7, so 6 still hold the header and give
    // LENGTH.
    const bool header_short = c.mode != zel::kMemberMode && room - 1 < kHeader;
    EXPECT_EQ(r.status, header_short ? ZEL_IDL_E_NO_ROOM : ZEL_IDL_E_LENGTH);
}

// 300 is 0x12C and needs more than one byte, so both the two-byte and the four-byte prefix must
// carry a non-zero second byte: 2C 01.
const Bytes kCount300 = sequence(300);

// Member mode is written as -1 here. A counted element has a one-byte prefix unless COUNT16 or
// COUNT32 widens it; a plain string drops it as a TLV's value, whereas arrays and wide strings
// keep it. SPLIT_COUNT leaves only the prefix, SPLIT_DATA only the items. Enums take four bytes in
// C but one or two on the wire: in enum1_var_array, a count of 2 with 0x101 and 0x202 becomes 02
// 01 02, and the third value is left out.
INSTANTIATE_TEST_SUITE_P(
    Encoder, ElementForm,
    testing::Values(
        FormCase{"plain1", desc(plain(ZEL_IDL_T_PLAIN_1, 1)), {0xEE, 0x7F}, -1, {0x7F}},
        FormCase{"plain2_unaligned", desc(plain(ZEL_IDL_T_PLAIN_2, 1)), {0xEE, 0x34, 0x12}, -1,
                 {0x34, 0x12}},
        FormCase{"plain4_as_tlv_value", desc(plain(ZEL_IDL_T_PLAIN_4, 0)), le(300, 4), 0,
                 {0x2C, 0x01, 0x00, 0x00}},
        FormCase{"plain8_offset3", desc(plain(ZEL_IDL_T_PLAIN_8, 3)),
                 cat({zeros(3), {1, 2, 3, 4, 5, 6, 7, 8}}), -1, {1, 2, 3, 4, 5, 6, 7, 8}},
        FormCase{"plain1_offset16", desc(plain(ZEL_IDL_T_PLAIN_1, 0x100)),
                 cat({zeros(0x100), {0x42}}), -1, {0x42}},
        FormCase{"enum1_cut_to_low_byte", desc(plain(ZEL_IDL_T_ENUM_1, 0)), le(0x1234, 4), -1,
                 {0x34}},
        FormCase{"enum2_minus_two", desc(plain(ZEL_IDL_T_ENUM_2, 0)), le(0xFFFFFFFE, 4), -1,
                 {0xFE, 0xFF}},
        FormCase{"enum2_fixed_array", desc(fixed_array(ZEL_IDL_T_ENUM_2, 0, 2)),
                 cat({le(1, 4), le(0x10203, 4)}), -1, {0x01, 0x00, 0x03, 0x02}},
        FormCase{"enum1_var_array", desc(var_array(ZEL_IDL_T_ENUM_1, 4, 3, 4)),
                 counted(2, cat({le(0x101, 4), le(0x202, 4), le(0x303, 4)})), -1,
                 {0x02, 0x01, 0x02}},
        FormCase{"fixed_plain2_array_no_prefix", desc(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 3)),
                 {1, 2, 3, 4, 5, 6}, -1, {1, 2, 3, 4, 5, 6}},
        FormCase{"var_plain1", desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 8, 4)),
                 counted(3, text("abcdefgh")), -1, {0x03, 'a', 'b', 'c'}},
        FormCase{"var_plain4_as_tlv_value_keeps_prefix",
                 desc(var_array(ZEL_IDL_T_PLAIN_4, 4, 2, 4)),
                 counted(1, cat({le(0x0A0B0C0D, 4), le(0, 4)})), 0,
                 {0x01, 0x0D, 0x0C, 0x0B, 0x0A}},
        FormCase{"var_count0_prefix1", desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 4, 4)),
                 counted(0, zeros(8)), -1, {0x00}},
        FormCase{"var_count0_prefix2",
                 desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 4, 4, ZEL_IDL_F_COUNT16)),
                 counted(0, zeros(8)), -1, {0x00, 0x00}},
        FormCase{"var_count0_prefix4",
                 desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 4, 4, ZEL_IDL_F_COUNT32)),
                 counted(0, zeros(8)), -1, {0x00, 0x00, 0x00, 0x00}},
        FormCase{"var_count300_prefix2",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 300, 4, ZEL_IDL_F_COUNT16)),
                 counted(300, kCount300), -1, cat({{0x2C, 0x01}, kCount300})},
        FormCase{"var_count300_prefix4",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 300, 4, ZEL_IDL_F_COUNT32)),
                 counted(300, kCount300), -1, cat({{0x2C, 0x01, 0x00, 0x00}, kCount300})},
        FormCase{"count_from_tlv_no_prefix",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 8, 4, ZEL_IDL_F_COUNT_FROM_TLV)),
                 counted(2, text("xyzw")), 0, {'x', 'y'}},
        FormCase{"split_count_prefix_only",
                 desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 8, 4, ZEL_IDL_F_SPLIT_COUNT)),
                 counted(2, zeros(16)), -1, {0x02}},
        FormCase{"split_data_items_only",
                 desc(var_array(ZEL_IDL_T_PLAIN_2, 4, 8, 4, ZEL_IDL_F_SPLIT_DATA)),
                 counted(2, {1, 2, 3, 4, 5, 6}), -1, {1, 2, 3, 4}},
        FormCase{"string_as_tlv_value_no_prefix", desc(string(0, 5)), field("abc", 6), 0,
                 text("abc")},
        FormCase{"string_member_prefix1", desc(string(0, 5)), field("abc", 6),
                 -1, {0x03, 'a', 'b', 'c'}},
        FormCase{"string_member_prefix2", desc(string(0, 5, ZEL_IDL_F_COUNT16)),
                 field("abc", 6), -1, {0x03, 0x00, 'a', 'b', 'c'}},
        FormCase{"string_member_prefix4", desc(string(0, 5, ZEL_IDL_F_COUNT32)),
                 field("abc", 6), -1, {0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}},
        FormCase{"string_of_exactly_bound", desc(string(0, 3)), field("abc", 4),
                 0, text("abc")},
        FormCase{"empty_string_as_tlv_value", desc(string(0, 3)), zeros(4), 0, {}},
        FormCase{"empty_string_member", desc(string(0, 3)), zeros(4), -1, {0x00}},
        FormCase{"string_split_data_member", desc(string(0, 5, ZEL_IDL_F_SPLIT_DATA)),
                 field("abc", 6), -1, text("abc")},
        // The bytes left in the TLV are the count, as the decoder reads it.
        FormCase{"string_count_from_tlv_member_no_prefix",
                 desc(string(0, 5, ZEL_IDL_F_COUNT_FROM_TLV)), field("abc", 6), -1, text("abc")},
        FormCase{"string_split_count_member", desc(string(0, 5, ZEL_IDL_F_SPLIT_COUNT)),
                 field("abc", 6), -1, {0x03}},
        FormCase{"string_value_check_not_called", desc(with_check(string(0, 3), kRefuse)),
                 field("ab", 4), 0, text("ab")},
        FormCase{"wide_string_as_tlv_value", desc(wide_string(0, 4)),
                 {0x41, 0x00, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, 0,
                 {0x02, 0x41, 0x00, 0x42, 0x00}},
        FormCase{"wide_string_of_exactly_bound", desc(wide_string(0, 2)),
                 {0x41, 0x01, 0x00, 0x42, 0x00, 0x00}, -1, {0x02, 0x41, 0x01, 0x00, 0x42}},
        FormCase{"struct_single", desc(structure(0, struct_ref(0, kPoint))),
                 cat({le(7, 4), {9}, zeros(3)}), -1, {7, 0, 0, 0, 9}},
        FormCase{"struct_array_two_items_stride_8",
                 desc(struct_array(4, struct_ref(0, kPoint), 3, 4)),
                 counted(2, cat({le(0x11, 4), {0x12}, zeros(3), le(0x21, 4), {0x22}, zeros(3),
                                 zeros(8)})),
                 -1, {0x02, 0x11, 0, 0, 0, 0x12, 0x21, 0, 0, 0, 0x22}},
        FormCase{"struct_fixed_array", [] {
                     // Items lie 8 bytes apart in C, the C size of kPoint, but take 5 bytes each
                     // on the wire with no count in front, so two items give 10 bytes.
                     Elem e = fixed_array(ZEL_IDL_T_STRUCT, 0, 2);
                     e.struct_ref = struct_ref(0, kPoint);
                     return desc(e);
                 }(),
                 cat({le(1, 4), {2}, zeros(3), le(3, 4), {4}, zeros(3)}), -1,
                 {1, 0, 0, 0, 2, 3, 0, 0, 0, 4}},
        // Several members read in full, each item its own values: every item
        // takes each member as its descriptor says, not as the one before.
        FormCase{"struct_array_members_read_in_full", [] {
                     // Each item is 16 bytes in C and 8 on the wire: 1 for the first enum, 4 for
                     // the two u16, 1 for the u8 and 2 for the second enum. Three items make 24
                     // bytes. No two items share a value, so reading a member from the wrong item
                     // is noticed.
                     Elem e = fixed_array(ZEL_IDL_T_STRUCT, 0, 3);
                     e.struct_ref = struct_ref(0, kMixed);
                     return desc(e);
                 }(),
                 cat({le(0x101, 4), {1, 2, 3, 4}, {5}, zeros(3), le(0x0706, 4),
                      le(0x211, 4), {0x11, 0x12, 0x13, 0x14}, {0x15}, zeros(3), le(0x1716, 4),
                      le(0x321, 4), {0x21, 0x22, 0x23, 0x24}, {0x25}, zeros(3), le(0x2726, 4)}),
                 -1,
                 {0x01, 1, 2, 3, 4, 5, 0x06, 0x07, 0x11, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17,
                  0x21, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}},
        FormCase{"struct_with_string_member", desc(structure(0, struct_ref(0, kNamed))),
                 cat({{0x55}, field("hi", 6), zeros(5)}), 0,
                 {0x55, 0x02, 'h', 'i'}},
        FormCase{"struct_nested_three_levels", desc(structure(0, struct_ref(0, kDeep))),
                 cat({le(0x01020304, 4), {0x05}, zeros(3), {0x06, 0x07}, zeros(6)}), -1,
                 {0x04, 0x03, 0x02, 0x01, 0x05, 0x06, 0x07}},
        FormCase{"struct_ref_0x03_0x12_resolves_in_far_table",
                 {ZEL_IDL_T_STRUCT, 0x00, 0x03, 0x12}, {0x02, 0x01}, -1, {0x02, 0x01}},
        // A member aggregate whose reference has both bytes in use.
        FormCase{"struct_member_resolves_in_far_table",
                 desc(structure(0, struct_ref(0, kViaFar))), {0x02, 0x01}, -1, {0x02, 0x01}},
        FormCase{"struct_value_check_not_called",
                 desc(with_check(structure(0, struct_ref(0, kPoint)), kRefuse)),
                 cat({le(7, 4), {9}, zeros(3)}), -1, {7, 0, 0, 0, 9}},
        FormCase{"optional_present", desc(plain(ZEL_IDL_T_PLAIN_2, 4)),
                 {0x01, 0, 0, 0, 0x34, 0x12}, 4, {0x34, 0x12}},
        FormCase{"optional_flag_any_nonzero", desc(plain(ZEL_IDL_T_PLAIN_1, 1)), {0x80, 0x77}, 1,
                 {0x77}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Absent optional TLVs.

struct AbsentCase {
    const char *name;
    Bytes desc;
};

class AbsentOptional : public testing::TestWithParam<AbsentCase> {};

// The valid flag is tested before anything else, so even no room at all is
// no failure; the cursor lands on the next list entry.
TEST_P(AbsentOptional, WritesNothingAndStepsOverTheDescriptor) {
    const AbsentCase &c = GetParam();
    // 0 and 2 are too small even for a header, and 64 is ample; the result must be the same for
    // all three.
    for (uint32_t room : {0u, 2u, 64u}) {
        // A structure of zeros makes any valid flag read as absent. With mode 4, the element at
        // offset 8 has its flag at byte 4.
        ElementResult r = run_element(c.desc, zeros(64), room, 4, tables());
        ASSERT_EQ(r.status, ZEL_IDL_OK);
        EXPECT_EQ(r.left, room);
        EXPECT_EQ(r.written, 0u);
        // The descriptors below differ in length through their bounds, length-field distances,
        // struct references and check indexes, so the skip must work out which parts are there.
        // One byte off would make the encoder read the next list entry from its middle.
        EXPECT_EQ(r.desc_used, c.desc.size());
        EXPECT_EQ(r.out, Bytes(room, kGuard));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, AbsentOptional,
    testing::Values(
        AbsentCase{"plain", desc(plain(ZEL_IDL_T_PLAIN_4, 8))},
        AbsentCase{"count32_array", {0x5A, 0x40, 0x10, 0x00, 0x01, 0x00, 0x00, 0x04}},
        AbsentCase{"struct_with_value_check",
                   desc(with_check(structure(8, struct_ref(0, kPoint)), kRefuse))},
        AbsentCase{"string_no_length_field", desc(string(8, 40))},
        AbsentCase{"wide_string_no_length_field", desc(wide_string(8, 20))},
        AbsentCase{"checked_enum_array", desc(with_check(fixed_array(ZEL_IDL_T_ENUM_2, 8, 4),
                                                         kRefuse))}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Failures, and which one wins when several apply.

struct FailCase {
    const char *name;
    Bytes desc;
    Bytes c_struct;
    int32_t mode;
    // Includes the three header bytes when mode is 0, so 4 here leaves a single byte for the
    // value.
    uint32_t room;
    int32_t status;
};

class ElementFailure : public testing::TestWithParam<FailCase> {};

TEST_P(ElementFailure, FailsWithItsStatus) {
    const FailCase &c = GetParam();
    // Drops calls logged by earlier tests, which would otherwise break the check below, and turns
    // the output comparison off.
    g_log = CheckLog{};
    EXPECT_EQ(run_element(c.desc, c.c_struct, c.room, c.mode, tables()).status, c.status);
    // Checks run only once all items are out, so no earlier failure calls one.
    if (c.status != ZEL_IDL_E_VALUE_CHECK) {
        EXPECT_TRUE(g_log.buffers.empty());
    }
}

// Refuses whatever it is given. With room 3 the header fits but the byte does not, so the result
// is LENGTH and no check runs; with room 4 the byte is written and the check's refusal becomes the
// status.
const Elem checked_u8 = with_check(plain(ZEL_IDL_T_PLAIN_1, 0), kRefuse);

// The cases fix the order of the tests: header room, bound, prefix room, item room, value check.
// An overlong string in 2 bytes of room is NO_ROOM, not TOO_MANY, while a count of 3 over a bound
// of 2 is TOO_MANY even with no room at all. The bound also holds where only the prefix is
// written, and where the count itself is not sent. Any answer of a check other than accept gives
// the same status.
INSTANTIATE_TEST_SUITE_P(
    Encoder, ElementFailure,
    testing::Values(
        FailCase{"no_room_for_header", desc(plain(ZEL_IDL_T_PLAIN_1, 0)), {1}, 0, 2,
                 ZEL_IDL_E_NO_ROOM},
        FailCase{"header_room_before_bound", desc(string(0, 2)), text("abcd"), 0, 2,
                 ZEL_IDL_E_NO_ROOM},
        // The field holds bound + 1 bytes; the NUL right after it is not looked at.
        FailCase{"string_over_bound", desc(string(0, 2)), field("abc", 4), 0, 16,
                 ZEL_IDL_E_TOO_MANY},
        FailCase{"string_unterminated_in_field", desc(string(0, 2)), text("abc"), 0, 16,
                 ZEL_IDL_E_TOO_MANY},
        FailCase{"wide_string_over_bound", desc(wide_string(0, 2)),
                 {0x41, 0, 0x42, 0, 0x43, 0, 0, 0}, 0, 16, ZEL_IDL_E_TOO_MANY},
        FailCase{"wide_string_unterminated_in_field", desc(wide_string(0, 2)),
                 {0x00, 0x41, 0x00, 0x42, 0x00, 0x43}, 0, 16, ZEL_IDL_E_TOO_MANY},
        FailCase{"length_field_over_bound", desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4)),
                 counted(3, zeros(2)), -1, 16, ZEL_IDL_E_TOO_MANY},
        FailCase{"count_from_tlv_over_bound",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4, ZEL_IDL_F_COUNT_FROM_TLV)),
                 counted(3, zeros(2)), 0, 16, ZEL_IDL_E_TOO_MANY},
        FailCase{"split_data_over_bound",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4, ZEL_IDL_F_SPLIT_DATA)),
                 counted(3, zeros(2)), -1, 16, ZEL_IDL_E_TOO_MANY},
        FailCase{"split_count_over_bound",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4, ZEL_IDL_F_SPLIT_COUNT)),
                 counted(3, zeros(2)), -1, 16, ZEL_IDL_E_TOO_MANY},
        FailCase{"bound_before_prefix_room", desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4)),
                 counted(3, zeros(2)), -1, 0, ZEL_IDL_E_TOO_MANY},
        FailCase{"bound_three_levels_deep", desc(structure(0, struct_ref(0, kLevel1))),
                 counted(3, zeros(2)), 0, 64, ZEL_IDL_E_TOO_MANY},
        FailCase{"no_room_for_prefix4",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4, ZEL_IDL_F_COUNT32)),
                 counted(0, zeros(2)), -1, 3, ZEL_IDL_E_LENGTH},
        FailCase{"prefix_room_before_item_room",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4, ZEL_IDL_F_COUNT16)),
                 counted(2, zeros(2)), -1, 1, ZEL_IDL_E_LENGTH},
        FailCase{"string_member_prefix_room", desc(string(0, 3)), field("ab", 4),
                 -1, 0, ZEL_IDL_E_LENGTH},
        FailCase{"item_room_before_value_check", desc(checked_u8), {1}, 0, 3, ZEL_IDL_E_LENGTH},
        FailCase{"value_check_positive", desc(checked_u8), {1}, 0, 4, ZEL_IDL_E_VALUE_CHECK},
        FailCase{"value_check_replaced",
                 desc(with_check(plain(ZEL_IDL_T_PLAIN_1, 0), kReplaced)), {1}, 0, 4,
                 ZEL_IDL_E_VALUE_CHECK},
        FailCase{"value_check_reject", desc(with_check(plain(ZEL_IDL_T_PLAIN_1, 0), kReject)),
                 {1}, 0, 4, ZEL_IDL_E_VALUE_CHECK},
        FailCase{"value_check_enum", desc(with_check(plain(ZEL_IDL_T_ENUM_2, 0), kRefuse)),
                 le(5, 4), -1, 2, ZEL_IDL_E_VALUE_CHECK},
        FailCase{"value_check_wide_string", desc(with_check(wide_string(0, 2), kRefuse)),
                 {0x41, 0, 0, 0, 0, 0}, -1, 8, ZEL_IDL_E_VALUE_CHECK}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Value-check calls: one per item, in item order, after every item is out.

struct CheckCase {
    const char *name;
    // Kept as an Elem and not as descriptor bytes, because the check index has to be set before
    // desc() turns it into bytes.
    Elem elem;  // its value check is set to the recorder
    Bytes c_struct;
    // Also used as the bytes that must be in the output at every check call, so it has to include
    // the count prefix where there is one.
    Bytes wire;  // the element as a member
    // Unnamed trailing bytes of an std::array initializer are zero, so a short entry also demands
    // that the rest of the buffer handed to the check is zero.
    std::vector<std::array<uint8_t, 8>> buffers;
};

class ValueCheckCalls : public testing::TestWithParam<CheckCase> {};

TEST_P(ValueCheckCalls, OneCallPerItemInOrderAfterAllAreWritten) {
    const CheckCase &c = GetParam();
    // Needs a name of its own: the Call below holds a pointer into it, which a temporary would not
    // keep alive.
    const Bytes d = desc(with_check(c.elem, kRecord));
    std::vector<uint8_t> buf(c.wire.size() + kGuardLen, kGuard);
    std::vector<uint8_t> cs(c.c_struct);
    g_log = CheckLog{};
    // The recorder must have the buffer's address before encoding starts, which is why this test
    // fills its own Call instead of using run_element.
    g_log.out = buf.data();
    g_log.items = c.wire;
    Call call{buf.data(), static_cast<uint32_t>(c.wire.size()), cs.data(), d.data(), tables(),
              zel::kMemberMode, 0};
    ASSERT_EQ(encode_under_frame(&call), ZEL_IDL_OK);
    EXPECT_EQ(g_log.buffers, c.buffers);
    EXPECT_TRUE(g_log.items_written_at_each_call);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + c.wire.size()), c.wire);
}

using B8 = std::array<uint8_t, 8>;

// Enum checks get the whole four-byte C value although the wire carries less: 0x00120003 is sent
// as 03 00, but the check sees 03 00 12 00. A wide string gives one call per two-byte unit, with
// none for the prefix or the terminator. Items past the count are not checked, such as the third
// value of plain4_var_array, and a count of zero gives no call.
INSTANTIATE_TEST_SUITE_P(
    Encoder, ValueCheckCalls,
    testing::Values(
        CheckCase{"plain2_array_of_three", fixed_array(ZEL_IDL_T_PLAIN_2, 0, 3),
                  {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE}, {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFE},
                  {B8{0x01, 0x02}, B8{0x03, 0x04}, B8{0xFF, 0xFE}}},
        CheckCase{"plain8_fills_buffer", plain(ZEL_IDL_T_PLAIN_8, 0), {1, 2, 3, 4, 5, 6, 7, 8},
                  {1, 2, 3, 4, 5, 6, 7, 8}, {B8{1, 2, 3, 4, 5, 6, 7, 8}}},
        CheckCase{"plain4_var_array", var_array(ZEL_IDL_T_PLAIN_4, 4, 3, 4),
                  counted(2, cat({le(0x0A0B0C0D, 4), le(0xFFFFFFFF, 4), le(0x99, 4)})),
                  cat({{0x02}, le(0x0A0B0C0D, 4), le(0xFFFFFFFF, 4)}),
                  {B8{0x0D, 0x0C, 0x0B, 0x0A}, B8{0xFF, 0xFF, 0xFF, 0xFF}}},
        CheckCase{"enum1_sees_full_c_value", fixed_array(ZEL_IDL_T_ENUM_1, 0, 2),
                  cat({le(0x1234, 4), le(0xFFFFFFFB, 4)}), {0x34, 0xFB},
                  {B8{0x34, 0x12, 0, 0}, B8{0xFB, 0xFF, 0xFF, 0xFF}}},
        CheckCase{"enum2_sees_full_c_value", plain(ZEL_IDL_T_ENUM_2, 0), le(0x00120003, 4),
                  {0x03, 0x00}, {B8{0x03, 0x00, 0x12, 0x00}}},
        CheckCase{"wide_string_one_call_per_unit", wide_string(0, 3),
                  {0x41, 0x00, 0x42, 0x01, 0x00, 0x00, 0x00, 0x00}, {0x02, 0x41, 0x00, 0x42, 0x01},
                  {B8{0x41, 0x00}, B8{0x42, 0x01}}},
        CheckCase{"count_zero_no_call", var_array(ZEL_IDL_T_PLAIN_2, 4, 3, 4),
                  counted(0, zeros(6)), {0x00}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

struct PrefixCall {
    uint8_t *out;
    uint32_t room;
    uint32_t flags;
    uint32_t count;
    uint32_t left;
};

// Works like encode_under_frame, with `left` assigned only when the prefix writer returns
// normally.
int32_t prefix_under_frame(PrefixCall *c) {
    return under_library_frame([c](zel::Frame *frame) {
        c->left = zel::encode_length_prefix(&c->out, c->room, c->flags, c->count, frame);
    });
}

struct PrefixCase {
    const char *name;
    uint32_t flags;
    Bytes bytes;  // 300 as a prefix
};

class LengthPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(LengthPrefix, WritesItsWidthInExactRoomAndFailsInOneLess) {
    const PrefixCase &c = GetParam();
    const uint32_t width = static_cast<uint32_t>(c.bytes.size());
    // Holds the widest prefix of 4 bytes and leaves at least 4 more, so buf[width] is a valid
    // guard byte in every case.
    uint8_t buf[8];
    std::memset(buf, kGuard, sizeof buf);
    PrefixCall ok{buf, width, c.flags, 300, 0};
    ASSERT_EQ(prefix_under_frame(&ok), ZEL_IDL_OK);
    EXPECT_EQ(ok.left, 0u);
    EXPECT_EQ(ok.out, buf + width);
    EXPECT_EQ(Bytes(buf, buf + width), c.bytes);
    EXPECT_EQ(buf[width], kGuard);

    std::memset(buf, kGuard, sizeof buf);
    // For the one-byte prefix this is no room at all. The width is never 0, so the subtraction
    // cannot wrap.
    PrefixCall short_room{buf, width - 1, c.flags, 300, 0};
    EXPECT_EQ(prefix_under_frame(&short_room), ZEL_IDL_E_LENGTH);
    // The whole buffer is compared, so the room must be tested before the first byte is stored: a
    // prefix that does not fit leaves no partial bytes behind.
    EXPECT_EQ(Bytes(buf, buf + sizeof buf), Bytes(sizeof buf, kGuard));
}

// All cases encode 300. The one-byte prefix keeps only its low byte, 300 - 256 = 44 or 0x2C, and
// still returns OK, so the prefix writer itself does not refuse a count too large for its width.
INSTANTIATE_TEST_SUITE_P(
    Encoder, LengthPrefix,
    testing::Values(PrefixCase{"one_byte", 0, {0x2C}},
                    PrefixCase{"count16", ZEL_IDL_F_COUNT16, {0x2C, 0x01}},
                    PrefixCase{"count32_upper_half_zero", ZEL_IDL_F_COUNT32,
                               {0x2C, 0x01, 0x00, 0x00}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
