#include "schema/lookup.hpp"

#include "schema/error_frame.hpp"

namespace zel {

namespace {

// Halving search of one sorted index array; null when the id is not there.
// The range is half-open and unsigned, which spares the sign handling of a
// signed midpoint; the probes are those of the closed form [low, high - 1]
// with mid = (low + high - 1) / 2, so any index array, sorted or not, gives
// the same answer. Counts have at most 16 bits: no overflow.
const zel_idl_msg_index_entry *search_index(const zel_idl_msg_index_entry *index, uint32_t count,
                                            uint32_t msg_id) {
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

}  // namespace

const zel_idl_message_entry *find_message(const zel_idl_service_object *service, uint32_t kind,
                                          uint32_t msg_id, zel_idl_error_frame *frame,
                                          const zel_idl_type_table_object **type_table_out) {
    if (service == nullptr) fail(frame, ZEL_IDL_E_ARGUMENT);
    for (const zel_idl_service_object *s = service; s != nullptr; s = next_service(s)) {
        uint32_t count = s->msg_counts[kind];
        if (count == 0) continue;
        const zel_idl_msg_index_entry *found = search_index(s->msg_index[kind], count, msg_id);
        if (found == nullptr) continue;
        // The entry resolves in the type table of the service that holds it.
        uint32_t slot = static_cast<uint32_t>(found->msg_ref) >> 12;
        uint32_t number = found->msg_ref & 0x0FFFu;
        const zel_idl_type_table_object *table = s->type_table->ref_tables[slot];
        if (type_table_out != nullptr) *type_table_out = table;
        return &table->messages[number];
    }
    fail(frame, ZEL_IDL_E_NO_MESSAGE);
}

}  // namespace zel

extern "C" ZEL_IDL_API const zel_idl_message_entry *zel_idl_find_msg(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
    zel_idl_error_frame *frame, const zel_idl_type_table_object **type_table_out) {
    // Outside code may call this directly, so a kind that would index past
    // the three groups is refused here too.
    if (kind > zel::kMaxKind) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    return zel::find_message(service, kind, msg_id, frame, type_table_out);
}

extern "C" ZEL_IDL_API const zel_idl_service_object *zel_idl_get_inherited_service_object(
    const zel_idl_service_object *service) {
    return zel::next_service(service);
}
