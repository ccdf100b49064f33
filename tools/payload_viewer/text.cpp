/*
 * Judges whether bytes read as text and renders them as hex or as quoted literals. as_text tries a
 * counted text first, then UTF-16, then UTF-8, and gives nothing when none fits, while quoted
 * accepts any bytes and escapes what it cannot show. Both rely on printable_utf8_at to judge UTF-8
 * and on append_escaped for single bytes. The functions keep no state between calls.
 */
#include "text.hpp"

namespace zel::inspect {

namespace {

constexpr char kDigits[] = "0123456789abcdef";

bool printable_ascii(uint8_t b) { return b >= 0x20 && b < 0x7f; }

// Length of the UTF-8 sequence of a printable character starting at i, or
// 0: ASCII controls, C1 controls, overlong forms, surrogates and bytes that
// do not form a sequence all count as "not text".
size_t printable_utf8_at(std::span<const uint8_t> s, size_t i) {
    // Reads without a bounds check, so i must be below s.size(); both calling loops ensure it.
    uint8_t b = s[i];
    if (printable_ascii(b) || b == '\t' || b == '\n' || b == '\r') return 1;
    size_t n;
    uint32_t cp;
    // The high bits of the lead byte give the length, its low bits the top of the code point. C3
    // A9 gives n = 2 and 0x03, then 0x03 << 6 | 0x29 = 0xE9.
    if ((b & 0xE0) == 0xC0) {
        n = 2;
        cp = b & 0x1Fu;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3;
        cp = b & 0x0Fu;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4;
        cp = b & 0x07u;
    } else {
        return 0;
    }
    // Keeps the loop below from reading continuation bytes past the end.
    if (s.size() - i < n) return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (s[i + k] & 0x3Fu);
    }
    // Indexed by n: the smallest code point that needs n bytes. C0 AF decodes to 0x2F, below the
    // 0x80 of two bytes, and is refused as overlong.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (cp < 0xA0) return 0;  // C1 controls
    return n;
}

// An empty run passes; utf8_text keeps it out with its own minimum size.
bool reads_as_utf8(std::span<const uint8_t> s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = printable_utf8_at(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// The low byte comes first: 41 00 gives 0x0041. Needs i + 1 inside the span, which holds for
// callers that step by 2 through an even size.
uint32_t unit_at(std::span<const uint8_t> s, size_t i) { return s[i] | uint32_t{s[i + 1]} << 8; }

// Printable 16-bit units, more than half of them ASCII: a text of
// a few non-ASCII characters still reads, two random numbers seldom do.
bool reads_as_utf16(std::span<const uint8_t> s) {
    if (s.size() % 2 != 0) return false;
    size_t ascii = 0;
    for (size_t i = 0; i < s.size(); i += 2) {
        uint32_t u = unit_at(s, i);
        // Tabs and line ends fall in the refused range here, unlike in the UTF-8 test. One
        // surrogate refuses the whole run, so every accepted unit is a complete code point.
        if (u < 0x80 && printable_ascii(static_cast<uint8_t>(u)))
            ++ascii;
        else if (u < 0xA0 || (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE)
            return false;
    }
    // s.size() / 2 is the number of units. Of two units both must be ASCII, as 1 * 2 > 2 is false;
    // of three, two are enough.
    return ascii * 2 > s.size() / 2;
}


void append_escaped(std::string &out, uint8_t b) {
    switch (b) {
        case '"': out += "\\\""; return;
        case '\\': out += "\\\\"; return;
        case '\t': out += "\\t"; return;
        case '\n': out += "\\n"; return;
        case '\r': out += "\\r"; return;
        default: break;
    }
    if (printable_ascii(b)) {
        out += static_cast<char>(b);
    } else {
        out += "\\x";
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
}

}  // namespace

// Does not check cp: a surrogate or a value above 0x10FFFF would give bytes that are not valid
// UTF-8.
void append_utf8(std::string &out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string hex_bytes(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += ' ';
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

namespace {

std::optional<std::string> utf16_text(std::span<const uint8_t> bytes) {
    // reads_as_utf16 also establishes the even size and the absence of surrogates that the loop
    // below depends on.
    if (bytes.size() < 4 || !reads_as_utf16(bytes)) return std::nullopt;
    std::string out = "u\"";
    for (size_t i = 0; i < bytes.size(); i += 2) {
        uint32_t u = unit_at(bytes, i);
        if (u < 0x80)
            append_escaped(out, static_cast<uint8_t>(u));
        else
            append_utf8(out, u);
    }
    return out + '"';
}

std::optional<std::string> utf8_text(std::span<const uint8_t> bytes) {
    if (bytes.size() < 2 || !reads_as_utf8(bytes)) return std::nullopt;
    std::string out = "\"";
    for (uint8_t b : bytes) {
        if (b >= 0x80)
            out += static_cast<char>(b);  // part of a checked UTF-8 sequence
        else
            append_escaped(out, b);
    }
    return out + '"';
}

}  // namespace

std::optional<std::string> as_text(std::span<const uint8_t> bytes) {
    // A text after its 1-byte count, as strings inside aggregates and wide
    // strings travel: the count gives the characters or the 16-bit units.
    if (bytes.size() >= 3) {
        // 02 41 00 42 00 has n = 2 and four bytes after it, giving [2] u"AB"; 02 41 42 has two,
        // giving [2] "AB". With n at least 2 only one of the sizes can match, so the second test
        // cannot overwrite a text found by the first.
        size_t n = bytes[0];
        auto rest = bytes.subspan(1);
        std::optional<std::string> t;
        if (n >= 2 && rest.size() == 2 * n) t = utf16_text(rest);
        if (n >= 2 && rest.size() == n) t = utf8_text(rest);
        if (t) return "[" + std::to_string(n) + "] " + *t;
    }
    // The two readings exclude each other: UTF-16 needs at least one ASCII unit, whose high byte
    // is zero, and a zero byte fails the UTF-8 test.
    if (std::optional<std::string> t = utf16_text(bytes)) return t;
    return utf8_text(bytes);
}

std::string quoted(std::span<const uint8_t> bytes) {
    std::string out = "\"";
    for (size_t i = 0; i < bytes.size();) {
        size_t n = printable_utf8_at(bytes, i);
        // Single characters and bad bytes both go through append_escaped. After a bad lead byte
        // the scan resumes at the very next byte, so E2 41 gives \xe2A.
        if (n > 1) {
            out.append(reinterpret_cast<const char *>(bytes.data() + i), n);
            i += n;
        } else {
            append_escaped(out, bytes[i]);
            ++i;
        }
    }
    return out + '"';
}

}  // namespace zel::inspect
