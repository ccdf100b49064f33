// The driver's random numbers: xorshift64*, small and the same on every
// target, so a seed (-seed=N) replays the same mutations anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zel::fuzz::standalone {

class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed ? seed : 0x2545F4914F6CDD1Dull) {}

    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }

    // Uniform enough in [0, n); n must not be 0.
    size_t below(size_t n) { return static_cast<size_t>((next() >> 11) % n); }

    bool coin() { return (next() >> 63) != 0; }

private:
    uint64_t state_;
};

}  // namespace zel::fuzz::standalone
