// Message encoding: the framing loop that turns a message's C structure into
// its TLV payload, one TLV per list entry, in list order.
#include <cstdint>
#include <cstring>

#include "diag/diag_frame.hpp"
#include "encode/element_encode.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "schema/target_knobs.hpp"
#include "schema/tlv_list.hpp"
#include "zel_idl.h"

namespace zel {

namespace {

// Walks the TLV list of (kind, msg_id) and returns the payload length: all
// that was taken from the room. An empty buffer is no shortcut: a message
// with anything to send then fails for want of room, and only one with
// nothing to send succeeds with 0. The entry header is read once; the
// last entry's test is made on it or on a flag taken from it before the TLV
// (kLastEntryTestedFirst).
template <typename F>
uint32_t encode_message_tlvs(const zel_idl_service_object *service, uint32_t kind,
                             uint32_t msg_id, const uint8_t *c_struct, uint32_t c_struct_len,
                             uint8_t *msg_buf, uint32_t msg_buf_len, F *frame) {
    const zel_idl_type_table_object *table = nullptr;
    const zel_idl_message_entry *message = find_message(service, kind, msg_id, frame, &table);
    if (message->c_struct_size > c_struct_len)
        frame->fail(ZEL_IDL_E_NO_ROOM, "C structure is smaller than the message's");
    // A message without a structure has no fields to send.
    if (message->c_struct_size == 0 || message->tlv_list == nullptr) return 0;

    uint8_t *const out_end = msg_buf + msg_buf_len;
    uint32_t room = msg_buf_len;
    const uint8_t *entry = message->tlv_list;
    for (;;) {
        const TlvEntry e = read_tlv_entry(entry);
        const uint8_t *desc = e.descriptor;
        const bool last_first = knobs::kLastEntryTestedFirst && is_last_entry(e);
        room = write_tlv(out_end, room, c_struct, &desc, e.type, e.mode, table, frame);
        entry = desc;
        if (knobs::kLastEntryTestedFirst ? last_first : is_last_entry(e))
            return msg_buf_len - room;
    }
}

template <typename F>
void check_encode_arguments(const zel_idl_service_object *service, uint32_t kind,
                            const void *c_struct, uint32_t c_struct_len, const uint8_t *msg_buf,
                            uint32_t msg_buf_len, F *frame) {
    if (kind > kMaxKind || service == nullptr)
        frame->fail(ZEL_IDL_E_ARGUMENT, "service is null or kind is above 2");
    if (c_struct == nullptr && c_struct_len != 0)
        frame->fail(ZEL_IDL_E_ARGUMENT, "C structure is null but its length is not 0");
    if (msg_buf == nullptr && msg_buf_len != 0)
        frame->fail(ZEL_IDL_E_ARGUMENT, "output buffer is null but its length is not 0");
    if (!revision_supported(service->table_revision))
        frame->fail(ZEL_IDL_E_REVISION, "table revision is not one this library reads");
}

// Returns the payload length, which the exported entry stores: one argument
// fewer to hand down, on the stack on every target.
template <typename F>
ZEL_UNDER_FRAME uint32_t message_encode(const zel_idl_service_object *service, uint32_t kind,
                                        uint32_t msg_id, const void *c_struct,
                                        uint32_t c_struct_len, uint8_t *msg_buf,
                                        uint32_t msg_buf_len, F *frame) {
    check_encode_arguments(service, kind, c_struct, c_struct_len, msg_buf, msg_buf_len, frame);
    return encode_message_tlvs(service, kind, msg_id, static_cast<const uint8_t *>(c_struct),
                               c_struct_len, msg_buf, msg_buf_len, frame);
}

}  // namespace

uint32_t diagnose_encode(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                         const void *c_struct, uint32_t c_struct_len, uint8_t *msg_buf,
                         uint32_t msg_buf_len, DiagFrame *frame) {
    return message_encode(service, kind, msg_id, c_struct, c_struct_len, msg_buf, msg_buf_len,
                          frame);
}

}  // namespace zel

// The length's destination is checked here, among the argument checks the
// encoder makes, and written only once the whole payload is: a failure
// leaves it as it was.
extern "C" ZEL_IDL_API int32_t zel_idl_message_encode(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const void *c_struct, uint32_t c_struct_len,
                                                      uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      uint32_t *msg_len) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    if (msg_len == nullptr) return ZEL_IDL_E_ARGUMENT;
    *msg_len = zel::message_encode(service, kind, msg_id, c_struct, c_struct_len, msg_buf,
                                   msg_buf_len, &frame);
    return ZEL_IDL_OK;
}
