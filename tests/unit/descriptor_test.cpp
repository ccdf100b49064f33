// The descriptor byte strings of the format, stepped over and read exactly.
#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "schema/descriptor.hpp"

namespace {

using zel::fx::Bytes;

// bytes holds one whole descriptor and nothing after it, so its size is also the length to step
// over. A field the flags leave out is expected as 0.
struct DescriptorCase {
    const char *name;
    Bytes bytes;
    uint32_t flags, offset, bound, len_dist, vc_index, struct_ref;
};

class DescriptorFormat : public testing::TestWithParam<DescriptorCase> {};

// Both walks must end at the same address, or code that skips a descriptor would land inside the
// next one. d starts zeroed, so a field missing from the bytes reads back as 0.
TEST_P(DescriptorFormat, ReadAndSkipAgreeOnLengthAndFields) {
    const DescriptorCase &c = GetParam();
    zel::Descriptor d{};
    EXPECT_EQ(zel::read_descriptor(c.bytes.data(), &d), c.bytes.data() + c.bytes.size());
    EXPECT_EQ(zel::skip_descriptor(c.bytes.data()), c.bytes.data() + c.bytes.size());
    EXPECT_EQ(d.flags, c.flags);
    EXPECT_EQ(d.offset, c.offset);
    EXPECT_EQ(d.bound, c.bound);
    EXPECT_EQ(d.len_dist, c.len_dist);
    EXPECT_EQ(d.vc_index, c.vc_index);
    EXPECT_EQ(d.struct_ref, c.struct_ref);
}

// Multi-byte fields are little-endian. In three_flag_bytes_value_check, 0x0A 0x80 0x40 gives flags
// 0x40800A, 0x04 is the offset and the last four bytes are value check 5. In count32_array the
// bound takes four bytes but its upper two are ignored: 0x00 0x01 gives 256 whatever the 0xEE
// bytes say.
INSTANTIATE_TEST_SUITE_P(
    Examples, DescriptorFormat,
    testing::Values(
        DescriptorCase{"struct_slot1_type3", {0x07, 0x00, 0x03, 0x01}, 0x07, 0, 0, 0, 0, 0x0103},
        DescriptorCase{"var_u8_array", {0x50, 0x08, 0x20, 0x04}, 0x50, 8, 32, 4, 0, 0},
        DescriptorCase{"string_no_len_field", {0x56, 0x04, 0xFF}, 0x56, 4, 255, 0, 0, 0},
        DescriptorCase{"wide_string", {0x59, 0x01, 0x0C, 0x10}, 0x159, 12, 16, 0, 0, 0},
        DescriptorCase{"count32_array",
                       {0x5A, 0x40, 0x10, 0x00, 0x01, 0xEE, 0xEE, 0x04},
                       0x405A, 16, 256, 4, 0, 0},
        DescriptorCase{"three_flag_bytes_value_check",
                       {0x0A, 0x80, 0x40, 0x04, 0x05, 0x00, 0x00, 0x00},
                       0x40800A, 4, 0, 0, 5, 0},
        DescriptorCase{"struct_with_value_check",
                       {0x0F, 0x80, 0x40, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x01},
                       0x40800F, 0, 0, 0, 2, 0x0103},
        DescriptorCase{"offset16_wins_over_offset24", {0x88, 0x02, 0x34, 0x12}, 0x288, 0x1234, 0,
                       0, 0, 0},
        DescriptorCase{"offset24", {0x08, 0x02, 0x56, 0x34, 0x12}, 0x208, 0x123456, 0, 0, 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Descriptor, EndOfStructStepsOverOneByte) {
    const uint8_t marker[] = {ZEL_IDL_END_OF_STRUCT, 0x99, 0x99};  // what follows stays unread
    EXPECT_EQ(zel::skip_descriptor(marker), marker + 1);
}

TEST(Descriptor, StructReferenceSplitsSlotAndTwelveBitIndex) {
    // In 0x2A15 the low byte 0x15 starts the index, the nibble 0xA is the slot and the top nibble
    // 2 completes the index to 0x215. Slots other than 10 and 2 stay null, so a wrong split cannot
    // reach target.
    const zel_idl_type_table_object *refs[16] = {};
    zel_idl_type_entry types[0x300] = {};
    zel_idl_type_table_object target{};
    target.types = types;
    zel_idl_type_table_object current{};
    current.ref_tables = refs;
    refs[10] = &target;
    refs[2] = &target;
    // Bytes 0x15 0x2A: slot 10, type index 0x215.
    zel::ResolvedType r = zel::resolve_struct_ref(&current, 0x2A15);
    EXPECT_EQ(r.table, &target);
    EXPECT_EQ(r.entry, &types[0x215]);
    // Bytes 0x03 0x12: slot 2, type index 259.
    r = zel::resolve_struct_ref(&current, 0x1203);
    EXPECT_EQ(r.entry, &types[259]);
    // The fixture must pack a reference just as resolve_struct_ref unpacks it.
    EXPECT_EQ(zel::fx::struct_ref(2, 259), 0x1203);
}

}  // namespace
