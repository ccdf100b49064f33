/*
 * Turns the element walk of layout.hpp into flat facts about a C structure. Each query passes
 * walk_message a visitor that collects offsets, and the visitor's return value decides how many
 * aggregate items the walk enters. normalize_texts does no walk: it applies the list from
 * text_fields to a structure's bytes.
 */
#include "layout.hpp"

#include <algorithm>
#include <cstring>

namespace zel::fuzz {

std::vector<TextField> text_fields(const FuzzMessage &m) {
    std::vector<TextField> out;
    walk_message(m, [&](const Site &s) -> uint32_t {
        if (s.d.type() == ZEL_IDL_T_STRING) out.push_back(TextField{s.field, s.d.bound + 1, 1});
        if (s.d.has(ZEL_IDL_F_WIDE_STRING)) out.push_back(TextField{s.field, s.d.bound + 1, 2});
        return capacity(s.d);
    });
    return out;
}

std::vector<uint64_t> valid_flag_offsets(const FuzzMessage &m) {
    std::vector<uint64_t> out;
    walk_message(m, [&](const Site &s) -> uint32_t {
        if (s.tlv_mode > 0) out.push_back(s.field - static_cast<uint64_t>(s.tlv_mode));
        // Zero keeps the walk out of aggregates; their members carry mode -1 and could add no
        // flag.
        return 0;
    });
    return out;
}

namespace {

// The bytes one item of a leaf element takes in the C structure.
uint64_t item_c_size(const zel::Descriptor &d) {
    switch (d.type()) {
        case ZEL_IDL_T_ENUM_1:
        case ZEL_IDL_T_ENUM_2:
            return 4;
        case ZEL_IDL_T_STRING:
            return 1;
        default:
            // The remaining type codes are the log2 of the item width, so code 2 gives 4 bytes.
            return uint64_t{1} << d.type();
    }
}

}  // namespace

bool stores_overlap(const FuzzMessage &m) {
    struct Range {
        uint64_t start;
        uint64_t end;
        bool length_field;
    };
    std::vector<Range> ranges;
    walk_message(m, [&](const Site &s) -> uint32_t {
        const zel::Descriptor &d = s.d;
        if (s.tlv_mode > 0) {
            const uint64_t flag = s.field - static_cast<uint64_t>(s.tlv_mode);
            ranges.push_back(Range{flag, flag + 1, false});
        }
        if (d.has_length_field()) {
            ranges.push_back(Range{s.field - d.len_dist, s.field - d.len_dist + 4, true});
        }
        // An aggregate adds no range itself, since its members are visited and would collide with
        // it.
        if (d.type() != ZEL_IDL_T_STRUCT && !d.has(ZEL_IDL_F_SPLIT_COUNT)) {
            const bool text = d.type() == ZEL_IDL_T_STRING || d.has(ZEL_IDL_F_WIDE_STRING);
            const uint64_t items = capacity(d) + (text ? 1 : 0);
            ranges.push_back(Range{s.field, s.field + items * item_c_size(d), false});
        }
        return capacity(d);
    });
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    // Neighbours suffice after sorting: if a later range starts before a's end, so does the one
    // right after a.
    for (size_t i = 1; i < ranges.size(); ++i) {
        const Range &a = ranges[i - 1];
        const Range &b = ranges[i];
        // The two halves of a split array name one length field.
        if (a.length_field && b.length_field && a.start == b.start && a.end == b.end) continue;
        if (b.start < a.end) return true;
    }
    return false;
}

void normalize_texts(uint8_t *c_struct, const std::vector<TextField> &texts) {
    static const uint8_t zero_unit[2] = {0, 0};
    for (const TextField &t : texts) {
        uint8_t *field = c_struct + t.offset;
        uint32_t i = 0;
        while (i < t.units && std::memcmp(field + i * t.unit_size, zero_unit, t.unit_size) != 0) ++i;
        // A text with no zero unit stays untouched. With 5 units and the first zero at index 2,
        // units 2 to 4 are cleared.
        if (i < t.units) std::memset(field + i * t.unit_size, 0, (t.units - i) * t.unit_size);
    }
}

}  // namespace zel::fuzz
