/*
 * Turns a dictionary's text into byte strings, line by line. parse_dictionary_line finds the
 * quoted part of a line and passes its bounds to unescape, which builds the bytes. An empty result
 * means either a line to skip or a malformed one, and the bad flag tells them apart. One malformed
 * line makes read_dictionary drop the words already read.
 */
#include "dictionary.hpp"

#include <cstdio>
#include <fstream>

namespace zel::fuzz::standalone {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bytes between the quotes, escapes resolved.
std::optional<Bytes> unescape(const std::string &s, size_t begin, size_t end) {
    Bytes out;
    for (size_t i = begin; i < end; ++i) {
        if (s[i] != '\\') {
            out.push_back(static_cast<uint8_t>(s[i]));
            continue;
        }
        // A backslash just before the closing quote has nothing to escape, so the word is
        // malformed.
        if (++i == end) return std::nullopt;
        if (s[i] == '\\' || s[i] == '"') {
            out.push_back(static_cast<uint8_t>(s[i]));
        } else if (s[i] == 'x' && end - i > 2 && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
            // Both digits lie before the closing quote here. With i on the x, \x4F gives 4 * 16 +
            // 15 = 79, and the skip leaves i on the F for the loop to step past.
            out.push_back(static_cast<uint8_t>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
            i += 2;
        } else {
            return std::nullopt;
        }
    }
    return out;
}

// One line's word; nothing for a blank line or a comment, and a malformed
// line sets *bad.
std::optional<Bytes> parse_dictionary_line(const std::string &line, bool *bad) {
    *bad = false;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return std::nullopt;
    const size_t open = line.find('"');
    // Searching from the end keeps an escaped quote from closing the word early; a lone quote
    // makes close equal open and is refused below.
    const size_t close = line.find_last_of('"');
    std::optional<Bytes> word;
    if (open != std::string::npos && close > open &&
        line.find_first_not_of(" \t\r", close + 1) == std::string::npos)
        word = unescape(line, open + 1, close);
    if (!word || word->empty()) {
        *bad = true;
        return std::nullopt;
    }
    return word;
}

}  // namespace

std::optional<std::vector<Bytes>> read_dictionary(const std::string &path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read the dictionary %s\n", path.c_str());
        return std::nullopt;
    }
    std::vector<Bytes> words;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        bool bad = false;
        std::optional<Bytes> word = parse_dictionary_line(line, &bad);
        if (bad) {
            std::fprintf(stderr, "%s:%u: not a dictionary word: %s\n", path.c_str(), number, line.c_str());
            return std::nullopt;
        }
        if (word) words.push_back(std::move(*word));
    }
    return words;
}

}  // namespace zel::fuzz::standalone
