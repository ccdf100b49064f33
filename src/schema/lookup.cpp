/*
 * Gives outside callers the message lookup and the step along the service chain. A failed lookup
 * jumps to a local library frame and from there to the caller's own frame, so zel_idl_find_msg
 * returns only with a found entry.
 */
#include "schema/lookup.hpp"

#include "schema/error_frame.hpp"


namespace {

struct FindCall {
    const zel_idl_service_object *service;
    uint32_t kind;
    uint32_t msg_id;
    const zel_idl_type_table_object **type_table_out;
    const zel_idl_message_entry *found;
};

ZEL_UNDER_FRAME void find_for_outside(FindCall *c, zel::Frame *frame) {
    // Outside code may call this directly, so a kind that would index past
    // the three groups is refused here too.
    if (c->kind > zel::kMaxKind) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    c->found = zel::find_message(c->service, c->kind, c->msg_id, frame, c->type_table_out);
}

}  // namespace

extern "C" ZEL_IDL_API const zel_idl_message_entry *zel_idl_find_msg(
    const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
    zel_idl_error_frame *outside, const zel_idl_type_table_object **type_table_out) {
    FindCall call{service, kind, msg_id, type_table_out, nullptr};
    zel::Frame frame;
    // The caller must have set up outside before the call, because forward_abort jumps through it
    // and never comes back here.
    if (ZEL_FRAME_ABORTED(&frame)) zel::forward_abort(outside, frame.status);
    find_for_outside(&call, &frame);
    return call.found;
}

extern "C" ZEL_IDL_API const zel_idl_service_object *zel_idl_get_inherited_service_object(
    const zel_idl_service_object *service) {
    return zel::next_service(service);
}
