// From parsed files to the table image: loads imports, resolves names,
// checks every rule the tables keep, lays out the C structures and builds
// the descriptors, TLV lists, tables and service objects.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "ast.hpp"
#include "descriptor.hpp"
#include "diag.hpp"
#include "parser.hpp"
#include "zelc/front.hpp"

namespace zelc {

namespace {

// Bounds of texts and arrays stop here so that a count or bound fits in two bytes. resolve also
// clamps to this value before it narrows a 64-bit number from the schema to 32 bits.
constexpr uint64_t kMaxBound = 65535;
constexpr uint64_t kMaxOffset = 0xFFFFFF;
// The limit is the range of a uint16_t, because build_service narrows each message's largest
// length to 16 bits for its index entry. build_message refuses a longer message first.
constexpr uint64_t kMaxMsgLen = 65535;
// Sizes stop growing at this ceiling of 2^40. It lies above UINT32_MAX, so the later clamps and
// limit checks still see an oversized value as too big, and far enough below 2^64 that adding two
// saturated values cannot wrap.
constexpr uint64_t kSaturate = uint64_t{1} << 40;
// Deeper nesting is refused rather than risk the compiler's own stack.
constexpr uint32_t kMaxNesting = 256;

uint64_t sat_add(uint64_t a, uint64_t b) { return std::min(kSaturate, a + b); }
uint64_t sat_mul(uint64_t a, uint64_t b) {
    // The product is tested by division, before multiplying, because a wrapped product could look
    // small and pass the limits. With a = 2^20 and b = 2^21 the test gives 2^21 > 2^20, so the
    // result is the ceiling.
    if (a != 0 && b > kSaturate / a) return kSaturate;
    return std::min(kSaturate, a * b);
}

std::string upper(const std::string &s) {
    std::string r = s;
    // Only ASCII letters change, whatever the locale, so the generated constant names are the same
    // on every machine.
    for (char &c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

bool is_c_keyword(const std::string &s) {
    static const std::set<std::string> words = {
        "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else",
        "enum", "extern", "float", "for", "goto", "if", "inline", "int", "long", "register",
        "restrict", "return", "short", "signed", "sizeof", "static", "struct", "switch",
        "typedef", "union", "unsigned", "void", "volatile", "while", "_Bool", "_Complex",
        "_Imaginary", "bool", "class", "delete", "new", "namespace", "operator", "private",
        "protected", "public", "template", "this", "throw", "try", "catch", "typename",
        "virtual", "friend", "mutable", "explicit", "export", "using", "true", "false",
        "nullptr", "asm", "alignas", "alignof", "constexpr", "decltype", "noexcept",
        "static_assert", "thread_local", "wchar_t", "char16_t", "char32_t", "char8_t",
        "concept", "requires", "co_await", "co_return", "co_yield", "consteval", "constinit",
        "dynamic_cast", "static_cast", "reinterpret_cast", "const_cast", "typeid", "and", "or",
        "not", "xor", "bitand", "bitor", "compl", "and_eq", "or_eq", "xor_eq", "not_eq"};
    // The match is exact and case-sensitive: 'int' is refused while 'Int' passes. The set holds C
    // and C++ words alike, so an accepted name can be used from either language.
    return words.count(s) != 0;
}

bool is_builtin_type(const std::string &s) {
    static const std::set<std::string> words = {"u8",  "u16", "u32", "u64",    "i8",
                                                "i16", "i32", "i64", "string", "wstring"};
    // declare refuses these as names of services, enums and aggregates, since a declaration called
    // u8 could not be told from the built-in type.
    return words.count(s) != 0;
}

std::string dir_of(const std::string &path) {
    size_t slash = path.find_last_of('/');
    // The slash stays on the result, so a relative import path can be appended directly: 'a/b.zel'
    // gives 'a/' and 'b.zel' gives an empty string.
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string stem_of(const std::string &path) {
    size_t slash = path.find_last_of('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // The size test keeps a file named just '.zel' from ending up with an empty stem. 'x/foo.zel'
    // gives 'foo', while a name with another ending keeps it.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".zel") == 0)
        base.resize(base.size() - 4);
    return base;
}

// Removes "./" and "dir/../" so that one file read along two paths is one file.
std::string normalize(const std::string &path) {
    // The work is done on the text of the path alone, without asking the file system, so symbolic
    // links are not followed and two links to one file count as two files. The result is the key
    // of by_path_ and loading_, so a path has to pass through here before it reaches load.
    bool absolute = !path.empty() && path[0] == '/';
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string part;
    while (std::getline(ss, part, '/')) {
        if (part.empty() || part == ".") continue;
        // A '..' cancels the directory before it, but at the start of the path, or after another
        // kept '..', there is nothing to cancel and it stays. 'a/./b/../c.zel' becomes 'a/c.zel'
        // and '../../x.zel' is unchanged.
        if (part == ".." && !parts.empty() && parts.back() != "..") parts.pop_back();
        else parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    // A path that cancels out completely, such as 'a/..', names the current directory and not an
    // empty string.
    return out.empty() ? "." : out;
}

// Schema files are text of a sensible size; a directory, a device that never
// ends or a huge file is refused rather than read.
constexpr size_t kMaxFileSize = 64u << 20;

std::optional<std::string> read_file(const std::string &path) {
    std::error_code ec;
    // The error_code overload reports a missing or unreachable path by returning false and does
    // not throw, so the caller gets an empty result to turn into a diagnostic.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buf[65536];
    // The last block is usually short: read then fails, yet gcount still tells how many bytes
    // arrived. Testing read alone would lose the tail of the file; the next round reads nothing
    // and ends the loop.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Testing inside the loop bounds the memory used: at most one buffer beyond the limit is
        // held, even if the file grows while it is being read.
        if (text.size() > kMaxFileSize) return std::nullopt;
    }
    // The loop ends in a failed stream either way, so bad() is what separates a real read error
    // from the normal end of file. Without it a truncated text would be parsed as if it were
    // whole.
    if (in.bad()) return std::nullopt;
    return text;
}

const char *kind_word(uint32_t kind) {
    // The kinds 0, 1 and 2 also index by_kind in build_messages and the service's index arrays, so
    // this numbering has to stay in step with them.
    return kind == 0 ? "request" : kind == 1 ? "response" : "indication";
}
// The suffix ends the C name of a message structure and, in upper case, its id constant. It keeps
// a request and a response of the same name apart.
const char *kind_suffix(uint32_t kind) { return kind == 0 ? "req" : kind == 1 ? "resp" : "ind"; }

// ------------------------------------------------------------------------
// What a resolved element is, before its place in the C structure is known.
// ------------------------------------------------------------------------
struct Resolved {
    // Points into the syntax trees held by files_. That vector stops growing once loading is over,
    // and resolving starts after that, so the pointer stays good.
    const ast::ElementDecl *decl = nullptr;
    uint32_t flags = 0;           // type code and form flags, no offsets, no extension bits
    uint32_t bound = 0;
    uint32_t width = 0;           // bound field / prefix width for arrays
    CType ctype = CType::u8;
    // Number of items in the C array. For a text it is one more than bound, so the two must not be
    // used for each other: this one sizes the structure, bound sizes the encoding.
    uint32_t c_items = 1;
    bool c_array = false;
    // These two mean something only when ctype is aggregate. Otherwise they stay 0, which is also
    // a valid file and type index, so test ctype first.
    uint32_t agg_file = 0, agg_type = 0;  // aggregate items
    // Both are -1 unless the element is an enum.
    int32_t enum_file = -1, enum_index = -1;
    bool rest = false;
    // Set for variable arrays only. Texts also vary in length but get no separate length field in
    // the C structure.
    bool has_len_field = false;
    // The largest encoded size of one item; for an aggregate it is the max_wire of the whole type.
    // make_element multiplies it by the bound.
    uint64_t item_wire = 0;
};

struct FileState {
    ast::File ast;
    std::string path;
    std::string stem, prefix;
    // Direct imports only. lookup does not follow them further, so a name from an import's own
    // import is not visible here.
    std::vector<uint32_t> imports;  // file indexes
    // std_resp_type creates the standard response aggregate on first use and sets this. Until then
    // the index below it has no meaning.
    bool std_resp_used = false;
    uint32_t std_resp_type = 0;
};

// Layout of a structure in the two layouts the compiler cares about: the
// model (the widest alignment any target gives an 8-byte integer), from
// which descriptor widths are chosen, and the image's own.
struct TwoLayouts {
    // Index 0 is the model and index 1 the image's layout, the same order as u64_align_ and the
    // loop in lay_out.
    uint32_t size[2] = {0, 0};
    uint32_t align[2] = {1, 1};
};

// Holds the state of one compilation. The passes in run fill image_ step by step and rely on the
// vectors indexed by file number (files_, image_.tables, type_state_, layouts_) staying parallel.
// An object serves for a single run, since run moves image_ out, and it keeps a reference to the
// options, which must outlive it.
class Compiler {
public:
    Compiler(const FrontOptions &options, Diagnostics &diags)
        : options_(options), report_(diags) {
        u64_align_[0] = 8;
        u64_align_[1] = options.layout.u64_align;
    }

    // A non-null text replaces reading the root file; its imports are still searched and read as
    // usual. The passes go over all files one at a time, because a type or message of one file may
    // use declarations of another. Errors are collected along the way and decide the result near
    // the end.
    std::optional<Image> run(const std::string &path, const std::string *text) {
        SourcePos none{path, 0, 0};
        std::optional<uint32_t> root = load(normalize(path), text, none);
        if (!root) return std::nullopt;
        image_.layout = options_.layout;
        // The per-file vectors get their final size here. build_type holds references to a table
        // and a state while it recurses into other types, perhaps in other files, so growing these
        // vectors later would leave those references dangling.
        image_.tables.resize(files_.size());
        type_state_.resize(files_.size());
        layouts_.resize(files_.size());
        // All enums of all files must be in the tables before any type is built, since resolve
        // reads an enum's wire size and signedness from there.
        for (uint32_t f = 0; f < files_.size(); ++f) declare(f);
        check_names();
        for (uint32_t f = 0; f < files_.size(); ++f) build_types(f);
        // Messages come after types because std_resp_type appends its aggregate behind the
        // declared ones. Services come after messages because their index points at message
        // positions, and the C name check comes last so that it sees all the names.
        for (uint32_t f = 0; f < files_.size(); ++f) build_messages(f);
        for (uint32_t f = 0; f < files_.size(); ++f) build_service(f);
        for (uint32_t f = 0; f < files_.size(); ++f) check_c_names(f);
        // The passes go on after an error so that one run reports as much as possible. What they
        // built is then incomplete, so this test must stand before the image is handed out.
        if (report_.failed()) return std::nullopt;
        image_.root_table = *root;
        image_.tables[*root].root = true;
        // If the root is a common file no service matches, and root_service keeps its initial
        // value.
        for (uint32_t s = 0; s < image_.services.size(); ++s)
            if (image_.services[s].table == *root) image_.root_service = static_cast<int32_t>(s);
        // files_read: root first, then imports
        image_.files_read.push_back(files_[*root].path);
        // File numbers are given when a file's loading ends, so in this list a file comes after
        // the files it imports; the root, loaded last, was put in front above.
        for (uint32_t f = 0; f < files_.size(); ++f)
            if (f != *root) image_.files_read.push_back(files_[f].path);
        // A member is not moved implicitly on return, so without std::move the whole image would
        // be copied.
        return std::move(image_);
    }

private:
    const FrontOptions &options_;
    Reporter report_;
    std::vector<FileState> files_;
    // Normalized path to file number, for files whose loading is complete.
    std::map<std::string, uint32_t> by_path_;
    // Paths on the current chain of imports, from the root down to the file being read. Meeting
    // one of them again is a cycle.
    std::set<std::string> loading_;
    Image image_;
    uint32_t u64_align_[2];
    // Per file, per struct: 0 not built, 1 being built, 2 built.
    std::vector<std::vector<uint8_t>> type_state_;
    // Parallel to each file's types, with one more slot for the standard response aggregate. An
    // entry is valid only after build_type or std_resp_type has filled it.
    std::vector<std::vector<TwoLayouts>> layouts_;
    // Per file, per struct: the type contains a `count rest` member / ends in one.
    std::map<std::pair<uint32_t, uint32_t>, std::pair<bool, bool>> rest_info_;
    // File number to position in image_.services, used to link a service to its parent. Common
    // files have no entry.
    std::map<uint32_t, uint32_t> service_of_file_;
    uint32_t depth_ = 0;  // aggregates being built, one inside the other

    // --------------------------------------------------------------------
    // Loading
    // --------------------------------------------------------------------
    std::optional<std::string> read(const std::string &path) {
        // A reader from the options replaces the file system for the root and the imports alike;
        // read_file with its size limit is used only when there is none.
        if (options_.reader) return options_.reader(path);
        return read_file(path);
    }

    std::optional<uint32_t> load(const std::string &path, const std::string *text,
                                 const SourcePos &from) {
        // A finished file is returned at once, so a file imported by two others is parsed once and
        // has a single number. This test comes before the cycle test, which concerns files still
        // in progress.
        if (auto it = by_path_.find(path); it != by_path_.end()) return it->second;
        if (loading_.count(path)) {
            report_.error(from, "import cycle: '" + path + "' imports itself through this file");
            return std::nullopt;
        }
        // Just the root may come with a text; the recursive call below passes null.
        std::optional<std::string> content = text ? std::optional<std::string>(*text) : read(path);
        if (!content) {
            report_.error(from, "cannot read '" + path + "' (not a readable file of at most 64 MiB)");
            return std::nullopt;
        }
        report_.add_source(path, *content);
        loading_.insert(path);
        // The state is built in a local variable because the recursive loads below append to
        // files_ and may move its elements. It is added to files_ once it is complete.
        FileState st;
        st.path = path;
        st.ast = parse(path, *content, report_);
        st.stem = stem_of(path);
        std::vector<uint32_t> imports;
        for (const ast::ImportDecl &imp : st.ast.imports) {
            std::optional<std::string> found;
            std::vector<std::string> candidates;
            if (!imp.path.empty() && imp.path[0] == '/') {
                candidates.push_back(imp.path);
            } else {
                // The directory of the importing file is searched first, then the import
                // directories in the order given, and the first hit wins. An absolute path is
                // tried as it stands.
                candidates.push_back(dir_of(path) + imp.path);
                for (const std::string &d : options_.import_dirs)
                    candidates.push_back(d + (d.empty() || d.back() == '/' ? "" : "/") + imp.path);
            }
            std::string chosen;
            for (const std::string &c : candidates) {
                std::string n = normalize(c);
                // Known paths count as found without reading them again. Including loading_
                // matters: a cyclic import is then chosen here and load reports it as a cycle,
                // where a root supplied as text might otherwise be reported as not found.
                if (by_path_.count(n) || loading_.count(n) || read(n)) {
                    chosen = n;
                    break;
                }
            }
            if (chosen.empty()) {
                report_.error(imp.pos, "cannot find imported file '" + imp.path + "'");
                // Skipping to the next import lets one run report every import that cannot be
                // found.
                continue;
            }
            std::optional<uint32_t> idx = load(chosen, nullptr, imp.pos);
            if (idx) {
                // Files are compared by number, so two spellings of one path, such as 'a.zel' and
                // './a.zel', are recognized as the same import.
                if (std::find(imports.begin(), imports.end(), *idx) != imports.end())
                    report_.error(imp.pos, "'" + imp.path + "' is imported twice");
                else
                    imports.push_back(*idx);
            }
        }
        // From here on by_path_ answers for this file. The failing returns above happen before the
        // path is inserted, so they leave nothing behind in loading_.
        loading_.erase(path);
        st.imports = std::move(imports);
        // The number is taken after the imports have been loaded, so an imported file has a
        // smaller number than the file importing it. build_service relies on this order to find a
        // parent service already built.
        uint32_t index = static_cast<uint32_t>(files_.size());
        files_.push_back(std::move(st));
        by_path_[path] = index;
        return index;
    }

    // --------------------------------------------------------------------
    // Names
    // --------------------------------------------------------------------
    struct Symbol {
        enum class Kind { enumeration, aggregate, service } kind;
        // index counts within the file's enums or within its structs, depending on kind. It is
        // valid for the syntax tree and for image_.tables alike, because both keep declaration
        // order. A service uses 0.
        uint32_t file, index;
    };

    // Per file, its top-level names, built on first use.
    std::vector<std::map<std::string, std::vector<Symbol>>> symbols_;

    const std::vector<Symbol> &own_symbols(uint32_t f, const std::string &name) {
        static const std::vector<Symbol> none;
        // On the first call the sizes differ and the whole map is built for all files. files_ must
        // be complete by then: the returned references point into this map, and a rebuild would
        // invalidate them.
        if (symbols_.size() != files_.size()) {
            symbols_.assign(files_.size(), {});
            for (uint32_t g = 0; g < files_.size(); ++g) {
                const ast::File &a = files_[g].ast;
                for (uint32_t i = 0; i < a.enums.size(); ++i)
                    symbols_[g][a.enums[i].name].push_back({Symbol::Kind::enumeration, g, i});
                for (uint32_t i = 0; i < a.structs.size(); ++i)
                    symbols_[g][a.structs[i].name].push_back({Symbol::Kind::aggregate, g, i});
                if (a.service) symbols_[g][a.service->name].push_back({Symbol::Kind::service, g, 0});
            }
        }
        auto it = symbols_[f].find(name);
        // An unknown name gives a reference to a static empty vector, so callers can hold the
        // result without copying it and without a null test.
        return it == symbols_[f].end() ? none : it->second;
    }

    // Looks name up from file f: its own declarations first, then those of
    // the files it imports.
    std::optional<Symbol> lookup(uint32_t f, const std::string &name, const SourcePos &pos) {
        const std::vector<Symbol> &own = own_symbols(f, name);
        // A file's own declaration hides one of the same name in an import. If the file declares
        // the name twice, declare has already reported it and the first one serves.
        if (!own.empty()) return own.front();
        std::vector<Symbol> found;
        for (uint32_t imp : files_[f].imports) {
            const std::vector<Symbol> &s = own_symbols(imp, name);
            found.insert(found.end(), s.begin(), s.end());
        }
        if (found.empty()) {
            report_.error(pos, "unknown name '" + name + "'");
            return std::nullopt;
        }
        // Two imports may declare the same name as long as the importing file does not use it; the
        // clash is reported where the name is looked up, not at the import.
        if (found.size() > 1) {
            report_.error(pos, "'" + name + "' is declared both in '" + files_[found[0].file].path +
                                   "' and in '" + files_[found[1].file].path + "'");
            return std::nullopt;
        }
        return found.front();
    }

    void check_identifier(const std::string &name, const SourcePos &pos, const char *what) {
        // Reports without stopping the caller. The error makes run return no image in the end, so
        // callers need no result from here.
        if (is_c_keyword(name))
            report_.error(pos, std::string(what) + " '" + name + "' is a C or C++ keyword");
    }

    void declare(uint32_t f) {
        // Sets up one file before any type is built: its C prefix, the header of its table and its
        // enums. Names are checked in passing, and the per-struct vectors get their sizes.
        FileState &st = files_[f];
        const ast::File &a = st.ast;
        SourcePos start{st.path, 1, 1};
        if (a.service && a.common)
            report_.error(a.common_pos, "a file is either a service or a common file, not both");
        if (!a.service && !a.common)
            report_.error(start, "a schema file declares 'service NAME = ID { ... }' or 'common NAME;'");
        if (a.service) {
            // An explicit prefix wins over the service's name. The error position follows the same
            // choice, so that it points at the word that caused the error.
            st.prefix = a.service->prefix.empty() ? a.service->name : a.service->prefix;
            check_identifier(st.prefix, a.service->prefix.empty() ? a.service->pos
                                                                  : a.service->prefix_pos,
                             "prefix");
        } else if (a.common) {
            st.prefix = *a.common;
            check_identifier(st.prefix, a.common_pos, "prefix");
        } else {
            // Reached only after the error above about the missing declaration. The stem stands in
            // so that the later passes still have a prefix for building names.
            st.prefix = st.stem;
        }
        if (a.common && !a.messages.empty())
            report_.error(a.messages.front().pos, "a common file holds no messages");
        // Top-level names are unique within a file.
        std::map<std::string, SourcePos> seen;
        auto add = [&](const std::string &name, const SourcePos &pos, const char *what) {
            // std_resp is kept free because std_resp_type adds an aggregate of that name to the
            // file's table, and count because it begins a split-count member.
            if (is_builtin_type(name) || name == "std_resp" || name == "count")
                report_.error(pos, "'" + name + "' is reserved");
            check_identifier(name, pos, what);
            auto [it, fresh] = seen.emplace(name, pos);
            if (!fresh)
                report_.error(pos, "'" + name + "' is already declared at line " +
                                       std::to_string(it->second.line));
        };
        if (a.service) add(a.service->name, a.service->pos, "service name");
        for (const ast::EnumDecl &e : a.enums) add(e.name, e.pos, "enum name");
        for (const ast::StructDecl &s : a.structs) add(s.name, s.pos, "aggregate name");
        // Messages are left out of the uniqueness test here: a request and a response may share a
        // name, so build_messages compares names within a kind.
        for (const ast::MessageDecl &m : a.messages) check_identifier(m.name, m.pos, "message name");
        type_state_[f].assign(a.structs.size(), 0);
        // The additional entry is for the standard response aggregate, whose index comes right
        // after the last declared struct.
        layouts_[f].assign(a.structs.size() + 1, TwoLayouts{});
        // Enums.
        Table &t = image_.tables[f];
        t.file = st.path;
        t.stem = st.stem;
        t.prefix = st.prefix;
        // Slot 0 of each table is the file itself, so references between aggregates of one file
        // use slot 0. slot_of appends other files when they are first needed.
        t.ref_tables.push_back(f);
        for (const ast::EnumDecl &e : a.enums) {
            Enum en;
            en.name = e.name;
            en.c_name = st.prefix + "_" + e.name;
            en.pos = e.pos;
            // Both limits staying 0 marks an unknown wire form. The range test below then does
            // nothing, so one bad wire form does not bring an error for each constant.
            int64_t lo = 0, hi = 0;
            if (e.wire == "u8") { en.wire_size = 1; en.is_unsigned = true; lo = 0; hi = 255; }
            else if (e.wire == "i8") { en.wire_size = 1; lo = -128; hi = 127; }
            else if (e.wire == "u16") { en.wire_size = 2; en.is_unsigned = true; lo = 0; hi = 65535; }
            else if (e.wire == "i16") { en.wire_size = 2; lo = -32768; hi = 32767; }
            else report_.error(e.wire_pos, "an enum's wire form is u8, i8, u16 or i16, not '" + e.wire + "'");
            if (e.values.empty()) report_.error(e.pos, "enum '" + e.name + "' has no constants");
            std::map<std::string, uint32_t> names;
            for (const ast::EnumValueDecl &v : e.values) {
                check_identifier(v.name, v.pos, "constant");
                // Names must differ within the enum, but equal values are accepted, so two
                // constants can be aliases. The same constant name may appear in another enum,
                // since the C name contains the enum's name.
                if (!names.emplace(v.name, v.pos.line).second)
                    report_.error(v.pos, "constant '" + v.name + "' is already in enum '" + e.name + "'");
                if ((lo != 0 || hi != 0) && (v.value < lo || v.value > hi))
                    report_.error(v.pos, "value " + std::to_string(v.value) + " of '" + v.name +
                                             "' does not fit the wire form " + e.wire);
                // With prefix 'nas', enum 'mode' and constant 'off' the C name is NAS_MODE_OFF.
                en.values.push_back({v.name, upper(st.prefix) + "_" + upper(e.name) + "_" + upper(v.name),
                                     v.value});
            }
            // An enum with errors is stored too. Its position must equal its position in the
            // syntax tree, because a Symbol's index is used for both.
            t.enums.push_back(std::move(en));
        }
    }

    // File names and prefixes become C names and file names: they must differ.
    void check_names() {
        std::map<std::string, uint32_t> stems, prefixes;
        for (uint32_t f = 0; f < files_.size(); ++f) {
            SourcePos pos{files_[f].path, 0, 0};
            // emplace keeps the first file with a stem, so each later one is reported against that
            // first file. Directories do not help: 'a/x.zel' and 'b/x.zel' clash, as the generated
            // names come from the stem alone.
            if (auto [it, fresh] = stems.emplace(files_[f].stem, f); !fresh)
                report_.error(pos, "'" + files_[f].path + "' and '" + files_[it->second].path +
                                       "' would both generate " + files_[f].stem + ".zel.h");
            if (auto [it, fresh] = prefixes.emplace(files_[f].prefix, f); !fresh)
                report_.error(pos, "'" + files_[f].path + "' and '" + files_[it->second].path +
                                       "' have the same C prefix '" + files_[f].prefix + "'");
        }
    }

    // --------------------------------------------------------------------
    // Elements
    // --------------------------------------------------------------------
    uint32_t item_size(const Resolved &r, int layout) {
        // Size of one item in the C structure, not on the wire. An enum takes 4 bytes here even if
        // it travels as one. For an aggregate the type must already be built, otherwise its layout
        // still has size 0; resolve sees to that.
        switch (r.ctype) {
            case CType::u8: case CType::i8: case CType::character: return 1;
            case CType::u16: case CType::i16: case CType::wide_unit: return 2;
            case CType::u32: case CType::i32: case CType::enum_signed: case CType::enum_unsigned: return 4;
            case CType::u64: case CType::i64: return 8;
            case CType::aggregate: return layouts_[r.agg_file][r.agg_type].size[layout];
        }
        return 1;
    }
    uint32_t item_align(const Resolved &r, int layout) {
        switch (r.ctype) {
            // Targets disagree only about 8-byte integers, so this is where the two layouts can
            // part. An aggregate inherits the difference from its members, and the other types are
            // aligned to their own size.
            case CType::u64: case CType::i64: return u64_align_[layout];
            case CType::aggregate: return layouts_[r.agg_file][r.agg_type].align[layout];
            default: return item_size(r, layout);
        }
    }

    // Resolves an element's type and form; member is true inside an aggregate.
    std::optional<Resolved> resolve(uint32_t f, const ast::ElementDecl &d, bool member) {
        Resolved r;
        r.decl = &d;
        // Mistakes clear ok and checking goes on, so that one element can show several errors; the
        // result is dropped at the end. A type that cannot be found or built returns at once,
        // since the rest would have nothing to work on.
        bool ok = true;
        check_identifier(d.name, d.name_pos, "field name");
        bool text = false;
        switch (d.type.kind) {
            case ast::TypeRef::Kind::prim: {
                static const CType ctypes[] = {CType::u8, CType::u16, CType::u32, CType::u64,
                                               CType::i8, CType::i16, CType::i32, CType::i64};
                static const uint32_t codes[] = {0, 1, 2, 3, 0, 1, 2, 3};
                // The enumerator's value indexes both arrays, so their order has to match it: the
                // unsigned types from 8 to 64 bits, then the signed ones.
                auto p = static_cast<size_t>(d.type.prim);
                r.ctype = ctypes[p];
                r.flags = codes[p];
                // The type code is the power of two of the size: u32 has code 2 and takes 1 << 2 =
                // 4 bytes. Signed and unsigned types share a code, so the sign survives in ctype
                // alone.
                r.item_wire = uint64_t{1} << codes[p];
                break;
            }
            case ast::TypeRef::Kind::string:
            case ast::TypeRef::Kind::wstring: {
                text = true;
                bool wide = d.type.kind == ast::TypeRef::Kind::wstring;
                if (d.type.bound < 1 || d.type.bound > kMaxBound) {
                    report_.error(d.type.bound_pos, "a text's largest length is 1 to 65535");
                    ok = false;
                }
                // The clamp only keeps the cast from losing high bits. A bound out of range has
                // already cleared ok, so the clamped value does not reach a descriptor.
                r.bound = static_cast<uint32_t>(std::min<uint64_t>(d.type.bound, kMaxBound));
                // A text is described as a variable array, of characters or of 2-byte plain items.
                // The count and bound rules below therefore cover it without special cases.
                r.flags = (wide ? flag::plain2 | flag::wide : flag::string) | flag::array | flag::varlen;
                r.ctype = wide ? CType::wide_unit : CType::character;
                // One item more than the bound leaves room for a terminator: a string of at most
                // 16 takes 17 bytes in the structure, a wide string of 16 takes 34.
                r.c_items = r.bound + 1;
                r.c_array = true;
                r.item_wire = wide ? 2 : 1;
                if (d.array != ast::ArrayKind::none) {
                    report_.error(d.array_pos, "a text cannot be an array; make an aggregate of it");
                    ok = false;
                }
                break;
            }
            case ast::TypeRef::Kind::named: {
                std::optional<Symbol> s = lookup(f, d.type.name, d.type.pos);
                if (!s) return std::nullopt;
                if (s->kind == Symbol::Kind::service) {
                    report_.error(d.type.pos, "'" + d.type.name + "' is a service, not a type");
                    return std::nullopt;
                }
                if (s->kind == Symbol::Kind::enumeration) {
                    const Enum &en = image_.tables[s->file].enums[s->index];
                    r.flags = en.wire_size == 1 ? flag::enum1 : flag::enum2;
                    if (en.is_unsigned) r.flags |= flag::is_unsigned;
                    r.ctype = en.is_unsigned ? CType::enum_unsigned : CType::enum_signed;
                    r.enum_file = static_cast<int32_t>(s->file);
                    r.enum_index = static_cast<int32_t>(s->index);
                    r.item_wire = en.wire_size;
                } else {
                    // Types are built on demand, which is where the recursion between resolve and
                    // build_type lies. The inner type must be finished here because its size,
                    // alignment and largest encoding are needed for the outer one. The position
                    // passed is that of the use, so a cycle is reported there.
                    if (!build_type(s->file, s->index, d.type.pos)) return std::nullopt;
                    r.flags = flag::aggregate;
                    r.ctype = CType::aggregate;
                    r.agg_file = s->file;
                    r.agg_type = s->index;
                    r.item_wire = image_.tables[s->file].types[s->index].max_wire;
                }
                break;
            }
        }
        if (!text && d.array != ast::ArrayKind::none) {
            if (d.array_bound < 1 || d.array_bound > kMaxBound) {
                report_.error(d.array_pos, "an array's bound is 1 to 65535");
                ok = false;
            }
            // Bounds of 0 or above the limit are pulled into range only to let the checks below
            // run on a sensible number; ok is already false for them.
            r.bound = static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(d.array_bound, 1), kMaxBound));
            r.flags |= flag::array;
            r.c_items = r.bound;
            r.c_array = true;
            if (d.array == ast::ArrayKind::variable) {
                r.flags |= flag::varlen;
                r.has_len_field = true;
            }
        }
        bool variable = (r.flags & flag::varlen) != 0;
        // Count width.
        uint32_t width = r.bound > 255 ? 2 : 1;
        // By default the width is the smallest that holds the bound: 255 gives one byte, 256 gives
        // two. A written width replaces it, even if larger than needed, and four bytes are used
        // only when asked for.
        switch (d.count) {
            case ast::CountKind::automatic: break;
            case ast::CountKind::w1: width = 1; break;
            case ast::CountKind::w2: width = 2; break;
            case ast::CountKind::w4: width = 4; break;
            case ast::CountKind::rest:
                if (d.type.kind == ast::TypeRef::Kind::string) {
                    report_.error(d.count_pos, "'count rest' is for variable arrays and wide strings; a "
                                               "string that is a TLV's value takes the TLV's length already");
                    ok = false;
                }
                // The width chosen from the bound stays in place, since the descriptor still
                // records the bound.
                r.rest = true;
                r.flags |= flag::from_tlv;
                break;
        }
        if (d.count != ast::CountKind::automatic && !variable) {
            report_.error(d.count_pos, "'count' applies to variable arrays ([..N]) and texts");
            ok = false;
        }
        // Only a written u8 count can fail here, because the automatic width already grows to two
        // bytes above 255.
        if (width == 1 && r.bound > 255 && (r.flags & flag::array)) {
            report_.error(d.count_pos, "a bound of " + std::to_string(r.bound) +
                                           " needs a count of u16 or u32");
            ok = false;
        }
        // Fixed arrays get a width too, as the width of the bound in the descriptor: a fixed array
        // of 300 items has width 2 and count16. A width of one byte is the case with neither flag.
        if (r.flags & flag::array) {
            r.width = width;
            if (width == 2) r.flags |= flag::count16;
            if (width == 4) r.flags |= flag::count32;
        }
        // Value check.
        if (!d.check.empty()) {
            // A wide string passes although it is a text, because its type code is plain2. Strings
            // and aggregates have codes of their own and are refused.
            uint32_t type = r.flags & flag::type_mask;
            if (type == flag::string || type == flag::aggregate) {
                report_.error(d.check_pos, std::string("a value check needs a plain value, an enum or a "
                                                       "wide string, not ") +
                                               (type == flag::string ? "a string" : "an aggregate"));
                ok = false;
            }
            check_identifier(d.check, d.check_pos, "value-check function");
            r.flags |= flag::value_check;
        }
        (void)member;
        if (!ok) return std::nullopt;
        return r;
    }

    // Appends a field to the structure and returns its index.
    static uint32_t add_field(CStruct &cs, std::string name, FieldRole role, CType type) {
        CField f;
        f.name = std::move(name);
        f.role = role;
        f.type = type;
        cs.fields.push_back(std::move(f));
        // An index is returned and not a reference, because the next field added may move the
        // vector's contents.
        return static_cast<uint32_t>(cs.fields.size() - 1);
    }

    // Adds the C fields of an element (valid flag, length field, value) and
    // returns their indices.
    struct Placed {
        // -1 means the element has no such field: valid exists for optional TLVs, length for
        // variable arrays.
        int32_t valid = -1, length = -1;
        uint32_t value = 0;
    };
    Placed place(CStruct &cs, const Resolved &r, bool optional) {
        // The order flag, length, value is part of the format: descriptors record how far the flag
        // and the length lie before the value. An optional variable u8 array at offset 0 has them
        // at 0, 4 and 8. Moving the value forward would make those distances wrap.
        Placed p;
        const std::string &name = r.decl->name;
        if (optional)
            p.valid = static_cast<int32_t>(add_field(cs, name + "_valid", FieldRole::valid_flag, CType::u8));
        if (r.has_len_field)
            p.length = static_cast<int32_t>(add_field(cs, name + "_len", FieldRole::length, CType::u32));
        p.value = add_field(cs, name, FieldRole::value, r.ctype);
        // Taken after the last add_field of this call, since adding a field could invalidate the
        // reference.
        CField &v = cs.fields[p.value];
        v.items = r.c_items;
        v.is_array = r.c_array;
        v.aggregate_table = r.agg_file;
        v.aggregate_type = r.agg_type;
        v.enum_table = r.enum_file;
        v.enum_index = r.enum_index;
        return p;
    }

    // Lays the fields out; model offsets go to model_offsets, the image's
    // into the fields themselves.
    void lay_out(CStruct &cs, const std::vector<const Resolved *> &by_field,
                 std::vector<uint64_t> &model_offsets, TwoLayouts &out) {
        // by_field runs parallel to cs.fields and is null for fields that are not values. Take a
        // u8 followed by a u64: the model puts the second at 8 with a total of 16, while an image
        // that aligns u64 to 4 puts it at 4 with a total of 12.
        model_offsets.assign(cs.fields.size(), 0);
        for (int layout = 0; layout < 2; ++layout) {
            uint64_t off = 0;
            uint32_t align = 1;
            for (size_t i = 0; i < cs.fields.size(); ++i) {
                CField &fd = cs.fields[i];
                uint32_t isz = 1, ial = 1;
                // A length is a 4-byte integer. Valid flags and padding keep size and alignment 1,
                // and values take theirs from the resolved element.
                if (fd.role == FieldRole::length) isz = ial = 4;
                else if (fd.role == FieldRole::value && by_field[i]) {
                    isz = item_size(*by_field[i], layout);
                    ial = item_align(*by_field[i], layout);
                }
                // Rounds up to the next multiple of the alignment: offset 5 with alignment 4 gives
                // (5 + 3) / 4 * 4 = 8.
                off = (off + ial - 1) / ial * ial;
                uint64_t size = sat_mul(isz, fd.items);
                if (layout == 0) model_offsets[i] = off;
                else {
                    fd.offset = static_cast<uint32_t>(std::min<uint64_t>(off, UINT32_MAX));
                    fd.size = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
                    fd.align = ial;
                }
                off = sat_add(off, size);
                align = std::max(align, ial);
            }
            // Padding at the end makes the size a multiple of the alignment, so that the items of
            // an array of this structure stay aligned.
            off = (off + align - 1) / align * align;
            if (off == 0) off = 1;
            out.size[layout] = static_cast<uint32_t>(std::min<uint64_t>(off, UINT32_MAX));
            out.align[layout] = align;
        }
        // The structure itself carries the image's numbers. The pair in out is what lay_out needs
        // again when this type is a member of another.
        cs.size = out.size[1];
        cs.align = out.align[1];
    }

    uint32_t check_index(uint32_t f, const std::string &fn) {
        // Each function is listed once per file, and elements using the same one share its index.
        // The list keeps the order of first use, so an index given out stays valid.
        std::vector<std::string> &v = image_.tables[f].value_checks;
        auto it = std::find(v.begin(), v.end(), fn);
        if (it != v.end()) return static_cast<uint32_t>(it - v.begin());
        v.push_back(fn);
        return static_cast<uint32_t>(v.size() - 1);
    }

    uint32_t slot_of(uint32_t f, uint32_t target, const SourcePos &pos) {
        std::vector<uint32_t> &v = image_.tables[f].ref_tables;
        auto it = std::find(v.begin(), v.end(), target);
        if (it != v.end()) return static_cast<uint32_t>(it - v.begin());
        // A slot number has four bits in an aggregate reference, hence 16 slots, one of them the
        // file's own. After the error 0 is just a filler, because no image is returned.
        if (v.size() == 16) {
            report_.error(pos, "this file's types and messages refer to more than 16 files' tables");
            return 0;
        }
        v.push_back(target);
        return static_cast<uint32_t>(v.size() - 1);
    }

    // The element's descriptor, once its structure is laid out.
    Element make_element(uint32_t f, const Resolved &r, const CStruct &cs, const Placed &p,
                         const std::vector<uint64_t> &model_offsets, bool member, uint32_t extra_flags) {
        // Needs the finished layout: offsets and distances are read from cs and model_offsets.
        // extra_flags tells the two halves of an array with a split count apart; for other
        // elements it is 0.
        const ast::ElementDecl &d = *r.decl;
        Element e;
        e.name = d.name;
        e.pos = d.name_pos;
        e.field = p.value;
        e.length_field = p.length;
        e.enum_table = r.enum_file;
        e.enum_index = r.enum_index;
        uint32_t flags = r.flags | extra_flags;
        uint64_t model_off = model_offsets[p.value];
        e.offset = cs.fields[p.value].offset;
        if (model_off > kMaxOffset) {
            report_.error(d.name_pos, "'" + d.name + "' lies " + std::to_string(model_off) +
                                          " bytes into its structure, beyond the 16777215 a descriptor reaches");
        }
        // The width follows the model's offset, not the image's, so the descriptor has the same
        // length for each target. An element at 256 in the model gets a 16-bit offset even if it
        // lies at 252 in the image.
        if (model_off > 0xFFFF) {
            flags |= flag::offset24;
            e.offset_width = 3;
        } else if (model_off > 0xFF) {
            flags |= flag::offset16;
            e.offset_width = 2;
        }
        if (flags & flag::array) {
            e.bound = r.bound;
            e.bound_width = r.width;
        }
        if (p.length >= 0) {
            e.has_length_distance = true;
            // place puts the length right before the value, so the model's distance is 4, or 8
            // when items aligned to 8 need padding in between.
            e.length_distance = cs.fields[p.value].offset - cs.fields[static_cast<uint32_t>(p.length)].offset;
            uint64_t model_dist = model_off - model_offsets[static_cast<uint32_t>(p.length)];
            if (model_dist > 255)
                report_.error(d.name_pos, "the length field of '" + d.name + "' lies too far before it");
        }
        // The count half of a split array shares the Resolved of its target, including the check.
        // The flag is cleared there, so the function is tied to the data alone.
        if ((flags & flag::value_check) && !(flags & flag::split_count)) {
            e.value_check = check_index(f, d.check);
        } else {
            flags &= ~flag::value_check;
        }
        if ((flags & flag::type_mask) == flag::aggregate) {
            e.ref_table = r.agg_file;
            e.ref_slot = slot_of(f, r.agg_file, d.type.pos);
            e.ref_type = r.agg_type;
            // Bits 0 to 7 hold the low byte of the type index, bits 8 to 11 the table slot and
            // bits 12 to 15 the upper four bits of the index. Type 300 (0x12C) in slot 2 becomes
            // 0x2C + 0x200 + 0x1000 = 0x122C.
            e.struct_ref = static_cast<uint16_t>((e.ref_type & 0xFF) | (e.ref_slot << 8) |
                                                 (((e.ref_type >> 8) & 0xF) << 12));
        }
        // The extension bits are added after all other flags are settled, and the bytes are made
        // from the finished element; a flag changed below this line would be missing from them.
        e.flags = with_extension_bits(flags);
        append_bytes(descriptor_pieces(e), e.bytes);
        // The largest encoding.
        uint64_t wire = 0;
        // The largest encoding is the count, if one is written, plus the bound times the item
        // size. A variable array of 100 u16 with a one-byte count takes 1 + 200 = 201 bytes. A
        // split count adds no items, as they belong to the data element.
        if (writes_prefix(e.flags, member)) wire = count_width(e.flags);
        if (!(e.flags & flag::split_count)) {
            uint64_t count = (e.flags & flag::array) ? r.bound : 1;
            wire = sat_add(wire, sat_mul(count, r.item_wire));
        }
        e.max_wire = static_cast<uint32_t>(std::min<uint64_t>(wire, UINT32_MAX));
        return e;
    }

    // --------------------------------------------------------------------
    // Aggregates
    // --------------------------------------------------------------------
    bool build_type(uint32_t f, uint32_t t, const SourcePos &used_at) {
        // Besides the three states named at the field there is 3, for a type that failed. It makes
        // later uses fail without repeating the error.
        uint8_t &state = type_state_[f][t];
        if (state == 2) return true;
        const ast::StructDecl &sd = files_[f].ast.structs[t];
        // The type is still being built further up the call chain, so it contains itself, directly
        // or through other aggregates, and would have no finite size.
        if (state == 1) {
            report_.error(used_at, "aggregate '" + sd.name + "' contains itself");
            return false;
        }
        if (state == 3) return false;  // failed before
        if (depth_ >= kMaxNesting) {
            report_.error(used_at, "aggregates nested more than " + std::to_string(kMaxNesting) + " deep");
            state = 3;
            return false;
        }
        state = 1;
        // The counter goes down in the destructor, so each of the returns below restores it.
        struct Depth {
            uint32_t &d;
            explicit Depth(uint32_t &v) : d(v) { ++d; }
            ~Depth() { --d; }
        } depth_guard(depth_);
        Table &table = image_.tables[f];
        // Entries sit at their declaration index, but a type can be built early because another
        // one uses it, so the vector is stretched up to the index needed.
        if (table.types.size() <= t) table.types.resize(t + 1);
        // The entry is built apart and moved in at the end: resolving a member can build another
        // type of the same file and resize table.types, which would invalidate a reference into
        // it.
        TypeEntry te;
        te.name = sd.name;
        te.pos = sd.pos;
        te.c_struct.c_name = files_[f].prefix + "_" + sd.name;
        bool ok = true;
        if (sd.members.empty()) {
            report_.error(sd.pos, "aggregate '" + sd.name + "' has no members");
            ok = false;
        }
        // Both vectors run parallel to the members. A split count leaves its entry empty, because
        // it has no type of its own and borrows that of its target.
        std::vector<std::optional<Resolved>> res(sd.members.size());
        std::vector<Placed> placed(sd.members.size());
        std::map<std::string, size_t> member_index;
        for (size_t i = 0; i < sd.members.size(); ++i) {
            const ast::MemberDecl &m = sd.members[i];
            if (m.split_count) continue;
            res[i] = resolve(f, m.element, true);
            if (!res[i]) ok = false;
            // With two members of one name the first stays in the map; the duplicate is reported
            // further down, when the C fields are named.
            member_index.emplace(m.element.name, i);
        }
        // Split counts: `count NAME;` before a variable array NAME.
        std::map<size_t, size_t> split_of;  // target member -> count member
        // A second pass is needed because the target stands after its count and has to be resolved
        // before it can be judged.
        for (size_t i = 0; i < sd.members.size(); ++i) {
            const ast::MemberDecl &m = sd.members[i];
            if (!m.split_count) continue;
            auto it = member_index.find(m.target);
            // The count must come first, because a decoder going through the members in order
            // needs it before the items.
            if (it == member_index.end() || it->second < i) {
                report_.error(m.element.name_pos, "'count " + m.target + "' needs a later member '" +
                                                      m.target + "', a variable array");
                ok = false;
                continue;
            }
            const ast::ElementDecl &target = sd.members[it->second].element;
            // The target's own error has been reported already, so nothing is added here.
            if (!res[it->second]) continue;
            if (target.array != ast::ArrayKind::variable || target.count == ast::CountKind::rest) {
                report_.error(m.element.name_pos, "'" + m.target + "' is not a variable array ([..N]) "
                                                  "with a count of its own, so its count cannot travel apart");
                ok = false;
                continue;
            }
            // The map is keyed by the target, so a second count for the same array fails to
            // insert.
            if (!split_of.emplace(it->second, i).second) {
                report_.error(m.element.name_pos, "the count of '" + m.target + "' is placed twice");
                ok = false;
            }
        }
        // The steps below dereference res, so a member that failed must stop the work here. The
        // entry is stored with its names all the same, which check_c_names can still compare.
        if (!ok) {
            state = 3;
            table.types[t] = std::move(te);
            return false;
        }
        // C fields, then the layout.
        std::vector<const Resolved *> by_field;
        std::map<std::string, SourcePos> field_names;
        for (size_t i = 0; i < sd.members.size(); ++i) {
            // A split count adds no C field. In the structure the array has its usual length
            // field, and only the encoding moves the count.
            if (!res[i]) continue;
            size_t before = te.c_struct.fields.size();
            placed[i] = place(te.c_struct, *res[i], false);
            for (size_t k = before; k < te.c_struct.fields.size(); ++k) {
                by_field.push_back(te.c_struct.fields[k].role == FieldRole::value ? &*res[i] : nullptr);
                // Derived names take part as well: a variable array 'data' also creates
                // 'data_len', so another member called 'data_len' is refused.
                auto [it, fresh] = field_names.emplace(te.c_struct.fields[k].name, res[i]->decl->name_pos);
                if (!fresh) {
                    report_.error(res[i]->decl->name_pos, "field '" + te.c_struct.fields[k].name +
                                                              "' is already in aggregate '" + sd.name + "'");
                    ok = false;
                }
            }
        }
        std::vector<uint64_t> model_offsets;
        // Also fills this type's entry in layouts_, which item_size and item_align read for each
        // type that contains this one.
        lay_out(te.c_struct, by_field, model_offsets, layouts_[f][t]);
        // Descriptors, in member order (a split count where it is written).
        bool contains_rest = false, tail_rest = false;
        for (size_t i = 0; i < sd.members.size(); ++i) {
            const ast::MemberDecl &m = sd.members[i];
            bool last = i + 1 == sd.members.size();
            if (m.split_count) {
                size_t target = member_index[m.target];
                // The count's descriptor is made from the target's type and place, so it points to
                // the target's length field and carries the target's bound. Its position is then
                // set to the line of the count.
                te.members.push_back(make_element(f, *res[target], te.c_struct, placed[target],
                                                  model_offsets, true, flag::split_count));
                te.members.back().pos = m.element.name_pos;
                continue;
            }
            const Resolved &r = *res[i];
            uint32_t extra = split_of.count(i) ? flag::split_data : 0;
            te.members.push_back(make_element(f, r, te.c_struct, placed[i], model_offsets, true, extra));
            bool child_rest = false, child_tail = false;
            if (r.ctype == CType::aggregate) {
                // resolve has built the child type by now, so its entry exists and the lookup does
                // not merely insert an empty one.
                auto info = rest_info_[{r.agg_file, r.agg_type}];
                child_rest = info.first;
                child_tail = info.second;
            }
            if (r.rest || child_rest) contains_rest = true;
            // Such a member takes its count from what is left of the TLV, so bytes of a following
            // member could not be told from its items. For the same reason an aggregate ending in
            // one may only come last, and not as an array.
            if (r.rest && !last) {
                report_.error(r.decl->name_pos, "a 'count rest' member must be the last member of its aggregate");
                ok = false;
            } else if (child_rest && (!last || r.c_array)) {
                report_.error(r.decl->name_pos, "aggregate '" + r.decl->type.name +
                                                    "' ends in a 'count rest' member, so it can only be the "
                                                    "last member, and not an array");
                ok = false;
            }
            if (last) tail_rest = r.rest || (child_tail && !r.c_array);
        }
        rest_info_[{f, t}] = {contains_rest, tail_rest};
        uint64_t wire = 0;
        // The type's descriptor string is the bytes of its elements in member order, closed by an
        // end mark. The largest encoding is their saturated sum.
        for (const Element &e : te.members) {
            wire = sat_add(wire, e.max_wire);
            te.elements.insert(te.elements.end(), e.bytes.begin(), e.bytes.end());
        }
        te.elements.push_back(flag::end_of_struct);
        te.max_wire = static_cast<uint32_t>(std::min<uint64_t>(wire, UINT32_MAX));
        table.types[t] = std::move(te);
        state = ok ? 2 : 3;
        return ok;
    }

    void build_types(uint32_t f) {
        const ast::File &a = files_[f].ast;
        // Types already built through another type return at once, so each is built a single time
        // whatever the order of declaration.
        for (uint32_t t = 0; t < a.structs.size(); ++t) build_type(f, t, a.structs[t].pos);
        // A type that failed before its slot was made leaves the vector short. Resizing restores
        // one entry per struct, on which the index of the standard response aggregate depends.
        image_.tables[f].types.resize(a.structs.size());
        // Type indexes have 12 bits, so 0 to 4095 can be referred to. Stopping at 4095 aggregates
        // leaves the last index for the standard response aggregate.
        if (a.structs.size() > 4095)
            report_.error(a.structs[4095].pos, "more than 4095 aggregates in one file");
    }

    // The aggregate of the standard response TLV: result and error.
    uint32_t std_resp_type(uint32_t f) {
        FileState &st = files_[f];
        // The aggregate is added once per file, at the first response that uses it, and shared by
        // the others. build_types must be done by then, since the new entry takes the next free
        // index.
        if (st.std_resp_used) return st.std_resp_type;
        st.std_resp_used = true;
        Table &table = image_.tables[f];
        TypeEntry te;
        te.name = "std_resp";
        te.c_struct.c_name = st.prefix + "_std_resp";
        for (const char *n : {"result", "error"}) {
            Element e;
            e.field = add_field(te.c_struct, n, FieldRole::value, CType::u16);
            CField &c = te.c_struct.fields[e.field];
            // Laid out by hand without lay_out: result at 0 and error at 2, two u16 in 4 bytes.
            // With no 8-byte member both layouts are equal.
            c.offset = n[0] == 'r' ? 0 : 2;
            c.size = c.align = 2;
            e.name = n;
            e.flags = flag::plain2;
            e.offset = c.offset;
            e.max_wire = 2;
            append_bytes(descriptor_pieces(e), e.bytes);
            te.elements.insert(te.elements.end(), e.bytes.begin(), e.bytes.end());
            te.members.push_back(std::move(e));
        }
        te.elements.push_back(flag::end_of_struct);
        te.c_struct.size = 4;
        te.c_struct.align = 2;
        te.max_wire = 4;
        st.std_resp_type = static_cast<uint32_t>(table.types.size());
        table.types.push_back(std::move(te));
        TwoLayouts l;
        l.size[0] = l.size[1] = 4;
        l.align[0] = l.align[1] = 2;
        // Later code finds this type like a declared one, so its layout must be stored too.
        // declare has normally left the slot, and the resize covers the case that it has not.
        if (layouts_[f].size() <= st.std_resp_type) layouts_[f].resize(st.std_resp_type + 1);
        layouts_[f][st.std_resp_type] = l;
        return st.std_resp_type;
    }

    // --------------------------------------------------------------------
    // Messages
    // --------------------------------------------------------------------
    void build_messages(uint32_t f) {
        const ast::File &a = files_[f].ast;
        Table &table = image_.tables[f];
        // Names and ids are compared within a kind, so a request and its response may share both.
        std::map<std::pair<uint32_t, std::string>, SourcePos> names;
        std::map<std::pair<uint32_t, uint64_t>, SourcePos> ids;
        std::vector<MessageEntry> by_kind[3];
        for (const ast::MessageDecl &md : a.messages) {
            if (auto [it, fresh] = names.emplace(std::make_pair(md.kind, md.name), md.pos); !fresh)
                report_.error(md.pos, std::string("there is already a ") + kind_word(md.kind) + " '" +
                                          md.name + "' at line " + std::to_string(it->second.line));
            // An id beyond 16 bits is left out of the duplicate test, as one error is enough for
            // it.
            if (md.id > 0xFFFF) report_.error(md.id_pos, "a message id is 0 to 65535");
            else if (auto [it, fresh] = ids.emplace(std::make_pair(md.kind, md.id), md.id_pos); !fresh)
                report_.error(md.id_pos, std::string("message id ") + std::to_string(md.id) +
                                             " is already taken by another " + kind_word(md.kind) +
                                             " at line " + std::to_string(it->second.line));
            std::optional<MessageEntry> m = build_message(f, md);
            if (m) by_kind[md.kind].push_back(std::move(*m));
        }
        // The table holds all requests, then the responses, then the indications, each group in
        // the order written. These positions become the message references in build_service.
        for (auto &group : by_kind)
            for (MessageEntry &m : group) table.messages.push_back(std::move(m));
        // A message reference has 12 bits, so the highest position is 4095. The table never has
        // more messages than the file declares, so element 4096 exists whenever this fires.
        if (table.messages.size() > 4096)
            report_.error(a.messages[4096].pos, "more than 4096 messages in one service");
    }

    std::optional<MessageEntry> build_message(uint32_t f, const ast::MessageDecl &md) {
        MessageEntry m;
        m.name = md.name;
        m.pos = md.pos;
        m.kind = md.kind;
        m.msg_id = static_cast<uint16_t>(md.id);
        // With prefix 'nas', a request 'attach' gets the structure name nas_attach_req.
        m.c_struct.c_name = files_[f].prefix + "_" + md.name + "_" + kind_suffix(md.kind);
        bool ok = true;
        std::map<uint64_t, SourcePos> types;
        bool have_result = false;
        std::vector<std::optional<Resolved>> res(md.tlvs.size());
        for (size_t i = 0; i < md.tlvs.size(); ++i) {
            const ast::TlvDecl &t = md.tlvs[i];
            if (t.standard_response) {
                if (md.kind != 1) {
                    report_.error(t.pos, "the standard response TLV ('result') belongs in a response");
                    ok = false;
                }
                if (have_result) {
                    report_.error(t.pos, "a second standard response TLV");
                    ok = false;
                }
                have_result = true;
                check_identifier(t.element.name, t.element.name_pos, "field name");
                // The standard response has no type in the schema, so its resolved form is written
                // out here. It refers to the aggregate std_resp_type adds to this file, with 4
                // bytes for its two u16.
                Resolved r;
                r.decl = &t.element;
                r.flags = flag::aggregate;
                r.ctype = CType::aggregate;
                r.agg_file = f;
                r.agg_type = std_resp_type(f);
                r.item_wire = 4;
                res[i] = r;
            } else {
                // A mandatory TLV keeps its type in the low four bits of its header byte, hence
                // 15. An optional one has a byte of its own for the type, which allows 255.
                if (!t.optional && t.type > 15) {
                    report_.error(t.pos, "mandatory TLV type " + std::to_string(t.type) +
                                             " is above 15; make it optional or pick a type of 0 to 15");
                    ok = false;
                } else if (t.type > 255) {
                    report_.error(t.pos, "TLV type " + std::to_string(t.type) + " is above 255");
                    ok = false;
                }
                if (md.kind == 1 && t.type == 2) {
                    // The decoder reads the first byte of a response's TLV 2 as the result.
                    report_.error(t.pos, "in a response, TLV type 2 is the standard response's; write "
                                         "'result NAME;' or pick another type");
                    ok = false;
                }
                res[i] = resolve(f, t.element, false);
                if (!res[i]) ok = false;
            }
            if (auto [it, fresh] = types.emplace(t.type, t.pos); !fresh) {
                report_.error(t.pos, "TLV type " + std::to_string(t.type) + " is already used at line " +
                                         std::to_string(it->second.line));
                ok = false;
            }
            if (res[i] && res[i]->ctype == CType::aggregate && !t.standard_response) {
                auto info = rest_info_[{res[i]->agg_file, res[i]->agg_type}];
                // Each item of such an array would claim all that remains of the TLV, so the items
                // could not be separated.
                if (info.first && res[i]->c_array) {
                    report_.error(t.element.name_pos, "aggregate '" + t.element.type.name +
                                                          "' ends in a 'count rest' member and cannot be an array");
                    ok = false;
                }
            }
        }
        // All of res must be filled from here on, since the code below dereferences it without
        // testing.
        if (!ok) return std::nullopt;
        std::vector<const Resolved *> by_field;
        std::vector<Placed> placed(md.tlvs.size());
        std::map<std::string, bool> field_names;
        for (size_t i = 0; i < md.tlvs.size(); ++i) {
            size_t before = m.c_struct.fields.size();
            placed[i] = place(m.c_struct, *res[i], md.tlvs[i].optional);
            for (size_t k = before; k < m.c_struct.fields.size(); ++k) {
                by_field.push_back(m.c_struct.fields[k].role == FieldRole::value ? &*res[i] : nullptr);
                if (!field_names.emplace(m.c_struct.fields[k].name, true).second) {
                    report_.error(md.tlvs[i].element.name_pos, "field '" + m.c_struct.fields[k].name +
                                                                   "' is already in " + kind_word(md.kind) +
                                                                   " '" + md.name + "'");
                    ok = false;
                }
            }
        }
        // Standard C has no empty structures, so a message without TLVs gets one byte. It has no
        // descriptor, and the message's TLV list stays empty.
        if (md.tlvs.empty()) {
            add_field(m.c_struct, "reserved", FieldRole::padding, CType::u8);
            by_field.push_back(nullptr);
        }
        std::vector<uint64_t> model_offsets;
        TwoLayouts lay;
        lay_out(m.c_struct, by_field, model_offsets, lay);
        // Mandatory TLVs first, each group in the order written.
        std::vector<size_t> order;
        // Only the TLV list is sorted this way; the C fields keep the order written. Optional A,
        // mandatory B, optional C give the list B, A, C.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i = 0; i < md.tlvs.size(); ++i)
                if (md.tlvs[i].optional == (pass == 1)) order.push_back(i);
        uint64_t total = 0;
        for (size_t n = 0; n < order.size(); ++n) {
            size_t i = order[n];
            const ast::TlvDecl &td = md.tlvs[i];
            Tlv t;
            t.type = static_cast<uint8_t>(td.type);
            t.optional = td.optional;
            t.standard_response = td.standard_response;
            t.element = make_element(f, *res[i], m.c_struct, placed[i], model_offsets, false, 0);
            t.element.pos = td.element.name_pos;
            uint8_t header = 0;
            if (td.optional) {
                t.valid_field = placed[i].valid;
                uint32_t vf = static_cast<uint32_t>(placed[i].valid);
                // The limit is tested in the model, where padding is widest, while the stored
                // distance is the image's. A flag at 4, a length at 8 and a u64 array at 16 give
                // 12, which fits the four bits.
                uint64_t model_dist = model_offsets[placed[i].value] - model_offsets[vf];
                t.valid_distance = static_cast<uint8_t>(m.c_struct.fields[placed[i].value].offset -
                                                        m.c_struct.fields[vf].offset);
                if (model_dist > 15 || model_dist < 1)
                    report_.error(td.element.name_pos, "the valid flag of '" + td.element.name +
                                                           "' lies too far before it");
                // For an optional TLV the low four bits of the header hold the distance back to
                // the valid flag, and the type follows in the next byte. A mandatory one has its
                // type in those bits and no second byte.
                header = static_cast<uint8_t>(flag::tlv_optional | (t.valid_distance & 0x0F));
            } else {
                header = static_cast<uint8_t>(t.type & 0x0F);
            }
            // The mark belongs to the last TLV in list order, not in the order written, so that a
            // reader of the list knows where to stop.
            if (n + 1 == order.size()) header |= flag::tlv_last;
            m.tlv_list.push_back(header);
            if (td.optional) m.tlv_list.push_back(t.type);
            m.tlv_list.insert(m.tlv_list.end(), t.element.bytes.begin(), t.element.bytes.end());
            // Each TLV counts three bytes besides its value, so a single u32 adds 7.
            total = sat_add(total, sat_add(3, t.element.max_wire));
            m.tlvs.push_back(std::move(t));
        }
        if (total > kMaxMsgLen) {
            report_.error(md.pos, std::string(kind_word(md.kind)) + " '" + md.name + "' can take " +
                                      std::to_string(total) + " bytes encoded, more than the 65535 its "
                                      "index entry records; lower some bounds");
            ok = false;
        }
        m.max_msg_len = static_cast<uint32_t>(total);
        if (!ok) return std::nullopt;
        return m;
    }

    // Every name the C output declares is declared once.
    void check_c_names(uint32_t f) {
        const Table &t = image_.tables[f];
        const std::string &p = t.prefix;
        std::string P = upper(p) + "_";
        std::map<std::string, std::string> taken;
        auto claim = [&](const std::string &name, const std::string &what, const SourcePos &pos) {
            // The first owner of a name is kept together with its description, so that the error
            // can name both sides of the clash.
            auto [it, fresh] = taken.emplace(name, what);
            if (!fresh)
                report_.error(pos, "the C name '" + name + "' of " + what + " is also that of " + it->second +
                                       "; rename one of them");
        };
        SourcePos file_pos{t.file, 0, 0};
        // These names are entered before any claim, so a schema name that meets one of them is the
        // one reported. With prefix 'nas', an enum 'table' would be nas_table and is refused.
        for (const char *fixed : {"_table", "_service", "_table_bounds", "_table_bounds_count", "_names",
                                  "_enum_names", "_types", "_messages", "_ref_tables", "_value_checks",
                                  "_requests", "_responses", "_indications", "_type_elements_len",
                                  "_message_tlv_list_len", "_type_names", "_message_names",
                                  "_value_check_names"})
            taken.emplace(p + fixed, "the generated tables");
        for (const char *fixed : {"SERVICE_ID", "MAX_SERVICE_LEN", "KIND_REQUEST", "KIND_RESPONSE",
                                  "KIND_INDICATION"})
            taken.emplace(P + fixed, "the generated constants");
        for (const Enum &e : t.enums) {
            claim(e.c_name, "enum '" + e.name + "'", e.pos);
            // Errors about constants point at their enum.
            for (const EnumValue &v : e.values) claim(v.c_name, "constant '" + v.name + "'", e.pos);
        }
        for (const TypeEntry &te : t.types) {
            claim(te.c_struct.c_name, "aggregate '" + te.name + "'", te.pos);
            claim(te.c_struct.c_name + "_members", "aggregate '" + te.name + "'", te.pos);
        }
        for (const MessageEntry &m : t.messages) {
            std::string what = std::string(kind_word(m.kind)) + " '" + m.name + "'";
            // Types and messages share one set of names: with prefix 'nas', an aggregate
            // 'attach_req' and a request 'attach' would both be nas_attach_req.
            claim(m.c_struct.c_name, what, m.pos);
            std::string id = P + upper(m.name) + "_" + upper(kind_suffix(m.kind));
            claim(id, what, m.pos);
            claim(id + "_MAX_LEN", what, m.pos);
        }
        std::set<std::string> checks(t.value_checks.begin(), t.value_checks.end());
        // Value-check functions carry no prefix and may be shared by several elements, so they are
        // compared with the names taken and do not claim their own.
        for (const std::string &fn : checks)
            if (taken.count(fn)) report_.error(file_pos, "the value-check function '" + fn + "' has the C name of " +
                                                             taken[fn]);
    }

    // --------------------------------------------------------------------
    // Service
    // --------------------------------------------------------------------
    void build_service(uint32_t f) {
        const ast::File &a = files_[f].ast;
        // A common file has no service and gets no entry in service_of_file_.
        if (!a.service) return;
        const ast::ServiceDecl &sd = *a.service;
        Service s;
        s.name = sd.name;
        s.c_name = files_[f].prefix + "_service";
        s.pos = sd.pos;
        s.table = f;
        // The range is checked on the 64-bit values from the parser, because the casts below would
        // silently cut them down.
        if (sd.id > 0xFFFFFFFFu) report_.error(sd.id_pos, "a service id is 32 bits");
        if (sd.version > 0xFFFFFFFFu || sd.minor > 0xFFFFFFFFu)
            report_.error(sd.version_pos, "a version is 32 bits");
        if (sd.revision < 1 || sd.revision > 6)
            report_.error(sd.revision_pos, "the table revision is 1 to 6");
        s.service_id = static_cast<uint32_t>(sd.id);
        s.idl_version = static_cast<uint32_t>(sd.version);
        s.idl_minor_version = static_cast<uint32_t>(sd.minor);
        s.table_revision = static_cast<uint32_t>(sd.revision);
        if (sd.minor != 0 && sd.revision < 5)
            report_.error(sd.version_pos, "a minor version needs table revision 5 or 6");
        if (!sd.parent.empty()) {
            if (sd.revision < 5) report_.error(sd.parent_pos, "a parent service needs table revision 5 or 6");
            std::optional<Symbol> p = lookup(f, sd.parent, sd.parent_pos);
            if (p && p->kind != Symbol::Kind::service) {
                report_.error(sd.parent_pos, "'" + sd.parent + "' is not a service");
            } else if (p) {
                // A symbol of kind service is created only for a file that has one, so the
                // optional can be dereferenced.
                const ast::ServiceDecl &ps = *files_[p->file].ast.service;
                if (ps.revision < 5)
                    report_.error(sd.parent_pos, "parent '" + sd.parent + "' has table revision " +
                                                     std::to_string(ps.revision) + "; a parent needs 5 or 6");
                // An imported file has a smaller number and has therefore gone through this
                // function already, so its service is in the map.
                auto it = service_of_file_.find(p->file);
                if (it != service_of_file_.end()) s.parent = static_cast<int32_t>(it->second);
            }
        }
        const Table &table = image_.tables[f];
        for (uint32_t i = 0; i < table.messages.size(); ++i) {
            const MessageEntry &m = table.messages[i];
            IndexEntry e;
            e.msg_id = m.msg_id;
            // The position in the table, cut to the 12 bits of the reference. build_messages
            // reports more than 4096 messages, so nothing is lost in an image that is returned.
            e.msg_ref = static_cast<uint16_t>(i & 0x0FFF);
            e.max_msg_len = static_cast<uint16_t>(m.max_msg_len);
            e.message = i;
            s.index[m.kind].push_back(e);
            s.max_service_len = std::max(s.max_service_len, m.max_msg_len);
        }
        // Each index is ordered by message id, while msg_ref and message keep pointing at the
        // table's own, unsorted order.
        for (auto &idx : s.index)
            std::stable_sort(idx.begin(), idx.end(),
                             [](const IndexEntry &x, const IndexEntry &y) { return x.msg_id < y.msg_id; });
        // Recorded before the push, when the size of the vector is the position the service is
        // about to take.
        service_of_file_[f] = static_cast<uint32_t>(image_.services.size());
        image_.services.push_back(std::move(s));
    }
};

}  // namespace

std::optional<Image> compile_file(const std::string &path, const FrontOptions &options,
                                  Diagnostics &diags) {
    // Each call makes a fresh Compiler, so no files, types or names carry over from one
    // compilation to the next.
    Compiler c(options, diags);
    return c.run(path, nullptr);
}

std::optional<Image> compile_text(const std::string &name, const std::string &text,
                                  const FrontOptions &options, Diagnostics &diags) {
    Compiler c(options, diags);
    // The name serves as the root's path: relative imports are first searched in its directory,
    // and diagnostics and files_read show it. A file of that name need not exist.
    return c.run(name, &text);
}

}  // namespace zelc
