/*
 * Compiles a schema into LiveTables and resolves a KIND:NAME selector to one message of a compiled
 * image. load_schema hands the compiled image over to the tables object; find_message then splits
 * the selector with parse_kind and parse_number and climbs the chain of parent services. The
 * MessageRef it returns holds indices, not pointers, so entry and describe must be given the image
 * it was looked up in. Failures come back as an empty result, and the two functions that take an
 * error string put the reason there.
 */
#include "schema.hpp"

#include <cstdio>

#include "zelc/front.hpp"

namespace zel::inspect {

namespace {

// The whole string must be digits, so "12a" gives nothing. The limit of 12 characters also keeps v
// from wrapping: 12 decimal digits or 10 hex digits fit easily in 64 bits, so the final range
// check sees the true value.
std::optional<uint32_t> parse_number(const std::string &s) {
    if (s.empty() || s.size() > 12) return std::nullopt;
    size_t at = 0;
    int base = 10;
    // A bare "0x" does not get here, stays in base 10 and is refused at the 'x'.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        at = 2;
        base = 16;
    }
    uint64_t v = 0;
    for (; at < s.size(); ++at) {
        char c = s[at];
        int d = c >= '0' && c <= '9' ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                : base == 16 && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
        if (d < 0) return std::nullopt;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (v > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(v);
}

std::string hex16(uint32_t v) {
    char buf[16];
    // The 4 is a minimum width: 1 gives 0x0001, and a full 32-bit value still fits the buffer with
    // its terminator.
    std::snprintf(buf, sizeof buf, "0x%04x", v);
    return buf;
}

}  // namespace

std::unique_ptr<LiveTables> load_schema(const std::string &path,
                                        const std::vector<std::string> &import_dirs,
                                        std::string &errors) {
    zelc::FrontOptions options;
    options.import_dirs = import_dirs;
    zelc::Diagnostics diags;
    std::optional<zelc::Image> image = zelc::compile_file(path, options, diags);
    if (!image) {
        // A failure without diagnostics still gives the caller a reason that names the path.
        errors = diags.empty() ? "cannot compile " + path : diags.format();
        return nullptr;
    }
    return std::make_unique<LiveTables>(std::move(*image));
}

std::optional<uint32_t> parse_kind(const std::string &text) {
    if (text == "request" || text == "req" || text == "0") return 0;
    if (text == "response" || text == "resp" || text == "1") return 1;
    if (text == "indication" || text == "ind" || text == "2") return 2;
    return std::nullopt;
}

const char *kind_name(uint32_t kind) {
    static const char *const names[] = {"request", "response", "indication"};
    // Kinds above 2 get a neutral word instead of reading past the array.
    return kind < 3 ? names[kind] : "message";
}

std::optional<MessageRef> find_message(const zelc::Image &image, const std::string &selector,
                                       std::string &error) {
    size_t colon = selector.find(':');
    // A selector without a colon ends in the same error as an unknown kind, so past this check
    // colon is a real position.
    std::optional<uint32_t> kind = colon == std::string::npos ? std::nullopt : parse_kind(selector.substr(0, colon));
    if (!kind) {
        error = "--message takes KIND:NAME, KIND request, response or indication (or 0, 1, 2): not '" +
                selector + "'";
        return std::nullopt;
    }
    // Must come before the lookups below, which cast root_service to an unsigned index.
    if (image.root_service < 0) {
        error = image.files_read.empty() ? "the schema defines no service"
                                         : image.files_read[0] + " defines no service, only shared types";
        return std::nullopt;
    }
    std::string name = selector.substr(colon + 1);
    // Stays empty for an ordinary name, which then matches by name alone. Digits are compared both
    // as a name and as an id, so "1" and "0x0001" both find id 1.
    std::optional<uint32_t> id = parse_number(name);
    std::string known;
    // The service, then its parents: the first that holds the message wins.
    for (int32_t s = image.root_service; s >= 0; s = image.services[static_cast<size_t>(s)].parent) {
        const zelc::Service &service = image.services[static_cast<size_t>(s)];
        // parse_kind yields only 0, 1 or 2, which picks the list here. An index entry has the id
        // and a position; the name has to be fetched from the table.
        for (const zelc::IndexEntry &e : service.index[*kind]) {
            const zelc::Table &table = image.tables[service.table];
            const zelc::MessageEntry &m = table.messages[e.message];
            if (m.name == name || (id && *id == e.msg_id)) {
                MessageRef r;
                r.kind = *kind;
                r.msg_id = e.msg_id;
                r.service = static_cast<uint32_t>(s);
                r.table = service.table;
                r.message = e.message;
                r.max_msg_len = e.max_msg_len;
                return r;
            }
            // Collected while searching, so that a failed lookup can list the candidates of the
            // whole chain without a second walk.
            known += (known.empty() ? "" : ", ") + m.name + " (" + hex16(e.msg_id) + ")";
        }
    }
    const zelc::Service &root = image.services[static_cast<size_t>(image.root_service)];
    error = std::string("no ") + kind_name(*kind) + " '" + name + "' in service " + root.name +
            (root.parent >= 0 ? " or those it inherits from" : "") + "; its " + kind_name(*kind) +
            "s: " + (known.empty() ? "none" : known);
    return std::nullopt;
}

std::string describe(const zelc::Image &image, const MessageRef &ref) {
    return ref.entry(image).name + " " + kind_name(ref.kind) + " (kind " + std::to_string(ref.kind) +
           ", id " + hex16(ref.msg_id) + ")";
}

}  // namespace zel::inspect
