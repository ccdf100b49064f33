/*
 * zel_idl.h - public interface of libzel_encdec.
 *
 * The library converts, message by message, between C structures and a
 * compact type-length-value (TLV) payload, driven by the generated
 * description tables of a service. It runs in the caller's thread, keeps no
 * state, allocates nothing and performs no I/O. Every multi-byte number in
 * descriptors and on the wire is little-endian; the hosts served are
 * little-endian.
 *
 * This header compiles as C99 (strict ISO C included) and as C++.
 */
#ifndef ZEL_IDL_H
#define ZEL_IDL_H

#include <setjmp.h>
#include <stdint.h>

#if defined(_WIN32)
#define ZEL_IDL_API
#else
#define ZEL_IDL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Status codes. Every function that can fail returns a signed 32-bit status:
 * 0 on success, one of the codes below, or (from decoding only) the positive
 * result of a value-check function cut to a signed 8-bit value.
 * ---------------------------------------------------------------------- */
#define ZEL_IDL_OK 0
#define ZEL_IDL_E_NO_ROOM (-41)      /* C structure or output buffer too small */
#define ZEL_IDL_E_TOO_MANY (-42)     /* count or text length above its bound */
#define ZEL_IDL_E_NO_MESSAGE (-43)   /* (kind, id) held by no service of the chain */
#define ZEL_IDL_E_TLV_REPEATED (-44) /* a listed TLV type arrived twice */
#define ZEL_IDL_E_LENGTH (-45)       /* lengths do not fit, wire or C structure */
#define ZEL_IDL_E_TLV_MISSING (-46)  /* a mandatory TLV did not arrive */
#define ZEL_IDL_E_ARGUMENT (-47)     /* null pointer, kind above 2, bad buffer */
#define ZEL_IDL_E_REVISION (-48)     /* table_revision outside 1 to 6 */
#define ZEL_IDL_E_TLV_UNKNOWN (-49)  /* an unlisted TLV type below 16 arrived */
#define ZEL_IDL_E_REVISION_OLD (-50) /* the operation needs table_revision 5+ */
#define ZEL_IDL_E_VALUE_CHECK (-51)  /* a value check refused a value (encoding) */

/* ------------------------------------------------------------------------
 * Element descriptors: type codes (flag bits 0-2) and flags.
 * ---------------------------------------------------------------------- */
#define ZEL_IDL_T_PLAIN_1 0u
#define ZEL_IDL_T_PLAIN_2 1u
#define ZEL_IDL_T_PLAIN_4 2u
#define ZEL_IDL_T_PLAIN_8 3u
#define ZEL_IDL_T_ENUM_1 4u
#define ZEL_IDL_T_ENUM_2 5u
#define ZEL_IDL_T_STRING 6u
#define ZEL_IDL_T_STRUCT 7u
#define ZEL_IDL_T_MASK 0x07u

#define ZEL_IDL_F_EXT1 0x08u
#define ZEL_IDL_F_VARLEN 0x10u
#define ZEL_IDL_F_COUNT16 0x20u
#define ZEL_IDL_F_ARRAY 0x40u
#define ZEL_IDL_F_OFFSET16 0x80u
#define ZEL_IDL_F_WIDE_STRING 0x100u
#define ZEL_IDL_F_OFFSET24 0x200u
#define ZEL_IDL_F_UNSIGNED 0x400u
#define ZEL_IDL_F_COUNT_FROM_TLV 0x800u
#define ZEL_IDL_F_SPLIT_COUNT 0x1000u
#define ZEL_IDL_F_SPLIT_DATA 0x2000u
#define ZEL_IDL_F_COUNT32 0x4000u
#define ZEL_IDL_F_EXT2 0x8000u
#define ZEL_IDL_F_VALUE_CHECK 0x400000u

/* The byte that ends the member list of every aggregate type. */
#define ZEL_IDL_END_OF_STRUCT 0x20u

/* TLV list entry header bits. */
#define ZEL_IDL_TLV_LAST 0x80u
#define ZEL_IDL_TLV_OPTIONAL 0x40u
#define ZEL_IDL_TLV_LOW_MASK 0x0Fu

/* Value-check results. */
#define ZEL_IDL_VC_ACCEPT 0
#define ZEL_IDL_VC_REPLACED (-1)
#define ZEL_IDL_VC_REJECT (-2)

/* ------------------------------------------------------------------------
 * Description tables, as a table generator emits them. Fields lie in the
 * order given at natural alignment; the library only reads them, except
 * parent_service, which zel_idl_inherit_service_object writes.
 * ---------------------------------------------------------------------- */

/* A value-check function receives the address of an 8-byte value buffer,
 * aligned for a 64-bit integer, holding one item (zero-extended plain bytes,
 * or the 32-bit value of an enum). It returns 0 to accept, -1 after
 * replacing the value in the buffer (decoding only), -2 to reject (decoding
 * only), or a positive failure status. */
typedef int32_t (*zel_idl_value_check_fn)(void *value);

typedef struct zel_idl_type_entry {
    uint32_t c_size;         /* C size of the aggregate, the stride of its arrays */
    const uint8_t *elements; /* member descriptors, then ZEL_IDL_END_OF_STRUCT */
} zel_idl_type_entry;

typedef struct zel_idl_message_entry {
    uint32_t c_struct_size;  /* size of the message's C structure */
    const uint8_t *tlv_list; /* the message's TLV list, or null */
} zel_idl_message_entry;

typedef struct zel_idl_type_table_object {
    uint32_t generator_word0; /* belong to the generator; never read */
    uint32_t generator_word1;
    const zel_idl_type_entry *types;       /* by type index of a struct reference */
    const zel_idl_message_entry *messages; /* by message number of a msg_ref */
    const struct zel_idl_type_table_object *const *ref_tables; /* by 4-bit slot */
    const zel_idl_value_check_fn *value_checks; /* by value-check index */
} zel_idl_type_table_object;

typedef struct zel_idl_msg_index_entry {
    uint16_t msg_id;      /* sorted ascending within one index array */
    uint16_t msg_ref;     /* bits 12-15 slot, bits 0-11 message number */
    uint16_t max_msg_len; /* largest encoded length of the message */
} zel_idl_msg_index_entry;

typedef struct zel_idl_service_object {
    uint32_t table_revision; /* 1 to 6; 5 and above carry the last two fields */
    uint32_t idl_version;
    uint32_t service_id;
    uint32_t max_service_len;
    uint16_t msg_counts[3];                      /* per message kind 0, 1, 2 */
    const zel_idl_msg_index_entry *msg_index[3]; /* per message kind */
    const zel_idl_type_table_object *type_table; /* the service's own */
    /* Revision 5 and above only. */
    uint32_t idl_minor_version;
    const struct zel_idl_service_object *parent_service;
} zel_idl_service_object;

/* ------------------------------------------------------------------------
 * The error frame. Operations that can fail deep inside a walk of the tables
 * abort through a frame instead of returning codes. zel_idl_find_msg,
 * zel_idl_decode_verify_mandatory and zel_idl_message_decode_v6 use the
 * caller's frame; set one up like this:
 *
 *     zel_idl_error_frame frame;
 *     if (ZEL_IDL_ABORTED(&frame))
 *         return ZEL_IDL_FRAME_STATUS(&frame);   // a call failed
 *     entry = zel_idl_find_msg(service, kind, id, &frame, &table);
 *
 * ZEL_IDL_ABORTED sets the frame up and is false; when a call later aborts
 * through the frame, control comes back to it and it is true, with the
 * (non-zero) status in ZEL_IDL_FRAME_STATUS. Use it only as the whole
 * condition of an if, and only while the function that set it up is still
 * running. The set-up does not save the signal mask. Locals of the setting
 * function that change after the set-up and are read after an abort must be
 * volatile.
 * ---------------------------------------------------------------------- */
/* sigsetjmp and sigjmp_buf are POSIX: a strict ISO C program (say -std=c99
 * without _POSIX_C_SOURCE) does not see them. The frame keeps one layout
 * either way: where sigjmp_buf is hidden, the C libraries served (glibc,
 * musl) define it as jmp_buf, which is then used in its place. The frame
 * macros exist only where sigsetjmp is declared (ZEL_IDL_HAVE_FRAME_MACROS);
 * a strict ISO C program can still encode, decode and query. */
#if (defined(__GLIBC__) && !defined(__USE_POSIX)) ||                                   \
    (!defined(__GLIBC__) && !defined(__BIONIC__) && !defined(__APPLE__) &&               \
     defined(__STRICT_ANSI__) && !defined(_POSIX_SOURCE) && !defined(_POSIX_C_SOURCE) && \
     !defined(_XOPEN_SOURCE) && !defined(_GNU_SOURCE) && !defined(_BSD_SOURCE) &&        \
     !defined(_DEFAULT_SOURCE))
#define ZEL_IDL_FRAME_ENV_ jmp_buf
#else
#define ZEL_IDL_FRAME_ENV_ sigjmp_buf
#define ZEL_IDL_HAVE_FRAME_MACROS 1
#endif

typedef struct zel_idl_error_frame {
    ZEL_IDL_FRAME_ENV_ env;
    volatile int32_t status;
} zel_idl_error_frame;

#ifdef ZEL_IDL_HAVE_FRAME_MACROS
#define ZEL_IDL_ABORTED(frame) (sigsetjmp((frame)->env, 0) != 0)
#endif
#define ZEL_IDL_FRAME_STATUS(frame) ((int32_t)(frame)->status)

/* ------------------------------------------------------------------------
 * Message encoding and decoding.
 * ---------------------------------------------------------------------- */

/* Encodes the C structure of message (kind, msg_id) into msg_buf and stores
 * the payload length through msg_len. Returns 0 or a failure status; on
 * failure msg_len is not written and msg_buf may hold a partial payload. */
ZEL_IDL_API int32_t zel_idl_message_encode(const zel_idl_service_object *service,
                                           uint32_t kind, uint32_t msg_id,
                                           const void *c_struct, uint32_t c_struct_len,
                                           uint8_t *msg_buf, uint32_t msg_buf_len,
                                           uint32_t *msg_len);

/* Decodes the payload msg_buf into the C structure of message (kind,
 * msg_id). The first c_struct_size bytes of c_struct are cleared first.
 * Returns 0, a failure status, or the status of a value-check function. */
ZEL_IDL_API int32_t zel_idl_message_decode(const zel_idl_service_object *service,
                                           uint32_t kind, uint32_t msg_id,
                                           const uint8_t *msg_buf, uint32_t msg_buf_len,
                                           void *c_struct, uint32_t c_struct_len);

/* As zel_idl_message_decode, without the argument and revision checks, with
 * the caller's frame: returns only on success, aborts through frame
 * otherwise. */
ZEL_IDL_API void zel_idl_message_decode_v6(const zel_idl_service_object *service,
                                           uint32_t kind, uint32_t msg_id,
                                           const uint8_t *msg_buf, uint32_t msg_buf_len,
                                           void *c_struct, uint32_t c_struct_len,
                                           zel_idl_error_frame *frame);

/* Looks tlv_type up in a TLV list. Returns the address of the entry's
 * element descriptor and stores its mode (0 mandatory, else the valid-flag
 * distance) through tlv_mode, or returns null (list null or type not
 * listed) and leaves tlv_mode untouched. */
ZEL_IDL_API const uint8_t *zel_idl_decode_find_tlv(const uint8_t *tlv_list, uint32_t tlv_type,
                                                   uint32_t *tlv_mode);

/* Checks that seen[t] is non-zero for every mandatory TLV type t of the
 * list; aborts through frame with ZEL_IDL_E_TLV_MISSING otherwise. */
ZEL_IDL_API void zel_idl_decode_verify_mandatory(const uint8_t *tlv_list, const uint8_t *seen,
                                                 zel_idl_error_frame *frame);

/* ------------------------------------------------------------------------
 * Lookup and inheritance.
 * ---------------------------------------------------------------------- */

/* Finds message (kind, msg_id) in the service chain and returns its entry;
 * stores the type table object that holds it through type_table_out unless
 * that is null. Aborts through frame with ZEL_IDL_E_ARGUMENT (null service,
 * kind above 2) or ZEL_IDL_E_NO_MESSAGE. Checks no table_revision. */
ZEL_IDL_API const zel_idl_message_entry *zel_idl_find_msg(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
    zel_idl_error_frame *frame, const zel_idl_type_table_object **type_table_out);

/* Returns the next service of the chain: the parent of a service of
 * revision 5 or above, else null. */
ZEL_IDL_API const zel_idl_service_object *zel_idl_get_inherited_service_object(
    const zel_idl_service_object *service);

/* Makes parent the parent of service. Returns 0, ZEL_IDL_E_ARGUMENT (null
 * pointer, the same object twice, a parent that has a parent of its own),
 * ZEL_IDL_E_REVISION_OLD (a revision of 4 or less) or ZEL_IDL_E_REVISION (a
 * revision above 6). */
ZEL_IDL_API int32_t zel_idl_inherit_service_object(zel_idl_service_object *service,
                                                   const zel_idl_service_object *parent);

/* ------------------------------------------------------------------------
 * Metadata queries. Each stores its answer through out and returns 0, or
 * returns a failure status and leaves out untouched (but see
 * zel_idl_get_max_c_struct_len).
 * ---------------------------------------------------------------------- */
ZEL_IDL_API int32_t zel_idl_get_idl_version(const zel_idl_service_object *service, uint32_t *out);
/* Needs revision 5 or above: ZEL_IDL_E_REVISION_OLD otherwise. */
ZEL_IDL_API int32_t zel_idl_get_idl_minor_version(const zel_idl_service_object *service,
                                                  uint32_t *out);
ZEL_IDL_API int32_t zel_idl_get_service_id(const zel_idl_service_object *service, uint32_t *out);
ZEL_IDL_API int32_t zel_idl_get_max_service_len(const zel_idl_service_object *service,
                                                uint32_t *out);
/* The C structure size of message (kind, msg_id). */
ZEL_IDL_API int32_t zel_idl_get_message_c_struct_len(const zel_idl_service_object *service,
                                                     uint32_t kind, uint32_t msg_id,
                                                     uint32_t *out);
/* The largest encoded length of message (kind, msg_id). */
ZEL_IDL_API int32_t zel_idl_get_max_message_len(const zel_idl_service_object *service,
                                                uint32_t kind, uint32_t msg_id, uint32_t *out);
/* The largest C structure size of all messages of the service chain. Stores
 * 0 through out before it checks the revision. */
ZEL_IDL_API int32_t zel_idl_get_max_c_struct_len(const zel_idl_service_object *service,
                                                 uint32_t *out);

/* ------------------------------------------------------------------------
 * Standard response TLV: type 2, length 4, result and error little-endian.
 * ---------------------------------------------------------------------- */

/* Writes the 7-byte response TLV at buf. Returns 0, or ZEL_IDL_E_ARGUMENT
 * (buf null or buf_len below 7) without writing anything. */
ZEL_IDL_API int32_t zel_idl_encode_resp_tlv(uint16_t result, uint16_t error, uint8_t *buf,
                                            uint32_t buf_len);

/* Returns 7, the size of the standard response TLV. */
ZEL_IDL_API uint32_t zel_idl_get_std_resp_tlv_len(void);

#ifdef __cplusplus
}
#endif

#endif /* ZEL_IDL_H */
