// Decoding hostile payloads into every fixture message.
//
// Properties, beyond "no sanitizer report and no hang":
// - the status is one the library or the fixtures' value checks can give;
// - a structure one byte short is refused with ZEL_IDL_E_NO_ROOM, untouched;
// - nothing is written in front of the structure or past c_struct_size (the
//   structure ends where its heap block ends; slack bytes keep their pattern);
// - the result does not depend on what the structure held before, nor on
//   the entry point: a second decode, through zel_idl_message_decode_v6 under
//   a frame of the harness, into differently filled memory gives the same
//   status and, on success, the same bytes;
// - after a successful decode every valid flag is 0 or 1;
// - the status equals that of the plain reference decoder
//   (reference_decode.hpp), and on success so do the first c_struct_size
//   bytes of the structure. After a failure only the status counts: what
//   the structure then holds is not part of the contract.
#include <cstring>

#include "fixture_services.hpp"
#include "input_shape.hpp"
#include "layout.hpp"
#include "placement.hpp"
#include "reference_decode.hpp"
#include "zel_idl.h"

namespace {

using namespace zel::fuzz;

constexpr uint8_t kFirstFill = 0xA5;
constexpr uint8_t kSecondFill = 0x3C;
constexpr uint8_t kReferenceFill = 0xC3;

int32_t decode_into(const FuzzMessage &m, const uint8_t *payload, size_t payload_len,
                    TailBlock &c, const Shape &shape) {
    return zel_idl_message_decode(m.service, m.kind, m.msg_id, payload,
                                  static_cast<uint32_t>(payload_len), c.data(), shape.c_len);
}

// The entry point for callers that own the frame.
int32_t decode_v6_into(const FuzzMessage &m, const uint8_t *payload, size_t payload_len,
                       TailBlock &c, const Shape &shape) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_message_decode_v6(m.service, m.kind, m.msg_id, payload,
                              static_cast<uint32_t>(payload_len), c.data(), shape.c_len, &frame);
    return ZEL_IDL_OK;
}

void check_placement(const FuzzMessage &m, const TailBlock &c, const Shape &shape,
                     uint8_t fill) {
    if (!c.lead_intact()) property_failed("decode", "no write in front of the structure", m.name);
    if (!all_equal(c.data(), m.c_struct_size, shape.c_len, fill))
        property_failed("decode", "no write past c_struct_size", m.name);
}

// The reference decodes into a structure of exactly the message's size; it
// clears it first, so the fill only shows what it failed to write.
void check_against_reference(const FuzzMessage &m, const uint8_t *payload, size_t payload_len,
                             int32_t status, const uint8_t *c_struct) {
    TailBlock expected(m.c_struct_size, 0, kReferenceFill);
    int32_t want = reference_decode(m, payload, static_cast<uint32_t>(payload_len), expected.data());
    if (want == kReferenceBroken) property_failed("decode", "reference decoder consistent", m.name);
    if (status != want)
        status_differs("decode", "same status as the reference decoder", m.name, status, want);
    if (status == ZEL_IDL_OK && std::memcmp(c_struct, expected.data(), m.c_struct_size) != 0)
        property_failed("decode", "same bytes as the reference decoder", m.name);
}

void check_valid_flags(const FuzzMessage &m, const uint8_t *c_struct) {
    if (!m.conforming) return;
    for (uint64_t at : valid_flag_offsets(m)) {
        if (c_struct[at] > 1) property_failed("decode", "valid flags are 0 or 1", m.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size - 2 > UINT32_MAX) return 0;
    const std::vector<FuzzMessage> &messages = fuzz_messages();
    const FuzzMessage &m = messages[data[0] % messages.size()];
    const Shape shape = read_shape(data[1], m.c_struct_size, true);

    // The payload ends where its block ends: a read past msg_buf_len faults.
    const size_t payload_len = size - 2;
    TailBlock payload(payload_len, 0, 0);
    std::memcpy(payload.data(), data + 2, payload_len);
    const uint8_t *msg_buf = payload_len == 0 && shape.null_when_empty ? nullptr : payload.data();

    TailBlock first(shape.c_len, shape.lead, kFirstFill);
    int32_t status = decode_into(m, msg_buf, payload_len, first, shape);
    if (!is_expected_decode_status(status)) property_failed("decode", "known status", m.name);
    if (shape.short_struct) {
        if (status != ZEL_IDL_E_NO_ROOM) property_failed("decode", "short structure refused", m.name);
        if (!all_equal(first.data(), 0, shape.c_len, kFirstFill))
            property_failed("decode", "short structure untouched", m.name);
        return 0;
    }
    if (status == ZEL_IDL_E_NO_ROOM) property_failed("decode", "no-room only when short", m.name);
    check_placement(m, first, shape, kFirstFill);

    TailBlock second(shape.c_len, shape.lead, kSecondFill);
    if (decode_v6_into(m, msg_buf, payload_len, second, shape) != status)
        property_failed("decode", "same status whatever the structure held", m.name);
    check_placement(m, second, shape, kSecondFill);
    if (status == ZEL_IDL_OK && std::memcmp(first.data(), second.data(), m.c_struct_size) != 0)
        property_failed("decode", "same bytes whatever the structure held", m.name);

    if (status == ZEL_IDL_OK) check_valid_flags(m, first.data());
    check_against_reference(m, msg_buf, payload_len, status, first.data());
    return 0;
}
