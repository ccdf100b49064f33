// Whole commands, in process: exit status, standard output against its
// golden file, and the message on standard error.
#include "inspect_harness.hpp"

namespace zel::inspect::test {
namespace {

struct Case {
    const char *name;
    const char *golden;             // golden/GOLDEN.out holds stdout; null: stdout is empty
    std::vector<std::string> args;  // payload files relative to the test data
    const char *stdin_file;         // relative, or null for empty input
    int status;
    const char *err_part;           // a part of stderr; "" means stderr is empty
};

std::vector<std::string> resolved(const std::vector<std::string> &args) {
    std::vector<std::string> out;
    for (const std::string &a : args)
        out.push_back(a.starts_with("payloads/") ? data_path(a) : a);
    return out;
}

class Command : public ::testing::TestWithParam<Case> {};

TEST_P(Command, MatchesGoldenOutput) {
    const Case &c = GetParam();
    std::string in = c.stdin_file ? read_text(data_path(c.stdin_file)) : "";
    CliRun r = run_cli(resolved(c.args), in);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.err_part == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
        EXPECT_TRUE(r.err.starts_with("zel-inspect: ")) << r.err;
    }
    if (c.golden == nullptr)
        EXPECT_EQ(r.out, "");
    else
        expect_golden(std::string(c.golden) + ".out", r.out);
}

const Case kCases[] = {
    // dump: whole payloads
    {"dump_set_config", "dump_set_config", {"dump", "--hex", "payloads/set_config.hex"}, nullptr, 0, ""},
    {"dump_set_config_stdin", "dump_set_config", {"dump", "--hex"}, "payloads/set_config.hex", 0, ""},
    {"dump_long_text", "dump_long_text", {"dump", "--hex", "payloads/long_text.hex"}, nullptr, 0, ""},
    {"dump_empty", "dump_empty", {"dump", "--hex", "-"}, "payloads/empty.hex", 0, ""},
    // dump: payloads that break, shown up to the break
    {"dump_cut_header", "dump_cut_header", {"dump", "--hex", "payloads/cut_header.hex"}, nullptr, 1,
     "broken payload at offset 3: 2 bytes left, too few for a 3-byte TLV header"},
    {"dump_overlong", "dump_overlong", {"dump", "--hex", "payloads/overlong.hex"}, nullptr, 1,
     "broken payload at offset 7: TLV 0x05 says 300 value bytes, 3 follow its header"},
    // bad hex: nothing shown
    {"dump_odd_digits", nullptr, {"dump", "--hex", "payloads/odd_digits.hex"}, nullptr, 1,
     "hex input: the digit at line 1, column 19 has no partner"},
    {"dump_bad_digit", nullptr, {"dump", "--hex", "payloads/bad_digit.hex"}, nullptr, 1,
     "hex input: 'z' at line 2, column 7 is not a hex digit"},
    // usage
    {"usage_no_file", nullptr, {"dump", "payloads/no-such-file"}, nullptr, 2, "cannot open"},
    {"usage_no_command", nullptr, {}, nullptr, 2, "A subcommand is required"},
    {"usage_unknown_option", nullptr, {"dump", "--bogus"}, nullptr, 2, "--bogus"},
    {"usage_two_files", nullptr, {"dump", "a", "b"}, nullptr, 2, "b"},
};

INSTANTIATE_TEST_SUITE_P(Golden, Command, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Command, BinaryInputIsTheHexInputsBytes) {
    CliRun hex = run_cli({"dump", "--hex", data_path("payloads/set_config.hex")});
    // The first two TLVs, given as raw bytes on standard input.
    std::string bytes("\x01\x04\x00\x2a\x00\x00\x00\x02\x02\x00\x90\x1f", 12);
    CliRun raw = run_cli({"dump"}, bytes);
    EXPECT_EQ(raw.status, 0);
    std::string first_rows = hex.out.substr(0, hex.out.find("    12"));
    EXPECT_TRUE(raw.out.starts_with(first_rows)) << raw.out;
}

TEST(Command, HelpAndVersionExitZero) {
    CliRun help = run_cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("dump"), std::string::npos);
    CliRun version = run_cli({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, ZEL_INSPECT_EXPECTED_VERSION "\n");
}

}  // namespace
}  // namespace zel::inspect::test
