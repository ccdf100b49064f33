// TLV lists: looking a type up and checking the mandatory entries, with the
// entries stepped over exactly whatever their descriptors hold.
#include <gtest/gtest.h>

#include <vector>

#include "fixtures.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;

constexpr uint32_t kUntouched = 0xA5A5A5A5u;

// The descriptor address find_tlv returned as an offset into the list, or
// -1 for null; mode keeps kUntouched unless an entry was found.
struct Found {
    long offset;
    uint32_t mode;
};

Found find(const Bytes &list, uint32_t type) {
    uint32_t mode = kUntouched;
    const uint8_t *d = zel_idl_decode_find_tlv(list.data(), type, &mode);
    return Found{d == nullptr ? -1 : d - list.data(), mode};
}

int32_t verify(const uint8_t *list, const uint8_t *seen) {
    return under_frame(
        [&](zel_idl_error_frame *frame) { zel_idl_decode_verify_mandatory(list, seen, frame); });
}

// A mandatory entry for TLV 1, a PLAIN_4 at offset 0; then the last entry,
// optional, for TLV 0x10, a PLAIN_2 at offset 8 whose valid flag lies 4
// bytes before it.
const Bytes kExample = {0x01, 0x02, 0x00, 0xC4, 0x10, 0x01, 0x08};

TEST(TlvListExample, FixturesBuildTheSameBytes) {
    EXPECT_EQ(TlvList()
                  .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                  .optional(0x10, 4, desc(plain(ZEL_IDL_T_PLAIN_2, 8)))
                  .bytes(),
              kExample);
}

TEST(TlvListExample, LookupsReturnTheDescriptorAndMode) {
    struct Case {
        uint32_t type;
        long offset;
        uint32_t mode;
    } cases[] = {
        {1, 1, 0},
        {0x10, 5, 4},
        {2, -1, kUntouched},
        {0x110, -1, kUntouched},  // compared in full, not as a byte
        {0, -1, kUntouched},
        {4, -1, kUntouched},  // the optional header's low bits are no type
    };
    for (const Case &c : cases) {
        Found f = find(kExample, c.type);
        EXPECT_EQ(f.offset, c.offset) << "type " << c.type;
        EXPECT_EQ(f.mode, c.mode) << "type " << c.type;
    }
}

TEST(TlvListExample, MandatoryCheckLooksAtTypeOneOnly) {
    // Exactly 16 entries: the check must read no seen byte beyond type 15.
    std::vector<uint8_t> seen(16, 0);
    EXPECT_EQ(verify(kExample.data(), seen.data()), ZEL_IDL_E_TLV_MISSING);
    seen[1] = 1;
    EXPECT_EQ(verify(kExample.data(), seen.data()), ZEL_IDL_OK);
    seen[1] = 0x80;  // any non-zero byte counts as seen
    EXPECT_EQ(verify(kExample.data(), seen.data()), ZEL_IDL_OK);
}

TEST(TlvList, NullListFindsNothingAndPassesTheCheck) {
    uint32_t mode = kUntouched;
    EXPECT_EQ(zel_idl_decode_find_tlv(nullptr, 1, &mode), nullptr);
    EXPECT_EQ(mode, kUntouched);
    uint8_t seen[16] = {};
    EXPECT_EQ(verify(nullptr, seen), ZEL_IDL_OK);
}

TEST(TlvList, CheckEndsAtTheFirstOptionalEntry) {
    // Mandatory-looking entries after the first optional one are not checked.
    Bytes list = {0x42, 0x03, ZEL_IDL_T_PLAIN_1, 0x00,  // optional, type 3
                  0x85, ZEL_IDL_T_PLAIN_1, 0x01};       // type 5, out of place
    uint8_t seen[16] = {};
    EXPECT_EQ(verify(list.data(), seen), ZEL_IDL_OK);
}

TEST(TlvList, CheckFailsOnAnyMissingMandatoryType) {
    Bytes list = TlvList()
                     .mandatory(0, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                     .mandatory(7, desc(plain(ZEL_IDL_T_PLAIN_1, 1)))
                     .mandatory(15, desc(plain(ZEL_IDL_T_PLAIN_1, 2)))
                     .optional(0x30, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 4)))
                     .bytes();
    for (uint32_t missing : {0u, 7u, 15u}) {
        uint8_t seen[16] = {};
        seen[0] = seen[7] = seen[15] = 1;
        seen[missing] = 0;
        EXPECT_EQ(verify(list.data(), seen), ZEL_IDL_E_TLV_MISSING) << "type " << missing;
    }
    uint8_t all[16] = {};
    all[0] = all[7] = all[15] = 1;
    EXPECT_EQ(verify(list.data(), all), ZEL_IDL_OK);
}

TEST(TlvList, MandatoryTypeIsComparedInFull) {
    Bytes list = {0x84, ZEL_IDL_T_PLAIN_1, 0x00};  // the last entry, mandatory, type 4
    EXPECT_EQ(find(list, 4).offset, 1);
    EXPECT_EQ(find(list, 0x14).offset, -1);
    EXPECT_EQ(find(list, 0x104).offset, -1);
}

TEST(TlvList, FirstMatchInListOrderWins) {
    Bytes list = {0x40, 0x02, ZEL_IDL_T_PLAIN_1, 0x00,   // optional type 2, distance 0
                  0xC3, 0x02, ZEL_IDL_T_PLAIN_1, 0x04};  // listed again: never reached
    Found f = find(list, 2);
    EXPECT_EQ(f.offset, 2);
    EXPECT_EQ(f.mode, 0u);
}

// Each descriptor sits in the first entry of a list; the entries after it
// must be found where they are, so the walkers step over it exactly.
struct SteppedCase {
    const char *name;
    Bytes descriptor;
};

class TlvListStepping : public testing::TestWithParam<SteppedCase> {};

TEST_P(TlvListStepping, EntriesAfterTheDescriptorAreFoundAndChecked) {
    const Bytes &d = GetParam().descriptor;
    Bytes list = TlvList()
                     .mandatory(1, d)
                     .mandatory(2, desc(plain(ZEL_IDL_T_PLAIN_1, 60)))
                     .optional(0x20, 3, desc(plain(ZEL_IDL_T_PLAIN_1, 64)))
                     .bytes();
    const long second = static_cast<long>(1 + d.size());
    EXPECT_EQ(find(list, 1).offset, 1);
    EXPECT_EQ(find(list, 2).offset, second + 1);
    Found opt = find(list, 0x20);
    EXPECT_EQ(opt.offset, second + 3 + 2);
    EXPECT_EQ(opt.mode, 3u);
    EXPECT_EQ(find(list, 0x21).offset, -1);

    uint8_t seen[16] = {};
    seen[1] = 1;
    EXPECT_EQ(verify(list.data(), seen), ZEL_IDL_E_TLV_MISSING);
    seen[2] = 1;
    EXPECT_EQ(verify(list.data(), seen), ZEL_IDL_OK);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, TlvListStepping,
    testing::Values(
        // A wide string has no length-field distance: 4 bytes, not 5.
        SteppedCase{"wide_string", {0x59, 0x01, 0x0C, 0x10}},
        // COUNT32: four bound bytes, the last two unread, then the distance.
        SteppedCase{"count32_array", {0x5A, 0x40, 0x10, 0x00, 0x01, 0xFF, 0xFF, 0x04}},
        SteppedCase{"string", {0x56, 0x04, 0xFF}},
        SteppedCase{"var_u8_array", {0x50, 0x08, 0x20, 0x04}},
        SteppedCase{"struct_value_check",
                    {0x0F, 0x80, 0x40, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x01}},
        SteppedCase{"three_flag_bytes", {0x0A, 0x80, 0x40, 0x04, 0x05, 0x00, 0x00, 0x00}},
        SteppedCase{"offset16_and_24", {0x88, 0x02, 0x34, 0x12}},
        SteppedCase{"offset24", {0x08, 0x02, 0x56, 0x34, 0x12}},
        // Plain scalars at 16-bit offsets are three bytes; the same first
        // byte with ARRAY or EXT1 added is not one of them.
        SteppedCase{"wide_u8", {0x80, 0x34, 0x12}},
        SteppedCase{"wide_u64", {0x83, 0x2C, 0x01}},
        SteppedCase{"wide_u16_array", {0xC1, 0x00, 0x01, 0x08}},
        SteppedCase{"wide_u16_ext1", {0x89, 0x00, 0x00, 0x01}},
        // Bytes that look like headers or the end-of-struct marker inside a
        // descriptor are not mistaken for either.
        SteppedCase{"marker_like_bytes", {0xC0, 0x20, 0x80, 0x81}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
