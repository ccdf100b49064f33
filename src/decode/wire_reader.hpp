// Taking bytes from the value of the TLV being decoded.
//
// The read position and the bytes still unread in the value travel
// together; every take tests the length first, so nothing past the value is
// read and no end pointer is needed.
#pragma once

#include <cstdint>

#include "schema/bytes.hpp"
#include "schema/error_frame.hpp"

namespace zel {

struct Wire {
    const uint8_t *at;  // the next byte to read
    uint32_t left;      // bytes of the current TLV value not yet read
};

// A take that finds fewer bytes than it needs, told to a frame at once, or
// to a decoding's context, out of line: the context's frame is then read
// only here, where a hot path that tested the length would otherwise load
// the frame before every take.
template <typename F>
[[noreturn, gnu::always_inline]] inline void fail_wire(F *frame, const char *check) {
    frame->fail(ZEL_IDL_E_LENGTH, check);
}
template <typename Ctx>
[[noreturn, gnu::cold, gnu::noinline]] void fail_wire(const Ctx &ctx, const char *check) {
    ctx.frame->fail(ZEL_IDL_E_LENGTH, check);
}

// Returns the next size bytes and moves past them; fails with
// ZEL_IDL_E_LENGTH, check naming what was taken, when fewer are left, to
// `to`, a frame or a context. Every size taken is a count below 2^16 times
// an item of at most 8 bytes.
template <typename To>
[[gnu::always_inline]] inline const uint8_t *take_wire(Wire &w, uint32_t size, const To &to,
                                                       const char *check) {
    if (size > w.left) fail_wire(to, check);
    const uint8_t *p = w.at;
    w.at = p + size;
    w.left -= size;
    return p;
}

// The next size bytes, known to be there.
[[gnu::always_inline]] inline const uint8_t *take_unchecked(Wire &w, uint32_t size) {
    const uint8_t *p = w.at;
    w.at = p + size;
    w.left -= size;
    return p;
}

// A length prefix of 1, 2 or 4 bytes; of the 4-byte form only the low two
// bytes carry the count.
template <typename To>
[[gnu::always_inline]] inline uint32_t take_length_prefix(Wire &w, uint32_t width, const To &to) {
    const uint8_t *p = take_wire(w, width, to, "length prefix runs past the TLV value");
    return width == 1 ? p[0] : load_le16(p);
}

}  // namespace zel
