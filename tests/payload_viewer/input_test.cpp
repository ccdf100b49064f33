// Hex input: what it accepts, and where it says a bad input goes wrong.
#include <gtest/gtest.h>

#include "payload_viewer/input.hpp"

namespace zel::inspect::test {
namespace {

struct HexCase {
    const char *text;
    std::vector<uint8_t> bytes;  // when accepted
    const char *error;           // null when accepted
};

TEST(HexInput, Cases) {
    const HexCase cases[] = {
        {"", {}, nullptr},
        {"01 0a FF", {0x01, 0x0a, 0xff}, nullptr},
        {"010aff", {0x01, 0x0a, 0xff}, nullptr},
        {"0x01 0x0a\n\t0XfF\r\n", {0x01, 0x0a, 0xff}, nullptr},
        {"0x010a", {0x01, 0x0a}, nullptr},
        {"01 # comment 02\n03", {0x01, 0x03}, nullptr},
        {"# only a comment", {}, nullptr},
        {"0", {}, "the digit at line 1, column 1 has no partner"},
        {"01 2 03", {}, "the digit at line 1, column 4 has no partner"},
        {"01\n0#", {}, "the digit at line 2, column 1 has no partner"},
        {"01 0g", {}, "'g' at line 1, column 5 is not a hex digit"},
        {"01\n\n  x1", {}, "'x' at line 3, column 3 is not a hex digit"},
        {"0x", {}, nullptr},                   // a prefix alone adds nothing
        {"01 \x01", {}, "byte 1 at line 1, column 4 is not a hex digit"},
        {"1x00", {}, "'x' at line 1, column 2"},  // 0x only at a group's start
    };
    for (const HexCase &c : cases) {
        SCOPED_TRACE(c.text);
        Input in = parse_hex(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(in.ok) << in.error;
            EXPECT_EQ(in.bytes, c.bytes);
        } else {
            EXPECT_FALSE(in.ok);
            EXPECT_EQ(in.status, kExitBadData);
            EXPECT_NE(in.error.find(c.error), std::string::npos) << in.error;
        }
    }
}

}  // namespace
}  // namespace zel::inspect::test
