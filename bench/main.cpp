// zel_bench: every case timed by Google Benchmark (the default), or
//   zel_bench --list                 names of all cases
//   zel_bench --count CASE N         runs CASE N times for callgrind
//
// Built with ZEL_BENCH_COUNT_ONLY it is zel_bench_count: the same cases
// without the peers and without timing, for targets that have neither
// (32-bit ARM, counted under qemu-arm); only --list and --count work.
#if !ZEL_BENCH_COUNT_ONLY
#include <benchmark/benchmark.h>
#endif

#include <cstdio>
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
#if !ZEL_BENCH_COUNT_ONLY
    bench::add_protobuf_c_cases(r);
    bench::add_nanopb_cases(r);
#endif
    bench::add_scaling_cases(r);
    bench::add_fixed_cost_cases(r);
    bench::add_forms_cases(r);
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
        return bench::run_counted(r, argv[2], std::strtoull(argv[3], nullptr, 10));
#if ZEL_BENCH_COUNT_ONLY
    std::fprintf(stderr, "usage: %s --list | --count CASE N\n", argv[0]);
    return 2;
#else
    bench::register_with_google_benchmark(r);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
#endif
}
