// A plain, slow encoder that the encode target holds the library's encoder
// against.
//
// It walks a fixture message's TLV list entry by entry and writes each value
// the long way: one descriptor field at a time, one byte at a time, with
// every read of the C structure checked against the structure's size and
// every write checked against the room. It shares no code with the library
// (it does not even read descriptors through the library's reader), so when
// the two disagree one of them is wrong, and the disagreement says where to
// look.
#pragma once

#include <cstdint>

#include "fixture_services.hpp"

namespace zel::fuzz {

// Encodes the C structure of m, the m.c_struct_size bytes at c_struct, into
// the room bytes at out (out may be null when room is 0). Returns the status
// an encode of that structure into that room must give: 0, or a negative
// library status. On success stores the payload length through out_len; on
// failure leaves out_len alone, and out holds what was written before the
// failure was found. The caller's structure is taken to be exactly
// m.c_struct_size bytes, so the short-structure refusal is not modelled, nor
// are the argument and revision checks: the reference is only ever called
// with valid arguments.
//
// A read outside the structure or a write outside the room aborts: that is a
// fault of the reference or of the fixture tables, never a status.
int32_t reference_encode(const FuzzMessage &m, const uint8_t *c_struct, uint8_t *out,
                         uint32_t room, uint32_t *out_len);

}  // namespace zel::fuzz
