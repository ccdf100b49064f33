/* A C99 caller that sets up its own error frame and decodes through
 * zel_idl_message_decode_v6, which fails through that frame. */
#include <stdio.h>
#include <string.h>

#include "expect.h"
#include "zel_idl.h"


/* Message kind 0 id 7, 12 bytes: mandatory TLV 1, a u32 at offset 0;
 * optional TLV 0x10, a u16 at offset 8 with its valid flag at offset 4. */
static const uint8_t tlv_list[] = {0x01, ZEL_IDL_T_PLAIN_4, 0x00,
                                   ZEL_IDL_TLV_LAST | ZEL_IDL_TLV_OPTIONAL | 4, 0x10,
                                   ZEL_IDL_T_PLAIN_2, 0x08};

/* Message id 8, 4 bytes: TLV 1 is two items of an aggregate whose size is
 * 0xFFFFFFFF, starting at offset 1. Item 1 starts at 2^32, which 32-bit
 * address arithmetic would wrap round to offset 0, inside the structure. */
static const uint8_t huge_members[] = {ZEL_IDL_T_PLAIN_1, 0x00, ZEL_IDL_END_OF_STRUCT};
static const zel_idl_type_entry types[] = {{0xFFFFFFFFu, huge_members}};
static const uint8_t huge_list[] = {ZEL_IDL_TLV_LAST | 1, ZEL_IDL_F_ARRAY | ZEL_IDL_T_STRUCT,
                                    0x01, 0x02, 0x00, 0x00};

static const zel_idl_message_entry messages[] = {{12, tlv_list}, {4, huge_list}};
static const zel_idl_type_table_object table;
static const zel_idl_type_table_object *const self_refs[] = {&table};
static const zel_idl_type_table_object table = {0, 0, types, messages, self_refs, NULL};
static const zel_idl_msg_index_entry index0[] = {{7, 0x0000, 12}, {8, 0x0001, 8}};
static zel_idl_service_object service = {6, 1, 1, 12, {2, 0, 0}, {index0, NULL, NULL}, &table,
                                         0, NULL};

static const uint8_t payload[] = {0x10, 0x02, 0x00, 0x02, 0x01,
                                  0x01, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x00};

static int32_t decode(uint32_t id, const uint8_t *buf, uint32_t len, uint8_t *c, uint32_t c_len) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_message_decode_v6(&service, 0, id, buf, len, c, c_len, &frame);
    return ZEL_IDL_OK;
}

int main(void) {
    uint8_t c[16];
    static const uint8_t expected[12] = {0x2C, 0x01, 0, 0, 1, 0, 0, 0, 0x02, 0x01, 0, 0};

    memset(c, 0xEE, sizeof c);
    EXPECT(decode(7, payload, sizeof payload, c, 12) == ZEL_IDL_OK);
    EXPECT(memcmp(c, expected, 12) == 0);
    EXPECT(c[12] == 0xEE && c[15] == 0xEE);

    /* Failures come back through the caller's frame. */
    EXPECT(decode(7, payload, 5, c, 12) == ZEL_IDL_E_TLV_MISSING);
    EXPECT(decode(7, payload, sizeof payload - 1, c, 12) == ZEL_IDL_E_LENGTH);
    EXPECT(decode(9, payload, sizeof payload, c, 12) == ZEL_IDL_E_NO_MESSAGE);
    EXPECT(decode(7, payload, sizeof payload, c, 11) == ZEL_IDL_E_NO_ROOM);
    EXPECT(decode(7, NULL, 3, c, 12) == ZEL_IDL_E_ARGUMENT);

    {
        static const uint8_t two_items[] = {0x01, 0x02, 0x00, 0xAA, 0xBB};
        memset(c, 0xEE, sizeof c);
        EXPECT(decode(8, two_items, sizeof two_items, c, 4) == ZEL_IDL_E_LENGTH);
        EXPECT(c[0] == 0 && c[1] == 0xAA && c[2] == 0 && c[3] == 0 && c[4] == 0xEE);
    }

    /* The exported wrapper gives the same answers. */
    EXPECT(zel_idl_message_decode(&service, 0, 7, payload, sizeof payload, c, 12) == ZEL_IDL_OK);
    EXPECT(zel_idl_message_decode(&service, 0, 7, payload, 5, c, 12) == ZEL_IDL_E_TLV_MISSING);

    return test_result("c decode v6");
}
