// Tables built at run time from the example schema against the example
// tables compiled in (examples/example_service.c): the same answers to the
// queries, the same structure bytes from the same payloads; and values
// that go out as JSON come back as the same JSON.
#include <gtest/gtest.h>

#include <sstream>

#include "example_service.h"
#include "payload_viewer/input.hpp"
#include "viewer_harness.hpp"
#include "payload_viewer/schema.hpp"
#include "payload_viewer/values.hpp"
#include "zel_idl.h"

namespace zel::inspect::test {
namespace {

struct Fixture {
    std::unique_ptr<LiveTables> tables;
    const zel_idl_service_object *device = nullptr;
};

const Fixture &live() {
    static const Fixture f = [] {
        Fixture x;
        std::string errors;
        x.tables = load_schema(example_path("device.zel"), {}, errors);
        EXPECT_TRUE(x.tables) << errors;
        if (x.tables) x.device = x.tables->service(static_cast<uint32_t>(x.tables->image().root_service));
        return x;
    }();
    return f;
}

const zel_idl_service_object *compiled() {
    static const zel_idl_service_object *s = [] {
        zel_idl_inherit_service_object(&zel_example_device_service, &zel_example_base_service);
        return &zel_example_device_service;
    }();
    return s;
}

struct Message {
    uint32_t kind, id;
    const char *payload;  // under payloads/
};

const Message kMessages[] = {
    {ZEL_EXAMPLE_KIND_REQUEST, ZEL_EXAMPLE_SET_CONFIG, "set_config.hex"},
    {ZEL_EXAMPLE_KIND_INDICATION, ZEL_EXAMPLE_LINK_STATE, "link_state.hex"},
    {ZEL_EXAMPLE_KIND_INDICATION, ZEL_EXAMPLE_HEARTBEAT, "heartbeat.hex"},
    {ZEL_EXAMPLE_KIND_RESPONSE, ZEL_EXAMPLE_GET_CONFIG, "get_config_failed.hex"},
    {ZEL_EXAMPLE_KIND_REQUEST, ZEL_EXAMPLE_SET_CONFIG, "too_many_routes.hex"},
    {ZEL_EXAMPLE_KIND_REQUEST, ZEL_EXAMPLE_SET_CONFIG, "name_too_long.hex"},
    {ZEL_EXAMPLE_KIND_REQUEST, ZEL_EXAMPLE_GET_CONFIG, "left_over.hex"},
};

TEST(LiveTables, AnswerTheQueriesAsTheCompiledTables) {
    ASSERT_TRUE(live().device);
    auto same = [](auto query, auto... args) {
        uint32_t a = 0xDEAD, b = 0xBEEF;
        int32_t sa = query(live().device, args..., &a);
        int32_t sb = query(compiled(), args..., &b);
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(a, b);
    };
    same(zel_idl_get_service_id);
    same(zel_idl_get_idl_version);
    same(zel_idl_get_idl_minor_version);
    same(zel_idl_get_max_service_len);
    same(zel_idl_get_max_c_struct_len);
    for (const Message &m : kMessages) {
        same(zel_idl_get_message_c_struct_len, m.kind, m.id);
        same(zel_idl_get_max_message_len, m.kind, m.id);
    }
}

// Value checks aside (the compiled tables run the program's; these accept
// every value), the payloads here hold only values that pass them.
TEST(LiveTables, DecodeToTheSameStructureBytes) {
    ASSERT_TRUE(live().device);
    for (const Message &m : kMessages) {
        SCOPED_TRACE(m.payload);
        Input p = parse_hex(read_text(data_path(std::string("payloads/") + m.payload)));
        ASSERT_TRUE(p.ok);
        uint32_t size = 0;
        ASSERT_EQ(zel_idl_get_message_c_struct_len(compiled(), m.kind, m.id, &size), 0);
        std::vector<uint8_t> a(size, 0xA5), b(size, 0x5A);
        int32_t sa = zel_idl_message_decode(live().device, m.kind, m.id, p.bytes.data(),
                                            static_cast<uint32_t>(p.bytes.size()), a.data(), size);
        int32_t sb = zel_idl_message_decode(compiled(), m.kind, m.id, p.bytes.data(),
                                            static_cast<uint32_t>(p.bytes.size()), b.data(), size);
        EXPECT_EQ(sa, sb);
        EXPECT_EQ(a, b);
    }
}

// JSON -> payload -> JSON gives the values back, for every file of values/.
TEST(RoundTrip, JsonToPayloadToJson) {
    struct Case {
        const char *values;
        const char *message;
    };
    const Case cases[] = {
        {"set_config.json", "request:set_config"},
        {"minimal.json", "request:set_config"},
        {"link_state.json", "indication:link_state"},
        {"get_config_resp.json", "response:get_config"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.values);
        std::string schema = example_path("device.zel");
        CliRun enc = run_cli({"encode", "--schema", schema, "--message", c.message},
                             read_text(data_path(std::string("values/") + c.values)));
        ASSERT_EQ(enc.status, 0) << enc.err;
        CliRun dec = run_cli({"decode", "--schema", schema, "--message", c.message, "--json"}, enc.out);
        ASSERT_EQ(dec.status, 0) << dec.err;
        Json sent = Json::parse(read_text(data_path(std::string("values/") + c.values)));
        Json back = Json::parse(dec.out);
        // Absent optional TLVs come back as null whether they were left out or null.
        for (auto it = back.begin(); it != back.end(); ++it)
            if (it->is_null() && !sent.contains(it.key())) sent[it.key()] = nullptr;
        EXPECT_EQ(nlohmann::json::parse(sent.dump()), nlohmann::json::parse(back.dump()));
        // And the hex form is the same payload.
        CliRun hex = run_cli({"encode", "--schema", schema, "--message", c.message, "--hex"},
                             read_text(data_path(std::string("values/") + c.values)));
        Input again = parse_hex(hex.out);
        ASSERT_TRUE(again.ok);
        EXPECT_EQ(std::string(again.bytes.begin(), again.bytes.end()), enc.out);
    }
}

}  // namespace
}  // namespace zel::inspect::test
