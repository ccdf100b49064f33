/* A strict C99 program whose tables zel_add_schema generated at build time
 * from greeter.zel, with nothing but the installed package. */
#include <stdio.h>
#include <string.h>

#include "greeter.zel.h"

int main(void) {
    greeter_hello_req req, back;
    uint8_t buf[GREETER_HELLO_REQ_MAX_LEN];
    uint32_t len = 0;
    memset(&req, 0, sizeof req);
    strcpy(req.who, "world");
    req.times_valid = 1;
    req.times_len = 2;
    req.times[0] = 3;
    req.times[1] = 4;
    if (zel_idl_message_encode(&greeter_service, GREETER_KIND_REQUEST, GREETER_HELLO_REQ, &req,
                               sizeof req, buf, sizeof buf, &len) != ZEL_IDL_OK ||
        zel_idl_message_decode(&greeter_service, GREETER_KIND_REQUEST, GREETER_HELLO_REQ, buf, len,
                               &back, sizeof back) != ZEL_IDL_OK ||
        memcmp(&req, &back, sizeof req) != 0) {
        fprintf(stderr, "schema consumer: the round trip failed\n");
        return 1;
    }
    return 0;
}
