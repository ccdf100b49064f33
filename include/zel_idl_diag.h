/*
 * zel_idl_diag.h - where and why a message encode or decode failed.
 *
 * zel_idl_message_decode_diag and zel_idl_message_encode_diag take the
 * arguments of zel_idl_message_decode and zel_idl_message_encode, return
 * exactly the status those return, and on failure fill a record of the
 * caller's: the TLV, the payload offsets, the member path through nested
 * aggregates and a short text naming the check that failed. The plain
 * functions are untouched by this: a failed call is walked a second time,
 * by the same code built to note what it passes, to find the place.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef ZEL_IDL_DIAG_H
#define ZEL_IDL_DIAG_H

#include <stdint.h>

#include "zel_idl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How far the record could place the failure (zel_idl_diag.where). */
#define ZEL_IDL_DIAG_OK 0u      /* the call succeeded; nothing else is set */
#define ZEL_IDL_DIAG_CALL 1u    /* the arguments, the service or the message as a whole */
#define ZEL_IDL_DIAG_TLV 2u     /* a TLV: tlv_type (if known) and tlv_offset are set */
#define ZEL_IDL_DIAG_ELEMENT 3u /* an element of a TLV's value: offset and path set too */
#define ZEL_IDL_DIAG_UNKNOWN 4u /* the second walk did not fail as the call did */

/* Offsets and types the record does not know. */
#define ZEL_IDL_DIAG_NONE 0xFFFFFFFFu

/* Aggregate levels the path records; deeper levels are counted in depth
 * but not stored. */
#define ZEL_IDL_DIAG_MAX_DEPTH 8

/* One level of the path: the member's place in its aggregate's member
 * list (0 first) and the item of the aggregate array it belongs to (0 for
 * an aggregate that is not an array). */
typedef struct zel_idl_diag_step {
    uint32_t member;
    uint32_t item;
} zel_idl_diag_step;

typedef struct zel_idl_diag {
    int32_t status;          /* what the call returned */
    uint32_t where;          /* ZEL_IDL_DIAG_* */
    uint32_t tlv_type;       /* the failing TLV's type, or ZEL_IDL_DIAG_NONE */
    uint32_t tlv_offset;     /* offset of its header in the payload (decode) or the
                                output (encode), or ZEL_IDL_DIAG_NONE */
    uint32_t offset;         /* decode: payload offset of the failing element's first
                                byte; encode: the output offset reached, where the
                                failing element's bytes begin; or ZEL_IDL_DIAG_NONE */
    uint32_t item;           /* the item of the failing element whose value check
                                failed (0 first), or ZEL_IDL_DIAG_NONE */
    uint32_t depth;          /* aggregate levels between the TLV's value and the
                                failing element; 0 for the value itself */
    zel_idl_diag_step path[ZEL_IDL_DIAG_MAX_DEPTH]; /* from the TLV's value inward */
    const char *check;       /* static text naming the failed check; null on success */
} zel_idl_diag;

/* zel_idl_message_decode, noting where a failure lies in diag (may be null:
 * then the call is the plain one). */
ZEL_IDL_API int32_t zel_idl_message_decode_diag(const zel_idl_service_object *service,
                                                uint32_t kind, uint32_t msg_id,
                                                const uint8_t *msg_buf, uint32_t msg_buf_len,
                                                void *c_struct, uint32_t c_struct_len,
                                                zel_idl_diag *diag);

/* zel_idl_message_encode, noting where a failure lies in diag (may be null). */
ZEL_IDL_API int32_t zel_idl_message_encode_diag(const zel_idl_service_object *service,
                                                uint32_t kind, uint32_t msg_id,
                                                const void *c_struct, uint32_t c_struct_len,
                                                uint8_t *msg_buf, uint32_t msg_buf_len,
                                                uint32_t *msg_len, zel_idl_diag *diag);

#ifdef __cplusplus
}
#endif

#endif /* ZEL_IDL_DIAG_H */
