// Value checks while decoding: what each result does, what the functions
// see, and how a rejected value reaches an optional TLV's valid flag.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "decode_harness.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::tlv;

// A check that answers from a script, call by call (0 once the script is
// used up), records each buffer it received and, when it answers -1,
// leaves 0x99 in every byte of the buffer.
struct Script {
    std::vector<int32_t> results;
    std::vector<std::array<uint8_t, 8>> seen;
};
Script g_script;

int32_t scripted(void *buf) {
    std::array<uint8_t, 8> copy;
    std::memcpy(copy.data(), buf, 8);
    size_t call = g_script.seen.size();
    g_script.seen.push_back(copy);
    int32_t r = call < g_script.results.size() ? g_script.results[call] : 0;
    if (r == ZEL_IDL_VC_REPLACED) std::memset(buf, 0x99, 8);
    return r;
}

int32_t reject(void *) { return ZEL_IDL_VC_REJECT; }

class ValueCheck : public testing::Test {
  protected:
    void SetUp() override {
        g_script = Script{};
        check = bed.tt.add_value_check(scripted);
        rejecting = bed.tt.add_value_check(reject);
    }
    Elem checked(Elem e, uint32_t which) {
        e.value_check = which;
        return e;
    }
    DecodeBed bed;
    uint32_t check = 0;
    uint32_t rejecting = 0;
};

struct ResultCase {
    const char *name;
    std::vector<int32_t> results;
    int32_t status;
    size_t calls;
    Bytes c;
};

// Test names come from the case name; the bytes would say nothing.
void PrintTo(const ResultCase &c, std::ostream *os) { *os << c.name; }

class CheckResult : public ValueCheck, public testing::WithParamInterface<ResultCase> {};

// Three one-byte enums, 1, 2 and -1, checked item by item after all three
// are stored.
TEST_P(CheckResult, ActsOnResultOfEachItem) {
    const ResultCase &c = GetParam();
    g_script.results = c.results;
    bed.message(12, TlvList().mandatory(1, desc(checked(fixed_array(ZEL_IDL_T_ENUM_1, 0, 3), check))));
    Decoded d = bed.decode(tlv(1, {0x01, 0x02, 0xFF}));
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(g_script.seen.size(), c.calls);
    EXPECT_EQ(d.c, c.c);
    EXPECT_TRUE(d.guards_intact);
}

const Bytes kStoredEnums = {1, 0, 0, 0, 2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};

INSTANTIATE_TEST_SUITE_P(
    Results, CheckResult,
    testing::Values(
        ResultCase{"accept", {0, 0, 0}, 0, 3, kStoredEnums},
        ResultCase{"below_minus_two_accepts", {-3, -100, -3}, 0, 3, kStoredEnums},
        // Outside an optional TLV a rejection only raises the rejected flag.
        ResultCase{"reject_keeps_value", {-2, -2, -2}, 0, 3, kStoredEnums},
        ResultCase{"replace_item_1_only", {0, -1, 0}, 0, 3,
                   {1, 0, 0, 0, 0x99, 0x99, 0x99, 0x99, 0xFF, 0xFF, 0xFF, 0xFF}},
        // A positive result stops at once; its low byte is the status.
        ResultCase{"status_5", {5}, 5, 1, kStoredEnums},
        ResultCase{"status_200_is_minus_56", {0, 200}, -56, 2, kStoredEnums},
        ResultCase{"status_256_is_1", {256}, 1, 1, kStoredEnums},
        ResultCase{"status_0x17f_is_127", {0x17F}, 127, 1, kStoredEnums}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ValueCheck, PlainItemsArriveZeroExtendedEnumsWidened) {
    bed.message(14, TlvList()
                        .mandatory(1, desc(checked(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 3), check)))
                        .mandatory(2, desc(checked(plain(ZEL_IDL_T_ENUM_2, 8), check)))
                        .mandatory(3, desc(checked(plain(ZEL_IDL_T_PLAIN_1, 12), check))));
    Decoded d = bed.decode(cat({tlv(1, {1, 2, 3, 4, 5, 6}), tlv(2, {0xFE, 0xFF}), tlv(3, {9})}));
    ASSERT_EQ(d.status, 0);
    using B = std::array<uint8_t, 8>;
    EXPECT_EQ(g_script.seen, (std::vector<B>{B{1, 2}, B{3, 4}, B{5, 6},
                                              B{0xFE, 0xFF, 0xFF, 0xFF}, B{9}}));
}

TEST_F(ValueCheck, ReplacementCoversOneItemOfItsSize) {
    g_script.results = {0, -1, 0};
    bed.message(6, TlvList().mandatory(1, desc(checked(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 3), check))));
    Decoded d = bed.decode(tlv(1, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.c, (Bytes{1, 2, 0x99, 0x99, 5, 6}));
}

TEST_F(ValueCheck, NotCalledForNoItemsOrTexts) {
    bed.message(16, TlvList()
                        .mandatory(1, desc(checked(var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4), check)))
                        .mandatory(2, desc(checked(string(8, 6), check))));
    Decoded d = bed.decode(cat({tlv(1, {0}), tlv(2, {'a', 'b'})}));
    EXPECT_EQ(d.status, 0);
    EXPECT_TRUE(g_script.seen.empty());
}

// The zero unit follows the checked units and replacements stay in place.
TEST_F(ValueCheck, WideTextGetsItsZeroUnitAfterChecks) {
    g_script.results = {0, 0, -1};
    bed.message(8, TlvList().mandatory(1, desc(checked(wide_string(0, 3), check))));
    Decoded d = bed.decode(tlv(1, {3, 'a', 0, 'b', 0, 'c', 0}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(g_script.seen.size(), 3u);
    EXPECT_EQ(d.c, (Bytes{'a', 0, 'b', 0, 0x99, 0x99, 0, 0}));
}

// An optional TLV's own rejected value drops its flag at once, the value
// stays, and decoding goes on with the next TLV.
TEST_F(ValueCheck, RejectedOptionalValueDropsItsFlag) {
    bed.message(8, TlvList()
                       .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                       .optional(0x10, 2, desc(checked(fixed_array(ZEL_IDL_T_PLAIN_1, 4, 2), rejecting))));
    Decoded d = bed.decode(cat({tlv(0x10, {7, 8}), tlv(1, {5})}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.c, (Bytes{5, 0, 0, 0, 7, 8, 0, 0}));
}

// Optional aggregate TLVs: a rejected member drops its own TLV's flag, and
// nobody else's. The rejected flag starts afresh for each TLV, so a
// rejection in the mandatory TLV 1 or in TLV 0x10 leaves TLV 0x11 standing.
class RejectedMember : public ValueCheck {
  protected:
    void SetUp() override {
        ValueCheck::SetUp();
        uint32_t picky = bed.tt.add_type(2, members({desc(checked(plain(ZEL_IDL_T_PLAIN_1, 0), rejecting)),
                                                     desc(plain(ZEL_IDL_T_PLAIN_1, 1))}));
        uint32_t easy = bed.tt.add_type(2, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                                    desc(plain(ZEL_IDL_T_PLAIN_1, 1))}));
        bed.message(12, TlvList()
                            .mandatory(1, desc(structure(0, struct_ref(0, picky))))
                            .optional(0x10, 1, desc(structure(4, struct_ref(0, picky))))
                            .optional(0x11, 1, desc(structure(8, struct_ref(0, easy)))));
    }
};

TEST_F(RejectedMember, ClearsOnlyItsOwnTlvsFlag) {
    Decoded d = bed.decode(cat({tlv(1, {1, 2}), tlv(0x10, {3, 4}), tlv(0x11, {5, 6})}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.c, (Bytes{1, 2, 0, 0, 3, 4, 0, 1, 5, 6, 0, 0}));
    // The same TLVs in another order: still only 0x10 loses its flag.
    d = bed.decode(cat({tlv(0x10, {3, 4}), tlv(0x11, {5, 6}), tlv(1, {1, 2})}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.c, (Bytes{1, 2, 0, 0, 3, 4, 0, 1, 5, 6, 0, 0}));
}

// A rejected member drops its optional TLV's flag even when an aggregate
// nested after it is read without a rejection of its own.
TEST_F(ValueCheck, RejectionOutlivesANestedAggregate) {
    uint32_t easy = bed.tt.add_type(2, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                                desc(plain(ZEL_IDL_T_PLAIN_1, 1))}));
    uint32_t outer = bed.tt.add_type(3, members({desc(checked(plain(ZEL_IDL_T_PLAIN_1, 0), rejecting)),
                                                 desc(structure(1, struct_ref(0, easy)))}));
    bed.message(4, TlvList().optional(0x10, 1, desc(structure(1, struct_ref(0, outer)))));
    Decoded d = bed.decode(tlv(0x10, {7, 3, 4}));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.c, (Bytes{0, 7, 3, 4}));
}

}  // namespace
