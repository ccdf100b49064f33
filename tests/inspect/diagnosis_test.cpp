// Member paths by name, from the steps a failure record gives.
#include <gtest/gtest.h>

#include "zel-inspect/diagnosis.hpp"
#include "inspect_harness.hpp"

namespace zel::inspect::test {
namespace {

// Loads the example schema, picks two messages by their kind and name, and checks the path text
// that member_path builds for a TLV and a list of steps. The entries are references into the image
// held by tables, so tables has to outlive them.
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
    // A step holds a member's position and the element of the array around it. {2, 1} then {1, 0}
    // enters routes[1], takes member 2, gateway, then its member 1, port; the last 0 is not shown,
    // as gateway is no array.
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

}  // namespace
}  // namespace zel::inspect::test
