// The state of one verification: the counts the caller supplied, where the
// walk stands (service, message, TLV, member path), the aggregates on the
// current path, and the types already verified. It lives in the exported
// call's stack frame; nothing outlives the call.
#pragma once

#include <cstdint>

#include "type_memo.hpp"
#include "zel_idl.h"
#include "zel_idl_verify.h"

namespace zel::verify {

inline constexpr uint32_t kNone = ZEL_IDL_VERIFY_NONE;
inline constexpr uint32_t kMaxDepth = ZEL_IDL_VERIFY_MAX_DEPTH;
// A list length not known from the bounds.
inline constexpr uint32_t kUnbounded = 0xFFFFFFFFu;

// A byte list being walked: a message's TLV list (type_index kNone) or an
// aggregate's member list, with the type table object its descriptors
// resolve in, and the bytes it is known to hold.
struct ByteList {
    const uint8_t *base;
    uint32_t limit;  // kUnbounded when the bounds do not say
    const zel_idl_type_table_object *table;
    uint32_t type_index;
};

// An aggregate on the path from the TLV down to the member being checked.
struct Level {
    const zel_idl_type_table_object *table;
    uint32_t type_index;
};

struct Context {
    const zel_idl_table_bounds *bounds;
    uint32_t bounds_count;
    zel_idl_verify_report *report;  // never null: the entry supplies one

    // Where the walk stands, in the report's own location fields (service
    // and chain depth, message, TLV, member path); fail() copies it whole
    // and adds the rule and the byte list. path[] past path_len is stale.
    zel_idl_verify_report where{};
    Level levels[kMaxDepth];

    TypeMemo memo;
};

// Sets the walk to a new message or TLV; the deeper fields go back to none.
void at_service(Context &c, const zel_idl_service_object *service, uint32_t depth);
void at_message(Context &c, uint32_t kind, uint32_t msg_id, uint32_t index_position);
void at_tlv(Context &c, uint32_t tlv_type, uint32_t tlv_entry);

// Records the first broken rule in the report, with the current location
// and the place in `list` (null for rules of the service object itself),
// and returns status.
int32_t fail(Context &c, int32_t status, const ByteList *list, uint32_t byte_offset,
             uint32_t found = kNone, uint32_t needed = kNone);

// The static text of a status.
const char *status_text(int32_t status);

// The caller's counts for a type table object, or null.
const zel_idl_table_bounds *find_bounds(const Context &c, const zel_idl_type_table_object *table);

}  // namespace zel::verify
