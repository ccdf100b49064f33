// Decode, encode, decode, encode: on messages whose value checks accept
// every value, whatever decodes must come back the same.
//
// When a hostile payload decodes into structure S1:
// - S1 encodes (into a buffer that ends where its heap block ends);
// - that payload decodes into S2, equal to S1 with texts compared up to
//   their terminator (a received text may hold a zero; the encoder sends
//   it only up to there);
// - S2 encodes to the very bytes S1 encoded to;
// - both encodings give what the plain reference encoder gives for the same
//   structure: status, length and bytes.
#include <cstring>
#include <vector>

#include "fixture_services.hpp"
#include "input_shape.hpp"
#include "layout.hpp"
#include "placement.hpp"
#include "reference_encode_check.hpp"
#include "zel_idl.h"

namespace {

using namespace zel::fuzz;

// Larger than any fixture message's encoding.
constexpr uint32_t kRoom = 8192;

struct Encoded {
    int32_t status;
    uint32_t len;
};

Encoded encode(const FuzzMessage &m, const uint8_t *c_struct, TailBlock &out) {
    uint32_t len = 0;
    int32_t status = zel_idl_message_encode(m.service, m.kind, m.msg_id, c_struct, m.c_struct_size,
                                            out.data(), kRoom, &len);
    return Encoded{status, len};
}

int32_t decode(const FuzzMessage &m, const uint8_t *payload, uint32_t len, TailBlock &c) {
    return zel_idl_message_decode(m.service, m.kind, m.msg_id, payload, len, c.data(),
                                  m.c_struct_size);
}

bool same_texts_up_to_terminator(const FuzzMessage &m, const uint8_t *a, const uint8_t *b) {
    std::vector<uint8_t> na(a, a + m.c_struct_size);
    std::vector<uint8_t> nb(b, b + m.c_struct_size);
    const std::vector<TextField> texts = text_fields(m);
    normalize_texts(na.data(), texts);
    normalize_texts(nb.data(), texts);
    return na == nb;
}

// A message whose elements share C bytes decodes differently by arrival
// order, which would show as a broken round trip that is the tables' fault.
bool fields_lie_apart(const std::vector<const FuzzMessage *> &messages) {
    for (const FuzzMessage *m : messages)
        if (stores_overlap(*m)) property_failed("roundtrip", "fixture fields lie apart", m->name);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool fixtures_checked = fields_lie_apart(round_trip_messages());
    (void)fixtures_checked;
    if (size < 2 || size - 2 > UINT32_MAX) return 0;
    const std::vector<const FuzzMessage *> &messages = round_trip_messages();
    const FuzzMessage &m = *messages[data[0] % messages.size()];
    const Shape shape = read_shape(data[1], m.c_struct_size, false);
    const uint32_t payload_len = static_cast<uint32_t>(size - 2);
    TailBlock payload(payload_len, 0, 0);
    std::memcpy(payload.data(), data + 2, payload_len);

    TailBlock s1(m.c_struct_size, shape.lead, 0xA5);
    if (decode(m, payload.data(), payload_len, s1) != ZEL_IDL_OK) return 0;

    TailBlock p1(kRoom, 0, 0xCC);
    Encoded e1 = encode(m, s1.data(), p1);
    expect_reference_encoding("roundtrip", m, s1.data(), kRoom, e1.status, p1.data(), e1.len);
    if (e1.status != ZEL_IDL_OK) property_failed("roundtrip", "a decoded structure encodes", m.name);

    TailBlock s2(m.c_struct_size, (shape.lead + 3) & 7u, 0x5A);
    if (decode(m, p1.data(), e1.len, s2) != ZEL_IDL_OK)
        property_failed("roundtrip", "an encoded payload decodes", m.name);
    if (!same_texts_up_to_terminator(m, s1.data(), s2.data()))
        property_failed("roundtrip", "decode(encode(S)) equals S", m.name);

    TailBlock p2(kRoom, 0, 0x33);
    Encoded e2 = encode(m, s2.data(), p2);
    expect_reference_encoding("roundtrip", m, s2.data(), kRoom, e2.status, p2.data(), e2.len);
    if (e2.status != ZEL_IDL_OK || e2.len != e1.len ||
        std::memcmp(p1.data(), p2.data(), e1.len) != 0)
        property_failed("roundtrip", "encoding is stable across a round trip", m.name);
    return 0;
}
