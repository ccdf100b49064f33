/*
 * zel_idl_names.h - the names table that zelc emits beside a schema's
 * description tables on request (`zelc --names`), for tools that show
 * messages to people: the names of messages, TLVs, aggregate members and
 * enum constants, and the element counts the tables themselves do not
 * record.
 *
 * One zel_idl_table_names per schema file, PREFIX_names, describes that
 * file's type table object. Arrays run parallel to the tables:
 *   types[i]              names types[i] of the type table object;
 *   types[i].members[j]   the j-th member descriptor of that type's element
 *                         list (a member whose count travels apart is two
 *                         descriptors, both under the member's name);
 *   messages[i]           names messages[i] of the type table object;
 *   messages[i].tlvs[j]   the j-th entry of that message's TLV list;
 *   value_check_names[i]  the function at value_checks[i].
 * An element whose value is an enum points at the enum's names.
 *
 * This header compiles as C99 and as C++.
 */
#ifndef ZEL_IDL_NAMES_H
#define ZEL_IDL_NAMES_H

#include <stdint.h>

#include "zel_idl.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct zel_idl_enum_value_name {
    int32_t value;
    const char *name;
} zel_idl_enum_value_name;

typedef struct zel_idl_enum_names {
    const char *name;
    uint32_t wire_size;   /* 1 or 2 bytes on the wire */
    uint32_t is_unsigned; /* 1: widened without sign when decoded */
    uint32_t value_count;
    const zel_idl_enum_value_name *values;
} zel_idl_enum_names;

typedef struct zel_idl_element_name {
    const char *name;
    const zel_idl_enum_names *enum_names; /* the element's enum, or null */
} zel_idl_element_name;

typedef struct zel_idl_type_names {
    const char *name;
    uint32_t member_count; /* descriptors in the type's element list */
    const zel_idl_element_name *members;
} zel_idl_type_names;

typedef struct zel_idl_tlv_name {
    uint32_t tlv_type;
    zel_idl_element_name element;
} zel_idl_tlv_name;

typedef struct zel_idl_message_names {
    uint32_t kind; /* 0 request, 1 response, 2 indication */
    uint32_t msg_id;
    const char *name;
    uint32_t tlv_count; /* entries of the message's TLV list */
    const zel_idl_tlv_name *tlvs;
} zel_idl_message_names;

typedef struct zel_idl_table_names {
    const zel_idl_type_table_object *table;   /* the object these names describe */
    const zel_idl_service_object *service;    /* the file's service, or null */
    const char *name;                         /* the service's (or common file's) name */
    uint32_t type_count;
    const zel_idl_type_names *types;
    uint32_t message_count;
    const zel_idl_message_names *messages;
    uint32_t ref_table_count;
    uint32_t value_check_count;
    const char *const *value_check_names;
    uint32_t enum_count;
    const zel_idl_enum_names *enums;
} zel_idl_table_names;

#ifdef __cplusplus
}
#endif

#endif /* ZEL_IDL_NAMES_H */
