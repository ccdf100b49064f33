// `zel-inspect dump`: a payload shown TLV by TLV without any schema.
#ifndef ZEL_INSPECT_DUMP_HPP
#define ZEL_INSPECT_DUMP_HPP

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>

namespace zel::inspect {

struct DumpSummary {
    size_t tlv_count = 0;      // whole TLVs read before the end or the break
    bool broken = false;       // a header or a value runs past the end
    size_t break_offset = 0;   // where the TLV that breaks starts
    std::string problem;       // what breaks there, in a sentence
};

// Writes one row per TLV: offset, type, length, the value in hex (16 bytes
// a row) and, where it reads as text, as text; the first TLV that runs past
// the end is shown with the bytes it has, and the walk stops there. A last
// line counts the TLVs or says where and why the payload breaks.
DumpSummary dump_payload(std::span<const uint8_t> payload, std::ostream &out);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_DUMP_HPP
