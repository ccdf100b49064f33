// The example services' hand-assembled tables agree with their C
// structures: every TLV is found with the valid-flag distance and the field
// offset of its structure, and struct references land on the right types.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "example_service.h"
#include "schema/descriptor.hpp"
#include "schema/lookup.hpp"
#include "under_frame.hpp"

namespace {

// What one lookup delivers. Both pointers start null, so a lookup that fails before the assignment
// can be told from one that found its message.
struct Found {
    const zel_idl_message_entry *entry = nullptr;
    const zel_idl_type_table_object *table = nullptr;
};

// The lookup needs a frame, to which a failure is reported, so the call runs in a lambda under one
// and the outcome comes back as a status. EXPECT is used because gtest's ASSERT works only in
// functions that return void. After a failed lookup f is therefore still returned, possibly with a
// null entry.
Found find(uint32_t kind, uint32_t id) {
    Found f;
    int32_t status = zel::fx::under_library_frame([&](zel::Frame *frame) {
        f.entry = zel::find_message(&zel_example_device_service, kind, id, frame, &f.table);
    });
    EXPECT_EQ(status, ZEL_IDL_OK) << kind << "/" << id;
    return f;
}

// One expected TLV, found by kind, id and tlv_type together: type 0x10 alone stands for a
// different field in each of several messages.
struct TlvCase {
    const char *what;
    uint32_t kind, id, tlv_type;
    // Zero is free to mean mandatory because a flag and its field are separate members and cannot
    // share an offset.
    uint32_t mode;    // 0 mandatory, else the valid-flag distance
    size_t offset;    // of the field in the message's structure
    uint32_t flags;
};

// The string literals join into a label such as "zel_example_set_config_req.port", which names the
// failing row in the test output.
#define MANDATORY(kind, id, type, msg, field, flags) \
    TlvCase{#msg "." #field, kind, id, type, 0, offsetof(msg, field), flags}
// The distance is counted back from the field to its flag, so the flag must be declared before the
// field; otherwise the cast to uint32_t would wrap to a huge value. For routes it is measured from
// the array itself, not from routes_len.
#define OPTIONAL(kind, id, type, msg, valid, field, flags)                                  \
    TlvCase{#msg "." #field, kind, id, type,                                                \
            static_cast<uint32_t>(offsetof(msg, field) - offsetof(msg, valid)), offsetof(msg, field), \
            flags}

constexpr uint32_t kReq = ZEL_EXAMPLE_KIND_REQUEST, kResp = ZEL_EXAMPLE_KIND_RESPONSE,
                   kInd = ZEL_EXAMPLE_KIND_INDICATION;
constexpr uint32_t kString = ZEL_IDL_T_STRING | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN;
// Added to the base type of a field that has a value check. The request's mode carries it and the
// response's mode does not, and since flags are compared as a whole, the two rows must differ.
constexpr uint32_t kChecked = ZEL_IDL_F_EXT1 | ZEL_IDL_F_EXT2 | ZEL_IDL_F_VALUE_CHECK;

// The test walks this list and not the tables' own TLVs, so a TLV added to the service is checked
// only once it has a row here. In these messages the mandatory TLVs have low types and the
// optional ones start at 0x10.
const TlvCase kTlvs[] = {
    MANDATORY(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x01, zel_example_set_config_req, device_id,
              ZEL_IDL_T_PLAIN_4),
    MANDATORY(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x02, zel_example_set_config_req, port,
              ZEL_IDL_T_PLAIN_2),
    MANDATORY(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x03, zel_example_set_config_req, mode,
              ZEL_IDL_T_ENUM_1 | kChecked),
    MANDATORY(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x04, zel_example_set_config_req, name, kString),
    OPTIONAL(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x10, zel_example_set_config_req, timeout_ms_valid,
             timeout_ms, ZEL_IDL_T_PLAIN_4 | kChecked),
    OPTIONAL(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x11, zel_example_set_config_req, routes_valid, routes,
             ZEL_IDL_T_STRUCT | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN),
    OPTIONAL(kReq, ZEL_EXAMPLE_SET_CONFIG, 0x12, zel_example_set_config_req, label_valid, label,
             ZEL_IDL_T_PLAIN_2 | ZEL_IDL_F_EXT1 | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN |
                 ZEL_IDL_F_WIDE_STRING),
    MANDATORY(kReq, ZEL_EXAMPLE_GET_CONFIG, 0x01, zel_example_get_config_req, device_id,
              ZEL_IDL_T_PLAIN_4),
    MANDATORY(kResp, ZEL_EXAMPLE_SET_CONFIG, 0x02, zel_example_set_config_resp, resp,
              ZEL_IDL_T_STRUCT),
    OPTIONAL(kResp, ZEL_EXAMPLE_SET_CONFIG, 0x10, zel_example_set_config_resp,
             applied_revision_valid, applied_revision, ZEL_IDL_T_PLAIN_4),
    MANDATORY(kResp, ZEL_EXAMPLE_GET_CONFIG, 0x02, zel_example_get_config_resp, resp,
              ZEL_IDL_T_STRUCT),
    OPTIONAL(kResp, ZEL_EXAMPLE_GET_CONFIG, 0x10, zel_example_get_config_resp, port_valid, port,
             ZEL_IDL_T_PLAIN_2),
    OPTIONAL(kResp, ZEL_EXAMPLE_GET_CONFIG, 0x11, zel_example_get_config_resp, name_valid, name,
             kString),
    OPTIONAL(kResp, ZEL_EXAMPLE_GET_CONFIG, 0x12, zel_example_get_config_resp, mode_valid, mode,
             ZEL_IDL_T_ENUM_1),
    MANDATORY(kInd, ZEL_EXAMPLE_LINK_STATE, 0x01, zel_example_link_state_ind, device_id,
              ZEL_IDL_T_PLAIN_4),
    MANDATORY(kInd, ZEL_EXAMPLE_LINK_STATE, 0x02, zel_example_link_state_ind, state,
              ZEL_IDL_T_ENUM_2 | ZEL_IDL_F_EXT1 | ZEL_IDL_F_UNSIGNED),
    OPTIONAL(kInd, ZEL_EXAMPLE_LINK_STATE, 0x10, zel_example_link_state_ind, uptime_ms_valid,
             uptime_ms, ZEL_IDL_T_PLAIN_8),
};

TEST(ExampleService, EveryTlvIsListedWithItsFieldOffsetAndValidFlag) {
    for (const TlvCase &c : kTlvs) {
        Found f = find(c.kind, c.id);
        ASSERT_NE(f.entry, nullptr) << c.what;
        // A value no row expects, so a mode that was never written cannot pass for 0, mandatory.
        uint32_t mode = 0xFFFFFFFFu;
        const uint8_t *d = zel_idl_decode_find_tlv(f.entry->tlv_list, c.tlv_type, &mode);
        // Stops the test here, since the descriptor is read through d next.
        ASSERT_NE(d, nullptr) << c.what;
        EXPECT_EQ(mode, c.mode) << c.what;
        zel::Descriptor desc{};
        zel::read_descriptor(d, &desc);
        EXPECT_EQ(desc.offset, c.offset) << c.what;
        EXPECT_EQ(desc.flags, c.flags) << c.what;
    }
}

TEST(ExampleService, StructuresAndAggregatesHaveTheSizesTheTablesGive) {
    struct Case {
        uint32_t kind, id;
        size_t size;
    } cases[] = {
        {kReq, ZEL_EXAMPLE_SET_CONFIG, sizeof(zel_example_set_config_req)},
        {kReq, ZEL_EXAMPLE_GET_CONFIG, sizeof(zel_example_get_config_req)},
        {kResp, ZEL_EXAMPLE_SET_CONFIG, sizeof(zel_example_set_config_resp)},
        {kResp, ZEL_EXAMPLE_GET_CONFIG, sizeof(zel_example_get_config_resp)},
        {kInd, ZEL_EXAMPLE_LINK_STATE, sizeof(zel_example_link_state_ind)},
    };
    for (const Case &c : cases) EXPECT_EQ(find(c.kind, c.id).entry->c_struct_size, c.size);

    // routes -> route (device table) -> gateway -> endpoint (common table).
    Found set_config = find(kReq, ZEL_EXAMPLE_SET_CONFIG);
    // Needed as an output argument only; the first test checks the modes.
    uint32_t mode = 0;
    zel::Descriptor routes{};
    zel::read_descriptor(zel_idl_decode_find_tlv(set_config.entry->tlv_list, 0x11, &mode),
                         &routes);
    EXPECT_EQ(routes.bound, ZEL_EXAMPLE_ROUTES_MAX);
    // The length field is located like a valid flag, by its distance back from the array.
    EXPECT_EQ(routes.len_dist, offsetof(zel_example_set_config_req, routes) -
                                   offsetof(zel_example_set_config_req, routes_len));
    // A struct reference is resolved relative to the type table its descriptor came from, so the
    // table delivered by the lookup has to be passed along.
    zel::ResolvedType route = zel::resolve_struct_ref(set_config.table, routes.struct_ref);
    EXPECT_EQ(route.entry->c_size, sizeof(zel_example_route));

    const uint8_t *member = route.entry->elements;
    zel::Descriptor m{};
    // Descriptors lie back to back and each read returns the address after the one it read. m is
    // overwritten each time and ends up holding the gateway.
    member = zel::read_descriptor(member, &m);  // destination
    member = zel::read_descriptor(member, &m);  // metric
    member = zel::read_descriptor(member, &m);  // gateway
    // Standing on the end mark after three reads shows that the structure has exactly three
    // members.
    EXPECT_EQ(*member, ZEL_IDL_END_OF_STRUCT);
    EXPECT_EQ(m.offset, offsetof(zel_example_route, gateway));
    // Starts from route.table, the table that holds the gateway's descriptor, and not from the
    // message's table.
    zel::ResolvedType endpoint = zel::resolve_struct_ref(route.table, m.struct_ref);
    // Different tables show that the reference really crossed from one table into another.
    EXPECT_NE(endpoint.table, route.table);
    EXPECT_EQ(endpoint.entry->c_size, sizeof(zel_example_endpoint));

    // The standard response aggregate lives in the same common table.
    zel::Descriptor resp{};
    zel::read_descriptor(
        zel_idl_decode_find_tlv(find(kResp, ZEL_EXAMPLE_SET_CONFIG).entry->tlv_list, 2, &mode),
        &resp);
    // The descriptor comes from the response but is resolved in the request's table, which relies
    // on both messages having their entries in the same type table.
    zel::ResolvedType resp_type = zel::resolve_struct_ref(set_config.table, resp.struct_ref);
    EXPECT_EQ(resp_type.table, endpoint.table);
    EXPECT_EQ(resp_type.entry->c_size, sizeof(zel_example_resp));
}

// Recomputes the maximum from the index entries of all three kinds. Equality catches a stated
// length that is too large as well as one that is too small.
TEST(ExampleService, MaxServiceLenIsTheLargestMessage) {
    uint32_t service_len = 0, largest = 0;
    ASSERT_EQ(zel_idl_get_max_service_len(&zel_example_device_service, &service_len), ZEL_IDL_OK);
    const zel_idl_service_object &s = zel_example_device_service;
    for (uint32_t kind = 0; kind < 3; ++kind)
        for (uint32_t i = 0; i < s.msg_counts[kind]; ++i)
            largest = std::max<uint32_t>(largest, s.msg_index[kind][i].max_msg_len);
    EXPECT_EQ(service_len, largest);
}

// A request as the demo sends it, and its payload worked out by hand.
zel_example_set_config_req sample_request() {
    zel_example_set_config_req r;
    // Clears padding and unused array elements too, because the decode test compares whole
    // structures with memcmp. The zeros also end the label after its two units.
    std::memset(&r, 0, sizeof r);
    r.device_id = 42;
    r.port = 8080;
    r.mode = ZEL_EXAMPLE_MODE_ACTIVE;
    std::strcpy(r.name, "edge-7");
    r.timeout_ms_valid = 1;
    r.timeout_ms = 2500;
    r.routes_valid = 1;
    r.routes_len = 1;
    r.routes[0] = zel_example_route{0x0A000000u, 10, {{192, 168, 1, 1}, 53}};
    r.label_valid = 1;
    r.label[0] = 'R';
    r.label[1] = 0x2074;
    return r;
}

// Each TLV is a type byte, a two-byte length and the value, low byte first: 8080 is 0x1F90, sent
// as 90 1F. Routes and label start their value with an element count, so one 12-byte route gives
// length 13 (0x0D) and two label units give 1 + 2 * 2 = 5. The name has no count.
// ValueChecksActOnReceivedValues patches bytes by index, so a change of length here moves its
// positions.
const std::vector<uint8_t> kSamplePayload = {
    0x01, 0x04, 0x00, 0x2A, 0x00, 0x00, 0x00,                    // device_id 42
    0x02, 0x02, 0x00, 0x90, 0x1F,                                // port 8080
    0x03, 0x01, 0x00, 0x02,                                      // mode ACTIVE
    0x04, 0x06, 0x00, 'e', 'd', 'g', 'e', '-', '7',              // name, no NUL
    0x10, 0x04, 0x00, 0xC4, 0x09, 0x00, 0x00,                    // timeout_ms 2500
    0x11, 0x0D, 0x00, 0x01,                                      // one route:
    0x00, 0x00, 0x00, 0x0A, 0x0A, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0x35, 0x00,
    0x12, 0x05, 0x00, 0x02, 'R', 0x00, 0x74, 0x20,               // label, 2 units
};

TEST(ExampleService, SampleRequestEncodesToItsPayload) {
    zel_example_set_config_req req = sample_request();
    std::vector<uint8_t> out(256, 0xEE);
    uint32_t len = 0;
    ASSERT_EQ(zel_idl_message_encode(&zel_example_device_service, kReq, ZEL_EXAMPLE_SET_CONFIG,
                                     &req, sizeof req, out.data(),
                                     static_cast<uint32_t>(out.size()), &len),
              ZEL_IDL_OK);
    // Cut to the reported length, so the comparison checks len as well as the bytes.
    out.resize(len);
    EXPECT_EQ(out, kSamplePayload);

    // The value checks of the tables run: a timeout of 0 and a mode the
    // service does not know are refused.
    uint8_t scratch[256];
    zel_example_set_config_req bad = req;
    bad.timeout_ms = 0;
    EXPECT_EQ(zel_idl_message_encode(&zel_example_device_service, kReq, ZEL_EXAMPLE_SET_CONFIG,
                                     &bad, sizeof bad, scratch, sizeof scratch, &len),
              ZEL_IDL_E_VALUE_CHECK);
    // Starts again from the good request, so that the mode is the only wrong value.
    bad = req;
    bad.mode = 9;
    EXPECT_EQ(zel_idl_message_encode(&zel_example_device_service, kReq, ZEL_EXAMPLE_SET_CONFIG,
                                     &bad, sizeof bad, scratch, sizeof scratch, &len),
              ZEL_IDL_E_VALUE_CHECK);
}

// Fills the structure with 0xEE first, so a byte the decoder leaves alone stays visible. The
// status is checked here and the structure is returned either way.
zel_example_set_config_req decode(std::vector<uint8_t> payload, int32_t expected = ZEL_IDL_OK) {
    zel_example_set_config_req r;
    std::memset(&r, 0xEE, sizeof r);
    EXPECT_EQ(zel_idl_message_decode(&zel_example_device_service, kReq, ZEL_EXAMPLE_SET_CONFIG,
                                     payload.data(), static_cast<uint32_t>(payload.size()), &r,
                                     sizeof r),
              expected);
    return r;
}

TEST(ExampleService, SamplePayloadDecodesToTheSampleRequest) {
    zel_example_set_config_req expected = sample_request();
    zel_example_set_config_req got = decode(kSamplePayload);
    // Passes only if the decoder also zeroed what the payload does not carry, such as unused
    // routes, since the sample has zeros there and the buffer began as 0xEE.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
}

TEST(ExampleService, ValueChecksActOnReceivedValues) {
    // An unknown mode from a newer peer is replaced by OFF.
    std::vector<uint8_t> payload = kSamplePayload;
    // The mode's value byte: 7 bytes of device_id, 5 of port and 3 of TLV header come before it.
    // Encoding refuses the same 9, while decoding still returns ZEL_IDL_OK.
    payload[15] = 9;
    EXPECT_EQ(decode(payload).mode, ZEL_EXAMPLE_MODE_OFF);

    // A timeout of 0 drops the optional TLV; the value stays where it landed.
    payload = kSamplePayload;
    // The timeout TLV starts at 25 and its value at 28. Only the two low bytes of 2500 (C4 09) are
    // nonzero, so clearing them makes the whole value 0.
    payload[28] = 0x00;
    payload[29] = 0x00;
    zel_example_set_config_req r = decode(payload);
    EXPECT_EQ(r.timeout_ms_valid, 0);
    // The buffer held 0xEE before, so a 0 here was written by the decoder even though the flag is
    // off.
    EXPECT_EQ(r.timeout_ms, 0u);

    // A gateway port of 0 inside a route drops the routes TLV.
    payload = kSamplePayload;
    // Low byte of the gateway port, 53 (35 00); the high byte is 0 already.
    payload[46] = 0x00;
    r = decode(payload);
    EXPECT_EQ(r.routes_valid, 0);
    // Dropping the TLV clears only its flag here and the count stays, so routes_valid has to be
    // tested before routes_len is used.
    EXPECT_EQ(r.routes_len, 1u);
    // The label follows the routes in the payload, so decoding went on after the drop.
    EXPECT_EQ(r.label_valid, 1);
}

}  // namespace
