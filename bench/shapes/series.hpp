// Tables and payloads of the scaling series. Each payload and the C
// structure it decodes to are written out here directly, not produced by
// the encoder, so the series also check the library against plain bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shapes/shapes.hpp"

namespace bench::series {

using Bytes = std::vector<uint8_t>;

// What one point of a series needs: its message id, the C structure and
// the payload that belong together.
struct Point {
    uint32_t msg_id;
    Bytes c_struct;
    Bytes wire;
};

// n optional u32 TLVs (types 16 and up), all sent; message id n.
constexpr uint32_t kTlvCounts[] = {1, 2, 4, 8, 16, 32, 64};
std::unique_ptr<Tables> tlv_count_tables();
Point tlv_count_point(uint32_t n, bool reversed);

// One TLV holding an aggregate nested `depth` levels deep, each level a
// u32 and the next level, the innermost two u32; message id depth.
constexpr uint32_t kMaxDepth = 8;
std::unique_ptr<Tables> depth_tables();
Point depth_point(uint32_t depth);

// One TLV holding a variable u8 array of n bytes behind a 2-byte count;
// message id n.
constexpr uint32_t kArrayLengths[] = {16, 64, 256, 1024, 4096, 16384, 61440};
std::unique_ptr<Tables> array_tables();
Point array_point(uint32_t n);

// The smallest message: one mandatory 1-byte TLV; message id 1.
std::unique_ptr<Tables> one_byte_tables();
Point one_byte_point();

}  // namespace bench::series
