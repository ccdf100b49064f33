/*
 * Splits a payload into TLVs by stepping from header to header, and records data that is cut short
 * instead of reading past the end.
 */
#include "tlv_walk.hpp"

namespace zel::inspect {

std::vector<TlvAt> walk_tlvs(std::span<const uint8_t> payload) {
    std::vector<TlvAt> out;
    size_t at = 0;
    while (at < payload.size()) {
        TlvAt t;
        t.offset = at;
        t.type = payload[at];
        size_t left = payload.size() - at;
        if (left < kTlvHeaderSize) {
            t.header_cut = true;
            t.value_bytes = left;
            out.push_back(t);
            break;
        }
        t.length = payload[at + 1] | static_cast<size_t>(payload[at + 2]) << 8;
        // With 5 bytes left and a length of 10, value_bytes is 2, so whole() is false and the walk
        // ends.
        t.value_bytes = t.length <= left - kTlvHeaderSize ? t.length : left - kTlvHeaderSize;
        out.push_back(t);
        if (!t.whole()) break;
        at += kTlvHeaderSize + t.length;
    }
    return out;
}

}  // namespace zel::inspect
