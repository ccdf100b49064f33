// The message decoder: a received TLV payload into a message's C structure.
//
// TLVs may come in any order. Each is looked up in the message's TLV list;
// a listed type seen twice, an unlisted type below 16 and lengths that do
// not fit are failures, unlisted types of 16 and above are skipped. After
// the payload, every mandatory TLV must have arrived, unless the message is
// a response whose TLV 2 reports a non-zero result.
#include <cstring>

#include "decode/c_struct_bounds.hpp"
#include "decode/element_decode.hpp"
#include "decode/tlv_lookup.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "schema/tlv_list.hpp"
#include "zel_idl.h"

namespace {

constexpr uint32_t kTlvHeaderLen = 3;
constexpr uint32_t kMaxKind = 2;
constexpr uint32_t kResponseKind = 1;
constexpr uint32_t kResponseTlvType = 2;
constexpr uint32_t kFirstSkippableType = 16;

struct TlvHeader {
    uint32_t type;
    uint32_t length;
};

// What one decoding keeps besides the C structure; it lives in the
// decoding call's stack frame and holds nothing with a destructor.
struct PayloadState {
    const uint8_t *cursor;  // the next payload byte
    uint32_t left;          // payload bytes not yet taken
    uint8_t result_byte;    // a response's result, from its TLV 2
    uint8_t rejected;
    uint8_t seen[256];  // by TLV type: 1 once a listed type arrived
};

// The header at the cursor, whose value must lie inside the payload; one or
// two stray bytes are no header.
TlvHeader take_tlv_header(PayloadState *s, zel_idl_error_frame *frame) {
    if (s->left < kTlvHeaderLen) zel::fail(frame, ZEL_IDL_E_LENGTH);
    TlvHeader h{s->cursor[0], zel::load_le16(s->cursor + 1)};
    s->cursor += kTlvHeaderLen;
    s->left -= kTlvHeaderLen;
    if (h.length > s->left) zel::fail(frame, ZEL_IDL_E_LENGTH);
    return h;
}

// A response's result byte is the low byte of TLV 2's result, read from the
// payload before any value check can touch the decoded copy; an empty value
// carries no result, which counts as 0.
void note_result_byte(PayloadState *s, uint32_t kind, const TlvHeader &h) {
    if (kind != kResponseKind || h.type != kResponseTlvType) return;
    s->result_byte = h.length != 0 ? s->cursor[0] : 0;
}

// One listed TLV: refused when it came before, else its value must be
// consumed exactly by its element. The rejected flag starts afresh for each
// TLV, so a value rejected in one TLV cannot drop a later one.
void decode_listed_tlv(PayloadState *s, uint32_t kind, const TlvHeader &h,
                       const zel::TlvEntry &entry, zel::TlvLookup *lookup,
                       const zel_idl_type_table_object *table, const zel::DecodeContext &ctx) {
    if (s->seen[h.type] != 0) zel::fail(ctx.frame, ZEL_IDL_E_TLV_REPEATED);
    s->seen[h.type] = 1;
    note_result_byte(s, kind, h);
    s->rejected = 0;
    const uint8_t *descriptor = entry.descriptor;
    uint32_t unread = zel::decode_element(0, &s->cursor, h.length, static_cast<int32_t>(entry.mode),
                                          &descriptor, table, ctx);
    if (unread != 0) zel::fail(ctx.frame, ZEL_IDL_E_LENGTH);
    lookup->decoded(entry, descriptor);
}

// Types 16 and above that the list does not hold belong to newer peers and
// are passed over, as often as they come; lower types are always listed.
void skip_unlisted_tlv(PayloadState *s, const TlvHeader &h, zel_idl_error_frame *frame) {
    if (h.type < kFirstSkippableType) zel::fail(frame, ZEL_IDL_E_TLV_UNKNOWN);
    s->cursor += h.length;
}

void decode_payload(PayloadState *s, uint32_t kind, const uint8_t *tlv_list,
                    const zel_idl_type_table_object *table, const zel::DecodeContext &ctx) {
    zel::TlvLookup lookup(tlv_list);
    while (s->left != 0) {
        TlvHeader h = take_tlv_header(s, ctx.frame);
        zel::TlvEntry entry;
        if (lookup.find(h.type, &entry)) {
            decode_listed_tlv(s, kind, h, entry, &lookup, table, ctx);
        } else {
            skip_unlisted_tlv(s, h, ctx.frame);
        }
        s->left -= h.length;
    }
}

// The structure is cleared in one fill first: fields and valid flags of
// whatever does not arrive read as zero.
void decode_message(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                    const uint8_t *msg_buf, uint32_t msg_buf_len, void *c_struct,
                    uint32_t c_struct_len, zel_idl_error_frame *frame) {
    PayloadState s;
    s.cursor = msg_buf;
    s.left = msg_buf_len;
    s.result_byte = 0;
    s.rejected = 0;
    std::memset(s.seen, 0, sizeof s.seen);

    const zel_idl_type_table_object *table = nullptr;
    const zel_idl_message_entry *msg = zel::find_message(service, kind, msg_id, frame, &table);
    uint32_t c_size = msg->c_struct_size;
    if (c_size > c_struct_len) zel::fail(frame, ZEL_IDL_E_NO_ROOM);
    auto *c_lo = static_cast<uint8_t *>(c_struct);
    if (c_size != 0) std::memset(c_lo, 0, c_size);

    zel::DecodeContext ctx{c_lo, c_size, &s.rejected, frame};
    decode_payload(&s, kind, msg->tlv_list, table, ctx);
    if (s.result_byte == 0) zel::verify_mandatory(msg->tlv_list, s.seen, frame);
}

// Null pointers that a length says are needed, and a kind that would index
// past the three message groups, are refused before anything is read.
void check_arguments(const zel_idl_service_object *service, uint32_t kind, const uint8_t *msg_buf,
                     uint32_t msg_buf_len, const void *c_struct, uint32_t c_struct_len,
                     zel_idl_error_frame *frame) {
    if (kind > kMaxKind || service == nullptr) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    if (msg_buf == nullptr && msg_buf_len != 0) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    if (c_struct == nullptr && c_struct_len != 0) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
}

ZEL_UNDER_FRAME void decode_checked(const zel_idl_service_object *service, uint32_t kind,
                                    uint32_t msg_id, const uint8_t *msg_buf, uint32_t msg_buf_len,
                                    void *c_struct, uint32_t c_struct_len,
                                    zel_idl_error_frame *frame) {
    check_arguments(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
    if (!zel::revision_supported(service->table_revision)) zel::fail(frame, ZEL_IDL_E_REVISION);
    decode_message(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
}

}  // namespace

extern "C" ZEL_IDL_API int32_t zel_idl_message_decode(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      void *c_struct, uint32_t c_struct_len) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    decode_checked(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, &frame);
    return ZEL_IDL_OK;
}

// Outside callers check the revision themselves; the pointer and kind checks
// are repeated here because a mistake there would read or write through a
// bad address instead of failing.
extern "C" ZEL_IDL_API void zel_idl_message_decode_v6(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      void *c_struct, uint32_t c_struct_len,
                                                      zel_idl_error_frame *frame) {
    check_arguments(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
    decode_message(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
}
