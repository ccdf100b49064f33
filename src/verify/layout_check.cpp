#include "layout_check.hpp"

namespace zel::verify {

namespace {

uint64_t item_c_bytes(const Descriptor &d, uint32_t item_c_size) {
    switch (d.type()) {
        case ZEL_IDL_T_PLAIN_1:
        case ZEL_IDL_T_PLAIN_2:
        case ZEL_IDL_T_PLAIN_4:
        case ZEL_IDL_T_PLAIN_8: return uint64_t{1} << d.type();
        case ZEL_IDL_T_ENUM_1:
        case ZEL_IDL_T_ENUM_2: return 4;  // 32-bit integers in the structure
        case ZEL_IDL_T_STRING: return 1;
        default: return item_c_size;
    }
}

Extent at(uint64_t start, uint64_t size) { return Extent{start, start + size, false}; }

// size bytes that end `distance` bytes before the field at offset.
Extent before(uint64_t offset, uint64_t distance, uint64_t size) {
    if (distance > offset) return Extent{0, 0, true};
    return at(offset - distance, size);
}

bool meet(const Extent &a, const Extent &b) {
    if (a.start == a.end || b.start == b.end) return false;
    return a.start < b.end && b.start < a.end;
}

}  // namespace

Extents element_extents(const Descriptor &d, int32_t tlv_mode, uint32_t item_c_size) {
    Extents e{};
    e.split_count = d.has(ZEL_IDL_F_SPLIT_COUNT);
    e.split_data = d.has(ZEL_IDL_F_SPLIT_DATA);
    const uint64_t offset = d.offset;
    // Texts hold their bound and a terminator: bound + 1 characters or units.
    uint64_t count = 1;
    if (d.has(ZEL_IDL_F_ARRAY)) {
        const bool text = d.type() == ZEL_IDL_T_STRING || d.has(ZEL_IDL_F_WIDE_STRING);
        count = uint64_t{d.bound} + (text ? 1 : 0);
    }
    // A split count element stands for the length prefix alone: it touches
    // nothing but the length field.
    if (!e.split_count) e.items = at(offset, count * item_c_bytes(d, item_c_size));
    if (tlv_mode > 0) e.valid_flag = before(offset, static_cast<uint32_t>(tlv_mode), 1);
    if (d.has_length_field()) e.length_field = before(offset, d.len_dist, 4);
    return e;
}

const Extent *outside(const Extents &e, uint64_t size) {
    const Extent *all[] = {&e.items, &e.valid_flag, &e.length_field};
    for (const Extent *x : all) {
        if (x->below_start || x->end > size) return x;
    }
    return nullptr;
}

bool overlap_within(const Extents &e) {
    return meet(e.items, e.valid_flag) || meet(e.items, e.length_field) ||
           meet(e.valid_flag, e.length_field);
}

bool overlap(const Extents &a, const Extents &b) {
    const Extent *xa[] = {&a.items, &a.valid_flag, &a.length_field};
    const Extent *xb[] = {&b.items, &b.valid_flag, &b.length_field};
    for (const Extent *p : xa) {
        for (const Extent *q : xb) {
            if (!meet(*p, *q)) continue;
            // A split count and its data name the same C length field.
            const bool shared = p == &a.length_field && q == &b.length_field &&
                                p->start == q->start && (a.split_count != b.split_count) &&
                                (a.split_data != b.split_data);
            if (!shared) return true;
        }
    }
    return false;
}

}  // namespace zel::verify
