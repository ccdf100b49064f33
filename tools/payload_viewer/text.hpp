// Byte and text formatting shared by the commands: hex columns, and the
// judgement of whether a run of bytes reads as text.
#ifndef ZEL_INSPECT_TEXT_HPP
#define ZEL_INSPECT_TEXT_HPP

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zel::inspect {

// "01 0a ff": each byte as two lower-case hex digits, one space between.
std::string hex_bytes(std::span<const uint8_t> bytes);

// The bytes as a quoted, escaped literal when they read as text, else
// nothing: "dev-01" for printable UTF-8 of 2 or more bytes; u"AB" for 2 or
// more printable UTF-16LE units (41 00 42 00), most of them ASCII; either
// after "[N] " when a first byte N counts the characters or units after it.
std::optional<std::string> as_text(std::span<const uint8_t> bytes);

// A quoted literal of any bytes: printable ASCII and UTF-8 as they stand,
// ", \ and the usual controls escaped, other bytes as \xNN.
std::string quoted(std::span<const uint8_t> bytes);

// Appends the UTF-8 form of a code point (at most 0x10FFFF).
void append_utf8(std::string &out, uint32_t cp);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_TEXT_HPP
