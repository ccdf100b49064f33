// The one walk over a payload's TLV headers that every command uses: type
// (1 byte), length (2 bytes, little-endian), then that many value bytes.
#ifndef ZEL_INSPECT_TLV_WALK_HPP
#define ZEL_INSPECT_TLV_WALK_HPP

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zel::inspect {

inline constexpr size_t kTlvHeaderSize = 3;

struct TlvAt {
    size_t offset = 0;       // of its header
    uint8_t type = 0;
    size_t length = 0;       // as its header says; 0 when the header is cut short
    size_t value_bytes = 0;  // value bytes present in the payload
    bool header_cut = false; // fewer than 3 bytes were left for the header
    bool whole() const { return !header_cut && value_bytes == length; }
    size_t end() const { return header_cut ? offset + value_bytes : offset + kTlvHeaderSize + value_bytes; }
};

// The payload's TLVs in order; the walk stops after the first that is not
// whole (a header cut short, or a length past the end), which is then last.
// For a cut header, value_bytes counts the header bytes that are there.
std::vector<TlvAt> walk_tlvs(std::span<const uint8_t> payload);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_TLV_WALK_HPP
