// What is known about a failed decode, and how it is shown.
//
// The status comes from the library. The failing TLV is found by decoding
// the payload's prefixes through the library: the decoder stops at the
// first TLV that fails and checks the mandatory TLVs only at the end, so
// the shortest prefix that ends with the same status ends with that TLV.
#ifndef ZEL_INSPECT_DIAGNOSIS_HPP
#define ZEL_INSPECT_DIAGNOSIS_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "schema.hpp"
#include "values.hpp"

namespace zel::inspect {

struct Diagnosis {
    int32_t status = 0;
    bool located = false;      // the failing TLV is known
    size_t tlv_index = 0;      // its place in the payload, from 0
    size_t tlv_offset = 0;     // payload offset of its header
    int tlv_type = -1;         // -1 when not even its type byte is there
    std::string tlv_name;      // the TLV's field name; empty when the message does not list it
    std::string detail;        // what is wrong there, in a sentence
    std::vector<std::string> missing;  // E_TLV_MISSING: "0x01 device_id", ...
    // A record of the library's own, where it gives one: the offset of the
    // failing element's bytes, the member path (routes[1].gateway.port) and
    // the check that failed.
    std::optional<size_t> element_offset;
    std::string path;
    std::string check;
};

Diagnosis diagnose_decode(const LiveTables &tables, const MessageRef &message,
                          std::span<const uint8_t> payload, int32_t status);

// "decode failed: E_LENGTH (-45), ..." and a line for each thing known.
void print_diagnosis(const Diagnosis &d, std::ostream &out);
Json diagnosis_json(const Diagnosis &d);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_DIAGNOSIS_HPP
