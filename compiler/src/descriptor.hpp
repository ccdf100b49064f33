// The one rule that turns an element into descriptor bytes. The image keeps
// the bytes; the C back end prints the same pieces, with offsets and
// distances written as offsetof expressions.
#ifndef ZELC_DESCRIPTOR_HPP
#define ZELC_DESCRIPTOR_HPP

#include <cstdint>
#include <vector>

#include "zelc/image.hpp"

namespace zelc {

// Descriptor flag bits and type codes, as the library's public header has
// them (the compiler does not include it: it runs on the build machine).
namespace flag {
constexpr uint32_t plain1 = 0, plain2 = 1, plain4 = 2, plain8 = 3, enum1 = 4, enum2 = 5,
                   string = 6, aggregate = 7, type_mask = 7;
constexpr uint32_t ext1 = 0x08, varlen = 0x10, count16 = 0x20, array = 0x40, offset16 = 0x80,
                   wide = 0x100, offset24 = 0x200, is_unsigned = 0x400, from_tlv = 0x800,
                   split_count = 0x1000, split_data = 0x2000, count32 = 0x4000, ext2 = 0x8000,
                   value_check = 0x400000;
constexpr uint8_t end_of_struct = 0x20;
constexpr uint8_t tlv_last = 0x80, tlv_optional = 0x40;
}  // namespace flag

struct Piece {
    enum class Kind : uint8_t { flags, offset, bound, length_distance, value_check, struct_ref } kind;
    uint32_t width;   // bytes
    uint32_t value;
};

// The pieces of e's descriptor, in order. e.flags must already hold the
// extension bits (see with_extension_bits).
std::vector<Piece> descriptor_pieces(const Element &e);

// Adds ZEL_IDL_F_EXT1 / ZEL_IDL_F_EXT2 as the flags' width needs.
uint32_t with_extension_bits(uint32_t flags);

// Little-endian bytes of the pieces (the 4-byte bound: its value in the
// first two bytes, then two zero bytes).
void append_bytes(const std::vector<Piece> &pieces, std::vector<uint8_t> &out);

// Whether the element writes a length prefix before its items, as the
// encoder decides it; member is true for an aggregate member.
bool writes_prefix(uint32_t flags, bool member);

// Prefix width of a count: 1, 2 or 4.
uint32_t count_width(uint32_t flags);

}  // namespace zelc

#endif  // ZELC_DESCRIPTOR_HPP
