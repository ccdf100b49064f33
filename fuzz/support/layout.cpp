#include "layout.hpp"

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
        return 0;
    });
    return out;
}

void normalize_texts(uint8_t *c_struct, const std::vector<TextField> &texts) {
    static const uint8_t zero_unit[2] = {0, 0};
    for (const TextField &t : texts) {
        uint8_t *field = c_struct + t.offset;
        uint32_t i = 0;
        while (i < t.units && std::memcmp(field + i * t.unit_size, zero_unit, t.unit_size) != 0) ++i;
        if (i < t.units) std::memset(field + i * t.unit_size, 0, (t.units - i) * t.unit_size);
    }
}

}  // namespace zel::fuzz
