/*
 * zel_idl_verify.h - the table verifier of libzel_encdec.
 *
 * The encoder and the decoder trust their description tables: no slot,
 * index, flag combination, offset or size in them is checked while a message
 * is converted. zel_idl_verify_service checks, once, that a service's tables
 * keep every rule the library relies on, and says where the first broken
 * rule is. Tables it accepts, with any payload and any caller structure of
 * the message's size, cannot make the library crash, hang, or read or write
 * outside the caller's buffers.
 *
 * Call it from a generator's tests, from a service's start-up in a debug
 * build, or on tables of unknown origin (tools/zel-verify does so for a
 * shared object). It allocates nothing, performs no I/O, keeps no state and
 * only reads the tables, so it may run on one thread while others encode and
 * decode with the same tables. Its time is bounded by the size of the
 * tables: a cycle of parent links or of aggregate references is reported,
 * not followed. It needs some 13 KB of stack, and about 1 KB more for each
 * level of aggregate nesting (x86-64).
 *
 * This header compiles as C99 and as C++.
 */
#ifndef ZEL_IDL_VERIFY_H
#define ZEL_IDL_VERIFY_H

#include <stdint.h>

#include "zel_idl.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Counts the tables do not record.
 *
 * The tables hold no count for these, so without help the verifier cannot
 * tell whether an index stays inside its array or a byte list ends where it
 * should:
 *   - how many entries table->types, table->messages, table->ref_tables and
 *     table->value_checks have: a type index, message number, slot or
 *     value-check index is then only checked to name a non-null entry (for
 *     ref_tables and value_checks) or not checked against any length (types,
 *     messages), and the messages array of a service's own type table is not
 *     known to hold msg_counts[0] + msg_counts[1] + msg_counts[2] entries;
 *   - how long a TLV list or an aggregate's member list really is: a list
 *     whose ZEL_IDL_TLV_LAST entry or ZEL_IDL_END_OF_STRUCT marker is
 *     missing is then read past its end, as the library itself would read
 *     it (a TLV list is still given up after 256 entries, since a longer one
 *     must list a type twice).
 * A zel_idl_table_bounds record supplies them for one type table object;
 * the schema compiler emits an array of them beside the tables it
 * generates (NAME_table_bounds, NAME_table_bounds_count). With a record for
 * every type table object reached, the tables are checked completely.
 * ---------------------------------------------------------------------- */
typedef struct zel_idl_table_bounds {
    const zel_idl_type_table_object *table; /* the object these counts describe */
    uint32_t type_count;        /* entries of table->types */
    uint32_t message_count;     /* entries of table->messages */
    uint32_t ref_table_count;   /* entries of table->ref_tables */
    uint32_t value_check_count; /* entries of table->value_checks */
    const uint32_t *type_elements_len;    /* per type: bytes of its member list, end marker included; or null */
    const uint32_t *message_tlv_list_len; /* per message: bytes of its TLV list; or null */
} zel_idl_table_bounds;

/* ------------------------------------------------------------------------
 * Statuses: the rule that is broken. They lie from -60 down, apart from the
 * library's -41 to -51. ZEL_IDL_E_ARGUMENT (-47) means a null service.
 * ---------------------------------------------------------------------- */

/* Service objects and the service chain. */
#define ZEL_IDL_E_TBL_REVISION (-60)      /* table_revision outside 1 to 6 */
#define ZEL_IDL_E_TBL_MISSING (-61)       /* a null msg_index, type_table, ref_tables or messages array that is needed */
#define ZEL_IDL_E_TBL_ID_ORDER (-62)      /* msg_ids of one kind not strictly ascending */
#define ZEL_IDL_E_TBL_SLOT (-63)          /* a slot whose ref_tables entry is null or past the array */
#define ZEL_IDL_E_TBL_MESSAGE_NUMBER (-64) /* a message number past the messages array */
#define ZEL_IDL_E_TBL_MESSAGE_COUNT (-65) /* own messages array shorter than the three msg_counts */
#define ZEL_IDL_E_TBL_MAX_MSG_LEN (-66)   /* max_msg_len below the largest encoding */
#define ZEL_IDL_E_TBL_MAX_SERVICE_LEN (-67) /* max_service_len below the largest encoding */
#define ZEL_IDL_E_TBL_CHAIN_CYCLE (-68)   /* the parent chain comes back to a service */

/* TLV lists. */
#define ZEL_IDL_E_TBL_LIST_HEADER (-70)   /* entry header bits 4-5 not 0 */
#define ZEL_IDL_E_TBL_LIST_ORDER (-71)    /* a mandatory entry after an optional one */
#define ZEL_IDL_E_TBL_TLV_TWICE (-72)     /* a TLV type listed twice */
#define ZEL_IDL_E_TBL_LIST_END (-73)      /* no last-entry mark (or end marker) within the list's length */
#define ZEL_IDL_E_TBL_LIST_LENGTH (-74)   /* a list ends before the length its bounds give */
#define ZEL_IDL_E_TBL_TLV_TOO_LONG (-75)  /* a TLV value could exceed 65535 bytes */

/* Element descriptors. */
#define ZEL_IDL_E_TBL_FLAGS (-80)         /* a flag combination the format does not allow */
#define ZEL_IDL_E_TBL_TRUNCATED (-81)     /* the fields the flags announce run past the list */
#define ZEL_IDL_E_TBL_MARKER (-82)        /* an end-of-struct byte where an element must stand */
#define ZEL_IDL_E_TBL_VALUE_CHECK (-83)   /* a value-check index that names no function */
#define ZEL_IDL_E_TBL_TYPE_INDEX (-84)    /* a type index past the types array */
#define ZEL_IDL_E_TBL_SPLIT (-85)         /* split count and data unpaired, out of order or on different length fields */
#define ZEL_IDL_E_TBL_COUNT_FROM_TLV (-86) /* a count-from-length element not the last read from its TLV */
#define ZEL_IDL_E_TBL_TYPE_CYCLE (-87)    /* an aggregate contains itself */
#define ZEL_IDL_E_TBL_NESTING (-88)       /* aggregates nested deeper than ZEL_IDL_VERIFY_MAX_DEPTH */

/* Layout in the C structure. */
#define ZEL_IDL_E_TBL_EXTENT (-90)        /* items, valid flag or C length field outside the structure */
#define ZEL_IDL_E_TBL_OVERLAP (-91)       /* two extents of one structure overlap */
#define ZEL_IDL_E_TBL_EMPTY_TYPE (-92)    /* an aggregate with no member or no member list */
#define ZEL_IDL_E_TBL_WORK (-93)          /* a message's elements take more than ZEL_IDL_VERIFY_MAX_WORK steps */

/* The largest encoding, which max_msg_len must at least hold and which a
 * table generator emits there: the sum, over every entry of the message's
 * TLV list (optional ones counted as present), of 3 header bytes and the
 * TLV's largest value. An element's largest encoding is its length prefix,
 * if it has one, and then its bound of items (one item without
 * ZEL_IDL_F_ARRAY): 1, 2, 4 or 8 bytes for the plain types, 1 or 2 for the
 * enums, 1 per character, the members' largest encodings summed for an
 * aggregate. A prefix is 1 byte, 2 with ZEL_IDL_F_COUNT16, 4 with
 * ZEL_IDL_F_COUNT32; variable arrays and wide strings have one unless they
 * hold ZEL_IDL_F_COUNT_FROM_TLV or ZEL_IDL_F_SPLIT_DATA (a
 * ZEL_IDL_F_SPLIT_COUNT element is the prefix alone); strings have one only
 * as members of an aggregate, without ZEL_IDL_F_SPLIT_DATA or
 * ZEL_IDL_F_COUNT_FROM_TLV. No TLV value may exceed 65535 bytes, and
 * max_service_len must hold the largest encoding of each message of the
 * service's own msg_index (inherited messages count in their own service).
 * Layout: every field at its bound (a text's field holds bound + 1
 * characters or units), valid flag (1 byte) and C length field (4 bytes)
 * lies inside c_struct_size or the aggregate's c_size, and none overlaps
 * another, but for the length field a split count shares with its data.
 * Work: an encoding or decoding of one message takes at most
 * ZEL_IDL_VERIFY_MAX_WORK element steps, counting every element of the TLV
 * list as one and every aggregate item at the bound as one plus its
 * members' steps. Payload bytes do not bound it: aggregates whose members
 * put nothing on the wire (fixed arrays of bound 0) can be walked in arrays
 * of arrays without reading a byte. */

/* Aggregate levels the verifier follows below a TLV, and that a report's
 * member path holds. */
#define ZEL_IDL_VERIFY_MAX_DEPTH 16u

/* Element steps one message may take (see above): far beyond any message
 * whose items carry payload bytes, since 65535 bytes bound those. */
#define ZEL_IDL_VERIFY_MAX_WORK 0x1000000u

/* A report field that does not apply. */
#define ZEL_IDL_VERIFY_NONE 0xFFFFFFFFu

/* ------------------------------------------------------------------------
 * The report: the first rule broken and where. Every field is written by
 * each call; a field that does not apply to the rule holds
 * ZEL_IDL_VERIFY_NONE (or null).
 * ---------------------------------------------------------------------- */
typedef struct zel_idl_verify_report {
    int32_t status;   /* 0, or the ZEL_IDL_E_TBL_* code of the rule broken */
    const char *text; /* short static text naming the rule; "sound" for 0 */

    /* The service of the chain where the rule breaks, and how many parent
     * links lie between it and the service verified (0: that service). */
    const zel_idl_service_object *service;
    uint32_t chain_depth;

    /* The message: kind, id, and position of its entry in msg_index[kind]. */
    uint32_t kind;
    uint32_t msg_id;
    uint32_t index_position;

    /* The TLV: its type, and the ordinal of its entry in the TLV list. */
    uint32_t tlv_type;
    uint32_t tlv_entry;

    /* The member path below the TLV's element: path[i] is the ordinal of
     * the member, in its aggregate's member list, at nesting level i (0 is
     * a member of the TLV's aggregate). path_len levels are used. */
    uint32_t path_len;
    uint32_t path[ZEL_IDL_VERIFY_MAX_DEPTH];

    /* The byte list where the rule breaks: the message's TLV list (type_index
     * NONE), or the member list of type type_index of table. byte_offset is
     * the offset, from the start of that list, of the entry, descriptor or
     * field at fault. */
    const zel_idl_type_table_object *table;
    uint32_t type_index;
    uint32_t byte_offset;

    /* For size rules: what the tables hold and what the rule needs (for
     * ZEL_IDL_E_TBL_MAX_MSG_LEN, max_msg_len and the largest encoding; for
     * ZEL_IDL_E_TBL_EXTENT, the extent's end and the structure's size). */
    uint32_t found;
    uint32_t needed;
} zel_idl_verify_report;

/* Verifies every table reachable from service, its parent chain included.
 * bounds (bounds_count records, or null with 0) supplies the counts above;
 * each type table object reached is looked up in it by its table pointer.
 * Returns 0 when every rule holds, else the status of the first rule broken
 * (also in report->status); report may be null. ZEL_IDL_E_ARGUMENT for a
 * null service, or for null bounds with a non-zero count. */
ZEL_IDL_API int32_t zel_idl_verify_service(const zel_idl_service_object *service,
                                           const zel_idl_table_bounds *bounds,
                                           uint32_t bounds_count,
                                           zel_idl_verify_report *report);

#ifdef __cplusplus
}
#endif

#endif /* ZEL_IDL_VERIFY_H */
