// The fields of a message's C structure as values: read from a structure
// the library decoded, written into one for the library to encode, shown
// as indented text or as JSON. The schema's table image says where every
// field lies and what it holds.
#ifndef ZEL_INSPECT_VALUES_HPP
#define ZEL_INSPECT_VALUES_HPP

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "zelc/image.hpp"

namespace zel::inspect {

using Json = nlohmann::ordered_json;

struct Value {
    enum class Kind { absent, number, enumerated, text, list, record };
    Kind kind = Kind::absent;
    bool is_signed = false;   // number, enumerated: which of u and i holds it
    uint64_t u = 0;
    int64_t i = 0;
    std::string text;         // text: UTF-8 (or the raw bytes); enumerated: the name, or empty
    std::vector<uint8_t> raw; // text: the bytes as stored (8-bit texts)
    bool wide = false;        // text of 16-bit units
    std::vector<std::string> names;  // record: field names, parallel to items
    std::vector<int> tlv_types;      // record of a message: each field's TLV type
    std::vector<Value> items;        // list items, or record fields
};

// The message's fields from its decoded C structure (c holds at least the
// message's C structure size).
Value read_message(const zelc::Image &image, const zelc::MessageEntry &message,
                   std::span<const uint8_t> c);

// Fills c (cleared, the message's C structure size) from a JSON object that
// names every mandatory TLV (and the optional ones to send) by field name,
// as to_json writes it. Returns false with the path and reason in error.
bool write_message(const zelc::Image &image, const zelc::MessageEntry &message, const Json &fields,
                   std::vector<uint8_t> &c, std::string &error);

// The record as JSON: absent optional TLVs as null, enums by name (numbers
// when the value has no name), texts as strings.
Json to_json(const Value &record);

// The record as indented text, one field a line, under its TLV type.
void print_text(const Value &record, std::ostream &out, int indent);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_VALUES_HPP
