// Edge coverage for the standalone driver, fed by -fsanitize-coverage=trace-pc.
#pragma once

#include <cstddef>

namespace zel::fuzz::standalone {

struct RunCoverage {
    size_t new_edges;     // edges no earlier run took
    size_t new_features;  // (edge, hit-count bucket) pairs no earlier run had
};

// Forgets what the instrumented code did since the last run.
void coverage_begin_run();
// Folds this run's hits into what every run so far reached.
RunCoverage coverage_end_run();

size_t coverage_edges();
size_t coverage_features();

}  // namespace zel::fuzz::standalone
