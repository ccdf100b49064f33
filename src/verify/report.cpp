// The report: the first rule broken, in words, and where it breaks.
#include "context.hpp"

namespace zel::verify {

// The texts are string literals, so the pointer that fail stores in the report stays valid after
// verification ends. A status without a case falls to the default text, so a new code needs its
// own case.
const char *status_text(int32_t status) {
    switch (status) {
        case ZEL_IDL_OK: return "sound";
        case ZEL_IDL_E_ARGUMENT: return "null service, or null bounds with a count";
        case ZEL_IDL_E_TBL_REVISION: return "table_revision outside 1 to 6";
        case ZEL_IDL_E_TBL_MISSING: return "a needed array pointer is null";
        case ZEL_IDL_E_TBL_ID_ORDER: return "message ids of a kind not strictly ascending";
        case ZEL_IDL_E_TBL_SLOT: return "slot names no type table object";
        case ZEL_IDL_E_TBL_MESSAGE_NUMBER: return "message number past the messages array";
        case ZEL_IDL_E_TBL_MESSAGE_COUNT: return "own messages array shorter than the message counts";
        case ZEL_IDL_E_TBL_MAX_MSG_LEN: return "max_msg_len below the largest encoding";
        case ZEL_IDL_E_TBL_MAX_SERVICE_LEN: return "max_service_len below the largest encoding";
        case ZEL_IDL_E_TBL_CHAIN_CYCLE: return "parent chain loops";
        case ZEL_IDL_E_TBL_LIST_HEADER: return "TLV entry header bits 4-5 not 0";
        case ZEL_IDL_E_TBL_LIST_ORDER: return "mandatory TLV after an optional one";
        case ZEL_IDL_E_TBL_TLV_TWICE: return "TLV type listed twice";
        case ZEL_IDL_E_TBL_LIST_END: return "list not closed within its length";
        case ZEL_IDL_E_TBL_LIST_LENGTH: return "list ends before its length";
        case ZEL_IDL_E_TBL_TLV_TOO_LONG: return "TLV value can exceed 65535 bytes";
        case ZEL_IDL_E_TBL_FLAGS: return "flag combination not allowed";
        case ZEL_IDL_E_TBL_TRUNCATED: return "descriptor runs past the end of its list";
        case ZEL_IDL_E_TBL_MARKER: return "end-of-struct marker where an element must stand";
        case ZEL_IDL_E_TBL_VALUE_CHECK: return "value-check index names no function";
        case ZEL_IDL_E_TBL_TYPE_INDEX: return "type index past the types array";
        case ZEL_IDL_E_TBL_SPLIT: return "split count and data not paired in order on one length field";
        case ZEL_IDL_E_TBL_COUNT_FROM_TLV: return "count-from-length element not last in its TLV";
        case ZEL_IDL_E_TBL_TYPE_CYCLE: return "aggregate contains itself";
        case ZEL_IDL_E_TBL_NESTING: return "aggregates nested too deep";
        case ZEL_IDL_E_TBL_EXTENT: return "field, valid flag or length field outside the structure";
        case ZEL_IDL_E_TBL_OVERLAP: return "two fields of a structure overlap";
        case ZEL_IDL_E_TBL_EMPTY_TYPE: return "aggregate without members";
        case ZEL_IDL_E_TBL_WORK: return "message takes too many element steps";
        default: return "unknown status";
    }
}

// Moving to a service clears the message, TLV and path below it: the location functions call each
// other downward, so a report cannot carry a position left from an earlier service. Callers must
// therefore set the outer level before the inner one.
void at_service(Context &c, const zel_idl_service_object *service, uint32_t depth) {
    c.where.service = service;
    c.where.chain_depth = depth;
    at_message(c, kNone, kNone, kNone);
}

void at_message(Context &c, uint32_t kind, uint32_t msg_id, uint32_t index_position) {
    c.where.kind = kind;
    c.where.msg_id = msg_id;
    c.where.index_position = index_position;
    at_tlv(c, kNone, kNone);
}

void at_tlv(Context &c, uint32_t tlv_type, uint32_t tlv_entry) {
    c.where.tlv_type = tlv_type;
    c.where.tlv_entry = tlv_entry;
    // Only the length is reset; old path entries stay in place, and fail overwrites those from
    // path_len on with kNone.
    c.where.path_len = 0;
}

// Fills the whole report from the current location and hands the status back, so a caller can
// return the call directly. verify also uses it with ZEL_IDL_OK, to write the report of a
// successful run.
int32_t fail(Context &c, int32_t status, const ByteList *list, uint32_t byte_offset,
             uint32_t found, uint32_t needed) {
    zel_idl_verify_report &r = *c.report;
    // This assignment replaces every field, so the specific ones have to be set after it.
    r = c.where;
    for (uint32_t i = r.path_len; i < kMaxDepth; ++i) r.path[i] = kNone;
    r.status = status;
    r.text = status_text(status);
    r.table = list != nullptr ? list->table : nullptr;
    r.type_index = list != nullptr ? list->type_index : kNone;
    // Without a list the offset argument is ignored, so the 0 that callers pass then does not
    // appear as a real offset.
    r.byte_offset = list != nullptr ? byte_offset : kNone;
    r.found = found;
    r.needed = needed;
    return status;
}

// Searches by address; the first entry wins if a table is listed twice. Null means no lengths were
// given for the table, so callers must test the result before comparing a slot or number with it.
const zel_idl_table_bounds *find_bounds(const Context &c, const zel_idl_type_table_object *table) {
    for (uint32_t i = 0; i < c.bounds_count; ++i) {
        if (c.bounds[i].table == table) return &c.bounds[i];
    }
    return nullptr;
}

}  // namespace zel::verify
