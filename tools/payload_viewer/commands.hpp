// decode and encode on tables already built, for callers that keep them:
// the command line, and the fuzz targets that run thousands of payloads
// against one schema. Output and exit status are the command line's.
#ifndef ZEL_INSPECT_COMMANDS_HPP
#define ZEL_INSPECT_COMMANDS_HPP

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "schema.hpp"

namespace zel::inspect {

int decode_command(const LiveTables &tables, const MessageRef &message, std::span<const uint8_t> payload,
                   bool json, std::ostream &out, std::ostream &err);

int encode_command(const LiveTables &tables, const MessageRef &message, const std::string &json_text,
                   bool hex, std::ostream &out, std::ostream &err);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_COMMANDS_HPP
