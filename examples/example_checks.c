/*
 * example_checks.c - the value checks that device.zel and common.zel name.
 * Each receives one item in an 8-byte buffer.
 */
#include <string.h>

#include "device.zel.h"

/* endpoint.port: 0 is no port. */
int32_t check_port(void *value) {
    uint16_t port;
    memcpy(&port, value, sizeof port);
    return port != 0 ? ZEL_IDL_VC_ACCEPT : ZEL_IDL_VC_REJECT;
}

/* set_config.mode: an unknown mode received from a newer peer reads as OFF;
 * an unknown mode is never sent. */
int32_t check_mode(void *value) {
    int32_t mode;
    memcpy(&mode, value, sizeof mode);
    if (mode >= EXAMPLE_MODE_OFF && mode <= EXAMPLE_MODE_DIAGNOSTIC) return ZEL_IDL_VC_ACCEPT;
    mode = EXAMPLE_MODE_OFF;
    memcpy(value, &mode, sizeof mode);
    return ZEL_IDL_VC_REPLACED;
}

/* set_config.timeout_ms: 1 ms to 10 minutes. */
int32_t check_timeout_ms(void *value) {
    uint32_t timeout;
    memcpy(&timeout, value, sizeof timeout);
    return timeout >= 1u && timeout <= 600000u ? ZEL_IDL_VC_ACCEPT : ZEL_IDL_VC_REJECT;
}
