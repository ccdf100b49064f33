// Sample structures with valid contents, for the seed corpus and the
// dictionary: the encoder turns them into the payloads the fuzzers start
// from, so no seed is ever written by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "fixture_services.hpp"

namespace zel::fuzz {

// Room on both sides of a sample structure: the deliberately too small
// fixture messages place fields and valid flags just outside theirs.
inline constexpr uint32_t kSamplePad = 64;

// kSamplePad bytes, then the structure of m, then kSamplePad bytes.
// Variant 0 is all zeros: every array empty, every optional TLV absent,
// variant 1 fills every array to its bound and sends every optional TLV,
// higher variants choose counts and presence from a generator seeded with
// the variant. Values avoid the bytes that make the value checks react.
std::vector<uint8_t> sample_window(const FuzzMessage &m, unsigned variant);

// Encodes a sample; false when the encoder refuses it.
bool encode_sample(const FuzzMessage &m, unsigned variant, std::vector<uint8_t> *payload);

inline constexpr unsigned kSampleVariants = 6;

}  // namespace zel::fuzz
