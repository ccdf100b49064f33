// A coverage-guided fuzz driver for builds without libFuzzer (gcc, and the
// cross builds whose compiler has no libFuzzer runtime). It links with an
// unchanged target, LLVMFuzzerTestOneInput (and LLVMFuzzerInitialize if the
// target has one), and takes libFuzzer's flags that the fuzz scripts use.
//
// The loop: run every input of the corpus directories once, keeping those
// that reach new coverage (coverage.cpp), then take a random kept input,
// mutate it (mutator.cpp), run it, and keep it, in memory and in the first
// directory, if it reached new coverage. A run that dies leaves its input
// behind (crash_guard.cpp).
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

#include "coverage.hpp"
#include "crash_guard.hpp"
#include "dictionary.hpp"
#include "input_hash.hpp"
#include "mutator.hpp"
#include "options.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {

using namespace zel::fuzz::standalone;
namespace fs = std::filesystem;

// libFuzzer's bounds for the longest input it makes when -max_len is not given.
constexpr size_t kDefaultMaxLen = 4096;
constexpr size_t kLargestMaxLen = size_t{1} << 20;

struct Stats {
    unsigned long long execs = 0;
    size_t added = 0;
};

bool read_file(const fs::path &path, Bytes *out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Every regular file under the directories, shortest first (as libFuzzer
// runs them), equal lengths in byte order so that the order is the same on
// any file system.
std::vector<Bytes> read_corpus(const std::vector<std::string> &dirs) {
    std::vector<Bytes> inputs;
    for (const std::string &dir : dirs) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            Bytes b;
            if (it->is_regular_file(ec) && read_file(it->path(), &b)) inputs.push_back(std::move(b));
        }
        if (ec) std::fprintf(stderr, "WARNING: reading %s: %s\n", dir.c_str(), ec.message().c_str());
    }
    std::sort(inputs.begin(), inputs.end(), [](const Bytes &a, const Bytes &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return inputs;
}

// Writes DIR/HASH unless it is there already.
void keep_in(const std::string &dir, const Bytes &input) {
    char name[kHashDigits + 1] = {};
    hash_digits(input_hash(input.data(), input.size()), name);
    const fs::path path = fs::path(dir) / name;
    std::error_code ec;
    if (fs::exists(path, ec)) return;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(input.data()), static_cast<std::streamsize>(input.size()));
    if (!out) std::fprintf(stderr, "WARNING: cannot write %s\n", path.c_str());
}

// One call of the target on an exactly sized heap copy, so that a read past
// the input's end is caught by AddressSanitizer.
RunCoverage run_input(const Bytes &input, Stats *stats) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[input.size()]);
    if (!input.empty()) std::memcpy(copy.get(), input.data(), input.size());
    coverage_begin_run();
    guard_begin_run(copy.get(), input.size());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
    guard_end_run();
    stats->execs++;
    return coverage_end_run();
}

void print_status(const char *what, const Stats &stats, size_t corpus) {
    const unsigned seconds = std::max(guard_seconds(), 1u);
    std::fprintf(stderr, "#%llu\t%s cov: %zu ft: %zu corp: %zu exec/s: %llu\n", stats.execs, what,
                 coverage_edges(), coverage_features(), corpus, stats.execs / seconds);
}

bool is_power_of_two(unsigned long long n) { return (n & (n - 1)) == 0; }

int replay_files(const std::vector<std::string> &files) {
    Stats stats;
    for (const std::string &file : files) {
        Bytes input;
        if (!read_file(file, &input)) {
            std::fprintf(stderr, "cannot read %s\n", file.c_str());
            return 1;
        }
        std::fprintf(stderr, "Running: %s\n", file.c_str());
        run_input(input, &stats);
        std::fprintf(stderr, "Executed %s\n", file.c_str());
    }
    return 0;
}

// Inputs grow only slowly past the longest one read, as with libFuzzer's
// -len_control: each time no new coverage came for 100·log2(limit) runs,
// the limit grows by log2(limit). Short inputs run faster, and a long one
// that reaches nothing new only costs time; a target that reads a program
// of operations otherwise spends its runs on inputs of -max_len bytes.
class LengthLimit {
public:
    LengthLimit(size_t longest_read, size_t max_len, unsigned long long execs)
        : limit_(std::min(max_len, std::max<size_t>(longest_read, 4))), max_len_(max_len), last_(execs) {}

    // The most bytes a mutation of `input` may leave.
    size_t for_input(const Bytes &input) const { return std::min(max_len_, std::max(limit_, input.size())); }

    void after_run(unsigned long long execs, bool new_coverage) {
        const size_t log_limit = std::bit_width(limit_) - 1;
        if (new_coverage) {
            last_ = execs;
        } else if (limit_ < max_len_ && execs - last_ > 100 * log_limit) {
            limit_ = std::min(max_len_, limit_ + log_limit);
            last_ = execs;
        }
    }

private:
    size_t limit_;
    size_t max_len_;
    unsigned long long last_;
};

class Campaign {
public:
    Campaign(const Options &o, std::vector<Bytes> words, Rng &rng)
        : o_(o), words_(std::move(words)), rng_(rng) {}

    void load(std::vector<Bytes> inputs);
    void fuzz();
    void finish();

private:
    bool out_of_time() const { return o_.max_total_time != 0 && guard_seconds() >= o_.max_total_time; }
    void add(Bytes input, bool write);

    const Options &o_;
    std::vector<Bytes> words_;
    Rng &rng_;
    size_t max_len_ = kDefaultMaxLen;
    size_t longest_read_ = 0;
    std::vector<Bytes> corpus_;
    Stats stats_;
};

void Campaign::add(Bytes input, bool write) {
    if (write && !o_.inputs.empty()) keep_in(o_.inputs.front(), input);
    corpus_.push_back(std::move(input));
}

// The inputs read are already in a corpus directory and are not written again.
void Campaign::load(std::vector<Bytes> inputs) {
    for (const Bytes &b : inputs) longest_read_ = std::max(longest_read_, b.size());
    max_len_ = o_.max_len != 0 ? o_.max_len : std::clamp(longest_read_, kDefaultMaxLen, kLargestMaxLen);
    std::fprintf(stderr, "INFO: %zu inputs read, -max_len=%zu\n", inputs.size(), max_len_);
    for (Bytes &b : inputs) {
        if (b.size() > max_len_) b.resize(max_len_);
        if (run_input(b, &stats_).new_features != 0) add(std::move(b), false);
        if (out_of_time()) break;
    }
    if (corpus_.empty()) add(Bytes{}, false);
    print_status("INITED", stats_, corpus_.size());
}

void Campaign::fuzz() {
    Mutator mutator(rng_, std::move(words_));
    LengthLimit length(longest_read_, max_len_, stats_.execs);
    for (long long n = 0; (o_.runs < 0 || n < o_.runs) && !out_of_time(); ++n) {
        Bytes candidate = corpus_[rng_.below(corpus_.size())];
        mutator.mutate(candidate, corpus_[rng_.below(corpus_.size())], length.for_input(candidate));
        const bool found = run_input(candidate, &stats_).new_features != 0;
        length.after_run(stats_.execs, found);
        if (found) {
            stats_.added++;
            add(std::move(candidate), true);
            print_status("NEW", stats_, corpus_.size());
        } else if (is_power_of_two(stats_.execs)) {
            print_status("pulse", stats_, corpus_.size());
        }
    }
}

void Campaign::finish() {
    print_status("DONE", stats_, corpus_.size());
    if (!o_.print_final_stats) return;
    std::fprintf(stderr, "stat::number_of_executed_units: %llu\n", stats_.execs);
    std::fprintf(stderr, "stat::average_exec_per_sec: %llu\n", stats_.execs / std::max(guard_seconds(), 1u));
    std::fprintf(stderr, "stat::new_units_added: %zu\n", stats_.added);
}

uint64_t pick_seed(uint64_t requested) {
    if (requested != 0) return requested;
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    return static_cast<uint64_t>(now) ^ (static_cast<uint64_t>(getpid()) << 32);
}

bool is_directory(const std::string &path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The first directory receives new inputs and is made if it is missing;
// every other one, and the first too when nothing is made (-runs=0), must
// exist, so that a replay of a missing corpus fails instead of passing.
bool corpus_directories_exist(const Options &o) {
    for (size_t i = 0; i < o.inputs.size(); ++i) {
        if (is_directory(o.inputs[i])) continue;
        std::error_code ec;
        if (i == 0 && o.runs != 0 && fs::create_directories(o.inputs[i], ec)) continue;
        std::fprintf(stderr, "no such corpus directory: %s\n", o.inputs[i].c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    const std::optional<Options> options = parse_options(argc, argv);
    if (!options) return 2;
    const Options &o = *options;
    guard_install(o.artifact_prefix.c_str(), o.timeout);

    if (!o.inputs.empty() && !is_directory(o.inputs.front()) && fs::exists(o.inputs.front()))
        return replay_files(o.inputs);
    if (!corpus_directories_exist(o)) return 1;

    std::vector<Bytes> words;
    if (!o.dict.empty()) {
        std::optional<std::vector<Bytes>> read = read_dictionary(o.dict);
        if (!read) return 2;
        words = std::move(*read);
        std::fprintf(stderr, "INFO: %zu dictionary words\n", words.size());
    }
    const uint64_t seed = pick_seed(o.seed);
    std::fprintf(stderr, "INFO: Seed: %llu\n", static_cast<unsigned long long>(seed));
    Rng rng(seed);

    Campaign campaign(o, std::move(words), rng);
    campaign.load(read_corpus(o.inputs));
    if (o.runs != 0) campaign.fuzz();
    campaign.finish();
    return 0;
}
