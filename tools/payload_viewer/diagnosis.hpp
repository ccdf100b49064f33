// What is known about a failed decode, and how it is shown.
//
// The status comes from the library. Where the library notes failure
// locations (zel_idl_diag.h), its record gives the TLV, the element's
// offset, the member path and the check. Otherwise the failing TLV is found
// by decoding the payload's prefixes through the library: the decoder
// stops at the first TLV that fails and checks the mandatory TLVs only at
// the end, so the shortest prefix that fails with the same status ends
// with that TLV.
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

// Whether this build asks the library for its failure record.
bool library_notes_failures();

// One level of a member path: the member's place in its aggregate's member
// list (a member whose count travels apart counts twice) and the item of
// the aggregate array it is in (0 when the aggregate is no array).
struct PathStep {
    uint32_t member = 0;
    uint32_t item = 0;
};

// The path from TLV tlv_type's value down through the steps, by name:
// "routes[1].gateway.port"; "..." marks levels past the steps given
// (deeper than a record holds). Steps that the tables cannot hold end the
// path with "?".
std::string member_path(const zelc::Image &image, const zelc::MessageEntry &message, int tlv_type,
                        const std::vector<PathStep> &steps, bool deeper);

Diagnosis diagnose_decode(const LiveTables &tables, const MessageRef &message,
                          std::span<const uint8_t> payload, int32_t status);

// "decode failed: E_LENGTH (-45), ..." and a line for each thing known.
void print_diagnosis(const Diagnosis &d, std::ostream &out);
Json diagnosis_json(const Diagnosis &d);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_DIAGNOSIS_HPP
