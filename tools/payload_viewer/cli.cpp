/*
 * Runs a command line with three subcommands over payload bytes: show them TLV by TLV, decode them
 * by a schema, or encode them from JSON. run parses the arguments into one struct per subcommand
 * and passes it to the matching run_ function, whose return value is the exit status. For decode
 * and encode, the schema is loaded and the message looked up first, then the input is read, and
 * then decode_command or encode_command works on what is in memory. Results go to out and messages
 * about failures to err, though a failed decode also puts its diagnosis on out.
 */
#include "cli.hpp"
#include "commands.hpp"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <limits>

#include "diagnosis.hpp"
#include "dump.hpp"
#include "input.hpp"
#include "schema.hpp"
#include "status.hpp"
#include "text.hpp"
#include "tlv_walk.hpp"
#include "values.hpp"
#include "zel_idl.h"

namespace zel::inspect {

namespace {

constexpr const char *kName = "zel-inspect";

void say(std::ostream &err, const std::string &message) { err << kName << ": " << message << '\n'; }

// The width in %02x is a minimum, so 5 gives 0x05 and 0x1a gives 0x1a. The buffer holds the
// prefix, five digits and the terminator; snprintf would cut anything longer.
std::string hex_type(int type) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", type);
    return buf;
}

// Indented JSON, with an array of numbers or texts on one line: [192, 168, 1, 1].
void write_json(std::string &out, const Json &j, int indent) {
    auto scalar = [](const Json &v) { return !v.is_structured(); };
    std::string pad(static_cast<size_t>(indent), ' ');
    if (scalar(j)) {
        // With the replace handler, a text that is not valid UTF-8 is written with replacement
        // characters; the default handler would throw.
        out += j.dump(-1, ' ', false, Json::error_handler_t::replace);
    } else if (j.is_array() && std::all_of(j.begin(), j.end(), scalar)) {
        // An empty array takes this branch too, since all_of holds over no elements, and comes out
        // as [].
        out += '[';
        for (size_t k = 0; k < j.size(); ++k) {
            if (k) out += ", ";
            write_json(out, j[k], 0);
        }
        out += ']';
    } else if (j.empty()) {
        out += j.is_array() ? "[]" : "{}";
    } else {
        bool object = j.is_object();
        out += object ? "{\n" : "[\n";
        size_t k = 0;
        for (auto it = j.begin(); it != j.end(); ++it, ++k) {
            // The opening bracket carries no padding because it follows a key or starts the text.
            // At indent 2 the members therefore start at column 4 and the closing bracket at
            // column 2.
            out += pad + "  ";
            // Dumping the key as a JSON value gives it its quotes and escapes.
            if (object) out += Json(it.key()).dump(-1, ' ', false, Json::error_handler_t::replace) + ": ";
            write_json(out, *it, indent + 2);
            out += k + 1 < j.size() ? ",\n" : "\n";
        }
        out += pad + (object ? "}" : "]");
    }
}

std::string dump_json(const Json &j) {
    std::string out;
    write_json(out, j, 0);
    return out;
}

// What each command takes: its input, FILE or standard input for - or
// nothing, and --hex (hex text in; out for encode).
struct InputArgs {
    bool hex = false;
    std::string file = "-";
};

// CLI11 keeps references to the fields of a and fills them during parse, so a must outlive the
// parse.
void add_input_options(CLI::App *cmd, InputArgs &a, const char *hex_about, const char *file_about) {
    cmd->add_flag("--hex", a.hex, hex_about);
    cmd->add_option("FILE", a.file, std::string(file_about) + "; - or nothing for standard input");
}

// ------------------------------------------------------------------------
// dump
// ------------------------------------------------------------------------

struct DumpArgs : InputArgs {};

int run_dump(const DumpArgs &a, std::istream &in, std::ostream &out, std::ostream &err) {
    Input payload = read_payload(a.file, a.hex, in);
    if (!payload.ok) {
        say(err, payload.error);
        return payload.status;
    }
    // The dump is written before its summary is looked at, so a broken payload can leave output on
    // out as well as a message on err.
    DumpSummary s = dump_payload(payload.bytes, out);
    if (s.broken) {
        say(err, "broken payload at offset " + std::to_string(s.break_offset) + ": " + s.problem);
        return kExitBadData;
    }
    return kExitOk;
}

// ------------------------------------------------------------------------
// decode and encode
// ------------------------------------------------------------------------

struct SchemaArgs {
    std::string schema;
    std::vector<std::string> import_dirs;
    std::string message;
};

struct DecodeArgs : InputArgs {
    SchemaArgs s;
    bool json = false;
};

struct EncodeArgs : InputArgs {
    SchemaArgs s;
};

// The schema's tables and the message, or the exit status of why not.
struct Loaded {
    // Null when the schema could not be used. When only the message lookup fails, the tables are
    // set and status alone tells, so check status before using ref.
    std::unique_ptr<LiveTables> tables;
    MessageRef ref;
    int status = kExitOk;
};

Loaded load(const SchemaArgs &a, std::ostream &err) {
    Loaded l;
    std::string errors;
    l.tables = load_schema(a.schema, a.import_dirs, errors);
    if (!l.tables) {
        err << errors;
        // The schema errors go out as they are, without the program name; the newline keeps the
        // message that follows on a line of its own.
        if (!errors.empty() && errors.back() != '\n') err << '\n';
        say(err, "cannot use the schema " + a.schema);
        l.status = kExitUsage;
        return l;
    }
    std::optional<MessageRef> ref = find_message(l.tables->image(), a.message, errors);
    if (!ref) {
        say(err, errors);
        l.status = kExitUsage;
        return l;
    }
    l.ref = *ref;
    return l;
}

const zel_idl_service_object *root_service(const LiveTables &t) {
    return t.service(static_cast<uint32_t>(t.image().root_service));
}

// The payload's TLVs against the message's list, for a decode that failed.
void print_tlvs(const zelc::MessageEntry &m, const std::vector<TlvAt> &tlvs, const Diagnosis &d,
                std::ostream &out) {
    // The column widths here, 6, 4 and 6 with two spaces before each, match the row format below;
    // change both together.
    out << "  offset  type  length  field\n";
    for (size_t k = 0; k < tlvs.size(); ++k) {
        const TlvAt &t = tlvs[k];
        std::string field;
        if (t.header_cut) {
            field = "(header cut short)";
        } else {
            // The loop does not stop at a match, so if a type were listed twice the last entry's
            // name would show.
            for (const zelc::Tlv &l : m.tlvs)
                if (l.type == t.type) field = l.element.name;
            // The boundary lies at 16: an unlisted type 15 shows as not listed, an unlisted type
            // 16 as skipped too.
            if (field.empty()) field = t.type < 16 ? "(not listed)" : "(not listed, skipped)";
        }
        // The longest row fits: two numbers of 20 digits, 7 characters of type and 8 spaces make
        // 55, plus the terminator. The temporary strings behind the c_str() calls live until
        // snprintf returns.
        char row[64];
        std::snprintf(row, sizeof row, "  %6zu  %4s  %6s  ", t.offset, hex_type(t.type).c_str(),
                      t.header_cut ? "?" : std::to_string(t.length).c_str());
        out << row << field;
        if (d.located && d.tlv_index == k) out << "  <- fails here";
        out << '\n';
    }
}

int run_decode(const DecodeArgs &a, std::istream &in, std::ostream &out, std::ostream &err) {
    // Loading comes before reading, so a wrong schema or message name is reported without waiting
    // for standard input.
    Loaded l = load(a.s, err);
    if (!l.tables) return l.status;
    if (l.status != kExitOk) return l.status;
    Input payload = read_payload(a.file, a.hex, in);
    if (!payload.ok) {
        say(err, payload.error);
        return payload.status;
    }
    return decode_command(*l.tables, l.ref, payload.bytes, a.json, out, err);
}

int run_encode(const EncodeArgs &a, std::istream &in, std::ostream &out, std::ostream &err) {
    Loaded l = load(a.s, err);
    if (!l.tables) return l.status;
    if (l.status != kExitOk) return l.status;
    // The input is JSON text, so it is read without any hex conversion; --hex here only shapes the
    // output and is passed on to encode_command.
    Input text = read_file(a.file, in);
    if (!text.ok) {
        say(err, text.error);
        return text.status;
    }
    return encode_command(*l.tables, l.ref, std::string(text.bytes.begin(), text.bytes.end()), a.hex, out,
                          err);
}

void add_schema_options(CLI::App *cmd, SchemaArgs &a) {
    cmd->add_option("--schema", a.schema, "The schema file (.zel) that describes the service")
        ->required();
    // One directory a time, so that a payload file named after it stays the payload.
    cmd->add_option("-I,--import-dir", a.import_dirs, "Another directory to look for imports in (repeatable)")
        ->allow_extra_args(false);
    // The value stays plain text during the parse, because load can look it up only once the
    // schema's tables exist.
    cmd->add_option("--message", a.message,
                    "KIND:NAME, KIND request, response or indication (or 0, 1, 2), NAME a message "
                    "name or id")
        ->required();
}

}  // namespace

int decode_command(const LiveTables &tables, const MessageRef &ref, std::span<const uint8_t> p, bool json,
                   std::ostream &out, std::ostream &err) {
    // The library takes the length as a uint32_t. Without this check a payload of 4294967296 bytes
    // would be passed on with length 0.
    if (p.size() > std::numeric_limits<uint32_t>::max()) {
        say(err, "the payload is larger than a decode can take");
        return kExitBadData;
    }
    const zelc::Image &image = tables.image();
    const zelc::MessageEntry &m = ref.entry(image);
    // The C struct the library decodes into, zeroed at first. At least one byte is allocated, so
    // that data() points to real storage even for a message whose struct has size 0.
    std::vector<uint8_t> c(std::max<uint32_t>(m.c_struct.size, 1));
    int32_t status = zel_idl_message_decode(root_service(tables), ref.kind, ref.msg_id,
                                            p.empty() ? nullptr : p.data(), static_cast<uint32_t>(p.size()),
                                            c.data(), static_cast<uint32_t>(c.size()));
    // A separate walk over the raw bytes, done whatever the status: a failed decode lists these
    // TLVs in a table, a good one uses them to find those the schema does not name.
    std::vector<TlvAt> tlvs = walk_tlvs(p);
    std::string heading = describe(image, ref) + ": " + std::to_string(p.size()) +
                          (p.size() == 1 ? " byte" : " bytes");
    if (status != ZEL_IDL_OK) {
        Diagnosis d = diagnose_decode(tables, ref, p, status);
        // A failure also yields JSON on out, an object with the single key error, so a program
        // reading out gets JSON in both cases.
        if (json) {
            Json j = Json::object();
            j["error"] = diagnosis_json(d);
            out << dump_json(j) << '\n';
        } else {
            out << heading << '\n';
            print_diagnosis(d, out);
            if (!tlvs.empty()) print_tlvs(m, tlvs, d, out);
        }
        std::string where = d.located ? " at offset " + std::to_string(d.tlv_offset) : "";
        say(err, "decode failed: " + status_text(status) + where);
        return kExitBadData;
    }
    Value fields = read_message(image, m, c);
    if (json) {
        out << dump_json(to_json(fields)) << '\n';
        return kExitOk;
    }
    out << heading << '\n';
    print_text(fields, out, 2);
    // Only the text form names the skipped TLVs; the JSON form has returned by now and holds just
    // the message's fields.
    for (const TlvAt &t : tlvs) {
        bool known = false;
        for (const zelc::Tlv &lt : m.tlvs) known = known || lt.type == t.type;
        if (!known)
            out << "  " << hex_type(t.type) << " (not in the schema, skipped): " << t.length
                << (t.length == 1 ? " byte" : " bytes") << '\n';
    }
    return kExitOk;
}

int encode_command(const LiveTables &tables, const MessageRef &ref, const std::string &json_text, bool hex,
                   std::ostream &out, std::ostream &err) {
    Json fields;
    try {
        // Empty input is a parse error too and ends in kExitBadData.
        fields = Json::parse(json_text);
    } catch (const Json::parse_error &e) {
        say(err, std::string("JSON input: ") + e.what());
        return kExitBadData;
    }
    const zelc::Image &image = tables.image();
    const zelc::MessageEntry &m = ref.entry(image);
    // Zeroed, so whatever write_message leaves untouched reaches the encoder as zero.
    std::vector<uint8_t> c(std::max<uint32_t>(m.c_struct.size, 1));
    std::string error;
    if (!write_message(image, m, fields, c, error)) {
        say(err, error);
        return kExitBadData;
    }
    // The largest encoding the tables record, and room past it should they
    // be wrong.
    std::vector<uint8_t> payload(size_t{ref.max_msg_len} + 65536);
    uint32_t length = 0;
    int32_t status = zel_idl_message_encode(root_service(tables), ref.kind, ref.msg_id, c.data(),
                                            static_cast<uint32_t>(c.size()), payload.data(),
                                            static_cast<uint32_t>(payload.size()), &length);
    if (status != ZEL_IDL_OK) {
        say(err, "encode failed: " + status_text(status) + ", " + status_meaning(status));
        return kExitBadData;
    }
    // Cuts off the spare room: with max_msg_len 100 the buffer has 65636 bytes, and an encoding of
    // 7 leaves 7. Without this the walk and the write below would take the unused zeros for
    // payload.
    payload.resize(length);
    if (hex) {
        for (const TlvAt &t : walk_tlvs(payload))
            out << hex_bytes(std::span(payload).subspan(t.offset, t.end() - t.offset)) << '\n';
    } else {
        // No newline follows, as it would become part of the payload.
        out.write(reinterpret_cast<const char *>(payload.data()), static_cast<std::streamsize>(payload.size()));
    }
    return kExitOk;
}

int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
        std::ostream &err) {
    CLI::App app{"Shows what a libzel_encdec payload holds, and makes payloads from values.", kName};
    app.require_subcommand(1);
    app.set_version_flag("--version", ZEL_INSPECT_VERSION);
    app.footer(
        "Exit status: 0 ok, 1 a broken payload or bad values, 2 a usage error.\n"
        "decode and encode build the schema's tables at run time; value checks (check FN) are\n"
        "the program's own functions, so here every value passes them.");

    // The three argument structs are locals of run because the options added below write into them
    // during app.parse.
    DumpArgs dump;
    CLI::App *dump_cmd = app.add_subcommand(
        "dump", "Show a payload TLV by TLV: offset, type, length, value; no schema needed.");
    add_input_options(dump_cmd, dump, "The input is hex text (whitespace and # comments allowed)",
                      "The payload");

    DecodeArgs decode;
    CLI::App *decode_cmd = app.add_subcommand(
        "decode", "Decode a payload through the library and show every field by name.");
    add_schema_options(decode_cmd, decode.s);
    add_input_options(decode_cmd, decode, "The input is hex text", "The payload");
    decode_cmd->add_flag("--json", decode.json, "Show the fields as JSON (absent optional TLVs as null)");

    EncodeArgs encode;
    CLI::App *encode_cmd = app.add_subcommand(
        "encode", "Make a payload from field values given as JSON, as decode --json shows them.");
    add_schema_options(encode_cmd, encode.s);
    add_input_options(encode_cmd, encode, "Write hex text, one TLV a line, instead of bytes",
                      "The JSON values");

    // args must start with the program name, since CLI11 skips argv[0]. The pointers borrow from
    // args, which stays unchanged during the parse.
    std::vector<const char *> argv;
    for (const std::string &a : args) argv.push_back(a.c_str());
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must come before it; otherwise --help would end as a usage error.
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
        // The message is written here and not through app.exit, which gives it the program's
        // prefix and replaces CLI11's own exit code with kExitUsage.
        say(err, std::string(e.what()) + " (see " + kName + " --help)");
        return kExitUsage;
    }

    if (dump_cmd->parsed()) return run_dump(dump, in, out, err);
    if (decode_cmd->parsed()) return run_decode(decode, in, out, err);
    if (encode_cmd->parsed()) return run_encode(encode, in, out, err);
    // require_subcommand(1) makes a parse without a subcommand fail earlier, so one of the three
    // returns above is taken.
    return kExitUsage;
}

}  // namespace zel::inspect
