// Message lookup through the service chain.
#pragma once

#include <cstdint>

#include "schema/error_frame.hpp"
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

// Halving search of one sorted index array; null when the id is not there.
// The range is half-open and unsigned, which spares the sign handling of a
// signed midpoint; the probes are those of the closed form [low, high - 1]
// with mid = (low + high - 1) / 2, so any index array, sorted or not, gives
// the same answer. Counts have at most 16 bits: no overflow.
inline const zel_idl_msg_index_entry *search_index(const zel_idl_msg_index_entry *index,
                                                   uint32_t count, uint32_t msg_id) {
    uint32_t low = 0;
    uint32_t high = count;
    while (low < high) {
        const uint32_t mid = (low + high - 1) / 2;
        const uint32_t id = index[mid].msg_id;
        if (id < msg_id) {
            low = mid + 1;
        } else if (id > msg_id) {
            high = mid;
        } else {
            return &index[mid];
        }
    }
    return nullptr;
}

// Finds (kind, msg_id) by halving each service's index in chain order,
// from service, which is not null. kind must be 0 to 2. Aborts with
// ZEL_IDL_E_NO_MESSAGE when no service of the chain holds the message.
// Inline, because every encode and decode starts with it: in its callers
// the table's address is always wanted, and the test for it folds away.
template <typename F>
[[gnu::always_inline]] inline const zel_idl_message_entry *find_message_from(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
    F *frame, const zel_idl_type_table_object **type_table_out) {
    const zel_idl_service_object *s = service;
    do {
        const uint32_t count = s->msg_counts[kind];
        if (count == 0) continue;
        const zel_idl_msg_index_entry *found = search_index(s->msg_index[kind], count, msg_id);
        if (found == nullptr) continue;
        // The entry resolves in the type table of the service that holds it.
        const uint32_t slot = static_cast<uint32_t>(found->msg_ref) >> 12;
        const uint32_t number = found->msg_ref & 0x0FFFu;
        const zel_idl_type_table_object *table = s->type_table->ref_tables[slot];
        if (type_table_out != nullptr) *type_table_out = table;
        return &table->messages[number];
    } while ((s = next_service(s)) != nullptr);
    frame->fail(ZEL_IDL_E_NO_MESSAGE, "no service of the chain holds the message");
}

// The same for any service: a null one aborts with ZEL_IDL_E_ARGUMENT. A
// caller that has checked the service already takes find_message_from,
// unless the check is in the same function, where this test folds away.
template <typename F>
[[gnu::always_inline]] inline const zel_idl_message_entry *find_message(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
    F *frame, const zel_idl_type_table_object **type_table_out) {
    if (service == nullptr) frame->fail(ZEL_IDL_E_ARGUMENT, "service is null");
    return find_message_from(service, kind, msg_id, frame, type_table_out);
}

}  // namespace zel
