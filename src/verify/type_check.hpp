// An aggregate type: its member list (non-empty, closed by its marker,
// within its known length), each member, their layout inside c_size, and
// the facts its users need. Each type is verified once per call (see
// TypeMemo); a type that contains itself, directly or not, is reported.
#pragma once

#include <cstdint>

#include "context.hpp"
#include "descriptor_check.hpp"
#include "type_memo.hpp"

namespace zel::verify {

// ref was resolved from the element at pos of list. On success *out holds
// the type's size, largest item encoding and whether it must end its TLV.
int32_t check_type(Context &c, const ByteList &list, uint32_t pos, const TypeRef &ref,
                   TypeFacts *out);

}  // namespace zel::verify
