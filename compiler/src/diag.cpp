#include "diag.hpp"

namespace zelc {

namespace {
// Enough to act on; a flood of follow-on errors helps nobody.
constexpr size_t kMaxErrors = 100;
}  // namespace

void Reporter::error(const SourcePos &pos, const std::string &message) {
    // The list stops at 101 entries: 100 errors, then the closing message, which keeps the file
    // name but no line.
    if (diags_.errors.size() > kMaxErrors) return;
    Diagnostic d;
    d.file = pos.file;
    d.line = pos.line;
    d.column = pos.column;
    d.message = message;
    if (diags_.errors.size() == kMaxErrors) {
        d.line = d.column = 0;
        d.message = "too many errors; stopping here";
    } else if (auto it = sources_.find(pos.file); it != sources_.end() && pos.line > 0) {
        const std::string &text = it->second;
        size_t start = 0;
        for (uint32_t l = 1; l < pos.line && start != std::string::npos; ++l) {
            start = text.find('\n', start);
            if (start != std::string::npos) ++start;
        }
        // start equals the size when the error is on the empty line after a final newline; beyond
        // the size, substr would throw.
        if (start != std::string::npos && start <= text.size()) {
            size_t end = text.find('\n', start);
            d.source_line = text.substr(start, end == std::string::npos ? std::string::npos
                                                                        : end - start);
            if (!d.source_line.empty() && d.source_line.back() == '\r') d.source_line.pop_back();
            // Shown on a terminal: control bytes become '?'.
            for (char &c : d.source_line)
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) c = '?';
        }
    }
    diags_.errors.push_back(std::move(d));
}

std::string Diagnostics::format() const {
    std::string out;
    for (const Diagnostic &d : errors) {
        out += d.file;
        if (d.line > 0) {
            out += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
        }
        out += ": error: " + d.message + "\n";
        if (d.line > 0 && !d.source_line.empty()) {
            out += "    " + d.source_line + "\n    ";
            // The caret lines up under the column, tabs kept as tabs.
            for (uint32_t i = 1; i < d.column && i - 1 < d.source_line.size(); ++i)
                out += d.source_line[i - 1] == '\t' ? '\t' : ' ';
            // Column 3 puts two padding characters before the caret; a column past the line's end
            // puts it right after the text.
            out += "^\n";
        }
    }
    return out;
}

}  // namespace zelc
