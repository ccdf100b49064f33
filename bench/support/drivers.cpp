// The two ways to run a case: timed by Google Benchmark, or counted under
// callgrind.
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>

#include "support/drivers.hpp"

namespace bench {

const Entry *Registry::find(const std::string &name) const {
    for (const Entry &e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

void register_with_google_benchmark(const Registry &r) {
    for (const Entry &e : r.entries()) {
        Maker make = e.make;
        benchmark::RegisterBenchmark(e.name.c_str(), [make](benchmark::State &state) {
            std::unique_ptr<Case> c = make();
            std::string why = c->prepare();
            if (!why.empty()) {
                state.SkipWithError(why.c_str());
                return;
            }
            for (auto _ : state) c->run();
            if (c->bytes() != 0) {
                state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes()));
                state.counters["payload"] = static_cast<double>(c->bytes());
            }
        });
    }
}

// Under `valgrind --tool=callgrind --collect-atstart=no`, only the loop is
// counted: one warm-up run outside it, then exactly `iterations` runs.
int run_under_callgrind(const Registry &r, const std::string &name, uint64_t iterations) {
    const Entry *e = r.find(name);
    if (e == nullptr) {
        std::fprintf(stderr, "no case named %s\n", name.c_str());
        return 2;
    }
    std::unique_ptr<Case> c = e->make();
    std::string why = c->prepare();
    if (!why.empty()) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
        return 1;
    }
    c->run();
    CALLGRIND_TOGGLE_COLLECT;
    for (uint64_t i = 0; i < iterations; ++i) c->run();
    CALLGRIND_TOGGLE_COLLECT;
    return 0;
}

void list_cases(const Registry &r) {
    for (const Entry &e : r.entries()) std::printf("%s\n", e.name.c_str());
}

}  // namespace bench
