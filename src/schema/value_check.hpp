// Calling a value-check function of the generated tables.
//
// The function receives only the address of an 8-byte buffer. Plain items
// arrive zero-extended to 8 bytes; enum items as their full 32-bit C value,
// zero-extended. The buffer lives in the caller's stack frame.
#pragma once

#include <cstdint>
#include <cstring>

#include "schema/bytes.hpp"
#include "zel_idl.h"

namespace zel {

struct alignas(8) ValueBuffer {
    uint8_t bytes[8];
};

// The function is looked up afresh in the table object each time: the
// tables are the caller's, and nothing of them is cached.
inline zel_idl_value_check_fn value_check_at(const zel_idl_type_table_object *table,
                                             uint32_t vc_index) {
    return table->value_checks[vc_index];
}

// One item of 1 << shift bytes (shift 0 to 3) as it lies in the C
// structure, zero-extended: what a cleared buffer holds once the item is
// copied in. Each width is a load of its own, not a call.
inline uint64_t load_item_zero_extended(const uint8_t *item, uint32_t shift) {
    switch (shift) {
        case 0: return item[0];
        case 1: {
            uint16_t v;
            std::memcpy(&v, item, sizeof v);
            return v;
        }
        case 2: {
            uint32_t v;
            std::memcpy(&v, item, sizeof v);
            return v;
        }
        default: {
            uint64_t v;
            std::memcpy(&v, item, sizeof v);
            return v;
        }
    }
}

// Fills the buffer with value, as the little-endian hosts served lay it
// out, and calls the check: a plain item or an enum's C value, loaded by
// load_item_zero_extended().
inline int32_t check_value(zel_idl_value_check_fn check, ValueBuffer *buf, uint64_t value) {
    std::memcpy(buf->bytes, &value, sizeof value);
    return check(buf->bytes);
}

}  // namespace zel
