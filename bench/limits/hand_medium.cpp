/*
 * Writes a MediumMsg as one TLV of packed, variable-length items followed by a 4-byte TLV for each
 * valid optional, and reads it back. The encoder checks room as it goes, with the bytes still free
 * kept in step with the write pointer, so a failure can leave part of a message in the buffer. The
 * decoder hands the item TLV to decode_items and places the optionals by their type; only the item
 * TLV has to be present.
 */
#include "limits/hand_tlv.hpp"

namespace bench::hand {

namespace {

constexpr uint32_t kItemFixed = 4 + 2 + 1 + 1;  // id, flags, kind, label prefix

}  // namespace

int32_t encode(const MediumMsg &m, uint8_t *out, uint32_t room, uint32_t *len) {
    if (m.item_count > kMediumItems) return ZEL_IDL_E_TOO_MANY;
    if (room < 4) return ZEL_IDL_E_NO_ROOM;
    uint8_t *header = out;
    // The value's length depends on the labels, so the 3 header bytes are skipped here and filled
    // in after the item loop.
    uint8_t *p = out + 3;
    *p++ = static_cast<uint8_t>(m.item_count);
    uint32_t left = room - 4;
    for (uint32_t i = 0; i < m.item_count; ++i) {
        const MediumItem &it = m.items[i];
        // A label with no terminator in its 16 bytes measures 16 and is refused by the next check.
        uint32_t label_len = static_cast<uint32_t>(strnlen(it.label, sizeof it.label));
        if (label_len > 15) return ZEL_IDL_E_TOO_MANY;
        if (kItemFixed + label_len > left) return ZEL_IDL_E_LENGTH;
        p = put(p, it.id);
        p = put(p, it.flags);
        *p++ = it.kind;
        *p++ = static_cast<uint8_t>(label_len);
        std::memcpy(p, it.label, label_len);
        p += label_len;
        left -= kItemFixed + label_len;
    }
    // The length includes the count byte: eight items with 12-character labels give 1 + 8 * 20 =
    // 161.
    put_header(header, tlv::kMediumItems, static_cast<uint32_t>(p - header - 3));
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        if (!m.opt[i].valid) continue;
        if (left < 7) return ZEL_IDL_E_NO_ROOM;
        p = put(put_header(p, static_cast<uint8_t>(tlv::kMediumFirstOpt + i), 4), m.opt[i].value);
        left -= 7;
    }
    *len = static_cast<uint32_t>(p - out);
    return ZEL_IDL_OK;
}

namespace {

int32_t decode_items(const uint8_t *v, uint32_t vlen, MediumMsg *m) {
    if (vlen < 1) return ZEL_IDL_E_LENGTH;
    uint32_t count = v[0];
    m->item_count = count;
    if (count > kMediumItems) return ZEL_IDL_E_TOO_MANY;
    const uint8_t *p = v + 1;
    uint32_t left = vlen - 1;
    for (uint32_t i = 0; i < count; ++i) {
        MediumItem &it = m->items[i];
        if (left < kItemFixed) return ZEL_IDL_E_LENGTH;
        it.id = get<uint32_t>(p);
        it.flags = get<uint16_t>(p + 4);
        it.kind = p[6];
        uint32_t label_len = p[7];
        p += kItemFixed;
        left -= kItemFixed;
        if (label_len > 15) return ZEL_IDL_E_TOO_MANY;
        if (label_len > left) return ZEL_IDL_E_LENGTH;
        // At most 15 of the 16 label bytes are written, so the last one keeps the zero from
        // decode's memset and ends the string.
        std::memcpy(it.label, p, label_len);
        p += label_len;
        left -= label_len;
    }
    // Bytes left over after the last item make the value invalid.
    return left == 0 ? ZEL_IDL_OK : ZEL_IDL_E_LENGTH;
}

}  // namespace

int32_t decode(const uint8_t *in, uint32_t len, MediumMsg *m) {
    std::memset(m, 0, sizeof *m);
    TlvReader r{in, len};
    uint32_t seen = 0;
    uint32_t type, vlen;
    const uint8_t *v;
    int32_t more;
    while ((more = r.next(&type, &vlen, &v)) > 0) {
        if (type == tlv::kMediumItems) {
            if (seen & 1u) return ZEL_IDL_E_TLV_REPEATED;
            seen |= 1u;
            int32_t st = decode_items(v, vlen, m);
            if (st != ZEL_IDL_OK) return st;
        } else if (type >= tlv::kMediumFirstOpt && type < tlv::kMediumFirstOpt + kMediumOptionals) {
            uint32_t i = type - tlv::kMediumFirstOpt;
            // Bit 0 marks the items, so the optionals start at bit 1: type 18 gives i = 2 and bit
            // 8.
            uint32_t bit = 2u << i;
            if (seen & bit) return ZEL_IDL_E_TLV_REPEATED;
            seen |= bit;
            if (vlen != 4) return ZEL_IDL_E_LENGTH;
            m->opt[i].valid = 1;
            m->opt[i].value = get<uint32_t>(v);
        } else if (type < 16) {
            return ZEL_IDL_E_TLV_UNKNOWN;
        }
    }
    if (more < 0) return more;
    if (!(seen & 1u)) return ZEL_IDL_E_TLV_MISSING;
    return ZEL_IDL_OK;
}

}  // namespace bench::hand
