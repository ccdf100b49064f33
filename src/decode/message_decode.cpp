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
#include "decode/seen_set.hpp"
#include "decode/tlv_lookup.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "schema/tlv_list.hpp"
#include "zel_idl.h"

namespace {

constexpr uint32_t kResponseKind = 1;
constexpr uint32_t kResponseTlvType = 2;
constexpr uint32_t kFirstSkippableType = 16;

struct TlvHeader {
    uint32_t type;
    uint32_t length;
};

// What one decoding keeps besides the C structure and the read position; it
// lives in the decoding call's stack frame and holds nothing with a
// destructor.
struct PayloadState {
    zel::TlvLookup lookup;
    zel::SeenSet seen;    // listed types that arrived
    uint8_t result_byte;  // a response's result, from its TLV 2
    uint8_t rejected;
};

// The header at the cursor, whose value must lie inside the payload; one or
// two stray bytes are no header. The cursor and the bytes left are the
// caller's locals, passed by reference so that they stay in registers once
// this is inlined.
[[gnu::always_inline]] inline TlvHeader take_tlv_header(const uint8_t *&cursor, uint32_t &left,
                                                        zel_idl_error_frame *frame) {
    if (left < zel::kTlvHeaderSize) zel::fail(frame, ZEL_IDL_E_LENGTH);
    TlvHeader h{cursor[0], zel::load_le16(cursor + 1)};
    cursor += zel::kTlvHeaderSize;
    left -= zel::kTlvHeaderSize;
    if (h.length > left) zel::fail(frame, ZEL_IDL_E_LENGTH);
    return h;
}

// A response's result byte is the low byte of TLV 2's result, read from the
// payload before any value check can touch the decoded copy; an empty value
// carries no result, which counts as 0.
void note_result_byte(PayloadState *s, uint32_t kind, const TlvHeader &h, const uint8_t *value) {
    if (kind != kResponseKind || h.type != kResponseTlvType) return;
    s->result_byte = h.length != 0 ? value[0] : 0;
}

// One listed TLV, whose value starts at `value`: refused when it came
// before, else its value must be consumed exactly by its element. The
// rejected flag starts afresh for each TLV, so a value rejected in one TLV
// cannot drop a later one.
void decode_listed_tlv(PayloadState *s, uint32_t kind, const TlvHeader &h, const uint8_t *value,
                       const zel::TlvEntry &entry, const zel_idl_type_table_object *table,
                       const zel::DecodeContext &ctx) {
    if (!s->seen.add(h.type)) zel::fail(ctx.frame, ZEL_IDL_E_TLV_REPEATED);
    note_result_byte(s, kind, h, value);
    s->rejected = 0;
    const uint8_t *descriptor = entry.descriptor;
    uint32_t unread = zel::decode_element(0, &value, h.length, static_cast<int32_t>(entry.mode),
                                          &descriptor, table, ctx);
    if (unread != 0) zel::fail(ctx.frame, ZEL_IDL_E_LENGTH);
    s->lookup.decoded(entry, descriptor);
}

// Types 16 and above that the list does not hold belong to newer peers and
// are passed over, as often as they come; lower types are always listed.
void refuse_unlisted_low_type(const TlvHeader &h, zel_idl_error_frame *frame) {
    if (h.type < kFirstSkippableType) zel::fail(frame, ZEL_IDL_E_TLV_UNKNOWN);
}

// The read position stays in this loop's locals: each value is handed to
// its element at its own cursor, and the loop steps over it by the TLV's
// length, which the element must consume exactly.
void decode_payload(PayloadState *s, const uint8_t *cursor, uint32_t left, uint32_t kind,
                    const zel_idl_type_table_object *table, const zel::DecodeContext &ctx) {
    while (left != 0) {
        TlvHeader h = take_tlv_header(cursor, left, ctx.frame);
        const uint8_t *value = cursor;
        cursor += h.length;
        left -= h.length;
        zel::TlvEntry entry;
        if (s->lookup.find(h.type, &entry)) {
            decode_listed_tlv(s, kind, h, value, entry, table, ctx);
        } else {
            refuse_unlisted_low_type(h, ctx.frame);
        }
    }
}

// After the payload, the mandatory entries the in-order arrivals did not
// already prove present are looked up in the seen set.
void verify_mandatory_arrived(const PayloadState &s, zel_idl_error_frame *frame) {
    const zel::SeenSet &seen = s.seen;
    zel::verify_mandatory_from(
        s.lookup.first_unproven_entry(), [&seen](uint32_t type) { return seen.has(type); }, frame);
}

// The structure is cleared in one fill first: fields and valid flags of
// whatever does not arrive read as zero.
void decode_message(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                    const uint8_t *msg_buf, uint32_t msg_buf_len, void *c_struct,
                    uint32_t c_struct_len, zel_idl_error_frame *frame) {
    const zel_idl_type_table_object *table = nullptr;
    const zel_idl_message_entry *msg = zel::find_message(service, kind, msg_id, frame, &table);
    uint32_t c_size = msg->c_struct_size;
    if (c_size > c_struct_len) zel::fail(frame, ZEL_IDL_E_NO_ROOM);
    auto *c_lo = static_cast<uint8_t *>(c_struct);
    if (c_size != 0) std::memset(c_lo, 0, c_size);

    PayloadState s{zel::TlvLookup(msg->tlv_list), zel::SeenSet(), 0, 0};
    zel::DecodeContext ctx{c_lo, c_size, &s.rejected, frame};
    decode_payload(&s, msg_buf, msg_buf_len, kind, table, ctx);
    if (s.result_byte == 0) verify_mandatory_arrived(s, frame);
}

// Null pointers that a length says are needed, and a kind that would index
// past the three message groups, are refused before anything is read.
void check_arguments(const zel_idl_service_object *service, uint32_t kind, const uint8_t *msg_buf,
                     uint32_t msg_buf_len, const void *c_struct, uint32_t c_struct_len,
                     zel_idl_error_frame *frame) {
    if (kind > zel::kMaxKind || service == nullptr) zel::fail(frame, ZEL_IDL_E_ARGUMENT);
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
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    decode_checked(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, &frame);
    return ZEL_IDL_OK;
}

namespace {

// Outside callers check the revision themselves; the pointer and kind checks
// are repeated here because a mistake there would read or write through a
// bad address instead of failing.
ZEL_UNDER_FRAME void decode_for_outside(const zel_idl_service_object *service, uint32_t kind,
                                        uint32_t msg_id, const uint8_t *msg_buf,
                                        uint32_t msg_buf_len, void *c_struct,
                                        uint32_t c_struct_len, zel_idl_error_frame *frame) {
    check_arguments(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
    decode_message(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
}

}  // namespace

extern "C" ZEL_IDL_API void zel_idl_message_decode_v6(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      void *c_struct, uint32_t c_struct_len,
                                                      zel_idl_error_frame *outside) {
    zel_idl_error_frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) zel::forward_abort(outside, frame.status);
    decode_for_outside(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len,
                       &frame);
}
