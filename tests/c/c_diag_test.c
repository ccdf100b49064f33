/* A C99 caller of the failure record: zel_idl_diag.h compiles as C99, and
 * the diagnosing calls are reached through the shared object. */
#include <string.h>

#include "expect.h"
#include "one_message.h"
#include "zel_idl.h"
#include "zel_idl_diag.h"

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
