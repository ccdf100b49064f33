// The table records are shared with tables that callers have already
// compiled: a header change that moves a field or changes a size breaks
// them silently. Every offset and size is stated for both pointer sizes the
// library serves (32-bit ARM and i386; x86-64), so the build on each target
// fails at once if the header drifts from the generator's layout.
#include <cstddef>
#include <cstdint>

#include "zel_idl.h"

namespace {

static_assert(sizeof(void *) == 4 || sizeof(void *) == 8, "only 32- and 64-bit targets");
constexpr bool kPtr32 = sizeof(void *) == 4;

// The value on a 32-bit target, or on a 64-bit one.
constexpr std::size_t by_ptr(std::size_t on32, std::size_t on64) { return kPtr32 ? on32 : on64; }

#define ZEL_LAYOUT(type, field, on32, on64) \
    static_assert(offsetof(type, field) == by_ptr(on32, on64), #type "." #field " moved")
#define ZEL_SIZE(type, on32, on64) \
    static_assert(sizeof(type) == by_ptr(on32, on64), "size of " #type " changed")
#define ZEL_ALIGN(type, on32, on64) \
    static_assert(alignof(type) == by_ptr(on32, on64), "alignment of " #type " changed")

static_assert(sizeof(zel_idl_value_check_fn) == sizeof(void *));

ZEL_LAYOUT(zel_idl_type_entry, c_size, 0, 0);
ZEL_LAYOUT(zel_idl_type_entry, elements, 4, 8);
ZEL_SIZE(zel_idl_type_entry, 8, 16);
ZEL_ALIGN(zel_idl_type_entry, 4, 8);

ZEL_LAYOUT(zel_idl_message_entry, c_struct_size, 0, 0);
ZEL_LAYOUT(zel_idl_message_entry, tlv_list, 4, 8);
ZEL_SIZE(zel_idl_message_entry, 8, 16);
ZEL_ALIGN(zel_idl_message_entry, 4, 8);

ZEL_LAYOUT(zel_idl_type_table_object, generator_word0, 0, 0);
ZEL_LAYOUT(zel_idl_type_table_object, generator_word1, 4, 4);
ZEL_LAYOUT(zel_idl_type_table_object, types, 8, 8);
ZEL_LAYOUT(zel_idl_type_table_object, messages, 12, 16);
ZEL_LAYOUT(zel_idl_type_table_object, ref_tables, 16, 24);
ZEL_LAYOUT(zel_idl_type_table_object, value_checks, 20, 32);
ZEL_SIZE(zel_idl_type_table_object, 24, 40);
ZEL_ALIGN(zel_idl_type_table_object, 4, 8);

// Three u16 and no padding: index arrays are packed six bytes apart.
ZEL_LAYOUT(zel_idl_msg_index_entry, msg_id, 0, 0);
ZEL_LAYOUT(zel_idl_msg_index_entry, msg_ref, 2, 2);
ZEL_LAYOUT(zel_idl_msg_index_entry, max_msg_len, 4, 4);
ZEL_SIZE(zel_idl_msg_index_entry, 6, 6);
ZEL_ALIGN(zel_idl_msg_index_entry, 2, 2);

// msg_counts ends at 22; the pointers after it start on their alignment.
ZEL_LAYOUT(zel_idl_service_object, table_revision, 0, 0);
ZEL_LAYOUT(zel_idl_service_object, idl_version, 4, 4);
ZEL_LAYOUT(zel_idl_service_object, service_id, 8, 8);
ZEL_LAYOUT(zel_idl_service_object, max_service_len, 12, 12);
ZEL_LAYOUT(zel_idl_service_object, msg_counts, 16, 16);
ZEL_LAYOUT(zel_idl_service_object, msg_index, 24, 24);
ZEL_LAYOUT(zel_idl_service_object, type_table, 36, 48);
ZEL_LAYOUT(zel_idl_service_object, idl_minor_version, 40, 56);
ZEL_LAYOUT(zel_idl_service_object, parent_service, 44, 64);
ZEL_SIZE(zel_idl_service_object, 48, 72);
ZEL_ALIGN(zel_idl_service_object, 4, 8);
static_assert(sizeof(zel_idl_service_object::msg_counts) == 6);
static_assert(sizeof(zel_idl_service_object::msg_index) == by_ptr(12, 24));

// A revision 1-4 object may end right after type_table; nothing the library
// reads from such an object may lie beyond this point.
static_assert(offsetof(zel_idl_service_object, type_table) + sizeof(void *) == by_ptr(40, 56));

#undef ZEL_LAYOUT
#undef ZEL_SIZE
#undef ZEL_ALIGN

}  // namespace
