// Where a failed decode is placed: every cut of a payload, and member
// paths by name from the steps a failure record gives.
#include <gtest/gtest.h>

#include "viewer_harness.hpp"
#include "payload_viewer/commands.hpp"
#include "payload_viewer/diagnosis.hpp"
#include "payload_viewer/input.hpp"
#include "payload_viewer/tlv_walk.hpp"
#include "zel_idl.h"

namespace zel::inspect::test {
namespace {

TEST(MemberPath, NamesEachLevel) {
    std::string errors;
    auto tables = load_schema(example_path("device.zel"), {}, errors);
    ASSERT_TRUE(tables) << errors;
    const zelc::Image &image = tables->image();
    std::string error;
    const zelc::MessageEntry &set_config = find_message(image, "request:set_config", error)->entry(image);
    const zelc::MessageEntry &get_config = find_message(image, "response:get_config", error)->entry(image);
    struct Case {
        const zelc::MessageEntry *message;
        int tlv;
        std::vector<PathStep> steps;
        bool deeper;
        const char *path;
    };
    const Case cases[] = {
        {&set_config, 0x11, {}, false, "routes"},
        {&set_config, 0x11, {{0, 3}}, false, "routes[3].destination"},
        {&set_config, 0x11, {{2, 1}, {1, 0}}, false, "routes[1].gateway.port"},
        {&set_config, 0x11, {{2, 1}, {1, 0}}, true, "routes[1].gateway.port..."},
        {&get_config, 0x02, {{1, 0}}, false, "resp.error"},  // an aggregate, no array
        {&set_config, 0x11, {{7, 0}}, false, "routes[0].?"},  // no such member
        {&set_config, 0x01, {{0, 0}}, false, "device_id.?"},  // no aggregate to step into
        {&set_config, 0x20, {}, false, "?"},                  // not listed
    };
    for (const Case &c : cases) EXPECT_EQ(member_path(image, *c.message, c.tlv, c.steps, c.deeper), c.path);
}

// A payload cut inside a TLV fails with E_LENGTH at that TLV; cut between
// TLVs it decodes, or misses a mandatory TLV, and names it.
TEST(Diagnosis, EveryCutIsPlacedAtTheTlvItFallsIn) {
    std::string errors;
    auto tables = load_schema(example_path("device.zel"), {}, errors);
    ASSERT_TRUE(tables) << errors;
    std::string error;
    MessageRef ref = *find_message(tables->image(), "request:set_config", error);
    Input p = parse_hex(read_text(data_path("payloads/set_config.hex")));
    ASSERT_TRUE(p.ok);
    std::vector<TlvAt> whole = walk_tlvs(p.bytes);
    for (size_t cut = 0; cut <= p.bytes.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        std::span<const uint8_t> part = std::span(p.bytes).first(cut);
        std::ostringstream out, err;
        int exit_status = decode_command(*tables, ref, part, false, out, err);
        size_t k = 0;
        while (k < whole.size() && whole[k].end() <= cut) ++k;
        bool on_boundary = k == whole.size() || whole[k].offset == cut;
        if (on_boundary) {
            // The first four TLVs are mandatory.
            EXPECT_EQ(exit_status, k >= 4 ? 0 : 1) << err.str();
            if (k < 4) {
                EXPECT_NE(out.str().find("missing: TLV"), std::string::npos) << out.str();
            }
            continue;
        }
        EXPECT_EQ(exit_status, 1);
        Diagnosis d = diagnose_decode(*tables, ref, part, ZEL_IDL_E_LENGTH);
        EXPECT_TRUE(d.located);
        EXPECT_EQ(d.tlv_offset, whole[k].offset);
        EXPECT_EQ(d.tlv_index, k);
        EXPECT_NE(err.str().find("E_LENGTH (-45) at offset " + std::to_string(whole[k].offset)),
                  std::string::npos) << err.str();
    }
}

}  // namespace
}  // namespace zel::inspect::test
