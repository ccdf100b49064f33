/*
 * Tables for the zel-verify test, built into a shared object as a schema
 * compiler's output would be: a sound service with the bounds records
 * emitted beside it, a service that breaks a layout rule, and one whose TLV
 * list is one byte longer than what the list uses, which only the bounds
 * can tell.
 */
#include <stddef.h>
#include <stdint.h>

#include "zel_idl_verify.h"

typedef struct cli_msg {
    uint32_t id;
    uint8_t flag_valid;
    uint16_t flag;
} cli_msg;

static const uint8_t sound_tlvs[] = {
    0x01, ZEL_IDL_T_PLAIN_4, (uint8_t)offsetof(cli_msg, id),
    ZEL_IDL_TLV_LAST | ZEL_IDL_TLV_OPTIONAL | 2, 0x10, ZEL_IDL_T_PLAIN_2,
    (uint8_t)offsetof(cli_msg, flag),
};
/* The field at offset 6 runs 2 bytes past an 8-byte structure... */
static const uint8_t broken_tlvs[] = {
    ZEL_IDL_TLV_LAST | 0x01, ZEL_IDL_T_PLAIN_4, 6,
};
/* ...and this list holds a byte after its last entry. */
static const uint8_t long_tlvs[] = {
    ZEL_IDL_TLV_LAST | 0x01, ZEL_IDL_T_PLAIN_4, 0, 0,
};

static const zel_idl_message_entry messages[] = {
    {sizeof(cli_msg), sound_tlvs},
    {sizeof(cli_msg), broken_tlvs},
    {sizeof(cli_msg), long_tlvs},
};
static const uint32_t message_lens[] = {sizeof sound_tlvs, sizeof broken_tlvs, sizeof long_tlvs};

static const zel_idl_type_table_object cli_table;
static const zel_idl_type_table_object *const refs[] = {&cli_table};
static const zel_idl_type_table_object cli_table = {0, 0, NULL, messages, refs, NULL};

static const zel_idl_msg_index_entry sound_index[] = {{1, 0x0000, 7 + 5}};
static const zel_idl_msg_index_entry broken_index[] = {{1, 0x0001, 7}};
static const zel_idl_msg_index_entry long_index[] = {{1, 0x0002, 7}};

const zel_idl_service_object cli_sound_service = {
    6, 1, 0x10, 12, {1, 0, 0}, {sound_index, NULL, NULL}, &cli_table, 0, NULL,
};
const zel_idl_service_object cli_broken_service = {
    6, 1, 0x11, 12, {1, 0, 0}, {broken_index, NULL, NULL}, &cli_table, 0, NULL,
};
const zel_idl_service_object cli_long_service = {
    6, 1, 0x12, 12, {1, 0, 0}, {long_index, NULL, NULL}, &cli_table, 0, NULL,
};

const zel_idl_table_bounds cli_table_bounds[] = {
    {&cli_table, 0, 3, 1, 0, NULL, message_lens},
};
const uint32_t cli_table_bounds_count = 1;
