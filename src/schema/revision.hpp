// Table revisions the library reads: 1 to 6. Revisions 5 and above carry
// idl_minor_version and parent_service; older objects may end before them.
#pragma once

#include <cstdint>

#include "zel_idl.h"

namespace zel {

inline bool revision_supported(uint32_t revision) { return revision >= 1 && revision <= 6; }

inline bool revision_has_parent(uint32_t revision) { return revision >= 5; }

}  // namespace zel
