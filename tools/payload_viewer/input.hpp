// Where a command's payload comes from: a file or standard input, as bytes
// or as hex text.
#ifndef ZEL_INSPECT_INPUT_HPP
#define ZEL_INSPECT_INPUT_HPP

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace zel::inspect {

// Exit statuses of every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitBadData = 1;  // a broken payload, bad values, bad hex
inline constexpr int kExitUsage = 2;    // bad arguments, unreadable files, bad schema

// Either bytes, or the exit status and message of what went wrong.
struct Input {
    bool ok = false;
    std::vector<uint8_t> bytes;
    int status = kExitOk;
    std::string error;
};

// Reads the whole of path, or of `in` when path is "-".
Input read_file(const std::string &path, std::istream &in);

// Hex text to bytes: pairs of hex digits, with whitespace anywhere between
// pairs (never inside one), an optional 0x in front of a group, and # comments to the end of
// a line. Anything else is an error with its line and column.
Input parse_hex(const std::string &text);

// read_file, then parse_hex when `hex` is set.
Input read_payload(const std::string &path, bool hex, std::istream &in);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_INPUT_HPP
