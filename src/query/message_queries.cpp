// Queries that walk the service chain. Each sets up an error frame of its
// own, because the lookup below it fails through one; the work itself lives
// in a function of its own, so nothing of it is live across the set-up.
#include "schema/error_frame.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "zel_idl.h"

namespace {

void check_message_query(const zel_idl_service_object *service, uint32_t kind, uint32_t *out,
                         zel::Frame *frame) {
    if (kind > zel::kMaxKind || service == nullptr || out == nullptr) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    if (!zel::revision_supported(service->table_revision)) zel::fail(frame, ZEL_IDL_E_REVISION);
}

ZEL_UNDER_FRAME void message_c_struct_len(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                          uint32_t *out, zel::Frame *frame) {
    check_message_query(service, kind, out, frame);
    *out = zel::find_message(service, kind, msg_id, frame, nullptr)->c_struct_size;
}

// A plain scan in array order: it relies neither on the sort order nor on
// msg_ref, and reads no type table.
ZEL_UNDER_FRAME void max_message_len(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                     uint32_t *out, zel::Frame *frame) {
    check_message_query(service, kind, out, frame);
    for (const zel_idl_service_object *s = service; s != nullptr; s = zel::next_service(s)) {
        const zel_idl_msg_index_entry *index = s->msg_index[kind];
        for (uint32_t i = 0, n = s->msg_counts[kind]; i < n; ++i) {
            if (index[i].msg_id == msg_id) {
                *out = index[i].max_msg_len;
                return;
            }
        }
    }
    zel::fail(frame, ZEL_IDL_E_NO_MESSAGE);
}

// Each service's own messages, by position: the first entries of its type
// table's messages array, as many as its three indexes hold. The running
// maximum lives in the caller's variable.
ZEL_UNDER_FRAME void max_c_struct_len(const zel_idl_service_object *service, uint32_t *out,
                      zel::Frame *frame) {
    if (out == nullptr || service == nullptr) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    *out = 0;
    if (!zel::revision_supported(service->table_revision)) zel::fail(frame, ZEL_IDL_E_REVISION);
    for (const zel_idl_service_object *s = service; s != nullptr; s = zel::next_service(s)) {
        uint32_t n = static_cast<uint32_t>(s->msg_counts[0]) + s->msg_counts[1] + s->msg_counts[2];
        const zel_idl_message_entry *messages = s->type_table->messages;
        for (uint32_t i = 0; i < n; ++i) {
            if (messages[i].c_struct_size > *out) *out = messages[i].c_struct_size;
        }
    }
}

}  // namespace

extern "C" ZEL_IDL_API int32_t zel_idl_get_message_c_struct_len(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id, uint32_t *out) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    message_c_struct_len(service, kind, msg_id, out, &frame);
    return ZEL_IDL_OK;
}

extern "C" ZEL_IDL_API int32_t zel_idl_get_max_message_len(const zel_idl_service_object *service,
                                                           uint32_t kind, uint32_t msg_id,
                                                           uint32_t *out) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    max_message_len(service, kind, msg_id, out, &frame);
    return ZEL_IDL_OK;
}

extern "C" ZEL_IDL_API int32_t zel_idl_get_max_c_struct_len(const zel_idl_service_object *service,
                                                            uint32_t *out) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    max_c_struct_len(service, out, &frame);
    return ZEL_IDL_OK;
}
