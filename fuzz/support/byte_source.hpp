// Fuzzer bytes read as a stream of choices.
//
// Every choice a generator makes takes its bytes from the front of the
// stream. Once the stream is used up every read returns 0, and the
// generators are written so that 0 always picks the simplest option: an
// exhausted or short input still builds something small and valid.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel::fuzz {

class ByteSource {
  public:
    ByteSource(const uint8_t *data, size_t size) : p_(data), left_(size) {}

    uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        ++used_;
        return *p_++;
    }

    uint32_t u16() { return byte() | uint32_t{byte()} << 8; }
    uint32_t u32() { return u16() | u16() << 16; }

    // A value in [0, n), from as few bytes as n needs; 0 when n is 0.
    uint32_t below(uint32_t n) {
        if (n <= 1) return 0;
        if (n <= 0x100) return byte() % n;
        if (n <= 0x10000) return u16() % n;
        return u32() % n;
    }

    // A value in [lo, hi].
    uint32_t range(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }

    // True with a probability of about per256 / 256; false once exhausted.
    bool chance(unsigned per256) { return byte() + per256 >= 256u; }

    bool exhausted() const { return left_ == 0; }
    size_t used() const { return used_; }
    size_t left() const { return left_; }
    const uint8_t *position() const { return p_; }

    // Takes n bytes (fewer when fewer are left) as a sub-stream.
    ByteSource split(size_t n) {
        if (n > left_) n = left_;
        ByteSource part(p_, n);
        p_ += n;
        left_ -= n;
        used_ += n;
        return part;
    }

  private:
    const uint8_t *p_;
    size_t left_;
    size_t used_ = 0;
};

// A small generator for bulk bytes (structure contents), seeded from the
// stream, so that a large structure does not need a large input.
class BulkBytes {
  public:
    explicit BulkBytes(uint32_t seed) : s_(seed * 2654435761u + 0x9E3779B9u) {
        if (s_ == 0) s_ = 1;
    }
    uint8_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return static_cast<uint8_t>(s_ >> 8);
    }

  private:
    uint32_t s_;
};

}  // namespace zel::fuzz
