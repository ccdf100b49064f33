// The message decoder: argument checks, framing of the payload, repeated,
// unlisted and missing TLVs, and the response kind's result byte.
#include <gtest/gtest.h>

#include "decode_harness.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::tlv;

// Mandatory TLV 1: u32 at offset 0. Optional TLV 0x10: u16 at offset 8,
// its valid flag at offset 4.
TlvList example_list() {
    return TlvList()
        .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
        .optional(0x10, 4, desc(plain(ZEL_IDL_T_PLAIN_2, 8)));
}

const Bytes kTlv1 = {0x01, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x00};  // 300
const Bytes kTlv10 = {0x10, 0x02, 0x00, 0x02, 0x01};             // 0x0102

struct FramingCase {
    const char *name;
    Bytes payload;
    int32_t status;
};

// Test names come from the case name; the bytes would say nothing.
void PrintTo(const FramingCase &c, std::ostream *os) { *os << c.name; }

class Framing : public testing::TestWithParam<FramingCase> {
  protected:
    void SetUp() override { bed.message(12, example_list()); }
    DecodeBed bed;
};

TEST_P(Framing, GivesStatusAndKeepsToTheStructure) {
    Decoded d = bed.decode(GetParam().payload);
    EXPECT_EQ(d.status, GetParam().status);
    EXPECT_TRUE(d.guards_intact);
}

INSTANTIATE_TEST_SUITE_P(
    ExampleList, Framing,
    testing::Values(
        FramingCase{"in_list_order", cat({kTlv10, kTlv1}), 0},
        FramingCase{"reversed", cat({kTlv1, kTlv10}), 0},
        FramingCase{"optional_absent", kTlv1, 0},
        FramingCase{"mandatory_missing", kTlv10, ZEL_IDL_E_TLV_MISSING},
        FramingCase{"empty_payload", {}, ZEL_IDL_E_TLV_MISSING},
        FramingCase{"mandatory_twice", cat({kTlv1, kTlv10, kTlv1}), ZEL_IDL_E_TLV_REPEATED},
        FramingCase{"optional_twice", cat({kTlv10, kTlv1, kTlv10}), ZEL_IDL_E_TLV_REPEATED},
        FramingCase{"value_longer_than_element",
                    cat({kTlv10, {0x01, 0x05, 0x00, 0x2C, 0x01, 0x00, 0x00, 0x00}}),
                    ZEL_IDL_E_LENGTH},
        FramingCase{"value_shorter_than_element", {0x01, 0x03, 0x00, 0x2C, 0x01, 0x00},
                    ZEL_IDL_E_LENGTH},
        FramingCase{"unlisted_low_type", cat({kTlv1, tlv(5, {0x00})}), ZEL_IDL_E_TLV_UNKNOWN},
        FramingCase{"unlisted_high_type_skipped_twice",
                    cat({tlv(0x20, {1, 2}), kTlv1, tlv(0x20, {3})}), 0},
        FramingCase{"empty_unlisted_tlv_is_a_tlv", cat({kTlv1, tlv(0x20, {})}), 0},
        FramingCase{"one_byte_payload", {0x01}, ZEL_IDL_E_LENGTH},
        FramingCase{"two_byte_payload", {0x01, 0x00}, ZEL_IDL_E_LENGTH},
        FramingCase{"one_stray_byte", cat({kTlv1, {0x20}}), ZEL_IDL_E_LENGTH},
        FramingCase{"two_stray_bytes", cat({kTlv1, {0x20, 0x00}}), ZEL_IDL_E_LENGTH},
        FramingCase{"length_past_end", cat({kTlv1, {0x20, 0x02, 0x00, 0x00}}), ZEL_IDL_E_LENGTH},
        FramingCase{"length_past_end_of_listed", {0x01, 0xFF, 0xFF, 0x2C, 0x01, 0x00, 0x00},
                    ZEL_IDL_E_LENGTH},
        // Checks come in order: length, listed, repeated, value.
        FramingCase{"repeat_with_bad_value_is_repeat",
                    cat({kTlv1, {0x01, 0x01, 0x00, 0x00}}), ZEL_IDL_E_TLV_REPEATED},
        FramingCase{"unknown_with_length_past_end_is_length", {0x05, 0x09, 0x00, 0x00},
                    ZEL_IDL_E_LENGTH}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(MessageDecode, ExamplePayloadFillsFieldsAndValidFlag) {
    DecodeBed bed;
    bed.message(12, example_list());
    for (const Bytes &payload : {cat({kTlv10, kTlv1}), cat({kTlv1, kTlv10})}) {
        Decoded d = bed.decode(payload);
        ASSERT_EQ(d.status, 0);
        EXPECT_EQ(d.c, (Bytes{0x2C, 0x01, 0, 0, 1, 0, 0, 0, 0x02, 0x01, 0, 0}));
    }
}

TEST(MessageDecode, ClearsOnlyTheMessageStructure) {
    DecodeBed bed;
    bed.message(12, example_list());
    // 20 bytes offered: the 8 past c_struct_size keep their contents, the
    // fields no TLV filled (padding, absent flag) read as zero.
    Decoded d = bed.decode(kTlv1, 0, 1, 20);
    ASSERT_EQ(d.status, 0);
    EXPECT_TRUE(d.guards_intact);
    EXPECT_EQ(d.c, (Bytes{0x2C, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// Every structure size the clearing treats apart (none, a byte, stores of 2
// to 16 bytes meeting in the middle, memset past 64), each with room to
// spare and at every start against a word boundary (32-bit ARM clears a
// structure of whole words that starts on one with paired stores):
// exactly c_struct_size bytes become zero.
TEST(MessageDecode, ClearsExactlyTheStructureAtEverySizeAndStart) {
    using zel::test::kGuardLen;
    for (uint32_t size = 0; size <= 80; ++size) {
        DecodeBed bed;
        bed.message(size, TlvList().optional(0x10, 0, desc(plain(ZEL_IDL_T_PLAIN_1, 0))));
        for (uint32_t shift = 0; shift < 4; ++shift) {
            const uint32_t room = size + 9;
            alignas(8) uint8_t buf[2 * kGuardLen + 4 + 80 + 9];
            std::memset(buf, zel::test::kGuard, sizeof buf);
            uint8_t *c = buf + kGuardLen + shift;
            ASSERT_EQ(zel_idl_message_decode(bed.svc.object(), 0, 1, nullptr, 0, c, room), 0)
                << size << " at +" << shift;
            for (size_t i = 0; i < sizeof buf; ++i) {
                const bool inside = buf + i >= c && buf + i < c + size;
                ASSERT_EQ(buf[i], inside ? 0 : zel::test::kGuard)
                    << "size " << size << " at +" << shift << ", byte " << i;
            }
        }
    }
}

TEST(MessageDecode, StructureTooSmallIsLeftUntouched) {
    DecodeBed bed;
    bed.message(12, example_list());
    Decoded d = bed.decode(cat({kTlv1, kTlv10}), 0, 1, 11);
    EXPECT_EQ(d.status, ZEL_IDL_E_NO_ROOM);
    EXPECT_TRUE(d.guards_intact);
    EXPECT_EQ(d.c, Bytes(11, zel::test::kGuard));
}

TEST(MessageDecode, ArgumentsThenRevisionThenLookup) {
    DecodeBed bed;
    bed.message(12, example_list());
    zel_idl_service_object *s = bed.svc.object();
    uint8_t c[12];
    const uint8_t *p = kTlv1.data();
    auto len = static_cast<uint32_t>(kTlv1.size());
    EXPECT_EQ(zel_idl_message_decode(nullptr, 0, 1, p, len, c, 12), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(zel_idl_message_decode(s, 3, 1, p, len, c, 12), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(zel_idl_message_decode(s, 0, 1, nullptr, len, c, 12), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(zel_idl_message_decode(s, 0, 1, p, len, nullptr, 12), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(zel_idl_message_decode(s, 0, 2, p, len, c, 12), ZEL_IDL_E_NO_MESSAGE);
    EXPECT_EQ(zel_idl_message_decode(s, 2, 1, p, len, c, 12), ZEL_IDL_E_NO_MESSAGE);
    for (uint32_t revision : {0u, 7u}) {
        s->table_revision = revision;
        EXPECT_EQ(zel_idl_message_decode(s, 0, 1, p, len, c, 12), ZEL_IDL_E_REVISION);
        EXPECT_EQ(zel_idl_message_decode(s, 3, 1, p, len, c, 12), ZEL_IDL_E_ARGUMENT);
    }
    s->table_revision = 1;
    EXPECT_EQ(zel_idl_message_decode(s, 0, 1, p, len, c, 12), 0);
}

TEST(MessageDecode, EmptyPayloadOfMessageWithoutMandatoryTlvs) {
    DecodeBed bed;
    bed.message(4, TlvList().optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 2))), 0, 1);
    bed.svc.message(0, 2, 0, bed.tt.add_message(0, {}));  // no TLV list, no structure
    zel_idl_service_object *s = bed.svc.object();
    uint8_t c[4] = {9, 9, 9, 9};
    EXPECT_EQ(zel_idl_message_decode(s, 0, 1, nullptr, 0, c, 4), 0);
    EXPECT_EQ(Bytes(c, c + 4), Bytes(4, 0));
    EXPECT_EQ(zel_idl_message_decode(s, 0, 2, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(zel_idl_message_decode(s, 0, 2, kTlv1.data(), 7, nullptr, 0),
              ZEL_IDL_E_TLV_UNKNOWN);
}

// A message whose entry has a structure but no TLV list: types of 16 and
// above are passed over, lower ones were never listed, the framing is still
// checked, and the structure is cleared whatever the outcome.
TEST(MessageDecode, MessageWithoutTlvList) {
    struct Case {
        const char *name;
        Bytes payload;
        int32_t status;
    };
    const Case cases[] = {
        {"empty", {}, 0},
        {"newer_types", cat({tlv(0x20, {1, 2}), tlv(0xFF, {})}), 0},
        {"low_type_after_newer", cat({tlv(0x20, {1}), tlv(2, {})}), ZEL_IDL_E_TLV_UNKNOWN},
        {"stray_bytes", cat({tlv(0x20, {1}), Bytes{0x20, 0x00}}), ZEL_IDL_E_LENGTH},
        {"value_past_the_end", {0x01, 0x05, 0x00, 0x00}, ZEL_IDL_E_LENGTH},
    };
    for (uint32_t kind : {0u, 1u}) {
        for (const Case &c : cases) {
            DecodeBed bed;
            bed.svc.message(kind, 1, 0, bed.tt.add_message(4, {}));
            bed.c_size = 4;
            Decoded d = bed.decode(c.payload, kind);
            EXPECT_EQ(d.status, c.status) << c.name << " kind " << kind;
            EXPECT_EQ(d.c, Bytes(4, 0)) << c.name << " kind " << kind;
            EXPECT_TRUE(d.guards_intact) << c.name << " kind " << kind;
        }
    }
}

// A response carries TLV 1 (mandatory) and the standard response TLV 2,
// result and error as two u16 at offset 4. The same message exists as a
// request, where TLV 2 excuses nothing.
class Response : public testing::Test {
  protected:
    void SetUp() override {
        uint32_t msg = bed.tt.add_message(
            8, TlvList()
                   .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                   .mandatory(2, desc(fixed_array(ZEL_IDL_T_PLAIN_2, 4, 2)))
                   .bytes());
        bed.c_size = 8;
        bed.svc.message(0, 1, 0, msg).message(1, 1, 0, msg);
    }
    DecodeBed bed;
};

TEST_F(Response, NonZeroResultByteExcusesMissingTlvs) {
    Bytes failed = tlv(2, {0x01, 0x00, 0x07, 0x00});
    EXPECT_EQ(bed.decode(failed, 1).status, 0);
    EXPECT_EQ(bed.decode(failed, 0).status, ZEL_IDL_E_TLV_MISSING);
    // Only the low byte of the result counts.
    EXPECT_EQ(bed.decode(tlv(2, {0x00, 0x01, 0x00, 0x00}), 1).status, ZEL_IDL_E_TLV_MISSING);
    EXPECT_EQ(bed.decode({}, 1).status, ZEL_IDL_E_TLV_MISSING);
    Decoded d = bed.decode(cat({failed, kTlv1}), 1);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.u16(4), 1);
    EXPECT_EQ(d.u16(6), 7);
}

// TLV 2 gives the result wherever it lies: skipped TLVs before it, whose
// values hold the bytes 2 and 1, are stepped over whole.
TEST_F(Response, ResultByteComesFromTlv2WhereverItLies) {
    Bytes failed = tlv(2, {0x01, 0x00, 0x07, 0x00});
    Bytes skipped = cat({tlv(0x30, {}), tlv(0x20, {0x02, 0x00, 0x01, 0x02, 0x01, 0x00})});
    EXPECT_EQ(bed.decode(cat({skipped, failed}), 1).status, 0);
    EXPECT_EQ(bed.decode(cat({skipped, tlv(2, {0x00, 0x00, 0x00, 0x00})}), 1).status,
              ZEL_IDL_E_TLV_MISSING);
}

// An empty TLV 2 has no result byte: it counts as 0, and the byte after it
// (here the next TLV's type, 0x20) is not taken for one.
TEST(ResponseResultByte, EmptyTlv2CountsAsZero) {
    DecodeBed bed;
    bed.message(12,
                TlvList()
                    .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                    .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_1, 8, 4, 4,
                                                 ZEL_IDL_F_COUNT_FROM_TLV))),
                1);
    EXPECT_EQ(bed.decode(cat({tlv(2, {}), tlv(0x20, {})}), 1).status, ZEL_IDL_E_TLV_MISSING);
    EXPECT_EQ(bed.decode(tlv(2, {}), 1).status, ZEL_IDL_E_TLV_MISSING);
    EXPECT_EQ(bed.decode(tlv(2, {0x03}), 1).status, 0);
}

// The result byte comes from the payload: a check that rewrites the decoded
// result to 0 does not bring the mandatory check back.
int32_t zero_the_value(void *buf) {
    std::memset(buf, 0, 8);
    return ZEL_IDL_VC_REPLACED;
}

TEST(ResponseResultByte, TakenBeforeValueChecksRun) {
    DecodeBed bed;
    uint32_t vc = bed.tt.add_value_check(zero_the_value);
    Elem result = fixed_array(ZEL_IDL_T_PLAIN_2, 4, 2);
    result.value_check = vc;
    bed.message(8,
                TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0))).mandatory(2, desc(result)),
                1);
    Decoded d = bed.decode(tlv(2, {0x05, 0x00, 0x01, 0x00}), 1);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.u32(4), 0u);
}

// The parent's message resolves its struct reference and value check in the
// parent's tables, not in the child's.
int32_t reject_everything(void *) { return 9; }

// A failed decode keeps what TLVs before the failing one decoded, leaves
// what it did not reach at zero, and writes the failing TLV's fields only
// within their own extent.
TEST(MessageDecode, FailureKeepsEarlierTlvsAndZerosOfLaterOnes) {
    DecodeBed bed;
    bed.message(24, TlvList()
                        .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                        .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_1, 8, 4, 4)))
                        .optional(0x10, 4, desc(plain(ZEL_IDL_T_PLAIN_4, 20))));
    struct {
        const char *name;
        Bytes tlv2;
        int32_t status;
    } cases[] = {
        {"count_above_bound", tlv(2, {5, 1, 2, 3, 4, 5}), ZEL_IDL_E_TOO_MANY},
        {"items_cut_short", tlv(2, {3, 1, 2}), ZEL_IDL_E_LENGTH},
        {"value_too_long", tlv(2, {1, 9, 9}), ZEL_IDL_E_LENGTH},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = bed.decode(cat({kTlv1, c.tlv2, tlv(0x10, {7, 0, 0, 0})}));
        EXPECT_EQ(d.status, c.status);
        EXPECT_TRUE(d.guards_intact);
        EXPECT_EQ(d.u32(0), 300u) << "the TLV before the failing one keeps its value";
        EXPECT_EQ(Bytes(d.c.begin() + 12, d.c.end()), Bytes(12, 0))
            << "what the failing TLV does not own and later TLVs keep their zeros";
    }
}

// A single scalar's value must be exactly its size: shorter or longer fails
// with the length status. A longer one is stored first, its flag raised, as
// a value too long for any element is; and a value check that fails the
// item is asked before the bytes left over are refused.
TEST(MessageDecode, SingleScalarValueIsExactlyItsSize) {
    DecodeBed bed;
    Elem checked_u32 = plain(ZEL_IDL_T_PLAIN_4, 12);
    checked_u32.value_check = bed.tt.add_value_check(reject_everything);
    bed.message(16, TlvList()
                        .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                        .optional(0x10, 4, desc(plain(ZEL_IDL_T_PLAIN_2, 8)))
                        .optional(0x11, 7, desc(checked_u32)));
    struct {
        const char *name;
        Bytes tlv;
        int32_t status;
        uint8_t flag16, flag32;
        uint16_t u16;
        uint32_t u32;
    } cases[] = {
        {"exact", tlv(0x10, {7, 1}), 0, 1, 0, 0x0107, 0},
        {"empty", tlv(0x10, {}), ZEL_IDL_E_LENGTH, 1, 0, 0, 0},
        {"one_byte_short", tlv(0x10, {7}), ZEL_IDL_E_LENGTH, 1, 0, 0, 0},
        {"one_byte_long", tlv(0x10, {7, 1, 9}), ZEL_IDL_E_LENGTH, 1, 0, 0x0107, 0},
        {"checked_short", tlv(0x11, {1, 2, 3}), ZEL_IDL_E_LENGTH, 0, 1, 0, 0},
        {"checked_long_fails_in_its_check", tlv(0x11, {1, 2, 3, 4, 5}), 9, 0, 1, 0,
         0x04030201},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Decoded d = bed.decode(cat({kTlv1, c.tlv}));
        EXPECT_EQ(d.status, c.status);
        EXPECT_TRUE(d.guards_intact);
        EXPECT_EQ(d.u32(0), 300u);
        EXPECT_EQ(d.c[4], c.flag16);
        EXPECT_EQ(d.c[5], c.flag32);
        EXPECT_EQ(d.u16(8), c.u16);
        EXPECT_EQ(d.u32(12), c.u32);
    }
}

TEST(MessageDecode, InheritedMessageUsesTheParentsTables) {
    TypeTable parent_tt;
    uint32_t point = parent_tt.add_type(
        2, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)), desc(plain(ZEL_IDL_T_PLAIN_1, 1))}));
    uint32_t msg = parent_tt.add_message(
        4, TlvList().mandatory(1, desc(structure(1, struct_ref(0, point)))).bytes());
    Service parent(6, parent_tt, 2);
    parent.message(0, 9, 0, msg);

    DecodeBed bed;  // the child: a type 0 of another size and a failing check
    bed.tt.add_type(1, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0))}));
    bed.tt.add_value_check(reject_everything);
    bed.message(4, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0))), 0, 1);
    bed.svc.parent(&parent);
    parent.object();
    Decoded d = bed.decode(tlv(1, {0xAB, 0xCD}), 0, 9);
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.c, (Bytes{0, 0xAB, 0xCD, 0}));
    EXPECT_TRUE(d.guards_intact);
}

}  // namespace
