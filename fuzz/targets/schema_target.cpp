// The schema compiler's front end and C back end on any text.
//
// The input is a schema file; an import of "self.zel" reads the same text
// again (so import cycles and repeated files come up), any other import is
// missing. Properties, beyond "no sanitizer report and no hang": the
// compiler either reports at least one error or builds an image, never
// both; every error names a place inside the text; an image prints as C.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zelc/c_backend.hpp"
#include "zelc/front.hpp"

namespace {

[[noreturn]] void broken(const char *what) {
    std::fprintf(stderr, "zel-fuzz: property broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    zelc::FrontOptions options;
    options.reader = [&text](const std::string &path) -> std::optional<std::string> {
        if (path == "self.zel") return text;
        return std::nullopt;
    };
    zelc::Diagnostics diags;
    std::optional<zelc::Image> image = zelc::compile_text("main.zel", text, options, diags);
    if (image.has_value() == !diags.empty()) broken("an image and errors, or neither");
    size_t lines = 1;
    for (char c : text) lines += c == '\n';
    for (const zelc::Diagnostic &d : diags.errors)
        if (d.line > lines + 1) broken("an error placed after the end of the text");
    (void)diags.format();
    if (image) {
        zelc::COptions c;
        c.names = true;
        zelc::COutput out = zelc::emit_c(*image, c);
        if (out.header.empty() || out.source.empty()) broken("an image printed as nothing");
    }
    return 0;
}
