// Encoding caller structures of arbitrary bytes: unterminated texts, counts
// above their bounds, valid flags of any value, any output room.
//
// Properties, beyond "no sanitizer report": the structure and the output
// each end where their heap blocks end, so a read outside the structure or
// a write past msg_buf_len is caught at once; and
// - the status is one encoding can give; a short structure gets NO_ROOM;
// - the structure is only read;
// - on failure msg_len is untouched; on success it is within the room (0 for
//   an empty room) and the payload is a gapless run of TLVs of that length;
// - on messages whose checks accept everything, a payload the encoder wrote
//   decodes, and the decoded structure encodes to the same bytes;
// - the status equals that of the plain reference encoder run on the same
//   structure and room, and on success so do msg_len and the payload bytes
//   (not for a short structure, which is refused before any encoding; and
//   after a failure only the status counts, since what the output then
//   holds is not part of the contract).
#include <algorithm>
#include <cstring>
#include <vector>

#include "fixture_services.hpp"
#include "input_shape.hpp"
#include "placement.hpp"
#include "reference_encode_check.hpp"
#include "zel_idl.h"

namespace {

using namespace zel::fuzz;

constexpr uint32_t kUntouched = 0xDEADBEEFu;

bool is_expected_encode_status(int32_t status) {
    return status == ZEL_IDL_OK || status == ZEL_IDL_E_NO_ROOM || status == ZEL_IDL_E_TOO_MANY ||
           status == ZEL_IDL_E_LENGTH || status == ZEL_IDL_E_VALUE_CHECK;
}

bool is_tlv_run(const uint8_t *p, uint32_t len) {
    uint32_t at = 0;
    while (len - at >= 3) {
        uint32_t value_len = static_cast<uint32_t>(p[at + 1] | (p[at + 2] << 8));
        at += 3;
        if (value_len > len - at) return false;
        at += value_len;
    }
    return at == len;
}

void check_reencodes(const FuzzMessage &m, const uint8_t *payload, uint32_t len, uint32_t room) {
    TailBlock decoded(m.c_struct_size, 0, 0x77);
    if (zel_idl_message_decode(m.service, m.kind, m.msg_id, payload, len, decoded.data(),
                               m.c_struct_size) != ZEL_IDL_OK)
        property_failed("encode", "what the encoder wrote decodes", m.name);
    TailBlock again(room, 0, 0x11);
    uint32_t again_len = 0;
    if (zel_idl_message_encode(m.service, m.kind, m.msg_id, decoded.data(), m.c_struct_size,
                               again.data(), room, &again_len) != ZEL_IDL_OK ||
        again_len != len || std::memcmp(again.data(), payload, len) != 0)
        property_failed("encode", "decoded structure encodes to the same bytes", m.name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 4) return 0;
    const std::vector<const FuzzMessage *> &messages = conforming_messages();
    const FuzzMessage &m = *messages[data[0] % messages.size()];
    const Shape shape = read_shape(data[1], m.c_struct_size, true);
    const uint32_t room = static_cast<uint32_t>(data[2] | (data[3] << 8));

    // The structure: the input's bytes, then zeros.
    TailBlock c(shape.c_len, shape.lead, 0);
    std::memcpy(c.data(), data + 4, std::min<size_t>(size - 4, shape.c_len));
    std::vector<uint8_t> before(c.data(), c.data() + shape.c_len);

    TailBlock out(room, 0, 0xCC);
    uint8_t *msg_buf = room == 0 && shape.null_when_empty ? nullptr : out.data();
    uint32_t msg_len = kUntouched;
    const void *c_struct = shape.c_len == 0 && shape.null_when_empty ? nullptr : c.data();
    int32_t status = zel_idl_message_encode(m.service, m.kind, m.msg_id, c_struct, shape.c_len,
                                            msg_buf, room, &msg_len);

    if (!is_expected_encode_status(status)) property_failed("encode", "known status", m.name);
    if (shape.short_struct && status != ZEL_IDL_E_NO_ROOM)
        property_failed("encode", "short structure refused", m.name);
    if (!std::equal(before.begin(), before.end(), c.data()) || !c.lead_intact())
        property_failed("encode", "the structure is only read", m.name);
    if (!shape.short_struct)
        expect_reference_encoding("encode", m, c.data(), room, status, out.data(), msg_len);
    if (status != ZEL_IDL_OK) {
        if (msg_len != kUntouched) property_failed("encode", "msg_len untouched on failure", m.name);
        return 0;
    }
    if (msg_len > room) property_failed("encode", "payload within the room", m.name);
    if (room == 0 && msg_len != 0) property_failed("encode", "empty room, empty payload", m.name);
    if (!is_tlv_run(out.data(), msg_len)) property_failed("encode", "payload is a TLV run", m.name);
    if (m.round_trip && room > 0 && m.c_struct_size > 0) check_reencodes(m, out.data(), msg_len, room);
    return 0;
}
