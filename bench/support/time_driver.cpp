// Running every case under Google Benchmark, which times it.
#include <benchmark/benchmark.h>

#include "support/drivers.hpp"

namespace bench {

void register_with_google_benchmark(const Registry &r) {
    for (const Entry &e : r.entries()) {
        // The lambda runs after this loop has moved on, so it captures its own copy of the maker
        // and no reference to e.
        Maker make = e.make;
        benchmark::RegisterBenchmark(e.name.c_str(), [make](benchmark::State &state) {
            std::unique_ptr<Case> c = make();
            std::string why = c->prepare();
            if (!why.empty()) {
                state.SkipWithError(why.c_str());
                return;
            }
            // Making and preparing the case stay outside this loop and are not timed.
            for (auto _ : state) c->run();
            // A case of 0 bytes gets no throughput or payload figure.
            if (c->bytes() != 0) {
                state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * c->bytes()));
                state.counters["payload"] = static_cast<double>(c->bytes());
            }
        });
    }
}

}  // namespace bench
