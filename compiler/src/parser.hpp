// Parses one schema file. Errors are reported and parsing goes on at the
// next statement, so one run shows every syntax error of a file.
#ifndef ZELC_PARSER_HPP
#define ZELC_PARSER_HPP

#include <string>

#include "ast.hpp"
#include "diag.hpp"

namespace zelc {

ast::File parse(const std::string &file, const std::string &text, Reporter &report);

}  // namespace zelc

#endif  // ZELC_PARSER_HPP
