/*
 * example_service.c - description tables of the example services, as a
 * table generator emits them: element descriptors and TLV lists as byte
 * arrays, type and message entries, the type table objects, the message
 * indexes, the value-check functions and the service objects.
 *
 * Three type table objects:
 *   common_table  types shared by the family (endpoint, resp) and their checks
 *   device_table  the device service's own types and messages; slot 1 of its
 *                 ref_tables is common_table
 *   base_table    the base service's messages
 *
 * Offsets come from offsetof, so the descriptors follow the structures of
 * example_service.h on every target; the assertions below keep each one
 * within the width the descriptor gives it.
 */
#include "example_service.h"

#include <stddef.h>
#include <string.h>

/* A compile-time check that C99 understands. */
#define EXAMPLE_ASSERT(name, cond) typedef char example_assert_##name[(cond) ? 1 : -1]

/* A one-byte offset; every structure here is at most 256 bytes long. */
#define OFF(type, field) ((uint8_t)offsetof(type, field))

/* Header of an optional TLV list entry: the valid flag lies this many bytes
 * before the field. */
#define VALID_DIST(type, valid, field) (offsetof(type, field) - offsetof(type, valid))
#define OPT(type, valid, field) ((uint8_t)(ZEL_IDL_TLV_OPTIONAL | VALID_DIST(type, valid, field)))

/* Distance from a variable array back to its u32 count. */
#define LEN_DIST(type, len, field) ((uint8_t)(offsetof(type, field) - offsetof(type, len)))

/* Struct reference: slot in bits 8-11, type index in bits 0-7 and 12-15. */
#define REF(slot, index) \
    (uint8_t)((index) & 0xFFu), (uint8_t)(((slot) & 0x0Fu) | ((((index) >> 8) & 0x0Fu) << 4))

/* Three flag bytes: byte 0 (type and low flags), byte 1 (flags 8-14), and
 * byte 2 holding ZEL_IDL_F_VALUE_CHECK; the 4-byte index follows the offset
 * (and the bound of an array). */
#define WITH_CHECK(byte0, flags1)                                      \
    (uint8_t)((byte0) | ZEL_IDL_F_EXT1),                               \
        (uint8_t)((((flags1) | ZEL_IDL_F_EXT2) >> 8) & 0xFFu),         \
        (uint8_t)(ZEL_IDL_F_VALUE_CHECK >> 16)
#define VC(index)                                                      \
    (uint8_t)((index) & 0xFFu), (uint8_t)(((index) >> 8) & 0xFFu),     \
        (uint8_t)(((index) >> 16) & 0xFFu), (uint8_t)(((index) >> 24) & 0xFFu)

#define STRING_FLAGS (ZEL_IDL_T_STRING | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN)
#define STRUCT_VARRAY_FLAGS (ZEL_IDL_T_STRUCT | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN)
#define WIDE_STRING_FLAGS \
    (uint8_t)(ZEL_IDL_T_PLAIN_2 | ZEL_IDL_F_EXT1 | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN), \
        (uint8_t)(ZEL_IDL_F_WIDE_STRING >> 8)

/* Encoded sizes, for the largest-length fields of the index entries. */
#define TLV_LEN(value_len) (3u + (value_len))
#define ENDPOINT_WIRE (4u + 2u)
#define ROUTE_WIRE (4u + 2u + ENDPOINT_WIRE)
#define RESP_WIRE 4u

/* ------------------------------------------------------------------------
 * Value checks.
 * ---------------------------------------------------------------------- */

/* endpoint.port: 0 is no port. */
static int32_t check_port(void *value) {
    uint16_t port;
    memcpy(&port, value, sizeof port);
    return port != 0 ? ZEL_IDL_VC_ACCEPT : ZEL_IDL_VC_REJECT;
}

/* set_config.mode: an unknown mode received from a newer peer reads as OFF;
 * an unknown mode is never sent. */
static int32_t check_mode(void *value) {
    int32_t mode;
    memcpy(&mode, value, sizeof mode);
    if (mode >= ZEL_EXAMPLE_MODE_OFF && mode <= ZEL_EXAMPLE_MODE_DIAGNOSTIC)
        return ZEL_IDL_VC_ACCEPT;
    mode = ZEL_EXAMPLE_MODE_OFF;
    memcpy(value, &mode, sizeof mode);
    return ZEL_IDL_VC_REPLACED;
}

/* set_config.timeout_ms: 1 ms to 10 minutes. */
static int32_t check_timeout_ms(void *value) {
    uint32_t timeout;
    memcpy(&timeout, value, sizeof timeout);
    return timeout >= 1u && timeout <= 600000u ? ZEL_IDL_VC_ACCEPT : ZEL_IDL_VC_REJECT;
}

/* ------------------------------------------------------------------------
 * Type table objects, declared first: they refer to one another.
 * ---------------------------------------------------------------------- */
static const zel_idl_type_table_object common_table;
static const zel_idl_type_table_object device_table;
static const zel_idl_type_table_object base_table;

#define COMMON_SLOT 1u /* slot of common_table in device_table's ref_tables */

/* ------------------------------------------------------------------------
 * Common types: 0 endpoint, 1 resp.
 * ---------------------------------------------------------------------- */
EXAMPLE_ASSERT(endpoint_fits, sizeof(zel_example_endpoint) <= 256);
static const uint8_t endpoint_members[] = {
    /* addr: 4 bytes */
    ZEL_IDL_T_PLAIN_1 | ZEL_IDL_F_ARRAY, OFF(zel_example_endpoint, addr), 4,
    /* port: u16, check 0 */
    WITH_CHECK(ZEL_IDL_T_PLAIN_2, 0), OFF(zel_example_endpoint, port), VC(0),
    ZEL_IDL_END_OF_STRUCT,
};

EXAMPLE_ASSERT(resp_fits, sizeof(zel_example_resp) <= 256);
static const uint8_t resp_members[] = {
    ZEL_IDL_T_PLAIN_2, OFF(zel_example_resp, result),
    ZEL_IDL_T_PLAIN_2, OFF(zel_example_resp, error),
    ZEL_IDL_END_OF_STRUCT,
};

static const zel_idl_type_entry common_types[] = {
    {sizeof(zel_example_endpoint), endpoint_members},
    {sizeof(zel_example_resp), resp_members},
};
#define COMMON_ENDPOINT 0u
#define COMMON_RESP 1u

static const zel_idl_value_check_fn common_checks[] = {check_port};
static const zel_idl_type_table_object *const common_refs[] = {&common_table};
static const zel_idl_type_table_object common_table = {
    0, 0, common_types, NULL, common_refs, common_checks,
};

/* ------------------------------------------------------------------------
 * Device-service types: 0 route.
 * ---------------------------------------------------------------------- */
EXAMPLE_ASSERT(route_fits, sizeof(zel_example_route) <= 256);
static const uint8_t route_members[] = {
    ZEL_IDL_T_PLAIN_4, OFF(zel_example_route, destination),
    ZEL_IDL_T_PLAIN_2, OFF(zel_example_route, metric),
    /* gateway: a common endpoint */
    ZEL_IDL_T_STRUCT, OFF(zel_example_route, gateway), REF(COMMON_SLOT, COMMON_ENDPOINT),
    ZEL_IDL_END_OF_STRUCT,
};

static const zel_idl_type_entry device_types[] = {
    {sizeof(zel_example_route), route_members},
};
#define DEVICE_ROUTE 0u

/* ------------------------------------------------------------------------
 * Device-service messages.
 * ---------------------------------------------------------------------- */
#define S zel_example_set_config_req
EXAMPLE_ASSERT(set_config_req_fits, sizeof(S) <= 256);
EXAMPLE_ASSERT(set_config_req_timeout_flag, VALID_DIST(S, timeout_ms_valid, timeout_ms) <= 15);
EXAMPLE_ASSERT(set_config_req_routes_flag, VALID_DIST(S, routes_valid, routes) <= 15);
EXAMPLE_ASSERT(set_config_req_label_flag, VALID_DIST(S, label_valid, label) <= 15);
static const uint8_t set_config_req_tlvs[] = {
    /* 0x01 device_id: u32 */
    0x01, ZEL_IDL_T_PLAIN_4, OFF(S, device_id),
    /* 0x02 port: u16 */
    0x02, ZEL_IDL_T_PLAIN_2, OFF(S, port),
    /* 0x03 mode: enum, 1 byte on the wire, check 0 */
    0x03, WITH_CHECK(ZEL_IDL_T_ENUM_1, 0), OFF(S, mode), VC(0),
    /* 0x04 name: up to 31 characters */
    0x04, STRING_FLAGS, OFF(S, name), ZEL_EXAMPLE_NAME_MAX,
    /* 0x10 timeout_ms: optional u32, check 1 */
    OPT(S, timeout_ms_valid, timeout_ms), 0x10,
    WITH_CHECK(ZEL_IDL_T_PLAIN_4, 0), OFF(S, timeout_ms), VC(1),
    /* 0x11 routes: optional, up to 8 routes, count in routes_len */
    OPT(S, routes_valid, routes), 0x11,
    STRUCT_VARRAY_FLAGS, OFF(S, routes), ZEL_EXAMPLE_ROUTES_MAX, LEN_DIST(S, routes_len, routes),
    REF(0, DEVICE_ROUTE),
    /* 0x12 label: optional wide string of up to 15 units */
    ZEL_IDL_TLV_LAST | OPT(S, label_valid, label), 0x12,
    WIDE_STRING_FLAGS, OFF(S, label), ZEL_EXAMPLE_LABEL_MAX,
};
#define SET_CONFIG_REQ_MAX                                                          \
    (TLV_LEN(4) + TLV_LEN(2) + TLV_LEN(1) + TLV_LEN(ZEL_EXAMPLE_NAME_MAX) + TLV_LEN(4) + \
     TLV_LEN(1 + ZEL_EXAMPLE_ROUTES_MAX * ROUTE_WIRE) + TLV_LEN(1 + 2 * ZEL_EXAMPLE_LABEL_MAX))
#undef S

#define S zel_example_get_config_req
static const uint8_t get_config_req_tlvs[] = {
    /* 0x01 device_id: u32 */
    ZEL_IDL_TLV_LAST | 0x01, ZEL_IDL_T_PLAIN_4, OFF(S, device_id),
};
#define GET_CONFIG_REQ_MAX TLV_LEN(4)
#undef S

#define S zel_example_set_config_resp
EXAMPLE_ASSERT(set_config_resp_fits, sizeof(S) <= 256);
EXAMPLE_ASSERT(set_config_resp_flag, VALID_DIST(S, applied_revision_valid, applied_revision) <= 15);
static const uint8_t set_config_resp_tlvs[] = {
    /* 0x02 resp: the standard response */
    0x02, ZEL_IDL_T_STRUCT, OFF(S, resp), REF(COMMON_SLOT, COMMON_RESP),
    /* 0x10 applied_revision: optional u32 */
    ZEL_IDL_TLV_LAST | OPT(S, applied_revision_valid, applied_revision), 0x10,
    ZEL_IDL_T_PLAIN_4, OFF(S, applied_revision),
};
#define SET_CONFIG_RESP_MAX (TLV_LEN(RESP_WIRE) + TLV_LEN(4))
#undef S

#define S zel_example_get_config_resp
EXAMPLE_ASSERT(get_config_resp_fits, sizeof(S) <= 256);
EXAMPLE_ASSERT(get_config_resp_port_flag, VALID_DIST(S, port_valid, port) <= 15);
EXAMPLE_ASSERT(get_config_resp_name_flag, VALID_DIST(S, name_valid, name) <= 15);
EXAMPLE_ASSERT(get_config_resp_mode_flag, VALID_DIST(S, mode_valid, mode) <= 15);
static const uint8_t get_config_resp_tlvs[] = {
    /* 0x02 resp: the standard response */
    0x02, ZEL_IDL_T_STRUCT, OFF(S, resp), REF(COMMON_SLOT, COMMON_RESP),
    /* 0x10 port: optional u16 */
    OPT(S, port_valid, port), 0x10, ZEL_IDL_T_PLAIN_2, OFF(S, port),
    /* 0x11 name: optional, up to 31 characters */
    OPT(S, name_valid, name), 0x11, STRING_FLAGS, OFF(S, name), ZEL_EXAMPLE_NAME_MAX,
    /* 0x12 mode: optional enum, 1 byte on the wire */
    ZEL_IDL_TLV_LAST | OPT(S, mode_valid, mode), 0x12, ZEL_IDL_T_ENUM_1, OFF(S, mode),
};
#define GET_CONFIG_RESP_MAX \
    (TLV_LEN(RESP_WIRE) + TLV_LEN(2) + TLV_LEN(ZEL_EXAMPLE_NAME_MAX) + TLV_LEN(1))
#undef S

#define S zel_example_link_state_ind
EXAMPLE_ASSERT(link_state_ind_fits, sizeof(S) <= 256);
EXAMPLE_ASSERT(link_state_ind_flag, VALID_DIST(S, uptime_ms_valid, uptime_ms) <= 15);
static const uint8_t link_state_ind_tlvs[] = {
    /* 0x01 device_id: u32 */
    0x01, ZEL_IDL_T_PLAIN_4, OFF(S, device_id),
    /* 0x02 state: enum, 2 bytes on the wire, widened without sign */
    0x02, (uint8_t)(ZEL_IDL_T_ENUM_2 | ZEL_IDL_F_EXT1), (uint8_t)(ZEL_IDL_F_UNSIGNED >> 8),
    OFF(S, state),
    /* 0x10 uptime_ms: optional u64 */
    ZEL_IDL_TLV_LAST | OPT(S, uptime_ms_valid, uptime_ms), 0x10,
    ZEL_IDL_T_PLAIN_8, OFF(S, uptime_ms),
};
#define LINK_STATE_IND_MAX (TLV_LEN(4) + TLV_LEN(2) + TLV_LEN(8))
#undef S

/* By position: the first five entries are the messages of the three indexes
 * below (the largest-C-structure query reads exactly these). */
static const zel_idl_message_entry device_messages[] = {
    {sizeof(zel_example_set_config_req), set_config_req_tlvs},
    {sizeof(zel_example_get_config_req), get_config_req_tlvs},
    {sizeof(zel_example_set_config_resp), set_config_resp_tlvs},
    {sizeof(zel_example_get_config_resp), get_config_resp_tlvs},
    {sizeof(zel_example_link_state_ind), link_state_ind_tlvs},
};

static const zel_idl_value_check_fn device_checks[] = {check_mode, check_timeout_ms};
static const zel_idl_type_table_object *const device_refs[] = {&device_table, &common_table};
EXAMPLE_ASSERT(common_slot, sizeof device_refs / sizeof device_refs[0] == COMMON_SLOT + 1);
static const zel_idl_type_table_object device_table = {
    0, 0, device_types, device_messages, device_refs, device_checks,
};

/* msg_ref: slot 0 (device_table itself), message number in the low bits.
 * Each index is sorted by id. */
static const zel_idl_msg_index_entry device_requests[] = {
    {ZEL_EXAMPLE_SET_CONFIG, 0x0000, SET_CONFIG_REQ_MAX},
    {ZEL_EXAMPLE_GET_CONFIG, 0x0001, GET_CONFIG_REQ_MAX},
};
static const zel_idl_msg_index_entry device_responses[] = {
    {ZEL_EXAMPLE_SET_CONFIG, 0x0002, SET_CONFIG_RESP_MAX},
    {ZEL_EXAMPLE_GET_CONFIG, 0x0003, GET_CONFIG_RESP_MAX},
};
static const zel_idl_msg_index_entry device_indications[] = {
    {ZEL_EXAMPLE_LINK_STATE, 0x0004, LINK_STATE_IND_MAX},
};

zel_idl_service_object zel_example_device_service = {
    6,                              /* table_revision */
    1,                              /* idl_version */
    ZEL_EXAMPLE_DEVICE_SERVICE_ID,  /* service_id */
    SET_CONFIG_REQ_MAX,             /* max_service_len: the largest message */
    {2, 2, 1},
    {device_requests, device_responses, device_indications},
    &device_table,
    2,    /* idl_minor_version */
    NULL, /* parent_service: set with zel_idl_inherit_service_object */
};

/* ------------------------------------------------------------------------
 * The base service.
 * ---------------------------------------------------------------------- */
static const uint8_t heartbeat_ind_tlvs[] = {
    /* 0x01 sequence: u32 */
    ZEL_IDL_TLV_LAST | 0x01, ZEL_IDL_T_PLAIN_4, OFF(zel_example_heartbeat_ind, sequence),
};

static const zel_idl_message_entry base_messages[] = {
    {sizeof(zel_example_heartbeat_ind), heartbeat_ind_tlvs},
};
static const zel_idl_type_table_object *const base_refs[] = {&base_table};
static const zel_idl_type_table_object base_table = {
    0, 0, NULL, base_messages, base_refs, NULL,
};

static const zel_idl_msg_index_entry base_indications[] = {
    {ZEL_EXAMPLE_HEARTBEAT, 0x0000, TLV_LEN(4)},
};

zel_idl_service_object zel_example_base_service = {
    6,
    1,
    ZEL_EXAMPLE_BASE_SERVICE_ID,
    TLV_LEN(4),
    {0, 0, 1},
    {NULL, NULL, base_indications},
    &base_table,
    0,
    NULL,
};
