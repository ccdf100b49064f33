/* A C99 caller of the failure record: zel_idl_diag.h compiles as C99, and
 * the diagnosing calls are reached through the shared object. */
#include <string.h>

#include "expect.h"
#include "zel_idl.h"
#include "zel_idl_diag.h"

/* One message, kind 0 id 7: a mandatory u32 TLV of type 1 at offset 0. */
static const uint8_t tlv_list[] = {ZEL_IDL_TLV_LAST | 1, ZEL_IDL_T_PLAIN_4, 0x00};
static const zel_idl_message_entry messages[] = {{4, tlv_list}};
static const zel_idl_type_table_object table;
static const zel_idl_type_table_object *const self_refs[] = {&table};
static const zel_idl_type_table_object table = {0, 0, NULL, messages, self_refs, NULL};
static const zel_idl_msg_index_entry index0[] = {{7, 0x0000, 7}};
static zel_idl_service_object service = {6, 1, 1, 7, {1, 0, 0}, {index0, NULL, NULL}, &table,
                                         0, NULL};

int main(void) {
    /* TLV 1 whose length says 5 bytes: one more than its element takes. */
    static const uint8_t payload[] = {1, 5, 0, 1, 2, 3, 4, 5};
    uint32_t value = 0;
    uint8_t out[16];
    uint32_t len = 0;
    zel_idl_diag d;

    EXPECT(zel_idl_message_decode_diag(&service, 0, 7, payload, sizeof payload, &value,
                                       sizeof value, &d) == ZEL_IDL_E_LENGTH);
    EXPECT(d.status == ZEL_IDL_E_LENGTH);
    EXPECT(d.where == ZEL_IDL_DIAG_ELEMENT);
    EXPECT(d.tlv_type == 1 && d.tlv_offset == 0 && d.offset == 7 && d.depth == 0);
    EXPECT(d.check != NULL && strcmp(d.check, "TLV value has bytes its element leaves unread") == 0);

    EXPECT(zel_idl_message_encode_diag(&service, 0, 7, &value, sizeof value, out, 5, &len, &d) ==
           ZEL_IDL_E_LENGTH);
    EXPECT(d.tlv_type == 1 && d.tlv_offset == 0 && d.offset == 3);
    EXPECT(d.check != NULL && strcmp(d.check, "no room for the items") == 0);

    EXPECT(zel_idl_message_encode_diag(&service, 0, 7, &value, sizeof value, out, sizeof out, &len,
                                       &d) == ZEL_IDL_OK);
    EXPECT(len == 7 && d.where == ZEL_IDL_DIAG_OK && d.check == NULL);
    return test_result("c_diag_test");
}
