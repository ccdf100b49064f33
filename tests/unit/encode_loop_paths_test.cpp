// The framing loop and the member loop write the commonest elements
// themselves. Whatever path they take, the result must be the element
// encoder's: the same status, the same bytes, at every room from none to
// more than enough, as a TLV's value and as an aggregate's member.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "encode/element_encode.hpp"
#include "fixtures.hpp"
#include "schema/error_frame.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;

// Each case pairs one element descriptor with a C structure, and the test encodes the pair twice:
// straight through zel::encode_element with the TLV header filled in by hand, and through
// zel_idl_message_encode from a service that carries the same descriptor. Both sides write into a
// buffer prefilled with the guard byte and longer than the room they are told of, so comparing
// whole buffers also shows a write past the room or a different remainder after a failure. This is
// repeated for five forms of the element and thirty rooms. The helpers after the test lay out the
// C structures, with byte 0 kept for a valid flag.
constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardLen = 8;
constexpr uint32_t kTlvType = 1;
constexpr uint16_t kAsTlv = 1;     // the element is the value of mandatory TLV 1
constexpr uint16_t kAsMember = 2;  // the element is the only member of TLV 1's aggregate
constexpr uint16_t kAsOptional = 3;  // optional TLV 0x20, flag 1 byte before the field
constexpr uint16_t kAsUnflagged = 4;  // optional TLV 0x21 with no valid flag (distance 0)

struct Outcome {
    int32_t status;
    std::vector<uint8_t> buf;  // room bytes, then the guard
    // reference() leaves this 0 when the encode fails, so the test compares it only after a
    // success.
    uint32_t msg_len;
};

// The element encoder, framed the way the framing loop frames a TLV: a
// header reserved, the value, then the header filled in if the TLV was sent.
Outcome reference(const Bytes &descriptor, const Bytes &c, uint32_t room, int32_t mode,
                  uint8_t tlv_type, const zel_idl_type_table_object *table) {
    // Only `room` is passed on, never the buffer's real length. Bytes that neither side writes
    // keep the same fill and compare equal, while a stray write at index `room` or later alters a
    // guard byte.
    Outcome r{ZEL_IDL_OK, std::vector<uint8_t>(room + kGuardLen, kGuard), 0};
    // Assigned only when encode_element returns, so after a failure it is still 0. The uses below
    // therefore all test the status first.
    uint32_t left = 0;
    const bool member = mode == zel::kMemberMode;
    r.status = under_library_frame([&](zel::Frame *frame) {
        uint8_t *out = r.buf.data();
        uint32_t value_room = room;
        if (member) {
            // In member mode the header space is set aside here. The test has to come before the
            // subtraction, because value_room is unsigned and a room smaller than the header would
            // wrap to a huge value.
            if (room < zel::kTlvHeaderSize) zel::fail(frame, ZEL_IDL_E_NO_ROOM);
            out += zel::kTlvHeaderSize;
            value_room -= zel::kTlvHeaderSize;
        }
        // encode_element takes the addresses of both pointers, so it is given locals; the
        // descriptor and the start of r.buf remain reachable whatever it does to them.
        const uint8_t *d = descriptor.data();
        // In the other modes the whole room is handed over and the element encoder accounts for
        // the header itself, which is why the length computed below subtracts the header size in
        // every mode.
        left = zel::encode_element(&out, value_room, c.data(), &d, table, mode, frame);
    });
    // An unchanged room means that nothing was sent, as for an optional TLV whose flag is 0, and
    // the header bytes must then keep their fill. In member mode the header has already been taken
    // out, so a success always gets its header.
    if (r.status == ZEL_IDL_OK && left != room) {
        // With the three header bytes written below, a u32 in a room of 10 leaves 3, so the value
        // length is 10 - 3 - 3 = 4 and the message length is 7.
        const uint32_t value_len = room - left - zel::kTlvHeaderSize;
        r.buf[0] = tlv_type;
        // The length goes out low byte first: 300 would be 0x2C, then 0x01.
        r.buf[1] = static_cast<uint8_t>(value_len);
        r.buf[2] = static_cast<uint8_t>(value_len >> 8);
    }
    if (r.status == ZEL_IDL_OK) r.msg_len = room - left;
    return r;
}

// Encodes by the public entry point into the same kind of guarded buffer as reference(), so that
// the two outcomes can be compared field by field. The size passed is that of the whole C
// structure, which is also the size each message is registered with.
Outcome through_message(const zel_idl_service_object *svc, uint16_t id, const Bytes &c,
                        uint32_t room) {
    Outcome r{ZEL_IDL_OK, std::vector<uint8_t>(room + kGuardLen, kGuard), 0};
    r.status = zel_idl_message_encode(svc, 0, id, c.data(), static_cast<uint32_t>(c.size()),
                                      r.buf.data(), room, &r.msg_len);
    return r;
}

// Type 0 of every case's table, for the elements that are aggregates:
// {u16 at 0, text of up to 3 at 2}.
constexpr uint32_t kInner = 0;
// The u16 takes 2 bytes and the text 3 characters and a NUL, 2 + 4 = 6. aggregates() uses it as
// the distance from one item to the next.
constexpr uint32_t kInnerSize = 6;

struct PathCase {
    // Becomes the last part of the GoogleTest test name, so it must be unique in the suite and
    // hold only letters, digits and underscores.
    const char *name;
    Bytes descriptor;
    Bytes c_struct;  // byte 0 is the optional form's valid flag; fields start at 1
};

class LoopPaths : public testing::TestWithParam<PathCase> {};

TEST_P(LoopPaths, AgreeWithTheElementEncoderAtEveryRoom) {
    const PathCase &c = GetParam();
    TypeTable tt;
    // This has to be the first type added: the aggregate cases refer to it by the fixed index
    // kInner, 0.
    tt.add_type(kInnerSize, members({desc(plain(ZEL_IDL_T_PLAIN_2, 0)), desc(string(2, 3))}));
    // The element again, as the only member of an aggregate as large as the whole C structure. The
    // aggregate is placed at offset 0 below, so the element's offsets mean the same here as when
    // it is a TLV's value.
    uint32_t item = tt.add_type(static_cast<uint32_t>(c.c_struct.size()), members({c.descriptor}));
    const uint32_t size = static_cast<uint32_t>(c.c_struct.size());
    Service svc(6, tt);
    svc.message(0, kAsTlv, 0, tt.add_message(size, TlvList().mandatory(kTlvType, c.descriptor).bytes()))
        .message(0, kAsMember, 0,
                 tt.add_message(size, TlvList()
                                          .mandatory(kTlvType, desc(structure(0, struct_ref(0, item))))
                                          .bytes()))
        .message(0, kAsOptional, 0,
                 tt.add_message(size, TlvList().optional(0x20, 1, c.descriptor).bytes()))
        .message(0, kAsUnflagged, 0,
                 tt.add_message(size, TlvList().optional(0x21, 0, c.descriptor).bytes()));
    // Taken after the last type and message have been added, so the reference resolves aggregate
    // references in the same finished table that the service uses.
    const zel_idl_type_table_object *table = tt.object();
    const zel_idl_service_object *s = svc.object();

    // For an element at offset 1, byte 0 is the flag that kAsOptional looks at. An element further
    // on has its flag elsewhere, at byte 299 for offset 300, and this copy does not change that
    // one.
    Bytes absent = c.c_struct;
    absent[0] = 0;
    struct Form {
        uint16_t id;
        // The distance from the flag to the field for an optional TLV, 0 where there is no flag to
        // look at, or kMemberMode. It must agree with the distance given to optional() above, or
        // the reference would encode another form than the message does.
        int32_t mode;
        const Bytes *c;
        uint8_t tlv_type;
    } forms[] = {{kAsTlv, 0, &c.c_struct, kTlvType},
                 {kAsMember, zel::kMemberMode, &c.c_struct, kTlvType},
                 {kAsOptional, 1, &c.c_struct, 0x20},
                 {kAsOptional, 1, &absent, 0x20},
                 {kAsUnflagged, 0, &absent, 0x21}};
    for (const Form &f : forms) {
        // Every room from 0 to 24, so that short elements run out of space at each possible byte.
        std::vector<uint32_t> rooms(25);
        for (uint32_t i = 0; i < rooms.size(); ++i) rooms[i] = i;
        rooms.insert(rooms.end(), {40, 67, 68, 69, 80});  // long texts fit, or just do not
        for (uint32_t room : rooms) {
            SCOPED_TRACE("message " + std::to_string(f.id) + ", room " + std::to_string(room) +
                         (f.c == &absent ? ", flag 0" : ""));
            Outcome want = reference(c.descriptor, *f.c, room, f.mode, f.tlv_type, table);
            Outcome got = through_message(s, f.id, *f.c, room);
            EXPECT_EQ(got.status, want.status);
            // Compared after failures too: the bytes written before the room ran out, or before a
            // bad value was met, must be the same on both paths.
            EXPECT_EQ(got.buf, want.buf);
            if (want.status == ZEL_IDL_OK) {
                EXPECT_EQ(got.msg_len, want.msg_len);
            }
        }
    }
}

// `size` must be at least one more than the number of fields, since the copy does not check it.
// The default of 12 takes up to 11; the 16 letters of the unterminated text of bound 15 need the
// 17 passed there.
Bytes c_with(std::initializer_list<uint8_t> fields, size_t size = 12) {
    Bytes c(size, 0);
    c[0] = 1;  // valid
    std::copy(fields.begin(), fields.end(), c.begin() + 1);
    return c;
}

// A text of `length` letters at 1, then NULs up to `size` bytes.
Bytes c_text(size_t length, size_t size) {
    // The cases pass a size of the bound plus 2, so the field of bound + 1 bytes ends where the
    // vector ends. With bound 16, c_text(16, 18) leaves a NUL in byte 17, while c_text(17, 18)
    // fills bytes 1 to 17 and leaves none.
    Bytes c(size, 0);
    c[0] = 1;  // valid
    for (size_t i = 0; i < length; ++i) c[1 + i] = static_cast<uint8_t>('a' + i % 26);
    return c;
}

// A variable array of inner aggregates: its u32 count at 1, its up to three
// items from 5 on. A text of 4 characters fills its field without a NUL.
Bytes aggregates(uint32_t count, std::vector<std::string> texts) {
    // There is space for three items whatever the count says, so a count of 4 goes one above the
    // bound with no fourth item behind it. More than three texts must not be passed.
    Bytes c(5 + 3 * kInnerSize, 0);
    c[0] = 1;  // valid
    std::memcpy(c.data() + 1, &count, sizeof count);
    for (size_t i = 0; i < texts.size(); ++i) {
        uint8_t *item = c.data() + 5 + i * kInnerSize;
        // The two bytes of the u16 differ from each other and from item to item, so swapped bytes
        // or a wrong stride show up in the output.
        item[0] = static_cast<uint8_t>(0x10 + i);
        item[1] = static_cast<uint8_t>(0x20 + i);
        std::memcpy(item + 2, texts[i].data(), texts[i].size());
    }
    return c;
}

// A variable plain array at `at` (6 or more), its u32 count 5 bytes before
// it, and the optional form's valid flag the byte just before it (the copy
// with byte 0 cleared still has it). The items are 0x40, 0x41, ... up to
// the end of the structure.
constexpr uint32_t kCountDistance = 5;
Bytes plain_items(uint32_t count, uint8_t flag = 1, uint32_t at = 6, size_t size = 24) {
    Bytes c(size, 0);
    c[0] = 1;  // valid
    // The count is stored even if that many items do not exist. For 0x80000001 items of 4 bytes
    // the size wraps to 4 in 32 bits, and the count's low 16 bits are 1, so a check made after
    // either cut would see an acceptable array.
    std::memcpy(c.data() + at - kCountDistance, &count, sizeof count);
    c[at - 1] = flag;
    for (size_t i = at; i < size; ++i) c[i] = static_cast<uint8_t>(0x40 + i - at);
    return c;
}

// A field is one byte longer than its text's bound. In a 33-byte field the 16-byte blocks start at
// 0, 16 and 17, so a NUL at 15 is the last byte of the first block, one at 16 the first of the
// second, and one at 32 is seen only by the overlapping block.
INSTANTIATE_TEST_SUITE_P(
    Encoder, LoopPaths,
    testing::Values(
        PathCase{"u8", desc(plain(ZEL_IDL_T_PLAIN_1, 1)), c_with({0x7F})},
        PathCase{"u16", desc(plain(ZEL_IDL_T_PLAIN_2, 1)), c_with({1, 2})},
        PathCase{"u32", desc(plain(ZEL_IDL_T_PLAIN_4, 1)), c_with({1, 2, 3, 4})},
        PathCase{"u64", desc(plain(ZEL_IDL_T_PLAIN_8, 1)), c_with({1, 2, 3, 4, 5, 6, 7, 8})},
        PathCase{"u8_at_offset_300", desc(plain(ZEL_IDL_T_PLAIN_1, 300)),
                 [] {
                     // Offset 300 is 0x012C. Cut to its low byte it would be 44, where the
                     // structure holds 0 and not 0x5A.
                     Bytes c(308, 0);
                     c[0] = 1;
                     c[300] = 0x5A;
                     return c;
                 }()},
        PathCase{"u16_at_offset_65535", desc(plain(ZEL_IDL_T_PLAIN_2, 65535)),
                 [] {
                     // The largest offset that 16 bits can hold; the field's second byte lies at
                     // 65536, so offset arithmetic in 16 bits would wrap to 0.
                     Bytes c(65537, 0);
                     c[0] = 1;
                     c[65535] = 0x12;
                     c[65536] = 0x34;
                     return c;
                 }()},
        PathCase{"u32_at_offset_256", desc(plain(ZEL_IDL_T_PLAIN_4, 256)),
                 [] {
                     // The low byte of 256 is 0, so a lost high byte would read from the start of
                     // the structure, 1 and then zeros, in place of 0xC0 to 0xC3.
                     Bytes c(260, 0);
                     c[0] = 1;
                     for (int i = 0; i < 4; ++i) c[256 + i] = static_cast<uint8_t>(0xC0 + i);
                     return c;
                 }()},
        PathCase{"u64_at_offset_300", desc(plain(ZEL_IDL_T_PLAIN_8, 300)),
                 [] {
                     Bytes c(308, 0);
                     c[0] = 1;
                     c[300] = 9;
                     return c;
                 }()},
        PathCase{"text", desc(string(1, 6)), c_with({'a', 'b', 'c'})},
        PathCase{"text_empty", desc(string(1, 6)), c_with({})},
        PathCase{"text_of_exactly_bound", desc(string(1, 4)), c_with({'a', 'b', 'c', 'd'})},
        PathCase{"text_over_bound", desc(string(1, 3)), c_with({'a', 'b', 'c', 'd'})},
        PathCase{"text_of_bound_0", desc(string(1, 0)), c_with({})},
        PathCase{"text_of_exactly_bound_2", desc(string(1, 2)), c_with({'a', 'b'})},
        PathCase{"text_over_bound_2", desc(string(1, 2)), c_with({'a', 'b', 'c'})},
        PathCase{"text_of_exactly_bound_15", desc(string(1, 15)),
                 c_with({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'},
                        17)},
        PathCase{"text_unterminated_bound_15", desc(string(1, 15)),
                 c_with({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
                         'p'},
                        17)},
        // Fields of 17 to 64 bytes are searched 16 bytes at a time, the last
        // block overlapping the one before; 65 and more by the C library.
        PathCase{"text_17_in_first_block", desc(string(1, 16)), c_text(5, 18)},
        PathCase{"text_17_in_last_block", desc(string(1, 16)), c_text(16, 18)},
        PathCase{"text_17_unterminated", desc(string(1, 16)), c_text(17, 18)},
        PathCase{"text_33_at_15", desc(string(1, 32)), c_text(15, 34)},
        PathCase{"text_33_at_16", desc(string(1, 32)), c_text(16, 34)},
        PathCase{"text_33_at_31", desc(string(1, 32)), c_text(31, 34)},
        PathCase{"text_33_of_exactly_bound", desc(string(1, 32)), c_text(32, 34)},
        PathCase{"text_33_unterminated", desc(string(1, 32)), c_text(33, 34)},
        PathCase{"text_64_at_47", desc(string(1, 63)), c_text(47, 65)},
        PathCase{"text_64_at_48", desc(string(1, 63)), c_text(48, 65)},
        PathCase{"text_64_of_exactly_bound", desc(string(1, 63)), c_text(63, 65)},
        PathCase{"text_64_unterminated", desc(string(1, 63)), c_text(64, 65)},
        PathCase{"text_65_of_exactly_bound", desc(string(1, 64)), c_text(64, 66)},
        PathCase{"text_65_unterminated", desc(string(1, 64)), c_text(65, 66)},
        PathCase{"text_unterminated_in_field", desc(string(1, 3)), c_with({'a', 'b', 'c', 'd'}, 5)},
        PathCase{"text_without_varlen", [] {
                     // The flag has to be cleared in the Elem, before desc() turns it into
                     // descriptor bytes.
                     Elem e = string(1, 6);
                     e.flags &= ~ZEL_IDL_F_VARLEN;
                     return desc(e);
                 }(),
                 c_with({'x', 'y'})},
        PathCase{"text_count16", desc(string(1, 6, ZEL_IDL_F_COUNT16)), c_with({'a', 'b'})},
        PathCase{"text_split_data", desc(string(1, 6, ZEL_IDL_F_SPLIT_DATA)), c_with({'a'})},
        PathCase{"aggregate", desc(structure(1, struct_ref(0, kInner))),
                 c_with({0x34, 0x12, 'a', 'b'})},
        PathCase{"aggregate_with_text_too_long", desc(structure(1, struct_ref(0, kInner))),
                 c_with({0x34, 0x12, 'a', 'b', 'c', 'd'})},
        PathCase{"aggregates_none", desc(struct_array(5, struct_ref(0, kInner), 3, 4)),
                 aggregates(0, {})},
        PathCase{"aggregates_one", desc(struct_array(5, struct_ref(0, kInner), 3, 4)),
                 aggregates(1, {"ab"})},
        PathCase{"aggregates_three", desc(struct_array(5, struct_ref(0, kInner), 3, 4)),
                 aggregates(3, {"ab", "", "xyz"})},
        PathCase{"aggregates_with_text_too_long",
                 desc(struct_array(5, struct_ref(0, kInner), 3, 4)),
                 aggregates(2, {"ab", "wxyz"})},
        PathCase{"aggregates_above_bound", desc(struct_array(5, struct_ref(0, kInner), 3, 4)),
                 aggregates(4, {"a", "b", "c"})},
        PathCase{"u8_array", desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance)),
                 plain_items(5)},
        PathCase{"u8_array_empty", desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance)),
                 plain_items(0)},
        PathCase{"u8_array_of_exactly_bound",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance)), plain_items(12)},
        PathCase{"u8_array_above_bound",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance)), plain_items(13)},
        PathCase{"u8_array_flag_0", desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance)),
                 plain_items(5, 0)},
        PathCase{"u8_array_count16",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 300, kCountDistance, ZEL_IDL_F_COUNT16)),
                 plain_items(7)},
        PathCase{"u8_array_count16_above_bound",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 300, kCountDistance, ZEL_IDL_F_COUNT16)),
                 plain_items(301, 1, 6, 320)},
        PathCase{"u16_array", desc(var_array(ZEL_IDL_T_PLAIN_2, 6, 9, kCountDistance)),
                 plain_items(4)},
        PathCase{"u32_array_count16",
                 desc(var_array(ZEL_IDL_T_PLAIN_4, 6, 1024, kCountDistance, ZEL_IDL_F_COUNT16)),
                 plain_items(3)},
        PathCase{"u32_array_count_huge",
                 desc(var_array(ZEL_IDL_T_PLAIN_4, 6, 1024, kCountDistance, ZEL_IDL_F_COUNT16)),
                 plain_items(0x80000001u)},
        PathCase{"u64_array", desc(var_array(ZEL_IDL_T_PLAIN_8, 6, 2, kCountDistance)),
                 plain_items(2)},
        PathCase{"u32_array_at_offset_300",
                 desc(var_array(ZEL_IDL_T_PLAIN_4, 300, 4, kCountDistance, ZEL_IDL_F_COUNT16)),
                 plain_items(3, 1, 300, 316)},
        PathCase{"u8_array_count32",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance, ZEL_IDL_F_COUNT32)),
                 plain_items(5)},
        PathCase{"u8_array_count_from_tlv",
                 desc(var_array(ZEL_IDL_T_PLAIN_1, 6, 12, kCountDistance,
                                ZEL_IDL_F_COUNT_FROM_TLV)),
                 plain_items(5)},
        PathCase{"u16_array_split_data",
                 desc(var_array(ZEL_IDL_T_PLAIN_2, 6, 9, kCountDistance, ZEL_IDL_F_SPLIT_DATA)),
                 plain_items(4)},
        PathCase{"text_at_offset_300", desc(string(300, 6)),
                 [] {
                     // The field takes bytes 300 to 306, six characters and a NUL; the zero fill
                     // terminates the one letter.
                     Bytes c(308, 0);
                     c[0] = 1;
                     c[300] = 'q';
                     return c;
                 }()}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
