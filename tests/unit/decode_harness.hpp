// A one-service test bed for the decoder: tables built with the fixtures,
// and a C structure with guard bytes on both sides, so every test also
// shows that nothing outside the message's structure was written.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fixtures.hpp"
#include "zel_idl.h"

namespace zel::test {

using fx::Bytes;

inline constexpr uint8_t kGuard = 0xA5;
inline constexpr size_t kGuardLen = 16;

struct Decoded {
    int32_t status;
    Bytes c;            // the message's c_struct_size bytes after the call
    bool guards_intact;  // nothing before the structure or past c_struct_size changed

    uint32_t u32(size_t at) const {
        uint32_t v;
        std::memcpy(&v, c.data() + at, 4);
        return v;
    }
    int32_t i32(size_t at) const { return static_cast<int32_t>(u32(at)); }
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(c[at] | (c[at + 1] << 8)); }
};

// Tables for one service of revision 6; add types and value checks to tt,
// then messages with message().
struct DecodeBed {
    fx::TypeTable tt;
    fx::Service svc{6, tt};
    uint32_t c_size = 0;

    // Adds message (kind, id) with the given structure size and TLV list.
    void message(uint32_t size, const fx::TlvList &list, uint32_t kind = 0, uint16_t id = 1) {
        c_size = size;
        svc.message(kind, id, 0, tt.add_message(size, list.bytes()));
    }

    // Decodes into a structure of c_len bytes (c_struct_size by default),
    // pre-filled with guard bytes.
    Decoded decode(const Bytes &payload, uint32_t kind = 0, uint16_t id = 1,
                   int64_t c_len = -1) {
        uint32_t len = c_len < 0 ? c_size : static_cast<uint32_t>(c_len);
        Bytes buf(kGuardLen + len + kGuardLen, kGuard);
        const zel_idl_service_object *s = svc.object();
        int32_t status = zel_idl_message_decode(s, kind, id, payload.data(),
                                                static_cast<uint32_t>(payload.size()),
                                                buf.data() + kGuardLen, len);
        Decoded d{status, {}, true};
        size_t kept = std::min<size_t>(c_size, len);
        d.c.assign(buf.begin() + kGuardLen, buf.begin() + kGuardLen + kept);
        for (size_t i = 0; i < buf.size(); ++i) {
            bool inside = i >= kGuardLen && i < kGuardLen + kept;
            if (!inside && buf[i] != kGuard) d.guards_intact = false;
        }
        return d;
    }
};

// A TLV on the wire: type, 16-bit length, value.
inline Bytes tlv(uint8_t type, const Bytes &value) {
    Bytes out(3 + value.size());
    out[0] = type;
    out[1] = static_cast<uint8_t>(value.size());
    out[2] = static_cast<uint8_t>(value.size() >> 8);
    std::copy(value.begin(), value.end(), out.begin() + 3);
    return out;
}

// The same element in a longer form that only the general path reads: its
// first flag byte followed by an empty second one. Decoding a payload
// through an element and through its general form must give the same
// status and the same structure, whatever shorter road the first takes.
inline fx::Elem general_form(fx::Elem e) {
    e.flags |= ZEL_IDL_F_EXT1;
    return e;
}

// The first n bytes of a TLV value, for decoding every truncation of it.
inline Bytes first_bytes(const Bytes &value, size_t n) {
    return Bytes(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n));
}

// Decodes payload in both beds and expects the same status and the same
// structure, with nothing written outside it.
inline void expect_same_decoding(DecodeBed &fast, DecodeBed &general, const Bytes &payload) {
    Decoded a = fast.decode(payload);
    Decoded b = general.decode(payload);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.c, b.c);
    EXPECT_TRUE(a.guards_intact);
    EXPECT_TRUE(b.guards_intact);
}

}  // namespace zel::test
