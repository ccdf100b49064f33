// zel_bench: every case timed by Google Benchmark (the default), or
//   zel_bench --list                 names of all cases
//   zel_bench --count CASE N         runs CASE N times for callgrind
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/drivers.hpp"

namespace {

bench::Registry all_cases() {
    bench::Registry r;
    bench::add_zel_shape_cases(r);
    bench::add_hand_shape_cases(r);
    bench::add_memcpy_cases(r);
    bench::add_protobuf_c_cases(r);
    bench::add_nanopb_cases(r);
    bench::add_scaling_cases(r);
    bench::add_fixed_cost_cases(r);
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    bench::Registry r = all_cases();
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        bench::list_cases(r);
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--count") == 0)
        return bench::run_under_callgrind(r, argv[2], std::strtoull(argv[3], nullptr, 10));
    bench::register_with_google_benchmark(r);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
