#include "cli.hpp"

#include <CLI/CLI.hpp>

#include "dump.hpp"
#include "input.hpp"

namespace zel::inspect {

namespace {

constexpr const char *kName = "zel-inspect";

void say(std::ostream &err, const std::string &message) { err << kName << ": " << message << '\n'; }

struct DumpArgs {
    bool hex = false;
    std::string file = "-";
};

int run_dump(const DumpArgs &a, std::istream &in, std::ostream &out, std::ostream &err) {
    Input payload = read_payload(a.file, a.hex, in);
    if (!payload.ok) {
        say(err, payload.error);
        return payload.status;
    }
    DumpSummary s = dump_payload(payload.bytes, out);
    if (s.broken) {
        say(err, "broken payload at offset " + std::to_string(s.break_offset) + ": " + s.problem);
        return kExitBadData;
    }
    return kExitOk;
}

}  // namespace

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
        std::ostream &err) {
    CLI::App app{"Shows what a libzel_encdec payload holds.", kName};
    app.require_subcommand(1);
    app.set_version_flag("--version", ZEL_INSPECT_VERSION);

    DumpArgs dump;
    CLI::App *dump_cmd = app.add_subcommand(
        "dump", "Show a payload TLV by TLV: offset, type, length, value; no schema needed.");
    dump_cmd->add_flag("--hex", dump.hex, "The input is hex text (whitespace and # comments allowed)");
    dump_cmd->add_option("FILE", dump.file, "The payload; - or nothing for standard input");

    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp &e) {
        app.exit(e, out, err);
        return kExitOk;
    } catch (const CLI::CallForAllHelp &e) {
        app.exit(e, out, err);
        return kExitOk;
    } catch (const CLI::CallForVersion &) {
        out << ZEL_INSPECT_VERSION << '\n';
        return kExitOk;
    } catch (const CLI::ParseError &e) {
        say(err, std::string(e.what()) + " (see " + kName + " --help)");
        return kExitUsage;
    }

    if (dump_cmd->parsed()) return run_dump(dump, in, out, err);
    return kExitUsage;
}

}  // namespace zel::inspect
