/*
 * Translates status codes to names and meanings through one constant table. status_name and
 * status_meaning both search it with find and fall back to value-check wording for a code it does
 * not list. status_text adds the number to the name, which is what tells one unlisted code from
 * another.
 */
#include "status.hpp"

#include "zel_idl.h"

namespace zel::inspect {

namespace {

// Both texts are string literals, so the pointers handed out stay valid for the whole run and
// callers must not free them.
struct Entry {
    int32_t status;
    const char *name;
    const char *meaning;
};

constexpr Entry kStatuses[] = {
    {ZEL_IDL_OK, "OK", "success"},
    {ZEL_IDL_E_NO_ROOM, "E_NO_ROOM", "the C structure or the output buffer is too small"},
    {ZEL_IDL_E_TOO_MANY, "E_TOO_MANY", "a count or text length is above its bound"},
    {ZEL_IDL_E_NO_MESSAGE, "E_NO_MESSAGE", "no service of the chain holds the message"},
    {ZEL_IDL_E_TLV_REPEATED, "E_TLV_REPEATED", "a listed TLV type arrived twice"},
    {ZEL_IDL_E_LENGTH, "E_LENGTH", "lengths do not fit, on the wire or in the C structure"},
    {ZEL_IDL_E_TLV_MISSING, "E_TLV_MISSING", "a mandatory TLV did not arrive"},
    {ZEL_IDL_E_ARGUMENT, "E_ARGUMENT", "a bad argument"},
    {ZEL_IDL_E_REVISION, "E_REVISION", "the table revision is outside 1 to 6"},
    {ZEL_IDL_E_TLV_UNKNOWN, "E_TLV_UNKNOWN", "an unlisted TLV type below 16 arrived"},
    {ZEL_IDL_E_REVISION_OLD, "E_REVISION_OLD", "the operation needs table revision 5 or above"},
    {ZEL_IDL_E_VALUE_CHECK, "E_VALUE_CHECK", "a value check refused a value"},
};

// A linear scan, so the order of the table does not matter. Null means the status is not listed,
// and callers must test for it before reading the entry.
const Entry *find(int32_t status) {
    for (const Entry &e : kStatuses)
        if (e.status == status) return &e;
    return nullptr;
}

}  // namespace

const char *status_name(int32_t status) {
    const Entry *e = find(status);
    return e ? e->name : "value-check status";
}

const char *status_meaning(int32_t status) {
    const Entry *e = find(status);
    return e ? e->meaning : "a value-check function stopped the decoding";
}

std::string status_text(int32_t status) {
    return std::string(status_name(status)) + " (" + std::to_string(status) + ")";
}

}  // namespace zel::inspect
