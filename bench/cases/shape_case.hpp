// What the cases of one shape share: its name, its message id, its content
// and the payload that the library and the hand-written codec both write.
#pragma once

#include "support/keep.hpp"

#include <memory>
#include <string>
#include <vector>

#include "limits/hand_tlv.hpp"
#include "shapes/shapes.hpp"
#include "support/cases.hpp"
#include "support/paged.hpp"

namespace bench {

template <typename Msg>
struct Shape;
template <>
struct Shape<SmallMsg> {
    static constexpr const char *name = "S";
    static constexpr uint32_t id = kSmallId;
};
template <>
struct Shape<MediumMsg> {
    static constexpr const char *name = "M";
    static constexpr uint32_t id = kMediumId;
};
template <>
struct Shape<BulkMsg> {
    static constexpr const char *name = "B";
    static constexpr uint32_t id = kBulkId;
};

constexpr uint32_t kWireRoom = 16384;

// "shape/S/encode/zel" and the like.
template <typename Msg>
std::string shape_case_name(const char *direction, const char *codec) {
    return std::string("shape/") + Shape<Msg>::name + "/" + direction + "/" + codec;
}

// The shape's content, on pages of its own.
template <typename Msg>
Paged<Msg> content() {
    auto m = paged<Msg>();
    fill(m.get());
    return m;
}

// The TLV payload of the shape's content.
template <typename Msg>
std::vector<uint8_t> tlv_payload() {
    std::vector<uint8_t> out(kWireRoom);
    uint32_t len = 0;
    if (hand::encode(*content<Msg>(), out.data(), kWireRoom, &len) != ZEL_IDL_OK) len = 0;
    out.resize(len);
    return out;
}

// Every run writes through these, so no call can be optimised away.
inline void keep(int32_t status) { keep_value(status); }


}  // namespace bench
