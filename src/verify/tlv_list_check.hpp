// A message's TLV list: well-formed entry headers, mandatory entries first,
// no type twice, a last-entry mark within the list's known length; each
// entry's element, its layout inside the message's C structure, and the
// largest encoding of the whole message.
#pragma once

#include <cstdint>

#include "context.hpp"

namespace zel::verify {

// Message `number` of `holder`; sets *max_wire to the largest payload the
// message can encode to (saturated).
int32_t check_message(Context &c, const zel_idl_type_table_object *holder, uint32_t number,
                      uint64_t *max_wire);

}  // namespace zel::verify
