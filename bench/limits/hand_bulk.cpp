/*
 * Packs a BulkMsg into two TLVs and reads it back, moving each array as one block copy behind a
 * 2-byte count. Encoding settles both bounds and the total room first, so the put_array calls
 * write without checks of their own. Decoding zeroes the structure, takes the TLVs in whatever
 * order they come, and marks each in a bit mask that serves both the repeated and the missing
 * check.
 */
#include "limits/hand_tlv.hpp"

namespace bench::hand {

namespace {

// A variable array as one TLV: 2-byte count, then the items in one block.
uint8_t *put_array(uint8_t *p, uint8_t type, uint32_t count, const void *items,
                   uint32_t item_size) {
    uint32_t n = count * item_size;
    p = put_header(p, type, 2 + n);
    p[0] = static_cast<uint8_t>(count);
    p[1] = static_cast<uint8_t>(count >> 8);
    std::memcpy(p + 2, items, n);
    return p + 2 + n;
}

int32_t take_array(const uint8_t *v, uint32_t vlen, uint32_t bound, uint32_t item_size,
                   uint32_t *count_field, void *items) {
    if (vlen < 2) return ZEL_IDL_E_LENGTH;
    uint32_t count = static_cast<uint32_t>(v[0]) | (static_cast<uint32_t>(v[1]) << 8);
    *count_field = count;
    if (count > bound) return ZEL_IDL_E_TOO_MANY;
    uint32_t n = count * item_size;
    // The count must account for the value exactly: 3 words need a vlen of 14, and one byte more
    // or less is refused before the copy.
    if (n != vlen - 2) return ZEL_IDL_E_LENGTH;
    std::memcpy(items, v + 2, n);
    return ZEL_IDL_OK;
}

}  // namespace

int32_t encode(const BulkMsg &m, uint8_t *out, uint32_t room, uint32_t *len) {
    if (m.byte_count > kBulkBytes || m.word_count > kBulkWords) return ZEL_IDL_E_TOO_MANY;
    // Each 5 is a 3-byte header plus the 2-byte count; full arrays come to 5 + 4096 + 5 + 16384 =
    // 20490 bytes.
    uint32_t total = 5 + m.byte_count + 5 + 4 * m.word_count;
    if (total > room) return ZEL_IDL_E_NO_ROOM;
    uint8_t *p = put_array(out, tlv::kBulkBytes, m.byte_count, m.bytes, 1);
    put_array(p, tlv::kBulkWords, m.word_count, m.words, 4);
    *len = total;
    return ZEL_IDL_OK;
}

int32_t decode(const uint8_t *in, uint32_t len, BulkMsg *m) {
    std::memset(m, 0, sizeof *m);
    TlvReader r{in, len};
    uint32_t seen = 0;
    uint32_t type, vlen;
    const uint8_t *v;
    int32_t more;
    while ((more = r.next(&type, &vlen, &v)) > 0) {
        int32_t st = ZEL_IDL_OK;
        if (type == tlv::kBulkBytes || type == tlv::kBulkWords) {
            if (seen & (1u << type)) return ZEL_IDL_E_TLV_REPEATED;
            seen |= 1u << type;
        }
        if (type == tlv::kBulkBytes) {
            st = take_array(v, vlen, kBulkBytes, 1, &m->byte_count, m->bytes);
        } else if (type == tlv::kBulkWords) {
            st = take_array(v, vlen, kBulkWords, 4, &m->word_count, m->words);
        } else if (type < 16) {
            return ZEL_IDL_E_TLV_UNKNOWN;
        }
        if (st != ZEL_IDL_OK) return st;
    }
    if (more < 0) return more;
    // Types from 16 up are skipped without a mark, so a complete message leaves exactly 2 | 4 = 6.
    if (seen != ((1u << tlv::kBulkBytes) | (1u << tlv::kBulkWords))) return ZEL_IDL_E_TLV_MISSING;
    return ZEL_IDL_OK;
}

}  // namespace bench::hand
