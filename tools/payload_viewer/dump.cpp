/*
 * Prints a payload as a table, one TLV after another, and returns the same findings as a
 * DumpSummary. dump_payload fixes the column width, walks the TLVs and hands each value to
 * value_rows, which splits it into rows and leaves the alignment to row. A TLV that breaks is
 * still shown with the bytes present, and its reason goes both into the summary and into the last
 * line.
 */
#include "dump.hpp"

#include <algorithm>
#include <cstdio>

#include "text.hpp"
#include "tlv_walk.hpp"

namespace zel::inspect {

namespace {

constexpr size_t kRowBytes = 16;

struct Columns {
    int offset;  // width of the offset column
};

// Text wider than the column is kept whole, never cut, so a long number shifts its row rather than
// losing digits.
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
    // The first row is labelled with the offset of the TLV's header, later rows with the offset of
    // their own first byte. A 40-byte value in a TLV at offset 10 gives rows 10, 29 (10 + 3 + 16)
    // and 45 (10 + 3 + 32), the last with 8 bytes.
    for (size_t at = 0; at < value.size(); at += kRowBytes) {
        auto part = value.subspan(at, std::min(kRowBytes, value.size() - at));
        if (at == 0)
            row(out, c, std::to_string(offset), type, length, hex_bytes(part));
        else
            row(out, c, std::to_string(offset + kTlvHeaderSize + at), "", "", hex_bytes(part));
    }
    if (text) row(out, c, "", "", "", *text);
}

std::string plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

DumpSummary dump_payload(std::span<const uint8_t> payload, std::ostream &out) {
    DumpSummary s;
    // No offset exceeds the payload's size, so the digits of the size are wide enough for all
    // rows; 6 is the width of the heading "offset".
    Columns c{static_cast<int>(std::max<size_t>(6, std::to_string(payload.size()).size()))};
    out << pad_left("offset", c.offset) << "  type  length  value\n";
    for (const TlvAt &t : walk_tlvs(payload)) {
        std::string type = type_text(t.type);
        if (t.header_cut) {
            s.problem = plural(t.value_bytes, "byte", "bytes") + " left, too few for a 3-byte TLV header";
            row(out, c, std::to_string(t.offset), type, "?",
                "header cut short: " + hex_bytes(payload.subspan(t.offset)));
        } else {
            if (!t.whole())
                s.problem = "TLV " + type + " says " + plural(t.length, "value byte", "value bytes") + ", " +
                            plural(t.value_bytes, "follows", "follow") + " its header";
            // Takes the bytes that are there, not the length the header claims, so a value cut
            // short stays inside the payload.
            value_rows(out, c, t.offset, type, std::to_string(t.length),
                       payload.subspan(t.offset + kTlvHeaderSize, t.value_bytes));
        }
        if (t.whole()) {
            ++s.tlv_count;
        } else {
            s.broken = true;
            s.break_offset = t.offset;
        }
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
