/* Generated-style tables for tiny_service.h: TLV list, type table, index. */
#include <stddef.h>

#include "tiny_service.h"

/* Entry 1: mandatory TLV 1, u32 at level. Entry 2 (last): optional TLV 0x10
 * whose valid flag lies 4 bytes before delay, a u16 at offset 8. */
static const uint8_t set_req_tlvs[] = {0x01, ZEL_IDL_T_PLAIN_4, offsetof(tiny_set_req, level),
                                       ZEL_IDL_TLV_LAST | ZEL_IDL_TLV_OPTIONAL |
                                           (offsetof(tiny_set_req, delay) -
                                            offsetof(tiny_set_req, delay_valid)),
                                       0x10, ZEL_IDL_T_PLAIN_2, offsetof(tiny_set_req, delay)};

static const zel_idl_message_entry messages[] = {{sizeof(tiny_set_req), set_req_tlvs}};
static const zel_idl_type_table_object tiny_types;
static const zel_idl_type_table_object *const refs[] = {&tiny_types};
static const zel_idl_type_table_object tiny_types = {0, 0, NULL, messages, refs, NULL};

static const zel_idl_msg_index_entry requests[] = {{TINY_MSG_SET, 0x0000, 12}};

const zel_idl_service_object tiny_service = {
    6, 2, TINY_SERVICE_ID, 12, {1, 0, 0}, {requests, NULL, NULL}, &tiny_types, 0, NULL};
