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
#include "diag/diag_frame.hpp"
#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "schema/short_copy.hpp"
#include "schema/tlv_list.hpp"
#include "zel_idl.h"

namespace {

constexpr uint32_t kResponseKind = 1;
constexpr uint32_t kResponseTlvType = 2;
constexpr uint32_t kFirstSkippableType = 16;

// A TLV whose header was taken: its value lies inside the payload.
struct Tlv {
    uint32_t type;
    uint32_t length;
    const uint8_t *value;
};

// What one decoding keeps besides the C structure, the read position and
// the lookup; it lives in the decoding call's stack frame and holds nothing
// with a destructor.
struct PayloadState {
    zel::SeenSet seen;  // the arrivals, once note_arrivals has read them (see InOrderLookup)
    // The payload, to read the arrivals back from and a response's result
    // once the payload has decoded (see response_result).
    const uint8_t *payload;
    uint32_t payload_len;
    // The message's kind, kept as it came: whether it is a response is
    // asked only after a payload that left mandatory entries unproven.
    uint32_t kind;
};

// A header or a length that does not fit the payload. The frame is read
// from the context only here: read where a TLV is taken, it would be read
// again after every store into the structure, which may alias the context.
template <typename Ctx>
[[noreturn, gnu::cold, gnu::noinline]] void fail_length(const Ctx &ctx, const char *check) {
    ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
}

// The TLV at the cursor, whose value must lie inside the payload; one or
// two stray bytes are no header. The cursor moves past the value, which
// the TLV's element must consume exactly. The cursor and the bytes left are
// the caller's locals, passed by reference so that they stay in registers
// once this is inlined. A header read a second time is not told to the
// frame (kTell false).
template <bool kTell = true, typename Ctx>
[[gnu::always_inline]] inline Tlv take_tlv(const uint8_t *&cursor, uint32_t &left,
                                           const Ctx &ctx) {
    if constexpr (Ctx::kDiagnoses && kTell) ctx.frame->at_tlv(left);
    if (left < zel::kTlvHeaderSize) fail_length(ctx, "TLV header runs past the payload");
    Tlv t{cursor[0], zel::load_le16(cursor + 1), cursor + zel::kTlvHeaderSize};
    if constexpr (Ctx::kDiagnoses && kTell) ctx.frame->at_tlv_type(t.type);
    left -= zel::kTlvHeaderSize;
    if (t.length > left) fail_length(ctx, "TLV length runs past the payload");
    cursor = t.value + t.length;
    left -= t.length;
    return t;
}

// Whether another TLV follows: one or two stray bytes are no header. The
// end and the stray bytes share one test, so that the loop's step costs a
// single compare; take_tlv's own test of the header's room then folds away.
template <typename Ctx>
[[gnu::always_inline]] inline bool payload_goes_on(uint32_t left,
                                                   const Ctx &ctx) {
    if (left < zel::kTlvHeaderSize) [[unlikely]] {
        if (left == 0) return false;
        if constexpr (Ctx::kDiagnoses) ctx.frame->at_tlv(left);
        fail_length(ctx, "one or two bytes left are too few for a TLV header");
    }
    return true;
}

// The arrivals, read back from the payload into the seen set: the types
// of the TLVs before its last `after` bytes, whose headers were all taken
// once already (take_tlv does not fail here, unless the payload changed
// under the decoder). An unlisted type of 16 or more joins them too, which
// nothing reads.
template <typename Ctx>
[[gnu::noinline]] void note_arrivals(PayloadState *s, uint32_t after,
                                     const Ctx &ctx) {
    s->seen.clear();
    const uint8_t *cursor = s->payload;
    for (uint32_t left = s->payload_len - after; left != 0;)
        s->seen.insert(take_tlv<false>(cursor, left, ctx).type);
}

// The payload's bytes from t's header on, which was taken with `left` bytes
// after it.
[[gnu::always_inline]] inline uint32_t bytes_from(const Tlv &t, uint32_t left) {
    return left + t.length + zel::kTlvHeaderSize;
}

// A listed type that came before is refused.
template <typename F>
[[gnu::always_inline]] inline void refuse_repeated(PayloadState *s, const Tlv &t, F *frame) {
    if (!s->seen.add(t.type)) frame->fail(ZEL_IDL_E_TLV_REPEATED, "TLV type arrived before");
}

// One listed TLV, not a repeat: its value must be consumed exactly by its
// element. Returns where the entry's descriptor ended.
template <typename Ctx>
[[gnu::always_inline]] inline const uint8_t *decode_listed_tlv(
    const Tlv &t, const zel::TlvEntry &entry,
    const zel_idl_type_table_object *table, const Ctx &ctx) {
    zel::Wire w{t.value, t.length};
    const uint8_t *descriptor = entry.descriptor;
    zel::read_tlv_value(w, entry.mode, &descriptor, table, ctx);
    if (w.left != 0) {
        // The unread bytes are the failing element in a diagnosis.
        if constexpr (Ctx::kDiagnoses) ctx.frame->at_element(w.at);
        ctx.frame->fail(ZEL_IDL_E_LENGTH, "TLV value has bytes its element leaves unread");
    }
    return descriptor;
}

// Types 16 and above that the list does not hold belong to newer peers and
// are passed over, as often as they come; lower types are always listed.
template <typename F>
void refuse_unlisted_low_type(const Tlv &t, F *frame) {
    if (t.type < kFirstSkippableType)
        frame->fail(ZEL_IDL_E_TLV_UNKNOWN, "TLV type below 16 is not in the message's list");
}

// The rest of a payload that runs against list order, from the TLV of
// type, length and value on: the same steps as decode_payload's, with a
// lookup that remembers where the entries lie. Out of line, so that only
// such payloads carry its places on the stack.
template <typename Ctx>
[[gnu::noinline]] void decode_against_list_order(PayloadState *s, const uint8_t *tlv_list,
                                                 const uint8_t *guess, uint32_t type,
                                                 uint32_t length, const uint8_t *value,
                                                 const uint8_t *cursor, uint32_t left,
                                                 const zel_idl_type_table_object *table,
                                                 const Ctx &caller_ctx) {
    // A copy of its own, which no store into the structure can be taken to
    // change, so that its fields need not be read again after each.
    const Ctx ctx = caller_ctx;
    Tlv t{type, length, value};
    zel::IndexedLookup lookup(tlv_list, guess);
    for (;;) {
        zel::TlvEntry entry;
        if (lookup.find(t.type, &entry)) {
            refuse_repeated(s, t, ctx.frame);
            lookup.decoded(entry, decode_listed_tlv(t, entry, table, ctx));
        } else {
            refuse_unlisted_low_type(t, ctx.frame);
        }
        if (!payload_goes_on(left, ctx)) return;
        t = take_tlv(cursor, left, ctx);
    }
}

// The first mandatory entry not proven to have arrived by a payload that
// ended in list order, with the arrivals in the seen set when the check
// needs them.
template <typename Ctx>
[[gnu::always_inline]] inline const uint8_t *unproven_in_order(
    const zel::InOrderLookup &lookup, PayloadState *s, const Ctx &ctx) {
    const uint8_t *unproven = lookup.first_unproven_entry();
    if (unproven != nullptr) note_arrivals(s, 0, ctx);
    return unproven;
}

// The read position stays in this loop's locals: each value is handed to
// its element at its own cursor, and the loop steps over it by the TLV's
// length. While every arrival lies further on in the list than the one
// before, none can be a repeat, so the seen set is filled only once that
// ends, when the second loop takes the rest of the payload over, or when
// the mandatory check needs it (see InOrderLookup). Returns the first
// mandatory entry not proven to have arrived.
template <typename Ctx>
[[gnu::always_inline]] inline const uint8_t *decode_payload(
    PayloadState *s, const uint8_t *tlv_list, const uint8_t *cursor, uint32_t left,
    const zel_idl_type_table_object *table, const Ctx &ctx) {
    zel::InOrderLookup lookup(tlv_list);
    if (!payload_goes_on(left, ctx)) return unproven_in_order(lookup, s, ctx);
    Tlv t = take_tlv(cursor, left, ctx);
    for (;; t = take_tlv(cursor, left, ctx)) {
        zel::TlvEntry entry;
        switch (lookup.find(t.type, &entry)) {
            case zel::Onward::found:
                lookup.decoded(entry, decode_listed_tlv(t, entry, table, ctx));
                break;
            case zel::Onward::found_back:
                note_arrivals(s, bytes_from(t, left), ctx);
                refuse_repeated(s, t, ctx.frame);
                lookup.decoded(entry, decode_listed_tlv(t, entry, table, ctx));
                if (!payload_goes_on(left, ctx)) return lookup.first_unproven_entry();
                t = take_tlv(cursor, left, ctx);
                decode_against_list_order(s, tlv_list, lookup.guess(), t.type, t.length,
                                          t.value, cursor, left, table, ctx);
                return lookup.first_unproven_entry();
            case zel::Onward::unlisted:
                refuse_unlisted_low_type(t, ctx.frame);
                break;
            case zel::Onward::look_before:
                note_arrivals(s, bytes_from(t, left), ctx);
                decode_against_list_order(s, tlv_list, lookup.guess(), t.type, t.length,
                                          t.value, cursor, left, table, ctx);
                return lookup.first_unproven_entry();
        }
        if (!payload_goes_on(left, ctx)) return unproven_in_order(lookup, s, ctx);
    }
}

// A message without a TLV list lists no type: its payload may hold only
// types of 16 and above, which are passed over, and nothing in it is
// mandatory. Kept apart, so that the framing loop's lookup always has a
// list to read.
template <typename Ctx>
[[gnu::noinline]] void pass_over_unlisted_payload(const uint8_t *cursor, uint32_t left,
                                                  const Ctx &ctx) {
    while (payload_goes_on(left, ctx))
        refuse_unlisted_low_type(take_tlv(cursor, left, ctx), ctx.frame);
}

// A response's result: the low byte of its TLV 2's value, 0 when TLV 2 is
// empty or did not come. It is read from the payload, which a value check
// cannot change as it can the decoded copy, once the payload has decoded:
// its headers are then known to be sound (take_tlv does not fail here), and
// TLV 2, listed in every response, came at most once. Kept out of the
// framing loop, which would otherwise test every TLV's type for it.
template <typename Ctx>
[[gnu::noinline]] uint8_t response_result(const uint8_t *cursor, uint32_t left,
                                          const Ctx &ctx) {
    while (left != 0) {
        const Tlv t = take_tlv<false>(cursor, left, ctx);
        if (t.type == kResponseTlvType) return t.length != 0 ? t.value[0] : 0;
    }
    return 0;
}

// After a payload that left mandatory entries unproven, from `unproven`
// on: they must be in the seen set, unless the message is a response whose
// result is not 0. Out of line, so that the decoder's frame keeps no copy
// of the state this reads.
template <typename Ctx>
[[gnu::noinline]] void verify_unproven(const PayloadState *s, const uint8_t *unproven,
                                       const Ctx &ctx) {
    if (s->kind == kResponseKind && response_result(s->payload, s->payload_len, ctx) != 0) return;
    const zel::SeenSet &seen = s->seen;
    zel::verify_mandatory_from(unproven, [&seen](uint32_t type) { return seen.has(type); },
                               ctx.frame);
}

// The structure is cleared in one fill first (a few stores for the commonest
// sizes, memset beyond them): fields and valid flags of whatever does not
// arrive read as zero. After the payload, the mandatory entries the
// arrivals did not already prove present are looked up in the seen set.
// Every caller has checked its arguments: service is not null.
template <typename F>
ZEL_UNDER_FRAME void decode_message(const zel_idl_service_object *service, uint32_t kind,
                                    uint32_t msg_id, const uint8_t *msg_buf,
                                    uint32_t msg_buf_len, void *c_struct, uint32_t c_struct_len,
                                    F *frame) {
    const zel_idl_type_table_object *table = nullptr;
    const zel_idl_message_entry *msg =
        zel::find_message_from(service, kind, msg_id, frame, &table);
    uint32_t c_size = msg->c_struct_size;
    if (c_size > c_struct_len)
        frame->fail(ZEL_IDL_E_NO_ROOM, "C structure is smaller than the message's");
    auto *c_lo = static_cast<uint8_t *>(c_struct);
    zel::clear_short(c_lo, c_size);

    PayloadState s;
    s.payload = msg_buf;
    s.payload_len = msg_buf_len;
    s.kind = kind;
    uint8_t rejected;  // cleared by each optional aggregate TLV before its items
    zel::BasicDecodeContext<F> ctx{c_lo, c_size, frame, &rejected};
    const uint8_t *tlv_list = msg->tlv_list;
    if (tlv_list == nullptr) [[unlikely]]
        return pass_over_unlisted_payload(msg_buf, msg_buf_len, ctx);
    const uint8_t *unproven = decode_payload(&s, tlv_list, msg_buf, msg_buf_len, table, ctx);
    // An optional entry ends the check at once, as it does when every
    // entry of a list is optional and a payload ran against its order.
    if (unproven != nullptr && (unproven[0] & ZEL_IDL_TLV_OPTIONAL) == 0)
        verify_unproven(&s, unproven, ctx);
}

// Null pointers that a length says are needed, and a kind that would index
// past the three message groups, are refused before anything is read. Each
// null pointer is tested first and on its own, as a branch: taken as one
// flag with its length, the test costs several instructions on some
// targets.
[[gnu::always_inline]] inline bool arguments_valid(const zel_idl_service_object *service,
                                                   uint32_t kind, const uint8_t *msg_buf,
                                                   uint32_t msg_buf_len, const void *c_struct,
                                                   uint32_t c_struct_len) {
    if (kind > zel::kMaxKind || service == nullptr) return false;
    if (msg_buf == nullptr) [[unlikely]] {
        if (msg_buf_len != 0) return false;
    }
    if (c_struct == nullptr) [[unlikely]] {
        if (c_struct_len != 0) return false;
    }
    return true;
}

void check_arguments(const zel_idl_service_object *service, uint32_t kind, const uint8_t *msg_buf,
                     uint32_t msg_buf_len, const void *c_struct, uint32_t c_struct_len,
                     zel::Frame *frame) {
    if (!arguments_valid(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len))
        zel::fail(frame, ZEL_IDL_E_ARGUMENT);
}

}  // namespace

// The checks only read the arguments, so the entry makes them itself and
// returns their status at once, and the decoder runs one call below it.
extern "C" ZEL_IDL_API int32_t zel_idl_message_decode(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      void *c_struct, uint32_t c_struct_len) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) return frame.status;
    if (!arguments_valid(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len))
        return ZEL_IDL_E_ARGUMENT;
    if (!zel::revision_supported(service->table_revision)) return ZEL_IDL_E_REVISION;
    decode_message(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, &frame);
    return ZEL_IDL_OK;
}

namespace {

// Outside callers check the revision themselves; the pointer and kind checks
// are repeated here because a mistake there would read or write through a
// bad address instead of failing.
ZEL_UNDER_FRAME void decode_for_outside(const zel_idl_service_object *service, uint32_t kind,
                                        uint32_t msg_id, const uint8_t *msg_buf,
                                        uint32_t msg_buf_len, void *c_struct,
                                        uint32_t c_struct_len, zel::Frame *frame) {
    check_arguments(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
    decode_message(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
}

}  // namespace

extern "C" ZEL_IDL_API void zel_idl_message_decode_v6(const zel_idl_service_object *service,
                                                      uint32_t kind, uint32_t msg_id,
                                                      const uint8_t *msg_buf, uint32_t msg_buf_len,
                                                      void *c_struct, uint32_t c_struct_len,
                                                      zel_idl_error_frame *outside) {
    zel::Frame frame;
    if (ZEL_FRAME_ABORTED(&frame)) zel::forward_abort(outside, frame.status);
    decode_for_outside(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len,
                       &frame);
}

// A failed call's decoding once more, its arguments checked as the entry
// checks them, with a frame that notes where it fails.
void zel::diagnose_decode(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                          const uint8_t *msg_buf, uint32_t msg_buf_len, void *c_struct,
                          uint32_t c_struct_len, DiagFrame *frame) {
    if (!arguments_valid(service, kind, msg_buf, msg_buf_len, c_struct, c_struct_len))
        frame->fail(ZEL_IDL_E_ARGUMENT, "null pointer where a length needs one, or kind above 2");
    if (!zel::revision_supported(service->table_revision))
        frame->fail(ZEL_IDL_E_REVISION, "table revision is not one this library reads");
    decode_message(service, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_struct_len, frame);
}
