/* The tables of a one-message service, as a table generator would emit them,
 * shared by the programs that check an installed copy of the library. */
#ifndef TINY_SERVICE_H
#define TINY_SERVICE_H

#include <stdint.h>

#include "zel_idl.h"

#ifdef __cplusplus
extern "C" {
#endif

#define TINY_SERVICE_ID 0x51u
#define TINY_KIND_REQUEST 0u
#define TINY_MSG_SET 7u

/* Request 7: a mandatory u32 in TLV 1 and an optional u16 in TLV 0x10. */
typedef struct tiny_set_req {
    uint32_t level;
    uint8_t delay_valid;
    uint16_t delay;
} tiny_set_req;

extern const zel_idl_service_object tiny_service;

#ifdef __cplusplus
}
#endif

#endif
