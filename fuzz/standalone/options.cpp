/*
 * Turns argv into an Options value that starts from the defaults in the header. Arguments are
 * taken left to right: an input path is appended, while a flag is split at its first '=' and
 * handed to apply_flag, so a repeated flag keeps its last value. Numbers go through parse_number,
 * which stores a result only once the whole text is accepted. The first bad value ends the parse
 * with a message and an empty optional.
 */
#include "options.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace zel::fuzz::standalone {
namespace {

constexpr const char *kUsage =
    "usage: %s [-flag=value...] CORPUS_DIR... | FILE...\n"
    "  -runs=N              mutated inputs to run (-1: no limit; 0: run the corpus only)\n"
    "  -max_total_time=S    stop after S seconds\n"
    "  -seed=N              random seed (0: from the clock)\n"
    "  -max_len=N           longest input made (0: 4096 or the longest input read)\n"
    "  -timeout=S           a run longer than S seconds is a failure (0: none)\n"
    "  -artifact_prefix=P   failing inputs are written to P{crash,timeout}-HASH\n"
    "  -dict=FILE           words in libFuzzer's dictionary format\n"
    "  -print_final_stats=1 print stat:: lines at the end\n";

bool parse_number(const char *text, unsigned long long max, unsigned long long *out) {
    // strtoull would accept "-5" and return it negated as a huge unsigned value, so a leading
    // minus is refused here.
    if (*text == '\0' || *text == '-') return false;
    // strtoull sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || v > max) return false;
    *out = v;
    return true;
}

template <class T>
bool parse_into(const char *text, T *out) {
    unsigned long long v = 0;
    // The limit comes from the field's own type, so the cast cannot lose bits: a bool field takes
    // only 0 or 1.
    if (!parse_number(text, std::numeric_limits<T>::max(), &v)) return false;
    *out = static_cast<T>(v);
    return true;
}

// One -name=value; false if the value is not what the flag takes.
bool apply_flag(const std::string &name, const char *value, Options *o) {
    if (name == "runs") {
        unsigned long long v = 0;
        if (std::strcmp(value, "-1") == 0) {
            o->runs = -1;
            return true;
        }
        // The cap of 2^62 fits a signed long long, so the cast keeps the value. -1 is handled
        // earlier because parse_number refuses a minus sign.
        if (!parse_number(value, 1ull << 62, &v)) return false;
        o->runs = static_cast<long long>(v);
        return true;
    }
    if (name == "max_total_time") return parse_into(value, &o->max_total_time);
    if (name == "seed") return parse_into(value, &o->seed);
    if (name == "max_len") return parse_into(value, &o->max_len);
    if (name == "timeout") return parse_into(value, &o->timeout);
    if (name == "print_final_stats") return parse_into(value, &o->print_final_stats);
    if (name == "artifact_prefix" || name == "dict") {
        (name == "dict" ? o->dict : o->artifact_prefix) = value;
        return true;
    }
    if (name == "rss_limit_mb" || name == "malloc_limit_mb") {
        // The sanitizers' own allocator limits apply instead.
        std::fprintf(stderr, "INFO: -%s is not enforced by this driver\n", name.c_str());
        return true;
    }
    // An unknown flag counts as accepted, so a command line with flags this driver lacks still
    // runs.
    std::fprintf(stderr, "WARNING: unrecognized flag -%s, ignored; -help=1 lists the flags\n", name.c_str());
    return true;
}

}  // namespace

std::optional<Options> parse_options(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // A lone "-" and an empty argument are taken as inputs, not flags.
        if (arg[0] != '-' || arg[1] == '\0') {
            o.inputs.emplace_back(arg);
            continue;
        }
        const char *eq = std::strchr(arg, '=');
        if (eq == nullptr) {
            std::fprintf(stderr, "flags take a value: %s (as -flag=value)\n", arg);
            return std::nullopt;
        }
        const std::string name(arg + 1, eq);
        if (name == "help") {
            std::fprintf(stderr, kUsage, argv[0]);
            std::exit(0);
        }
        if (!apply_flag(name, eq + 1, &o)) {
            std::fprintf(stderr, "bad value for -%s: %s\n", name.c_str(), eq + 1);
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace zel::fuzz::standalone
