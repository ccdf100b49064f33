/*
 * Loads a command's input and, when asked, turns hex text into bytes. read_payload chains
 * read_file and parse_hex, and each reports trouble through the returned Input instead of
 * throwing: ok stays false and status and error say what to exit with and print. An unreadable
 * source gives kExitUsage, bad hex text kExitBadData.
 */
#include "input.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zel::inspect {

namespace {

Input failure(int status, std::string message) {
    Input r;
    r.status = status;
    r.error = std::move(message);
    return r;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string where(size_t line, size_t column) {
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

// An empty source is no error: ok is set and bytes is empty.
Input read_file(const std::string &path, std::istream &in) {
    Input r;
    if (path == "-") {
        r.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return failure(kExitUsage, "cannot read standard input");
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file) return failure(kExitUsage, "cannot open " + path + ": " + std::strerror(errno));
        r.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (file.bad()) return failure(kExitUsage, "cannot read " + path);
    }
    r.ok = true;
    return r;
}

Input parse_hex(const std::string &text) {
    Input r;
    size_t line = 1, column = 1;
    int high = -1;          // first digit of a pair in progress
    size_t high_line = 0, high_column = 0;
    bool group_start = true;  // after whitespace or at the start: 0x may come
    auto unpaired = [&] {
        return failure(kExitBadData, "hex input: the digit at " + where(high_line, high_column) +
                                         " has no partner: a byte takes two hex digits");
    };
    for (size_t i = 0; i < text.size(); ++i, ++column) {
        char c = text[i];
        // Has to come before comments and whitespace are skipped; otherwise "a b" would be joined
        // into the byte 0xab.
        if ((c == '#' || is_space(c)) && high >= 0) return unpaired();
        if (c == '#') {
            while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
            // i rests on the last character before the newline, and column lags behind. That does
            // no harm, as the next character can only be the newline, which resets it.
            continue;
        }
        if (is_space(c)) {
            if (c == '\n') {
                ++line;
                // The loop's own ++column then makes the next line start at column 1.
                column = 0;
            }
            group_start = true;
            continue;
        }
        // The prefix counts just at the start of a group and yields no byte. "0x1f" gives 1f,
        // while in "120x" the 0 is taken as a digit and the x is reported.
        if (group_start && high < 0 && c == '0' && i + 1 < text.size() &&
            (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            ++i;
            ++column;
            group_start = false;
            continue;
        }
        group_start = false;
        int v = hex_value(c);
        if (v < 0) {
            std::string shown = static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f
                                    ? std::string("'") + c + "'"
                                    : "byte " + std::to_string(static_cast<unsigned char>(c));
            return failure(kExitBadData, "hex input: " + shown + " at " + where(line, column) +
                                             " is not a hex digit");
        }
        if (high < 0) {
            high = v;
            high_line = line;
            high_column = column;
        } else {
            // For "ab", high is 10 and v is 11, so 10 << 4 | 11 gives 171, which is 0xab.
            r.bytes.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    if (high >= 0) return unpaired();
    r.ok = true;
    return r;
}

Input read_payload(const std::string &path, bool hex, std::istream &in) {
    Input raw = read_file(path, in);
    if (!raw.ok || !hex) return raw;
    return parse_hex(std::string(raw.bytes.begin(), raw.bytes.end()));
}

}  // namespace zel::inspect
