// The driver's command line, a subset of libFuzzer's, so that the fuzz
// scripts run either driver the same way:
//
//   zel_fuzz_TARGET [-flag=value...] CORPUS_DIR... | FILE...
//
// Directories are read as the starting corpus and the first one receives
// every input that reaches new coverage; files are replayed once each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::fuzz::standalone {

struct Options {
    std::vector<std::string> inputs;
    long long runs = -1;            // -runs: mutated inputs to run; -1 no limit, 0 replay only
    unsigned max_total_time = 0;    // -max_total_time: seconds, 0 no limit
    uint64_t seed = 0;              // -seed: 0 picks one
    std::string artifact_prefix = "./";
    std::string dict;               // -dict
    size_t max_len = 0;             // -max_len: 0 the larger of 4096 and the longest input
    unsigned timeout = 1200;        // -timeout: seconds a run may take, 0 no limit
    bool print_final_stats = false; // -print_final_stats
};

// The options, or nothing if a flag is malformed (the reason is on stderr).
std::optional<Options> parse_options(int argc, char **argv);

}  // namespace zel::fuzz::standalone
