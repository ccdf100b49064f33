#include "dump.hpp"

#include <algorithm>
#include <cstdio>

#include "text.hpp"

namespace zel::inspect {

namespace {

constexpr size_t kHeaderSize = 3;
constexpr size_t kRowBytes = 16;

struct Columns {
    int offset;  // width of the offset column
};

std::string pad_left(const std::string &s, size_t width) {
    return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string type_text(uint8_t type) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", type);
    return buf;
}

// Offset, type and length columns, then the value column's first row.
void row(std::ostream &out, const Columns &c, const std::string &offset, const std::string &type,
         const std::string &length, const std::string &value) {
    out << pad_left(offset, c.offset) << "  " << pad_left(type, 4) << "  "
        << pad_left(length, 6);
    if (!value.empty()) out << "  " << value;
    out << '\n';
}

// The value bytes, 16 a row; the text form after the last row, on that row
// when the value fits one.
void value_rows(std::ostream &out, const Columns &c, size_t offset, const std::string &type,
                const std::string &length, std::span<const uint8_t> value) {
    std::optional<std::string> text = as_text(value);
    if (value.size() <= kRowBytes) {
        std::string v = hex_bytes(value);
        if (text) v += (v.empty() ? "" : "  ") + *text;
        row(out, c, std::to_string(offset), type, length, v);
        return;
    }
    for (size_t at = 0; at < value.size(); at += kRowBytes) {
        auto part = value.subspan(at, std::min(kRowBytes, value.size() - at));
        if (at == 0)
            row(out, c, std::to_string(offset), type, length, hex_bytes(part));
        else
            row(out, c, std::to_string(offset + kHeaderSize + at), "", "", hex_bytes(part));
    }
    if (text) row(out, c, "", "", "", *text);
}

std::string plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

DumpSummary dump_payload(std::span<const uint8_t> payload, std::ostream &out) {
    DumpSummary s;
    Columns c{static_cast<int>(std::max<size_t>(6, std::to_string(payload.size()).size()))};
    out << pad_left("offset", c.offset) << "  type  length  value\n";
    size_t at = 0;
    while (at < payload.size()) {
        size_t left = payload.size() - at;
        if (left < kHeaderSize) {
            s.broken = true;
            s.break_offset = at;
            s.problem = plural(left, "byte", "bytes") +
                        " left, too few for a 3-byte TLV header";
            row(out, c, std::to_string(at), type_text(payload[at]), "?", "header cut short: " + hex_bytes(payload.subspan(at)));
            break;
        }
        uint8_t type = payload[at];
        size_t length = payload[at + 1] | static_cast<size_t>(payload[at + 2]) << 8;
        size_t room = left - kHeaderSize;
        if (length > room) {
            s.broken = true;
            s.break_offset = at;
            s.problem = "TLV " + type_text(type) + " says " + plural(length, "value byte", "value bytes") +
                        ", " + std::to_string(room) + " follow its header";
            value_rows(out, c, at, type_text(type), std::to_string(length),
                       payload.subspan(at + kHeaderSize, room));
            break;
        }
        value_rows(out, c, at, type_text(type), std::to_string(length),
                   payload.subspan(at + kHeaderSize, length));
        ++s.tlv_count;
        at += kHeaderSize + length;
    }
    if (s.broken)
        out << "broken at offset " << s.break_offset << ": " << s.problem << " ("
            << plural(s.tlv_count, "whole TLV", "whole TLVs") << " before it)\n";
    else
        out << plural(s.tlv_count, "TLV", "TLVs") << ", " << plural(payload.size(), "byte", "bytes")
            << '\n';
    return s;
}

}  // namespace zel::inspect
