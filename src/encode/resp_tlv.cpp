// The standard response TLV: type 2, length 4, result and error.
#include "schema/bytes.hpp"
#include "zel_idl.h"

namespace {
// Writes one fixed TLV into the caller's buffer: 1 type byte, 2 length bytes and two 16-bit
// values, 7 in all.
constexpr uint32_t kRespTlvLen = 7;
}

extern "C" ZEL_IDL_API int32_t zel_idl_encode_resp_tlv(uint16_t result, uint16_t error,
                                                       uint8_t *buf, uint32_t buf_len) {
    // Tested before any write, so a failure leaves buf untouched.
    if (buf == nullptr || buf_len < kRespTlvLen) return ZEL_IDL_E_ARGUMENT;
    buf[0] = 2;
    // Counts the value alone, 7 - 3 header bytes.
    zel::store_le16(buf + 1, 4);
    zel::store_le16(buf + 3, result);
    zel::store_le16(buf + 5, error);
    return ZEL_IDL_OK;
}

extern "C" ZEL_IDL_API uint32_t zel_idl_get_std_resp_tlv_len(void) { return kRespTlvLen; }
