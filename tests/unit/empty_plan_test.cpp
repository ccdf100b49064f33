// Arrays of aggregates whose members write nothing on the wire: every
// member a fixed plain array of bound 0, alone or beside members that do
// write bytes. The tables are legal, and the array's items then add nothing
// (or only the other members' bytes) to the payload. What the library
// writes and stores must follow from the tables and the input alone,
// whatever an earlier call left on the stack: before each call the stack
// below the caller is filled with a pattern, and the memcheck build runs
// this file under valgrind, which reports any read of a byte that the call
// did not write.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures.hpp"

namespace {

using namespace zel::fx;

constexpr uint8_t kGuard = 0xA5;
constexpr uint32_t kBufLen = 64;
// Small values make sizes and offsets that fit the room; large ones do not.
constexpr uint8_t kPatterns[] = {0x00, 0x01, 0x02, 0x5A, 0xFF};

// Leaves a pattern in the stack that the next call's frames will occupy,
// as a caller's earlier work does.
[[gnu::noinline]] void scribble_stack(uint8_t pattern) {
    volatile uint8_t junk[8192];
    for (auto &b : junk) b = pattern;
    __asm__ volatile("" : : "r"(junk) : "memory");
}

struct EmptyPlanCase {
    const char *name;
    uint32_t item_size;  // the aggregate's c_size
    Bytes members;       // its member list, the end marker included
    Bytes tlv_list;      // the message's, over a structure of c_size bytes
    uint32_t c_size;
    Bytes c_struct;      // what is encoded; decoding the payload gives it back
    Bytes payload;       // the TLVs the structure encodes to
};

void PrintTo(const EmptyPlanCase &c, std::ostream *os) { *os << c.name; }

// One aggregate of c_size 2, members 41 00 00 20: a fixed PLAIN_2 array at
// offset 0 with bound 0. A fixed array of 3 of them is the value of
// mandatory TLV 1: 81 47 00 03 00 00.
const Bytes kZeroBoundMember = {0x41, 0x00, 0x00, 0x20};
const Bytes kFixedArrayOf3 = {0x81, 0x47, 0x00, 0x03, 0x00, 0x00};

Bytes var_array_list(uint32_t bound) {
    return TlvList().mandatory(1, desc(struct_array(4, struct_ref(0, 0), bound, 4))).bytes();
}

const EmptyPlanCase kCases[] = {
    {"FixedArrayOfThree", 2, kZeroBoundMember, kFixedArrayOf3, 6, Bytes(6, 0),
     {0x01, 0x00, 0x00}},
    {"TwoZeroBoundMembers", 4,
     members({desc(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 0)),
              desc(fixed_array(ZEL_IDL_T_PLAIN_8, 2, 0))}),
     kFixedArrayOf3, 12, Bytes(12, 0), {0x01, 0x00, 0x00}},
    // The count comes from the C length field: 2 items, prefix 02.
    {"VariableArrayOfTwo", 2, kZeroBoundMember, var_array_list(3), 10,
     {0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0x01, 0x01, 0x00, 0x02}},
    // Zero-bound members around a scalar: the scalar's bytes alone travel.
    {"ScalarBetweenZeroBoundMembers", 2,
     members({desc(fixed_array(ZEL_IDL_T_PLAIN_4, 0, 0)), desc(plain(ZEL_IDL_T_PLAIN_1, 1)),
              desc(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 0))}),
     kFixedArrayOf3, 6, {0, 0x11, 0, 0x22, 0, 0x33}, {0x01, 0x03, 0x00, 0x11, 0x22, 0x33}},
    // A text after the zero-bound member: a step of the text alone.
    {"TextAfterZeroBoundMember", 4,
     members({desc(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 0)), desc(string(0, 3))}), kFixedArrayOf3,
     12, {'a', 0, 0, 0, 'b', 'c', 0, 0, 0, 0, 0, 0},
     {0x01, 0x06, 0x00, 0x01, 'a', 0x02, 'b', 'c', 0x00}},
};

class EmptyPlan : public testing::TestWithParam<EmptyPlanCase> {
  protected:
    void SetUp() override {
        const EmptyPlanCase &c = GetParam();
        tt.add_type(c.item_size, c.members);
        tt.add_message(c.c_size, c.tlv_list);
        svc.message(0, 1, 0, 0, kBufLen);
    }
    TypeTable tt;
    Service svc{6, tt};
};

TEST_P(EmptyPlan, EncodesTheSameWhateverTheStackHeld) {
    const EmptyPlanCase &c = GetParam();
    const zel_idl_service_object *s = svc.object();
    for (uint8_t pattern : kPatterns) {
        SCOPED_TRACE("stack pattern " + std::to_string(pattern));
        std::vector<uint8_t> buf(kBufLen, kGuard);
        uint32_t len = 0;
        scribble_stack(pattern);
        ASSERT_EQ(zel_idl_message_encode(s, 0, 1, c.c_struct.data(), c.c_size, buf.data(),
                                         kBufLen, &len),
                  ZEL_IDL_OK);
        ASSERT_EQ(len, c.payload.size());
        EXPECT_EQ(Bytes(buf.begin(), buf.begin() + len), c.payload);
        EXPECT_EQ(Bytes(buf.begin() + len, buf.end()), Bytes(kBufLen - len, kGuard));

        // One byte short of the payload fails, and writes nothing past the room.
        std::vector<uint8_t> tight(c.payload.size() - 1 + 8, kGuard);
        scribble_stack(pattern);
        EXPECT_LT(zel_idl_message_encode(s, 0, 1, c.c_struct.data(), c.c_size, tight.data(),
                                         static_cast<uint32_t>(c.payload.size() - 1), &len),
                  0);
        EXPECT_EQ(Bytes(tight.end() - 8, tight.end()), Bytes(8, kGuard));
    }
}

TEST_P(EmptyPlan, DecodesBackToTheStructure) {
    const EmptyPlanCase &c = GetParam();
    const zel_idl_service_object *s = svc.object();
    for (uint8_t pattern : kPatterns) {
        SCOPED_TRACE("stack pattern " + std::to_string(pattern));
        std::vector<uint8_t> out(c.c_size + 8, kGuard);
        scribble_stack(pattern);
        ASSERT_EQ(zel_idl_message_decode(s, 0, 1, c.payload.data(),
                                         static_cast<uint32_t>(c.payload.size()), out.data(),
                                         c.c_size),
                  ZEL_IDL_OK);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.c_size), c.c_struct);
        EXPECT_EQ(Bytes(out.begin() + c.c_size, out.end()), Bytes(8, kGuard));

        // A byte more in the value is left unread: the decoding fails.
        Bytes longer = c.payload;
        longer.push_back(0x00);
        longer[1] = static_cast<uint8_t>(longer[1] + 1);
        scribble_stack(pattern);
        EXPECT_EQ(zel_idl_message_decode(s, 0, 1, longer.data(),
                                         static_cast<uint32_t>(longer.size()), out.data(),
                                         c.c_size),
                  ZEL_IDL_E_LENGTH);
    }
}

INSTANTIATE_TEST_SUITE_P(ZeroBoundMembers, EmptyPlan, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
