// Dictionaries in libFuzzer's format: one word a line, `name="bytes"` or
// `"bytes"`, with \\, \" and \xHH escapes; blank lines and # comments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::fuzz::standalone {

using Bytes = std::vector<uint8_t>;

// The words of the file, or nothing (with the reason on stderr) if it
// cannot be read or a line is malformed.
std::optional<std::vector<Bytes>> read_dictionary(const std::string &path);

}  // namespace zel::fuzz::standalone
