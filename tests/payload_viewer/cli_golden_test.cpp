// Whole commands, in process: exit status, standard output against its
// golden file, and the message on standard error.
#include "payload_viewer/diagnosis.hpp"
#include "viewer_harness.hpp"

namespace zel::inspect::test {
namespace {

// Rows of kCases fill this aggregate by position, so a new or moved member means changing the rows
// too. The anonymous namespace keeps it apart from the differently shaped Case in values_test.cpp.
struct Case {
    const char *name;
    const char *golden;             // golden/GOLDEN.out holds stdout; null: stdout is empty
    std::vector<std::string> args;  // payload files relative to the test data
    const char *stdin_file;         // relative, or null for empty input
    // In the table 0 goes with an empty stderr, 1 with input that is malformed or fails to decode,
    // and 2 with a command that cannot start: bad options, schema, message name or file.
    int status;
    // Must not be null, because the test reads its first character to tell the two cases apart.
    const char *err_part;           // a part of stderr; "" means stderr is empty
};

// Lets the table hold short relative names while the command gets real paths. Arguments with none
// of the three prefixes, such as options, message names and "-", pass through unchanged.
std::vector<std::string> resolved(const std::vector<std::string> &args) {
    std::vector<std::string> out;
    // "payloads/" and "values/" are real directories under the test data, so they stay in the
    // path. "examples/" only marks the other root, so its 9 characters are cut off:
    // "examples/device.zel" becomes "device.zel" under ZEL_INSPECT_EXAMPLES, and a bare
    // "examples/" becomes that directory itself.
    for (const std::string &a : args)
        out.push_back(a.starts_with("payloads/") || a.starts_with("values/") ? data_path(a)
                      : a.starts_with("examples/")                       ? example_path(a.substr(9))
                                                                         : a);
    return out;
}

// COMMAND on a message of the example service, then the other arguments.
std::vector<std::string> on_device(const char *command, const char *message,
                                   std::initializer_list<const char *> rest) {
    // The schema path is still the short form here; it becomes usable only when the test passes
    // the list through resolved().
    std::vector<std::string> args{command, "--schema", "examples/device.zel", "--message", message};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

class Command : public ::testing::TestWithParam<Case> {};

// Runs one row of kCases. The checks are non-fatal, so a wrong status still lets the stderr and
// stdout differences be reported in the same run.
TEST_P(Command, MatchesGoldenOutput) {
    const Case &c = GetParam();
    std::string in = c.stdin_file ? read_text(data_path(c.stdin_file)) : "";
    CliRun r = run_cli(resolved(c.args), in);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (*c.err_part == '\0') {
        EXPECT_EQ(r.err, "");
    } else {
        // Only a part is compared, so a row can pin the offset or error name that matters without
        // repeating the whole message.
        EXPECT_NE(r.err.find(c.err_part), std::string::npos) << r.err;
        // The tool's own word comes last (after a schema's errors, say).
        size_t last = r.err.rfind('\n', r.err.size() - 2);
        // The search for a newline starts at size - 2 to step over the one that ends the text, so
        // it finds the end of the line before the last. For "zel-inspect: x\n" there is none, and
        // the comparison starts at 0. The 13 is the length of "zel-inspect: " and has to change
        // with that prefix.
        EXPECT_EQ(r.err.compare(last == std::string::npos ? 0 : last + 1, 13, "zel-inspect: "), 0) << r.err;
    }
    // A null golden insists on no output at all, so bad hex may not leave a partial dump behind.
    // Otherwise expect_golden prefers NAME.diag.out when library_notes_failures() is true, and
    // uses NAME.out if the former does not exist and the latter already matches.
    if (c.golden == nullptr)
        EXPECT_EQ(r.out, "");
    else
        expect_golden(c.golden, r.out, library_notes_failures());
}

// Two rows may share a golden file to show that two ways of asking give the same output:
// dump_set_config reads a file and dump_set_config_stdin reads standard input, and
// decode_import_dir must match decode_inherited. A row with status 1 can still have a golden file,
// since a broken payload is shown as far as it goes.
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
    // decode: every field by name
    {"decode_set_config", "decode_set_config",
     on_device("decode", "request:set_config", {"--hex", "payloads/set_config.hex"}), nullptr, 0, ""},
    {"decode_set_config_json", "decode_set_config_json",
     on_device("decode", "0:0x0001", {"--hex", "--json", "payloads/set_config.hex"}), nullptr, 0, ""},
    {"decode_link_state", "decode_link_state",
     on_device("decode", "indication:link_state", {"--hex", "payloads/link_state.hex"}), nullptr, 0, ""},
    {"decode_inherited", "decode_inherited",
     on_device("decode", "ind:heartbeat", {"--hex", "payloads/heartbeat.hex"}), nullptr, 0, ""},
    // -I takes one directory: the payload file after it stays the payload
    {"decode_import_dir", "decode_inherited",
     on_device("decode", "ind:heartbeat", {"--hex", "-I", "examples/", "payloads/heartbeat.hex"}), nullptr,
     0, ""},
    {"decode_failed_response", "decode_failed_response",
     on_device("decode", "response:get_config", {"--hex", "payloads/get_config_failed.hex"}), nullptr, 0, ""},
    // decode: what fails, where
    {"decode_too_many", "decode_too_many",
     on_device("decode", "request:set_config", {"--hex", "payloads/too_many_routes.hex"}), nullptr, 1,
     "decode failed: E_TOO_MANY (-42) at offset 12"},
    {"decode_too_many_json", "decode_too_many_json",
     on_device("decode", "request:set_config", {"--json", "--hex", "payloads/too_many_routes.hex"}), nullptr,
     1, "E_TOO_MANY"},
    {"decode_repeated", "decode_repeated",
     on_device("decode", "request:get_config", {"--hex", "payloads/repeated.hex"}), nullptr, 1,
     "decode failed: E_TLV_REPEATED (-44) at offset 7"},
    {"decode_unlisted_low", "decode_unlisted_low",
     on_device("decode", "request:get_config", {"--hex", "payloads/unlisted_low.hex"}), nullptr, 1,
     "decode failed: E_TLV_UNKNOWN (-49) at offset 7"},
    {"decode_missing", "decode_missing",
     on_device("decode", "request:set_config", {"--hex", "payloads/missing.hex"}), nullptr, 1,
     "E_TLV_MISSING (-46)"},
    {"decode_route_cut", "decode_route_cut",
     on_device("decode", "request:set_config", {"--hex", "payloads/route_cut.hex"}), nullptr, 1,
     "decode failed: E_LENGTH (-45) at offset 22"},
    {"decode_left_over", "decode_left_over",
     on_device("decode", "request:get_config", {"--hex", "payloads/left_over.hex"}), nullptr, 1,
     "decode failed: E_LENGTH (-45) at offset 0"},
    {"decode_name_too_long", "decode_name_too_long",
     on_device("decode", "request:set_config", {"--hex", "payloads/name_too_long.hex"}), nullptr, 1,
     "decode failed: E_TOO_MANY (-42) at offset 16"},
    {"decode_cut_header", "decode_cut_header",
     on_device("decode", "ind:heartbeat", {"--hex", "payloads/heartbeat_cut.hex"}), nullptr, 1,
     "decode failed: E_LENGTH (-45) at offset 7"},
    {"decode_overlong", "decode_overlong",
     on_device("decode", "request:set_config", {"--hex", "payloads/overlong.hex"}), nullptr, 1,
     "decode failed: E_LENGTH (-45) at offset 7"},
    // encode: values to a payload
    {"encode_set_config", "encode_set_config",
     on_device("encode", "request:set_config", {"--hex", "values/set_config.json"}), nullptr, 0, ""},
    {"encode_minimal", "encode_minimal",
     on_device("encode", "request:set_config", {"--hex", "values/minimal.json"}), nullptr, 0, ""},
    // usage
    {"usage_no_schema", nullptr, {"decode", "--message", "request:set_config"}, nullptr, 2, "--schema"},
    {"usage_bad_schema", nullptr, {"decode", "--schema", "payloads/set_config.hex", "--message",
     "request:set_config"}, nullptr, 2, "cannot use the schema"},
    {"usage_bad_kind", nullptr, on_device("decode", "query:x", {}), nullptr, 2, "--message takes KIND:NAME"},
    {"usage_unknown_message", nullptr, on_device("encode", "response:link_state", {}), nullptr, 2,
     "no response 'link_state' in service device or those it inherits from; its responses: set_config "
     "(0x0001), get_config (0x0002)"},
    {"usage_no_file", nullptr, {"dump", "payloads/no-such-file"}, nullptr, 2, "cannot open"},
    {"usage_no_command", nullptr, {}, nullptr, 2, "A subcommand is required"},
    {"usage_unknown_option", nullptr, {"dump", "--bogus"}, nullptr, 2, "--bogus"},
    {"usage_two_files", nullptr, {"dump", "a", "b"}, nullptr, 2, "b"},
};

// The row's name becomes the end of the test name, as in
// Golden/Command.MatchesGoldenOutput/dump_empty. GoogleTest therefore needs each name to be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Golden, Command, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A plain TEST, so it takes no Case. It does not clash with the fixture above, whose tests are
// registered under Golden/Command.
TEST(Command, BinaryInputIsTheHexInputsBytes) {
    CliRun hex = run_cli({"dump", "--hex", data_path("payloads/set_config.hex")});
    // The first two TLVs, given as raw bytes on standard input.
    std::string bytes("\x01\x04\x00\x2a\x00\x00\x00\x02\x02\x00\x90\x1f", 12);
    // The explicit length 12 above is needed because the bytes contain NULs, which would end a
    // plain C string early. They are TLV 0x01 with length 4 and value 42, then TLV 0x02 with
    // length 2 and value 0x1f90 (8080), lengths and values being low byte first: 3 + 4 + 3 + 2 =
    // 12.
    CliRun raw = run_cli({"dump"}, bytes);
    EXPECT_EQ(raw.status, 0);
    // The two TLVs fill offsets 0 to 11, so the third one's row begins at offset 12, and cutting
    // there leaves the part both dumps share. The padding in the search string is tied to the
    // dump's column layout.
    std::string first_rows = hex.out.substr(0, hex.out.find("    12"));
    EXPECT_TRUE(raw.out.starts_with(first_rows)) << raw.out;
}

TEST(Command, HelpAndVersionExitZero) {
    CliRun help = run_cli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("dump"), std::string::npos);
    CliRun version = run_cli({"--version"});
    EXPECT_EQ(version.status, 0);
    // ZEL_INSPECT_EXPECTED_VERSION has to expand to a string literal, because it is joined to "\n"
    // at compile time.
    EXPECT_EQ(version.out, ZEL_INSPECT_EXPECTED_VERSION "\n");
}

}  // namespace
}  // namespace zel::inspect::test
