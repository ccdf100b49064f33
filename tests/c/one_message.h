/* The tables of the C tests that need one message, kind 0 id 7: a mandatory
 * u32 TLV of type 1 at offset 0. */
#ifndef ZEL_TEST_ONE_MESSAGE_H
#define ZEL_TEST_ONE_MESSAGE_H

#include <stddef.h>

#include "zel_idl.h"

static const uint8_t tlv_list[] = {ZEL_IDL_TLV_LAST | 1, ZEL_IDL_T_PLAIN_4, 0x00};
static const zel_idl_message_entry messages[] = {{4, tlv_list}};
static const zel_idl_type_table_object table;
static const zel_idl_type_table_object *const self_refs[] = {&table};
static const zel_idl_type_table_object table = {0, 0, NULL, messages, self_refs, NULL};
static const zel_idl_msg_index_entry index0[] = {{7, 0x0000, 7}};
static zel_idl_service_object service = {6, 1, 1, 7, {1, 0, 0}, {index0, NULL, NULL}, &table,
                                         0, NULL};

#endif
