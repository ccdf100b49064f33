// Message lookup through the service chain.
#pragma once

#include <cstdint>

#include "zel_idl.h"

namespace zel {

// Message kinds are 0, 1 (responses) and 2; each has its own index.
inline constexpr uint32_t kMaxKind = 2;

// The next service of the chain, or null. parent_service is read only from an
// object whose own revision says it has one.
inline const zel_idl_service_object *next_service(const zel_idl_service_object *service) {
    if (service == nullptr || service->table_revision < 5) return nullptr;
    return service->parent_service;
}

// Finds (kind, msg_id) by halving each service's index in chain order.
// kind must be 0 to 2. Aborts with ZEL_IDL_E_ARGUMENT for a null service,
// ZEL_IDL_E_NO_MESSAGE when no service of the chain holds the message.
const zel_idl_message_entry *find_message(const zel_idl_service_object *service, uint32_t kind,
                                          uint32_t msg_id, zel_idl_error_frame *frame,
                                          const zel_idl_type_table_object **type_table_out);

}  // namespace zel
