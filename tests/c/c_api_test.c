/* A C99 caller of the library: sets up an error frame through the public
 * header alone and calls the functions that fail through the caller's frame. */
#include <stdio.h>
#include <string.h>

#include "expect.h"
#include "one_message.h"
#include "zel_idl.h"

/* A child of revision 5 with no messages of its own; it inherits from
 * service. */
static zel_idl_service_object child = {5, 1, 2, 0, {0, 0, 0}, {NULL, NULL, NULL}, &table, 0,
                                       NULL};

static int32_t find_in(const zel_idl_service_object *s, uint32_t kind, uint32_t id,
                       const zel_idl_message_entry **entry, const zel_idl_type_table_object **tt) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    *entry = zel_idl_find_msg(s, kind, id, &frame, tt);
    return ZEL_IDL_OK;
}

static int32_t find(uint32_t kind, uint32_t id, const zel_idl_message_entry **entry,
                    const zel_idl_type_table_object **tt) {
    return find_in(&service, kind, id, entry, tt);
}

static int32_t verify(const uint8_t *seen) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_decode_verify_mandatory(tlv_list, seen, &frame);
    return ZEL_IDL_OK;
}

/* A decode under the caller's frame, as an outside caller that has made the
 * argument and revision checks itself would run it. */
static int32_t decode_v6(const uint8_t *payload, uint32_t len, uint32_t *value) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_message_decode_v6(&service, 0, 7, payload, len, value, sizeof *value, &frame);
    return ZEL_IDL_OK;
}

int main(void) {
    const zel_idl_message_entry *entry = NULL;
    const zel_idl_type_table_object *tt = NULL;
    uint8_t seen[256];

    EXPECT(find(0, 7, &entry, &tt) == ZEL_IDL_OK);
    EXPECT(entry == &messages[0] && tt == &table);
    entry = NULL;
    EXPECT(find(0, 8, &entry, &tt) == ZEL_IDL_E_NO_MESSAGE);
    EXPECT(entry == NULL);
    EXPECT(find(3, 7, &entry, &tt) == ZEL_IDL_E_ARGUMENT);
    EXPECT(find_in(NULL, 0, 7, &entry, &tt) == ZEL_IDL_E_ARGUMENT);

    /* Through the chain: the child has nothing, its parent has the message. */
    EXPECT(find_in(&child, 0, 7, &entry, &tt) == ZEL_IDL_E_NO_MESSAGE);
    EXPECT(zel_idl_inherit_service_object(&child, &service) == ZEL_IDL_OK);
    EXPECT(zel_idl_get_inherited_service_object(&child) == &service);
    entry = NULL;
    tt = NULL;
    EXPECT(find_in(&child, 0, 7, &entry, &tt) == ZEL_IDL_OK);
    EXPECT(entry == &messages[0] && tt == &table);

    memset(seen, 0, sizeof seen);
    EXPECT(verify(seen) == ZEL_IDL_E_TLV_MISSING);
    seen[1] = 1;
    EXPECT(verify(seen) == ZEL_IDL_OK);

    {
        static const uint8_t payload[] = {0x01, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x00};
        static const uint8_t unlisted[] = {0x05, 0x00, 0x00};
        uint32_t value = 0;
        EXPECT(decode_v6(payload, sizeof payload, &value) == ZEL_IDL_OK);
        EXPECT(value == 300);
        EXPECT(decode_v6(payload, 0, &value) == ZEL_IDL_E_TLV_MISSING);
        EXPECT(decode_v6(unlisted, sizeof unlisted, &value) == ZEL_IDL_E_TLV_UNKNOWN);
    }

    return test_result("c api");
}
