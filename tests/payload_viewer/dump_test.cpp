// The dump's walk: where it says a payload breaks, for every way of
// cutting a payload short, and the values it shows as text.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "payload_viewer/dump.hpp"
#include "payload_viewer/input.hpp"
#include "viewer_harness.hpp"
#include "payload_viewer/text.hpp"

namespace zel::inspect::test {
namespace {

std::vector<uint8_t> sample_payload() {
    Input in = parse_hex(read_text(data_path("payloads/set_config.hex")));
    EXPECT_TRUE(in.ok) << in.error;
    return in.bytes;
}

// Every prefix of a valid payload: whole when it ends on a TLV boundary,
// otherwise broken exactly at the TLV that the cut falls in, with every TLV
// before it counted.
TEST(Dump, EveryCutBreaksAtTheTlvItFallsIn) {
    std::vector<uint8_t> p = sample_payload();
    std::vector<size_t> starts;  // TLV start offsets
    for (size_t at = 0; at < p.size(); at += 3 + (p[at + 1] | p[at + 2] << 8)) starts.push_back(at);
    ASSERT_EQ(starts.size(), 7u);
    for (size_t cut = 0; cut <= p.size(); ++cut) {
        std::ostringstream out;
        DumpSummary s = dump_payload(std::span(p).first(cut), out);
        size_t whole = 0;
        while (whole < starts.size() && starts[whole] < cut) ++whole;
        bool on_boundary = cut == p.size() || (whole < starts.size() && starts[whole] == cut) || cut == 0;
        SCOPED_TRACE("cut at " + std::to_string(cut));
        if (on_boundary) {
            EXPECT_FALSE(s.broken);
            EXPECT_EQ(s.tlv_count, whole);
        } else {
            ASSERT_TRUE(s.broken);
            EXPECT_EQ(s.break_offset, starts[whole - 1]);
            EXPECT_EQ(s.tlv_count, whole - 1);
            EXPECT_NE(out.str().find("broken at offset " + std::to_string(starts[whole - 1])),
                      std::string::npos);
        }
    }
}

TEST(Dump, LengthLimits) {
    // The largest length a header can give, exactly present.
    std::vector<uint8_t> big(3 + 0xFFFF, 'a');
    big[0] = 0x20;
    big[1] = 0xFF;
    big[2] = 0xFF;
    std::ostringstream out;
    DumpSummary s = dump_payload(big, out);
    EXPECT_FALSE(s.broken);
    EXPECT_EQ(s.tlv_count, 1u);
    // One byte short of it.
    big.pop_back();
    s = dump_payload(big, out);
    EXPECT_TRUE(s.broken);
    EXPECT_EQ(s.problem, "TLV 0x20 says 65535 value bytes, 65534 follow its header");
}

struct TextCase {
    std::vector<uint8_t> bytes;
    const char *text;  // null: not text
};

TEST(Text, WhatReadsAsText) {
    const TextCase cases[] = {
        {{'h', 'i'}, "\"hi\""},
        {{'a'}, nullptr},                          // one byte is a number
        {{'a', '"', '\\', '\n'}, "\"a\\\"\\\\\\n\""},
        {{0x2a, 0x00, 0x00, 0x00}, nullptr},       // a u32
        {{'a', 0x00}, nullptr},                    // NUL is not text
        {{0xc3, 0xa9, 't', 0xc3, 0xa9}, "\"\xc3\xa9t\xc3\xa9\""},  // UTF-8 "été"
        {{0xc3, 'a'}, nullptr},                    // broken UTF-8
        {{0xc0, 0x80}, nullptr},                   // overlong NUL
        {{0xc2, 0x85, 'a'}, nullptr},              // a C1 control
        {{0x1b, '[', '3', '1', 'm'}, nullptr},     // a terminal escape
        {{'A', 0, 'B', 0}, "u\"AB\""},             // UTF-16LE
        {{'R', 0, 0x74, 0x20, '/', 0, 'B', 0}, "u\"R\xe2\x81\xb4/B\""},
        {{0x0a, 0x0a, 0x00, 0xc0}, nullptr},       // two units, neither ASCII
        {{0x02, 'o', 'k'}, "[2] \"ok\""},          // counted text
        {{0x02, 'o', 0, 'k', 0}, "[2] u\"ok\""},   // counted UTF-16
        {{0x03, 'o', 'k'}, nullptr},               // a count that does not fit
    };
    for (const TextCase &c : cases) {
        std::optional<std::string> t = as_text(c.bytes);
        SCOPED_TRACE(hex_bytes(c.bytes));
        if (c.text == nullptr)
            EXPECT_FALSE(t.has_value()) << *t;
        else
            EXPECT_EQ(t.value_or("(not text)"), c.text);
    }
}

}  // namespace
}  // namespace zel::inspect::test
