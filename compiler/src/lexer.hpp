// Splits schema text into tokens. Never fails: a character that belongs to
// no token is reported and skipped.
#ifndef ZELC_LEXER_HPP
#define ZELC_LEXER_HPP

#include <cstdint>
#include <string>
#include <vector>

#include "diag.hpp"

namespace zelc {

struct Token {
    enum class Kind : uint8_t { ident, number, string, punct, end } kind = Kind::end;
    std::string text;     // identifier, string contents, or the punctuation ("..", "{", ...)
    uint64_t value = 0;   // number
    bool overflow = false; // number beyond 64 bits
    SourcePos pos;
};

std::vector<Token> lex(const std::string &file, const std::string &text, Reporter &report);

}  // namespace zelc

#endif  // ZELC_LEXER_HPP
