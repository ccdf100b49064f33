/*
 * Turns a SmallMsg into one TLV per field and back, leaving out the optional field when it is not
 * valid. The encoder computes the exact size and compares it with the room once, before the first
 * byte is written. The decoder accepts the TLVs in any order and stops at the first error, when
 * fields already read stay in the structure.
 */
#include "limits/hand_tlv.hpp"

namespace bench::hand {

int32_t encode(const SmallMsg &m, uint8_t *out, uint32_t room, uint32_t *len) {
    uint32_t text_len = static_cast<uint32_t>(strnlen(m.text, sizeof m.text));
    if (text_len > 32) return ZEL_IDL_E_TOO_MANY;
    // Each term is a 3-byte header plus its value: a 16-character text with the optional sent
    // makes 4 + 5 + 7 + 11 + 19 + 7 = 53.
    uint32_t total = (3 + 1) + (3 + 2) + (3 + 4) + (3 + 8) + (3 + text_len) + (m.opt_valid ? 7 : 0);
    if (total > room) return ZEL_IDL_E_NO_ROOM;
    uint8_t *p = out;
    p = put(put_header(p, tlv::kSmallU8, 1), m.u8);
    p = put(put_header(p, tlv::kSmallU16, 2), m.u16);
    p = put(put_header(p, tlv::kSmallU32, 4), m.u32);
    p = put(put_header(p, tlv::kSmallU64, 8), m.u64);
    p = put_header(p, tlv::kSmallText, text_len);
    std::memcpy(p, m.text, text_len);
    p += text_len;
    if (m.opt_valid) p = put(put_header(p, tlv::kSmallOpt, 4), m.opt);
    *len = total;
    return ZEL_IDL_OK;
}

namespace {

constexpr uint32_t kMandatory = (1u << tlv::kSmallU8) | (1u << tlv::kSmallU16) |
                                (1u << tlv::kSmallU32) | (1u << tlv::kSmallU64) |
                                (1u << tlv::kSmallText);

// The fixed-size TLVs: the value must be exactly the field.
template <typename T>
int32_t take(T *field, uint32_t len, const uint8_t *v) {
    if (len != sizeof(T)) return ZEL_IDL_E_LENGTH;
    *field = get<T>(v);
    return ZEL_IDL_OK;
}

}  // namespace

int32_t decode(const uint8_t *in, uint32_t len, SmallMsg *m) {
    std::memset(m, 0, sizeof *m);
    TlvReader r{in, len};
    uint32_t seen = 0;
    uint32_t type, vlen;
    const uint8_t *v;
    int32_t more;
    while ((more = r.next(&type, &vlen, &v)) > 0) {
        // Only known types, 16 at most, reach the shift; a type byte can be 255, and shifting a
        // 32-bit value by 32 or more is undefined.
        if ((type >= tlv::kSmallU8 && type <= tlv::kSmallText) || type == tlv::kSmallOpt) {
            uint32_t bit = 1u << type;
            if (seen & bit) return ZEL_IDL_E_TLV_REPEATED;
            seen |= bit;
        }
        int32_t st = ZEL_IDL_OK;
        switch (type) {
            case tlv::kSmallU8: st = take(&m->u8, vlen, v); break;
            case tlv::kSmallU16: st = take(&m->u16, vlen, v); break;
            case tlv::kSmallU32: st = take(&m->u32, vlen, v); break;
            case tlv::kSmallU64: st = take(&m->u64, vlen, v); break;
            case tlv::kSmallText:
                if (vlen > 32) return ZEL_IDL_E_TOO_MANY;
                // With at most 32 bytes copied, the 33rd byte of text keeps the zero from the
                // memset and terminates the string.
                std::memcpy(m->text, v, vlen);
                break;
            case tlv::kSmallOpt:
                st = take(&m->opt, vlen, v);
                m->opt_valid = 1;
                break;
            default:
                // Types 0 and 6 to 15 are errors, while 17 and up are passed over.
                if (type < 16) return ZEL_IDL_E_TLV_UNKNOWN;
                break;
        }
        if (st != ZEL_IDL_OK) return st;
    }
    if (more < 0) return more;
    // Masking drops bit 16, so the optional may be absent.
    if ((seen & kMandatory) != kMandatory) return ZEL_IDL_E_TLV_MISSING;
    return ZEL_IDL_OK;
}

}  // namespace bench::hand
