// Running a case a fixed number of times, for the instruction counters:
// callgrind on this machine, and qemu-arm for 32-bit ARM, where the count is
// the difference between two runs of different lengths.
#include <cstdio>
#include <cstdlib>

// The timed suite always has callgrind's toggles, so that a missing header
// fails its build rather than counting the whole program; the counting
// driver for qemu-arm needs none.
#if ZEL_BENCH_COUNT_ONLY
#define ZEL_BENCH_TOGGLE_COLLECT() ((void)0)
#else
#include <valgrind/callgrind.h>
#define ZEL_BENCH_TOGGLE_COLLECT() CALLGRIND_TOGGLE_COLLECT
#endif

#include "support/drivers.hpp"

namespace bench {

const Entry *Registry::find(const std::string &name) const {
    for (const Entry &e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

// Under `valgrind --tool=callgrind --collect-atstart=no`, only the loop is
// counted: one warm-up run outside it, then exactly `iterations` runs.
int run_counted(const Registry &r, const std::string &name, uint64_t iterations) {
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
    ZEL_BENCH_TOGGLE_COLLECT();
    for (uint64_t i = 0; i < iterations; ++i) c->run();
    ZEL_BENCH_TOGGLE_COLLECT();
    return 0;
}

void list_cases(const Registry &r) {
    for (const Entry &e : r.entries()) std::printf("%s\n", e.name.c_str());
}

}  // namespace bench
