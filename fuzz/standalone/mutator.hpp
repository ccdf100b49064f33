// Random edits of a corpus input, the driver's only way to make new inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rng.hpp"

namespace zel::fuzz::standalone {

using Bytes = std::vector<uint8_t>;

class Mutator {
public:
    Mutator(Rng &rng, std::vector<Bytes> words) : rng_(rng), words_(std::move(words)) {}

    // A few stacked edits of `data`, which ends within max_len bytes;
    // `other` is a second corpus input, for splicing.
    void mutate(Bytes &data, const Bytes &other, size_t max_len);

private:
    Rng &rng_;
    std::vector<Bytes> words_;
};

}  // namespace zel::fuzz::standalone
