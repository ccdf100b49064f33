/*
 * Turns an element's flags and fields into an ordered list of pieces, then into bytes. Flags must
 * pass through with_extension_bits first, since descriptor_pieces sizes the flags piece from the
 * extension bits alone; append_bytes then flattens the list. The other two functions work out
 * length prefixes from the same flag word.
 */
#include "descriptor.hpp"

namespace zelc {

uint32_t with_extension_bits(uint32_t flags) {
    // ext2 itself lies in the second byte, so it brings ext1 with it: 0x400000 becomes 0x408008,
    // while 0x150 only becomes 0x158.
    if (flags & 0xFF0000u) return flags | flag::ext1 | flag::ext2;
    if (flags & 0xFF00u) return flags | flag::ext1;
    return flags;
}

uint32_t count_width(uint32_t flags) {
    if (flags & flag::count16) return 2;
    if (flags & flag::count32) return 4;
    return 1;
}

bool writes_prefix(uint32_t flags, bool member) {
    if ((flags & flag::type_mask) == flag::string) return member && !(flags & flag::split_data);
    // Masking four bits and comparing with two demands array and varlen set, from_tlv and
    // split_data clear; a fixed array thus has no prefix.
    return (flags & (flag::array | flag::varlen | flag::from_tlv | flag::split_data)) ==
           (flag::array | flag::varlen);
}

std::vector<Piece> descriptor_pieces(const Element &e) {
    std::vector<Piece> p;
    uint32_t f = e.flags;
    uint32_t flag_bytes = (f & flag::ext2) ? 3 : (f & flag::ext1) ? 2 : 1;
    p.push_back({Piece::Kind::flags, flag_bytes, f});
    p.push_back({Piece::Kind::offset, e.offset_width, e.offset});
    if (f & flag::array) {
        p.push_back({Piece::Kind::bound, e.bound_width, e.bound});
        uint32_t type = f & flag::type_mask;
        if ((f & flag::varlen) && type != flag::string && !(f & flag::wide))
            p.push_back({Piece::Kind::length_distance, 1, e.length_distance});
    }
    if (f & flag::value_check) p.push_back({Piece::Kind::value_check, 4, e.value_check});
    if ((f & flag::type_mask) == flag::aggregate)
        p.push_back({Piece::Kind::struct_ref, 2, e.struct_ref});
    return p;
}

void append_bytes(const std::vector<Piece> &pieces, std::vector<uint8_t> &out) {
    for (const Piece &piece : pieces) {
        uint32_t v = piece.value;
        uint32_t width = piece.width;
        // A bound of 300 at width 4 gives 2C 01 00 00.
        if (piece.kind == Piece::Kind::bound && width == 4) {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(0);
            out.push_back(0);
            continue;
        }
        for (uint32_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

}  // namespace zelc
