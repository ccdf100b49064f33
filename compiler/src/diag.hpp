// Collecting errors with their place and source line.
#ifndef ZELC_DIAG_HPP
#define ZELC_DIAG_HPP

#include <map>
#include <string>

#include "zelc/front.hpp"

namespace zelc {

// The error list of one compilation, with the text of every file read so
// that each error can show its line.
class Reporter {
public:
    explicit Reporter(Diagnostics &diags) : diags_(diags) {}
    void add_source(const std::string &file, const std::string &text) { sources_[file] = text; }
    void error(const SourcePos &pos, const std::string &message);
    bool failed() const { return !diags_.errors.empty(); }
    size_t count() const { return diags_.errors.size(); }

private:
    Diagnostics &diags_;
    std::map<std::string, std::string> sources_;
};

}  // namespace zelc

#endif  // ZELC_DIAG_HPP
