// zelc: compiles a schema file into the C header and source of its
// description tables.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "zelc/c_backend.hpp"
#include "zelc/front.hpp"

namespace {

const char kUsage[] =
    "usage: zelc [options] SCHEMA.zel\n"
    "  -o DIR             write STEM.zel.h and STEM.zel.c into DIR (default: .)\n"
    "  -I DIR             also look for imports in DIR\n"
    "  --names            also emit the names table (zel_idl_names.h)\n"
    "  --no-table-bounds  leave out the table-bounds array (zel_idl_verify.h)\n"
    "  --depfile FILE     write the schema files read, as a make rule\n"
    "  --check            check the schema, write nothing\n"
    "  --version          print the version\n";

// Returns 2 for main to use as exit status, distinct from the 1 for a schema or output that
// failed. A null problem prints the usage text alone.
int usage(const char *problem) {
    if (problem) std::fprintf(stderr, "zelc: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

bool write_file(const std::string &path, const std::string &text) {
    // Unchanged outputs keep their time stamps, so nothing rebuilds for nothing.
    std::ifstream in(path, std::ios::binary);
    if (in) {
        // Read in binary, so the comparison covers the exact bytes. A file that cannot be opened,
        // or does not exist yet, goes straight on to the write.
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == text) return true;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a full disk shows in the stream state before it is tested.
    out.close();
    if (!out) {
        std::fprintf(stderr, "zelc: cannot write '%s'\n", path.c_str());
        return false;
    }
    return true;
}

std::string escape_make(const std::string &s) {
    std::string r;
    for (char c : s) {
        if (c == ' ' || c == '#' || c == '\\') r += '\\';
        if (c == '$') r += '$';
        r += c;
    }
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    std::string out_dir = ".", schema, depfile;
    zelc::FrontOptions front;
    zelc::COptions c;
    bool check_only = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // mistake it for a schema name. Null means the command line ended.
        auto value = [&](const char *opt) -> const char * {
            if (i + 1 >= argc) return nullptr;
            (void)opt;
            return argv[++i];
        };
        if (a == "-o" || a == "-I" || a == "--depfile") {
            const char *v = value(a.c_str());
            if (!v) return usage((a + " needs a value").c_str());
            if (a == "-o") out_dir = v;
            else if (a == "-I") front.import_dirs.push_back(v);
            else depfile = v;
        } else if (a.size() > 2 && a.compare(0, 2, "-I") == 0) {
            // The joined form, -IDIR; a bare -I was handled above.
            front.import_dirs.push_back(a.substr(2));
        } else if (a == "--names") {
            c.names = true;
        } else if (a == "--no-table-bounds") {
            c.table_bounds = false;
        } else if (a == "--check") {
            check_only = true;
        } else if (a == "--version") {
            std::printf("zelc %s\n", ZELC_VERSION);
            return 0;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            // A lone '-' lands here too.
            return usage(("unknown option '" + a + "'").c_str());
        } else if (!schema.empty()) {
            return usage("one schema file at a time");
        } else {
            schema = a;
        }
    }
    if (schema.empty()) return usage("no schema file given");

    zelc::Diagnostics diags;
    std::optional<zelc::Image> image = zelc::compile_file(schema, front, diags);
    if (!image) {
        std::fputs(diags.format().c_str(), stderr);
        return 1;
    }
    // The schema has been compiled by now, so --check reports the same errors as a full run; it
    // also leaves the depfile unwritten.
    if (check_only) return 0;
    zelc::COutput out = zelc::emit_c(*image, c);
    // "out" becomes "out/"; an empty name stays empty, so the files land in the current directory.
    std::string dir = out_dir.empty() || out_dir.back() == '/' ? out_dir : out_dir + "/";
    if (!write_file(dir + out.header_name, out.header) || !write_file(dir + out.source_name, out.source))
        return 1;
    if (!depfile.empty()) {
        // The rule comes last, once both outputs are in place; its target is the source file, and
        // the files read are its prerequisites.
        std::string rule = escape_make(dir + out.source_name) + ":";
        for (const std::string &f : image->files_read) rule += " " + escape_make(f);
        if (!write_file(depfile, rule + "\n")) return 1;
    }
    return 0;
}
