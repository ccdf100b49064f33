/*
 * example_service.h - C structures of the example device-configuration
 * service, as a table generator emits them next to its tables.
 *
 * Two services:
 *   - the base service (id 0x0001) with one indication, a heartbeat, that
 *     every device service of this family inherits;
 *   - the device-configuration service (id 0x0031): set and get a device's
 *     configuration (requests, kind 0, and their responses, kind 1) and a
 *     link-state indication (kind 2).
 *
 * Every optional TLV has a valid flag, the u8 in front of its field: set it
 * to send the TLV; the decoder sets it when the TLV arrives. Enumerations
 * are stored as 32-bit integers. Variable arrays keep their count in the
 * u32 field in front of them; strings are NUL-terminated, wide strings end
 * with a unit of 0.
 */
#ifndef ZEL_EXAMPLE_SERVICE_H
#define ZEL_EXAMPLE_SERVICE_H

#include <stdint.h>

#include "zel_idl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Message kinds and ids.
 * ---------------------------------------------------------------------- */
#define ZEL_EXAMPLE_KIND_REQUEST 0u
#define ZEL_EXAMPLE_KIND_RESPONSE 1u
#define ZEL_EXAMPLE_KIND_INDICATION 2u

#define ZEL_EXAMPLE_SET_CONFIG 0x0001u   /* request and response */
#define ZEL_EXAMPLE_GET_CONFIG 0x0002u   /* request and response */
#define ZEL_EXAMPLE_LINK_STATE 0x0010u   /* indication */
#define ZEL_EXAMPLE_HEARTBEAT 0x0001u    /* indication of the base service */

#define ZEL_EXAMPLE_DEVICE_SERVICE_ID 0x0031u
#define ZEL_EXAMPLE_BASE_SERVICE_ID 0x0001u

/* ------------------------------------------------------------------------
 * Bounds.
 * ---------------------------------------------------------------------- */
#define ZEL_EXAMPLE_NAME_MAX 31u   /* characters, NUL not counted */
#define ZEL_EXAMPLE_ROUTES_MAX 8u
#define ZEL_EXAMPLE_LABEL_MAX 15u  /* 16-bit units, the final 0 not counted */

/* ------------------------------------------------------------------------
 * Enumerations (32-bit in the structures, 1 or 2 bytes on the wire).
 * ---------------------------------------------------------------------- */
typedef enum zel_example_mode {
    ZEL_EXAMPLE_MODE_OFF = 0,
    ZEL_EXAMPLE_MODE_STANDBY = 1,
    ZEL_EXAMPLE_MODE_ACTIVE = 2,
    ZEL_EXAMPLE_MODE_DIAGNOSTIC = 3
} zel_example_mode;

typedef enum zel_example_link {
    ZEL_EXAMPLE_LINK_DOWN = 0,
    ZEL_EXAMPLE_LINK_UP = 1,
    ZEL_EXAMPLE_LINK_DEGRADED = 0x8000
} zel_example_link;

/* ------------------------------------------------------------------------
 * Aggregates.
 * ---------------------------------------------------------------------- */

/* Common types, shared by the services of the family. */
typedef struct zel_example_endpoint {
    uint8_t addr[4];  /* IPv4 address, network order */
    uint16_t port;    /* never 0 */
} zel_example_endpoint;

typedef struct zel_example_resp {
    uint16_t result;  /* 0 success, 1 failure */
    uint16_t error;   /* error code when result is 1 */
} zel_example_resp;

/* Device-service types. */
typedef struct zel_example_route {
    uint32_t destination;
    uint16_t metric;
    zel_example_endpoint gateway;
} zel_example_route;

/* ------------------------------------------------------------------------
 * Messages of the device-configuration service.
 * ---------------------------------------------------------------------- */

/* Request SET_CONFIG. */
typedef struct zel_example_set_config_req {
    uint32_t device_id;                      /* TLV 0x01 */
    uint16_t port;                           /* TLV 0x02 */
    int32_t mode;                            /* TLV 0x03, zel_example_mode */
    char name[ZEL_EXAMPLE_NAME_MAX + 1];     /* TLV 0x04 */
    uint8_t timeout_ms_valid;                /* TLV 0x10, optional, 1 to 600000 */
    uint32_t timeout_ms;
    uint8_t routes_valid;                    /* TLV 0x11, optional */
    uint32_t routes_len;
    zel_example_route routes[ZEL_EXAMPLE_ROUTES_MAX];
    uint8_t label_valid;                     /* TLV 0x12, optional */
    uint16_t label[ZEL_EXAMPLE_LABEL_MAX + 1];
} zel_example_set_config_req;

/* Response SET_CONFIG. */
typedef struct zel_example_set_config_resp {
    zel_example_resp resp;                   /* TLV 0x02 */
    uint8_t applied_revision_valid;          /* TLV 0x10, optional */
    uint32_t applied_revision;
} zel_example_set_config_resp;

/* Request GET_CONFIG. */
typedef struct zel_example_get_config_req {
    uint32_t device_id;                      /* TLV 0x01 */
} zel_example_get_config_req;

/* Response GET_CONFIG. */
typedef struct zel_example_get_config_resp {
    zel_example_resp resp;                   /* TLV 0x02 */
    uint8_t port_valid;                      /* TLV 0x10, optional */
    uint16_t port;
    uint8_t name_valid;                      /* TLV 0x11, optional */
    char name[ZEL_EXAMPLE_NAME_MAX + 1];
    uint8_t mode_valid;                      /* TLV 0x12, optional */
    int32_t mode;                            /* zel_example_mode */
} zel_example_get_config_resp;

/* Indication LINK_STATE. */
typedef struct zel_example_link_state_ind {
    uint32_t device_id;                      /* TLV 0x01 */
    int32_t state;                           /* TLV 0x02, zel_example_link */
    uint8_t uptime_ms_valid;                 /* TLV 0x10, optional */
    uint64_t uptime_ms;
} zel_example_link_state_ind;

/* Indication HEARTBEAT, of the base service. */
typedef struct zel_example_heartbeat_ind {
    uint32_t sequence;                       /* TLV 0x01 */
} zel_example_heartbeat_ind;

/* ------------------------------------------------------------------------
 * The service objects. They are writable: linking the device service to
 * its parent with zel_idl_inherit_service_object stores into it.
 * ---------------------------------------------------------------------- */
extern zel_idl_service_object zel_example_device_service;
extern zel_idl_service_object zel_example_base_service;

#ifdef __cplusplus
}
#endif

#endif /* ZEL_EXAMPLE_SERVICE_H */
