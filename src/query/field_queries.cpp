// Queries that report one field of a service object. They check and return
// their status directly; no walk can fail below them.
#include "schema/revision.hpp"
#include "zel_idl.h"

namespace {

// Selects the member that read_field copies. A new enumerator needs its own case there: the switch
// has no default, so without one the call would return ZEL_IDL_OK with *out unwritten.
enum class Field { idl_version, service_id, max_service_len, idl_minor_version };

// The null test comes first because the revision is read through service. *out is written only on
// the way to ZEL_IDL_OK, so after any error status the caller's variable keeps its old value.
int32_t read_field(const zel_idl_service_object *service, uint32_t *out, Field field) {
    if (out == nullptr || service == nullptr) return ZEL_IDL_E_ARGUMENT;
    if (!zel::revision_supported(service->table_revision)) return ZEL_IDL_E_REVISION;
    switch (field) {
        case Field::idl_version: *out = service->idl_version; break;
        case Field::service_id: *out = service->service_id; break;
        case Field::max_service_len: *out = service->max_service_len; break;
        // Objects of revisions 1 to 4 may end before this field, so the revision is tested before
        // the read: 4 passes the supported test above but gets ZEL_IDL_E_REVISION_OLD here.
        case Field::idl_minor_version:
            if (!zel::revision_has_parent(service->table_revision)) return ZEL_IDL_E_REVISION_OLD;
            *out = service->idl_minor_version;
            break;
    }
    return ZEL_IDL_OK;
}

}  // namespace

extern "C" ZEL_IDL_API int32_t zel_idl_get_idl_version(const zel_idl_service_object *service,
                                                       uint32_t *out) {
    return read_field(service, out, Field::idl_version);
}

extern "C" ZEL_IDL_API int32_t zel_idl_get_service_id(const zel_idl_service_object *service,
                                                      uint32_t *out) {
    return read_field(service, out, Field::service_id);
}

extern "C" ZEL_IDL_API int32_t zel_idl_get_max_service_len(const zel_idl_service_object *service,
                                                           uint32_t *out) {
    return read_field(service, out, Field::max_service_len);
}

extern "C" ZEL_IDL_API int32_t zel_idl_get_idl_minor_version(
    const zel_idl_service_object *service, uint32_t *out) {
    return read_field(service, out, Field::idl_minor_version);
}
