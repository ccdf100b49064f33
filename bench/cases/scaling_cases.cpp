// How encode and decode grow with the work: the number of TLVs (in list
// order and reversed), the aggregate nesting depth, and the array length.
//
// The TLV-count series is also the decoder's lookup benchmark: with TLVs
// in list order, decoding 32 of them must cost about 8 times 4 of them.
#include "cases/zel_case.hpp"

namespace bench {

namespace {

void add_tlv_count(Registry &r) {
    for (uint32_t n : series::kTlvCounts) {
        std::string k = std::to_string(n);
        r.add_case<ZelEncodePoint>("tlvs/encode/" + k, &series::tlv_count_tables,
                                   series::tlv_count_point(n, false));
        r.add_case<ZelDecodePoint>("tlvs/decode/in_order/" + k, &series::tlv_count_tables,
                                   series::tlv_count_point(n, false), ZEL_IDL_OK);
        r.add_case<ZelDecodePoint>("tlvs/decode/reversed/" + k, &series::tlv_count_tables,
                                   series::tlv_count_point(n, true), ZEL_IDL_OK);
    }
}

void add_depth(Registry &r) {
    for (uint32_t d = 1; d <= series::kMaxDepth; ++d) {
        std::string k = std::to_string(d);
        r.add_case<ZelEncodePoint>("depth/encode/" + k, &series::depth_tables,
                                   series::depth_point(d));
        r.add_case<ZelDecodePoint>("depth/decode/" + k, &series::depth_tables,
                                   series::depth_point(d), ZEL_IDL_OK);
    }
}

void add_array(Registry &r) {
    for (uint32_t n : series::kArrayLengths) {
        std::string k = std::to_string(n);
        r.add_case<ZelEncodePoint>("array/encode/" + k, &series::array_tables,
                                   series::array_point(n));
        r.add_case<ZelDecodePoint>("array/decode/" + k, &series::array_tables,
                                   series::array_point(n), ZEL_IDL_OK);
    }
}

}  // namespace

void add_scaling_cases(Registry &r) {
    add_tlv_count(r);
    add_depth(r);
    add_array(r);
}

}  // namespace bench
