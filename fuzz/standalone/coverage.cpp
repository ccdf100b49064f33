// gcc and clang built with -fsanitize-coverage=trace-pc call
// __sanitizer_cov_trace_pc at the start of every basic block. The caller's
// return address names the block; the pair (previous block, this block)
// names the edge, hashed into a fixed map, so that two paths through the same
// blocks in a different order still count apart. Hit counts are folded into
// buckets (1, 2, 3, 4-7, 8-15, 16-31, 32-127, 128+), so an input that takes
// a known edge a new number of times, a loop going round more often, is a
// new feature too, as with libFuzzer's counters.
//
// Only the library and the fuzz targets are instrumented; this file and the
// rest of the driver are not, or every hook would call itself.
#include "coverage.hpp"

#include <cstdint>

namespace zel::fuzz::standalone {
namespace {

constexpr unsigned kMapBits = 16;
constexpr size_t kMapSize = size_t{1} << kMapBits;

uint8_t hits[kMapSize];       // this run's counts, saturating at 255
uint32_t touched[kMapSize];   // the indices of hits that are non-zero, so
size_t touched_count;         // a run costs its own edges, not the map
uint8_t seen[kMapSize];       // one bit per bucket any run reached
uintptr_t previous_block;
size_t edges_seen;
size_t features_seen;

// The previous block is multiplied and the current one is not, so the edge
// from A to B and the edge from B to A fall apart, and A to A is not zero.
inline uint32_t edge_index(uintptr_t from, uintptr_t to) {
    uint64_t key = static_cast<uint64_t>(from) * 0x9E3779B97F4A7C15ull ^ to;
    key *= 0xBF58476D1CE4E5B9ull;
    return static_cast<uint32_t>(key >> (64 - kMapBits));
}

inline uint8_t bucket_bit(uint8_t count) {
    if (count <= 3) return static_cast<uint8_t>(1u << (count - 1));  // 1, 2, 3
    if (count <= 7) return 1u << 3;
    if (count <= 15) return 1u << 4;
    if (count <= 31) return 1u << 5;
    if (count <= 127) return 1u << 6;
    return 1u << 7;
}

}  // namespace

void coverage_begin_run() {
    for (size_t i = 0; i < touched_count; ++i) hits[touched[i]] = 0;
    touched_count = 0;
    previous_block = 0;
}

RunCoverage coverage_end_run() {
    RunCoverage run{};
    for (size_t i = 0; i < touched_count; ++i) {
        const uint32_t at = touched[i];
        const uint8_t bit = bucket_bit(hits[at]);
        hits[at] = 0;
        if (seen[at] == 0) run.new_edges++;
        if ((seen[at] & bit) == 0) {
            run.new_features++;
            seen[at] = static_cast<uint8_t>(seen[at] | bit);
        }
    }
    touched_count = 0;
    edges_seen += run.new_edges;
    features_seen += run.new_features;
    return run;
}

size_t coverage_edges() { return edges_seen; }
size_t coverage_features() { return features_seen; }

}  // namespace zel::fuzz::standalone

// Called from every instrumented block: kept free of sanitizer checks, which
// would cost more than the hook itself. An index enters `touched` only when
// its count leaves zero, so `touched` never holds more than kMapSize entries.
extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
    using namespace zel::fuzz::standalone;
    const uintptr_t block = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    const uint32_t at = edge_index(previous_block, block);
    previous_block = block;
    const uint8_t count = hits[at];
    if (count == 0) touched[touched_count++] = at;
    if (count != 0xFF) hits[at] = static_cast<uint8_t>(count + 1);
}
