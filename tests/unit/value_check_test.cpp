// The value buffer that the encoder and decoder hand to value-check
// functions.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "schema/value_check.hpp"

namespace {

// What the last call saw. The functions are plain C function pointers, so
// they report through a variable of the test file.
struct Seen {
    int calls = 0;
    const void *address = nullptr;
    std::array<uint8_t, 8> bytes{};
};
Seen seen;
int32_t next_result = 0;

int32_t record(void *value) {
    ++seen.calls;
    seen.address = value;
    std::memcpy(seen.bytes.data(), value, 8);
    return next_result;
}

class ValueBufferTest : public testing::Test {
  protected:
    void SetUp() override {
        seen = Seen{};
        next_result = 0;
        std::memset(buf.bytes, 0xEE, sizeof buf.bytes);  // what an earlier call left
    }
    zel::ValueBuffer buf;
};

TEST_F(ValueBufferTest, PlainItemsArriveZeroExtendedInACleanBuffer) {
    const uint8_t item[9] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    struct Case {
        uint32_t shift;
        std::array<uint8_t, 8> expected;
    } cases[] = {
        {0, {0x11, 0, 0, 0, 0, 0, 0, 0}},
        {1, {0x11, 0x22, 0, 0, 0, 0, 0, 0}},
        {2, {0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0}},
        {3, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
    };
    for (const Case &c : cases) {
        std::memset(buf.bytes, 0xEE, sizeof buf.bytes);
        // The item starts at an odd address: no alignment is assumed.
        EXPECT_EQ(zel::check_value(record, &buf, zel::load_item_zero_extended(item + 1, c.shift)),
                  0);
        EXPECT_EQ(seen.bytes, c.expected) << "shift " << c.shift;
    }
    EXPECT_EQ(seen.calls, 4);
    EXPECT_EQ(seen.address, buf.bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(seen.address) % 8, 0u);
}

TEST_F(ValueBufferTest, EnumItemsArriveAsTheirFull32BitValue) {
    EXPECT_EQ(zel::check_value(record, &buf, 0xFFFFFFFEu), 0);
    EXPECT_EQ(seen.bytes, (std::array<uint8_t, 8>{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
    EXPECT_EQ(zel::check_value(record, &buf, 0x1234u), 0);
    EXPECT_EQ(seen.bytes, (std::array<uint8_t, 8>{0x34, 0x12, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ValueBufferTest, ResultComesBackUnchanged) {
    const uint8_t item = 1;
    for (int32_t r : {0, -1, -2, -3, 1, 200, 256, INT32_MIN, INT32_MAX}) {
        next_result = r;
        EXPECT_EQ(zel::check_value(record, &buf, 1), r);
        EXPECT_EQ(zel::check_value(record, &buf, zel::load_item_zero_extended(&item, 0)), r);
    }
}

}  // namespace
