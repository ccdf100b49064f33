/*
 * A strict ISO C99 program (-std=c99 -pedantic, no _POSIX_C_SOURCE) that
 * includes the public headers and generated ones, and encodes, decodes and
 * reads names through them.
 */
#include <stdio.h>
#include <string.h>

#include "base.zel.h"
#include "device.zel.h"
#include "zel_idl.h"
#include "zel_idl_names.h"

#if defined(ZEL_IDL_HAVE_FRAME_MACROS) && defined(__GLIBC__)
#error "sigsetjmp is not declared in strict ISO C, so the frame macros must not be offered"
#endif

/* Sends a heartbeat through the example service and back, then walks the generated names table.
   The checks share this counter: expect prints and counts a failure without stopping, and main
   turns a count above zero into exit status 1. */
static int failures;

static void expect(int ok, const char *what) {
    if (!ok) {
        fprintf(stderr, "strict C99: expected %s\n", what);
        failures++;
    }
}

int main(void) {
    example_base_heartbeat_ind sent, back;
    /* The buffer has exactly the message's largest length, so the encode also shows that the
       generated constant is enough. */
    uint8_t buf[EXAMPLE_BASE_HEARTBEAT_IND_MAX_LEN];
    uint32_t len = 0, i, found = 0;
    memset(&sent, 0, sizeof sent);
    sent.sequence = 77;
    expect(zel_idl_message_encode(&example_service, EXAMPLE_KIND_INDICATION,
                                  EXAMPLE_BASE_HEARTBEAT_IND, &sent, sizeof sent, buf, sizeof buf,
                                  &len) == ZEL_IDL_OK,
           "the parent's heartbeat encodes through the child");
    expect(len == sizeof buf, "the heartbeat takes its largest length");
    expect(zel_idl_message_decode(&example_service, EXAMPLE_KIND_INDICATION,
                                  EXAMPLE_BASE_HEARTBEAT_IND, buf, len, &back, sizeof back) ==
               ZEL_IDL_OK && back.sequence == 77,
           "it decodes back");
    /* sizeof on an incomplete type does not compile, so this line tests the header at build time
       even without the frame macros. */
    expect(sizeof(zel_idl_error_frame) > sizeof(int32_t), "the frame type is complete");
    expect(example_names.message_count == 5u && example_names.service == &example_service,
           "the names table describes the service's table");
    /* The name is compared first, so tlvs[1] is read only for link_state. The enum is matched by
       address: the TLV must point at that very entry of example_enum_names. */
    for (i = 0; i < example_names.message_count; i++)
        if (strcmp(example_names.messages[i].name, "link_state") == 0 &&
            example_names.messages[i].tlvs[1].element.enum_names ==
                &example_enum_names[1])
            found = 1;
    expect(found, "a TLV names its enum");
    return failures == 0 ? 0 : 1;
}
