// encode's JSON values: what it refuses, and the words it says where.
#include "viewer_harness.hpp"
#include "payload_viewer/values.hpp"

namespace zel::inspect::test {
namespace {

// A SET_CONFIG request with one field replaced (or added, or removed).
std::string set_config_with(const std::string &field, const std::string &value) {
    // A complete request that encodes as it stands, leaving out only timeout_ms and label, so an
    // error can come only from the one field a case changes.
    Json j = Json::parse(R"({"device_id": 1, "port": 2, "mode": "OFF", "name": "n",
        "routes": [{"destination": 1, "metric": 1, "gateway": {"addr": [1, 2, 3, 4], "port": 5}}]})");
    // The empty value is tested first, so the routes[0].gateway case must carry some non-empty
    // text. Its "x" only selects the next branch and is never parsed; it would not be valid JSON.
    // In the last branch a field not yet present, such as "colour", is added.
    if (value.empty())
        j.erase(field);
    else if (field == "routes[0].gateway")
        j["routes"][0].erase("gateway");
    else
        j[field] = Json::parse(value);
    return j.dump();
}

struct Case {
    const char *field;
    std::string value;  // JSON; empty: the field is left out
    // The whole message after "zel-inspect: ", without its newline; it is compared in full, so any
    // change of wording shows up here.
    const char *error;  // null: accepted
};

TEST(EncodeValues, RefusedWithWhereAndWhy) {
    const std::string name32(32, 'a');
    // Limits are tried from both sides: 65535 and 65536 for port, 31 and 32 bytes for name, 15 and
    // 16 units for label. The nine routes are plain numbers rather than objects, yet the expected
    // error is the count, so the count has to be checked before the items.
    const Case cases[] = {
        {"port", "8080", nullptr},
        {"port", "\"0x1f90\"", nullptr},  // hex in a string
        {"port", "65535", nullptr},
        {"port", "65536", "port: 65536 does not fit u16"},
        {"port", "-1", "port: -1 does not fit u16"},
        {"port", "1.5", "port: wanted a u16 number, got 1.5"},
        {"port", "\"8080\"", "port: wanted a u16 number, got \"8080\""},
        {"device_id", "", "device_id: missing; TLV 0x01 is mandatory"},
        {"device_id", "null", "device_id: missing; TLV 0x01 is mandatory"},
        {"timeout_ms", "null", nullptr},  // optional: absent
        {"mode", "\"DIAGNOSTIC\"", nullptr},
        {"mode", "-128", nullptr},
        {"mode", "\"BOGUS\"", "mode: \"BOGUS\" is no constant of mode (OFF, STANDBY, ACTIVE, DIAGNOSTIC)"},
        {"mode", "128", "mode: 128 does not fit mode (-128 to 127)"},
        {"name", "\"" + std::string(31, 'a') + "\"", nullptr},
        {"name", "\"" + name32 + "\"", "name: 32 bytes, at most 31"},
        {"name", "\"a\\u0000b\"", "name: a text cannot hold a NUL character"},
        {"name", "7", "name: wanted a string, got 7"},
        {"label", "\"" + std::string(15, 'w') + "\"", nullptr},
        {"label", "\"\\ud83d\\ude00\"", nullptr},  // one character, two 16-bit units
        {"label", "\"" + std::string(16, 'w') + "\"", "label: 16 16-bit units, at most 15"},
        {"routes", "[]", nullptr},
        {"routes", "{}", "routes: wanted an array, got {}"},
        {"routes", "[" + std::string(8 * 2, ' ') + "1,2,3,4,5,6,7,8,9]", "routes: at most 8 items, got 9"},
        {"routes[0].gateway", "x", "routes[0].gateway: missing; every member of an aggregate needs a value"},
        {"routes", R"([{"destination": 1, "metric": 1, "gateway": {"addr": [1, 2, 3], "port": 5}}])",
         "routes[0].gateway.addr: exactly 4 items, got 3"},
        {"routes", R"([{"destination": 1, "metric": 1, "gateway": {"addr": [1, 2, 3, 256], "port": 5}}])",
         "routes[0].gateway.addr[3]: 256 does not fit u8"},
        {"routes", R"([{"destination": 1, "metric": 1, "hop": 2, "gateway": {"addr": [1, 2, 3, 4], "port": 5}}])",
         "routes[0].hop: no such field; the fields are destination, metric, gateway"},
        {"colour", "1", "colour: no such field; the fields are device_id, port, mode, name, timeout_ms, "
                        "routes, label"},
    };
    std::string schema = example_path("device.zel");
    for (const Case &c : cases) {
        std::string json = set_config_with(c.field, c.value);
        SCOPED_TRACE(json);
        // With no file argument the JSON comes from standard input, and without --hex the payload
        // goes out as raw bytes.
        CliRun r = run_cli({"encode", "--schema", schema, "--message", "request:set_config"}, json);
        if (c.error == nullptr) {
            EXPECT_EQ(r.status, 0) << r.err;
            // Only that something was written is checked here; RoundTrip in schema_test.cpp
            // decodes payloads and compares the values.
            EXPECT_FALSE(r.out.empty());
        } else {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, std::string("zel-inspect: ") + c.error + "\n");
            // A refused value must leave standard output empty, so no partly encoded payload
            // reaches a reader.
            EXPECT_EQ(r.out, "");
        }
    }
}

// Covers what set_config_with() cannot produce, as it always returns a well-formed object: first
// text that stops before its closing brace, then valid JSON that is not an object.
TEST(EncodeValues, NotJson) {
    CliRun r = run_cli({"encode", "--schema", example_path("device.zel"), "--message", "req:get_config"},
                       "{\"device_id\": 1");
    EXPECT_EQ(r.status, 1);
    // Only the start is compared, which leaves the details of the parse error open.
    EXPECT_TRUE(r.err.starts_with("zel-inspect: JSON input: ")) << r.err;
    r = run_cli({"encode", "--schema", example_path("device.zel"), "--message", "req:get_config"}, "[1]");
    EXPECT_EQ(r.status, 1);
    // No field is at fault here, so the place named is "the message" itself.
    EXPECT_EQ(r.err, "zel-inspect: the message: wanted an object of fields, got [1]\n");
}

}  // namespace
}  // namespace zel::inspect::test
