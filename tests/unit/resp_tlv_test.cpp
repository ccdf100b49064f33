// The standard response TLV: seven bytes written in place, or nothing.
#include <gtest/gtest.h>

#include <vector>

#include "zel_idl.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Compares what zel_idl_encode_resp_tlv writes with literal bytes, then tries lengths on both
// sides of seven and a null buffer; buffers are prefilled with 0xEE so that a stray write shows.
TEST(RespTlv, WritesTypeLengthResultAndErrorLittleEndian) {
    struct Case {
        uint16_t result, error;
        Bytes expected;
    } cases[] = {
        {0, 0, {0x02, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {1, 0x0102, {0x02, 0x04, 0x00, 0x01, 0x00, 0x02, 0x01}},
        {0xFFFF, 0x8001, {0x02, 0x04, 0x00, 0xFF, 0xFF, 0x01, 0x80}},
    };
    for (const Case &c : cases) {
        Bytes buf(7, 0xEE);
        EXPECT_EQ(zel_idl_encode_resp_tlv(c.result, c.error, buf.data(), 7), ZEL_IDL_OK);
        EXPECT_EQ(buf, c.expected);
    }
    EXPECT_EQ(zel_idl_get_std_resp_tlv_len(), 7u);
}

TEST(RespTlv, LongerBufferKeepsItsBytesAfterTheSeventh) {
    Bytes buf(100, 0xEE);
    ASSERT_EQ(zel_idl_encode_resp_tlv(1, 0x0102, buf.data(), 100), ZEL_IDL_OK);
    Bytes expected(100, 0xEE);
    const uint8_t tlv[] = {0x02, 0x04, 0x00, 0x01, 0x00, 0x02, 0x01};
    std::copy(std::begin(tlv), std::end(tlv), expected.begin());
    EXPECT_EQ(buf, expected);
}

TEST(RespTlv, ShortOrNullBufferFailsWithoutWriting) {
    for (uint32_t len : {0u, 1u, 6u}) {
        // The buffer has seven bytes whatever length is claimed, so a wrong write lands inside it
        // and the comparison reports it.
        Bytes buf(7, 0xEE);
        EXPECT_EQ(zel_idl_encode_resp_tlv(1, 2, buf.data(), len), ZEL_IDL_E_ARGUMENT) << len;
        EXPECT_EQ(buf, Bytes(7, 0xEE)) << len;
    }
    // Length 7 is enough for a real buffer, so its failure here comes from the null pointer alone.
    for (uint32_t len : {0u, 7u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(zel_idl_encode_resp_tlv(1, 2, nullptr, len), ZEL_IDL_E_ARGUMENT) << len;
}

}  // namespace
