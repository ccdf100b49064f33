/*
 * Walks the text once, left to right, skipping blanks and // comments and cutting tokens.
 * Malformed numbers and unclosed strings are reported but still give a token, so the parser does
 * not complain again about a gap. The list closes with an end token, which the parser counts on
 * when it looks ahead.
 */
#include "lexer.hpp"

namespace zelc {

namespace {

bool ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool ident_char(char c) { return ident_start(c) || (c >= '0' && c <= '9'); }
// Gives -1 for a character that is no digit in this base: 'a' is 10 in base 16, but -1 in base 10.
int digit_value(char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v < base ? v : -1;
}

}  // namespace

std::vector<Token> lex(const std::string &file, const std::string &text, Reporter &report) {
    std::vector<Token> out;
    size_t i = 0, n = text.size();
    uint32_t line = 1, col = 1;
    // All movement goes through here so that line and col stay in step with i. Columns count
    // bytes, a tab being one.
    auto advance = [&](size_t k) {
        for (size_t j = 0; j < k && i < n; ++j, ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
    };
    while (i < n) {
        char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            advance(1);
            continue;
        }
        if (c == '/' && i + 1 < n && text[i + 1] == '/') {
            while (i < n && text[i] != '\n') advance(1);
            continue;
        }
        Token t;
        t.pos = SourcePos{file, line, col};
        if (ident_start(c)) {
            size_t s = i;
            while (i < n && ident_char(text[i])) advance(1);
            t.kind = Token::Kind::ident;
            t.text = text.substr(s, i - s);
        } else if (c >= '0' && c <= '9') {
            int base = 10;
            size_t s = i;
            if (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
                base = 16;
                advance(2);
            }
            size_t digits = 0;
            while (i < n && digit_value(text[i], base) >= 0) {
                uint64_t d = static_cast<uint64_t>(digit_value(text[i], base));
                // Tested before multiplying, as unsigned arithmetic would wrap silently:
                // 18446744073709551615 still fits, while a last digit of 6 sets overflow. Further
                // digits are consumed all the same, and value means nothing from then on.
                if (t.value > (UINT64_MAX - d) / static_cast<uint64_t>(base)) t.overflow = true;
                else t.value = t.value * static_cast<uint64_t>(base) + d;
                ++digits;
                advance(1);
            }
            // Letters glued to a number are swallowed with it, so 12ab is one error and one token,
            // not a number and a name.
            if (i < n && ident_char(text[i])) {
                while (i < n && ident_char(text[i])) advance(1);
                report.error(t.pos, "malformed number '" + text.substr(s, i - s) + "'");
            } else if (digits == 0) {
                report.error(t.pos, "hexadecimal number without digits");
            }
            t.kind = Token::Kind::number;
        } else if (c == '"') {
            advance(1);
            // A string cannot span lines and has no escapes; a backslash is kept as it stands.
            size_t s = i;
            while (i < n && text[i] != '"' && text[i] != '\n') advance(1);
            t.kind = Token::Kind::string;
            t.text = text.substr(s, i - s);
            if (i < n && text[i] == '"') advance(1);
            else report.error(t.pos, "string without its closing quote");
        } else if (c == '.' && i + 1 < n && text[i + 1] == '.') {
            // Tested before the single characters, or ".." would be read as two dots.
            t.kind = Token::Kind::punct;
            t.text = "..";
            advance(2);
        } else if (std::string("{}[]()<>;:,=.-").find(c) != std::string::npos) {
            t.kind = Token::Kind::punct;
            t.text = std::string(1, c);
            advance(1);
        } else {
            // Unprintable bytes are shown in hex, such as \xc3, with one error for each byte.
            unsigned char u = static_cast<unsigned char>(c);
            std::string shown = (u >= 0x20 && u < 0x7F) ? std::string(1, c)
                                                        : "\\x" + std::string(1, "0123456789abcdef"[u >> 4]) +
                                                              std::string(1, "0123456789abcdef"[u & 15]);
            report.error(t.pos, "unexpected character '" + shown + "'");
            advance(1);
            continue;
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.kind = Token::Kind::end;
    end.pos = SourcePos{file, line, col};
    out.push_back(end);
    return out;
}

}  // namespace zelc
