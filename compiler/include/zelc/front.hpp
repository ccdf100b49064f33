// zelc/front.hpp - the schema compiler's front end as a library: reads a
// schema file and the files it imports, checks them, lays out their C
// structures and builds the table image (zelc/image.hpp).
//
//     zelc::FrontOptions options;            // import dirs, layout
//     zelc::Diagnostics diags;
//     std::optional<zelc::Image> image = zelc::compile_file("device.zel", options, diags);
//     if (!image) { std::fputs(diags.format().c_str(), stderr); return 1; }
//
// Every error of every file read is collected in Diagnostics; an image comes
// back only when there was none. The front end never throws on bad input,
// allocates in proportion to its input, and ends on any text.
#ifndef ZELC_FRONT_HPP
#define ZELC_FRONT_HPP

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zelc/image.hpp"

namespace zelc {

struct Diagnostic {
    std::string file;
    uint32_t line = 0, column = 0;  // 1-based; 0 when the error has no place
    std::string message;
    std::string source_line;        // the text of that line, without its newline
};

struct Diagnostics {
    std::vector<Diagnostic> errors;
    bool empty() const { return errors.empty(); }
    // "file:line:column: error: message", the source line and a caret under
    // the column, one error after another.
    std::string format() const;
};

// Reads a file: its text, or nothing when it cannot be read. The default
// reads from the file system.
using FileReader = std::function<std::optional<std::string>(const std::string &path)>;

struct FrontOptions {
    std::vector<std::string> import_dirs;  // searched after the importing file's own directory
    Layout layout;                         // the layout the image's numbers are for
    FileReader reader;                     // empty: the file system
};

// Compiles the schema at path and everything it imports.
std::optional<Image> compile_file(const std::string &path, const FrontOptions &options,
                                  Diagnostics &diags);

// Compiles text as if it were the file `name` (imports go through the
// options' reader, relative to name's directory).
std::optional<Image> compile_text(const std::string &name, const std::string &text,
                                  const FrontOptions &options, Diagnostics &diags);

}  // namespace zelc

#endif  // ZELC_FRONT_HPP
