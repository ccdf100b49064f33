// The inheritance link: the one write the library makes into the tables.
#include "schema/revision.hpp"
#include "zel_idl.h"

extern "C" ZEL_IDL_API int32_t zel_idl_inherit_service_object(zel_idl_service_object *service,
                                                              const zel_idl_service_object *parent) {
    if (parent == nullptr || service == nullptr) return ZEL_IDL_E_ARGUMENT;
    if (service->table_revision <= 4) return ZEL_IDL_E_REVISION_OLD;
    if (parent->table_revision <= 4) return ZEL_IDL_E_REVISION_OLD;
    // Only a parent without a parent of its own: chains are built from the
    // child end, and no sequence of calls can close a loop.
    if (parent->parent_service != nullptr) return ZEL_IDL_E_ARGUMENT;
    if (service->table_revision > 6) return ZEL_IDL_E_REVISION;
    if (parent->table_revision > 6) return ZEL_IDL_E_REVISION;
    // A service named as its own parent would make every walk of its chain
    // endless. It is refused last, so that every call that fails an earlier
    // check keeps the status that check gives.
    if (parent == service) return ZEL_IDL_E_ARGUMENT;
    service->parent_service = parent;
    return ZEL_IDL_OK;
}
