/* A C99 caller of the table verifier: the header compiles as strict C99,
 * and a report names the rule and the place. */
#include <stddef.h>
#include <string.h>

#include "expect.h"
#include "zel_idl_verify.h"

typedef struct msg {
    uint32_t id;
    uint16_t port;
} msg;

/* TLV 1: u32 id; TLV 2: a u32 two bytes into the port, past the end. */
static const uint8_t tlvs[] = {
    0x01, ZEL_IDL_T_PLAIN_4, (uint8_t)offsetof(msg, id),
    ZEL_IDL_TLV_LAST | 0x02, ZEL_IDL_T_PLAIN_4, (uint8_t)(offsetof(msg, port) + 2),
};
static const zel_idl_message_entry messages[] = {{sizeof(msg), tlvs}};
static const uint32_t list_lens[] = {sizeof tlvs};
static const zel_idl_type_table_object table;
static const zel_idl_type_table_object *const refs[] = {&table};
static const zel_idl_type_table_object table = {0, 0, NULL, messages, refs, NULL};
static const zel_idl_msg_index_entry index_entries[] = {{7, 0x0000, 14}};
static const zel_idl_service_object service = {
    6, 1, 2, 14, {1, 0, 0}, {index_entries, NULL, NULL}, &table, 0, NULL,
};
static const zel_idl_table_bounds bounds[] = {{&table, 0, 1, 1, 0, NULL, list_lens}};

int main(void) {
    zel_idl_verify_report r;
    int32_t st = zel_idl_verify_service(&service, bounds, 1, &r);
    EXPECT(st == ZEL_IDL_E_TBL_EXTENT);
    EXPECT(r.status == st);
    EXPECT(r.text != NULL && strcmp(r.text, "sound") != 0);
    EXPECT(r.service == &service && r.chain_depth == 0);
    EXPECT(r.kind == 0 && r.msg_id == 7 && r.index_position == 0);
    EXPECT(r.tlv_type == 2 && r.tlv_entry == 1);
    EXPECT(r.path_len == 0 && r.path[0] == ZEL_IDL_VERIFY_NONE);
    EXPECT(r.table == &table && r.type_index == ZEL_IDL_VERIFY_NONE);
    EXPECT(r.byte_offset == 4);
    EXPECT(r.found == offsetof(msg, port) + 6 && r.needed == sizeof(msg));
    EXPECT(zel_idl_verify_service(NULL, NULL, 0, NULL) == ZEL_IDL_E_ARGUMENT);
    return test_result("c_verify_test");
}
