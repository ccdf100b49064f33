// Structures and payloads for generated messages, from fuzzer bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "byte_source.hpp"
#include "table_generator.hpp"

namespace zel::fuzz {

// Fills the c_struct_size bytes at c for message m of g: bulk bytes from a
// seed of the stream, then every valid flag, C length field and text set
// from the stream's choices: mostly within their bounds, now and then a
// count above its bound, a text without its terminator, a valid flag of any
// non-zero value. Aggregate items are filled as far as the encoder will
// read them.
void fill_structure(const GeneratedTables &g, const GenMessage &m, ByteSource &s, uint8_t *c);

// Mutates a payload: TLVs truncated, lengths changed, repeated, reordered,
// dropped, unknown types inserted, value bytes changed, the response's
// result byte set. No choice left (an exhausted stream) leaves it as it is.
void mutate_payload(std::vector<uint8_t> &payload, ByteSource &s);

}  // namespace zel::fuzz
