/*
 * Declares the calls that register cases with Google Benchmark, run one counted or list them.
 */
#pragma once

#include <cstdint>
#include <string>

#include "support/cases.hpp"

namespace bench {

void register_with_google_benchmark(const Registry &r);
int run_counted(const Registry &r, const std::string &name, uint64_t iterations);
void list_cases(const Registry &r);

}  // namespace bench
