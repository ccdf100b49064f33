/* A C99 program built against the installed library with nothing but
 * `pkg-config --cflags --libs zel_encdec`: it encodes, decodes and looks up
 * the tiny service's message and checks every answer. */
#include <string.h>

#include "expect.h"
#include "tiny_service.h"
#include "zel_idl.h"

/* Encodes and decodes one request against fixed bytes, then looks messages up by id. The lookup
   returns no status: on failure it jumps back to the frame, so find_set_request arms the frame
   first and turns the jump into an ordinary return value. */
static int32_t find_set_request(uint32_t msg_id) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_find_msg(&tiny_service, TINY_KIND_REQUEST, msg_id, &frame, NULL);
    return ZEL_IDL_OK;
}

int main(void) {
    /* Each TLV is a type byte, a two-byte length and the value, low byte first: 01, length 4,
       0x11223344, then 10, length 2, 0x5566, 12 bytes in all. */
    static const uint8_t wire[] = {0x01, 0x04, 0x00, 0x44, 0x33, 0x22, 0x11,
                                   0x10, 0x02, 0x00, 0x66, 0x55};
    tiny_set_req req, back;
    uint8_t buf[64];
    uint32_t len = 0, id = 0;

    memset(&req, 0, sizeof req);
    req.level = 0x11223344u;
    req.delay_valid = 1;
    req.delay = 0x5566u;
    EXPECT(zel_idl_message_encode(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET, &req,
                                  sizeof req, buf, sizeof buf, &len) == ZEL_IDL_OK);
    EXPECT(len == sizeof wire && memcmp(buf, wire, sizeof wire) == 0);

    memset(&back, 0xA5, sizeof back);
    EXPECT(zel_idl_message_decode(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET, wire,
                                  sizeof wire, &back, sizeof back) == ZEL_IDL_OK);
    EXPECT(back.level == req.level && back.delay_valid == 1 && back.delay == req.delay);
    /* Without the last byte the second TLV still announces two value bytes but only one follows,
       which must be reported as a length error. */
    EXPECT(zel_idl_message_decode(&tiny_service, TINY_KIND_REQUEST, TINY_MSG_SET, wire,
                                  sizeof wire - 1, &back, sizeof back) == ZEL_IDL_E_LENGTH);

    EXPECT(find_set_request(TINY_MSG_SET) == ZEL_IDL_OK);
    EXPECT(find_set_request(TINY_MSG_SET + 1) == ZEL_IDL_E_NO_MESSAGE);
    EXPECT(zel_idl_get_service_id(&tiny_service, &id) == ZEL_IDL_OK && id == TINY_SERVICE_ID);

    return test_result("pkg-config consumer");
}
