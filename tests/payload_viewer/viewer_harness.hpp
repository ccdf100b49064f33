// Runs zel-inspect commands in process and compares their output with the
// golden files under golden/. With ZEL_INSPECT_UPDATE_GOLDEN=1 in the
// environment a comparison writes the golden file instead (review the diff).
#ifndef ZEL_INSPECT_HARNESS_HPP
#define ZEL_INSPECT_HARNESS_HPP

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "payload_viewer/cli.hpp"

namespace zel::inspect::test {

struct CliRun {
    int status = -1;
    std::string out, err;
};

inline CliRun run_cli(std::vector<std::string> args, const std::string &stdin_bytes = "") {
    args.insert(args.begin(), "zel-inspect");
    std::istringstream in(stdin_bytes);
    std::ostringstream out, err;
    CliRun r;
    r.status = run(args, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}

inline std::string data_path(const std::string &relative) {
    return std::string(ZEL_INSPECT_TEST_DATA) + "/" + relative;
}

inline std::string example_path(const std::string &relative) {
    return std::string(ZEL_INSPECT_EXAMPLES) + "/" + relative;
}

inline std::string read_text(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// NAME.out, or NAME.diag.out where the library notes failure locations and
// the output then differs.
inline void expect_golden(const std::string &name, const std::string &actual, bool library_diag) {
    std::string path = data_path("golden/" + name + ".out");
    if (library_diag) {
        std::string plain = path;
        path = data_path("golden/" + name + ".diag.out");
        if (std::ifstream(path).good() == false && read_text(plain) == actual) path = plain;
    }
    const char *update = std::getenv("ZEL_INSPECT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        return;
    }
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f.good()) << "no golden file " << path << " (ZEL_INSPECT_UPDATE_GOLDEN=1 writes it)";
    EXPECT_EQ(read_text(path), actual) << "output differs from " << path;
}

}  // namespace zel::inspect::test

#endif  // ZEL_INSPECT_HARNESS_HPP
