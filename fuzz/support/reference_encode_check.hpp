// The encode and round-trip targets' comparison of one library encoding
// with the reference encoder's (reference_encode.hpp).
#pragma once

#include <cstdint>
#include <cstring>

#include "fixture_services.hpp"
#include "placement.hpp"
#include "reference_encode.hpp"
#include "zel_idl.h"

namespace zel::fuzz {

// The library encoded c_struct into `room` bytes with `status` and, on
// success, wrote the len bytes at payload. The reference must give the same
// status, and on success the same length and bytes. After a failure only
// the status counts: what the output then holds is not part of the
// contract. `target` names the fuzz target in a broken property's report.
inline void expect_reference_encoding(const char *target, const FuzzMessage &m,
                                      const uint8_t *c_struct, uint32_t room, int32_t status,
                                      const uint8_t *payload, uint32_t len) {
    TailBlock expected(room, 0, 0xCC);
    uint32_t expected_len = 0;
    const int32_t expected_status =
        reference_encode(m, c_struct, expected.data(), room, &expected_len);
    if (status != expected_status)
        status_differs(target, "status equals the reference encoder's", m.name, status,
                       expected_status);
    if (status != ZEL_IDL_OK) return;
    if (len != expected_len)
        property_failed(target, "msg_len equals the reference encoder's", m.name);
    if (std::memcmp(payload, expected.data(), len) != 0)
        property_failed(target, "payload equals the reference encoder's", m.name);
}

}  // namespace zel::fuzz
