// A benchmark case: one message's worth of work, run again and again.
//
// Every case is registered once and serves two drivers: Google Benchmark,
// which times it, and the callgrind driver, which runs it a fixed number of
// times between two collection toggles so that instructions per message
// come out exact and repeatable.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace bench {

class Case {
  public:
    virtual ~Case() = default;
    // Builds what run() needs and checks that run() does the right thing:
    // an empty result, or what is wrong (the case is then skipped).
    virtual std::string prepare() { return {}; }
    virtual void run() = 0;
    // Payload bytes that one run() moves, for MB/s; 0 when not meaningful.
    virtual uint64_t bytes() const { return 0; }
};

using Maker = std::function<std::unique_ptr<Case>()>;

struct Entry {
    std::string name;
    Maker make;
};

class Registry {
  public:
    void add(std::string name, Maker make) { entries_.push_back({std::move(name), std::move(make)}); }
    template <typename C, typename... Args>
    void add_case(std::string name, Args... args) {
        add(std::move(name), [=] { return std::unique_ptr<Case>(new C(args...)); });
    }
    const std::vector<Entry> &entries() const { return entries_; }
    const Entry *find(const std::string &name) const;

  private:
    std::vector<Entry> entries_;
};

// Each file of cases adds its own.
void add_zel_shape_cases(Registry &r);
void add_hand_shape_cases(Registry &r);
void add_memcpy_cases(Registry &r);
void add_nanopb_cases(Registry &r);
void add_protobuf_c_cases(Registry &r);
void add_scaling_cases(Registry &r);
void add_fixed_cost_cases(Registry &r);
void add_forms_cases(Registry &r);

}  // namespace bench
