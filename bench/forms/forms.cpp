/*
 * Builds, for each value form, the library's type tables, a sample C structure and a hand-written
 * codec for the same payload. A form's index in kForms is its id, which selects the descriptors,
 * the sample bytes and the codec alike. Element i has its C content at pad + i * kSlot in all
 * three. hand_encode and hand_decode go through a function table to templates compiled for that
 * one form, which handle either n TLVs of types 1 to n or one TLV with an array of n aggregates.
 * Tables, content and codec must change together, since the benchmark compares their bytes.
 */
#include "forms/forms.hpp"

#include <cstring>
#include <utility>

namespace bench::forms {

namespace {

using namespace zel::fx;

// The order must be that of kForms, because id_of turns a position there into one of these values;
// kFormCount sizes the array and the function tables.
enum Id : uint32_t {
    kU8, kU16, kU32, kU64, kFixedU16, kVarP1, kVarP2, kVarP4, kEnum1, kEnum2, kText,
    kWideText, kAggregate, kAggregateArray, kNested, kOffset16, kOffset24, kValueCheck,
    kSplit, kCountFromLength, kAbsent, kFormCount
};

// The fields after the name are as_tlv, as_member and pad. A pad of 256 puts the first slot at the
// lowest offset that needs two bytes, 65536 at the lowest that needs three.
const Form kForms[kFormCount] = {
    {"u8", true, true, 0},
    {"u16", true, true, 0},
    {"u32", true, true, 0},
    {"u64", true, true, 0},
    {"fixed_u16x4", true, true, 0},
    {"var_u8_prefix1", true, true, 0},
    {"var_u8_prefix2", true, true, 0},
    {"var_u8_prefix4", true, true, 0},
    {"enum1", true, true, 0},
    {"enum2", true, true, 0},
    {"text", true, true, 0},
    {"wide_text", true, true, 0},
    {"aggregate", true, true, 0},
    {"aggregate_array", true, true, 0},
    {"nested", true, true, 0},
    {"offset16_u32", true, true, 256},
    {"offset24_u32", true, true, 65536},
    {"checked_u32", true, true, 0},
    {"split_u8", false, true, 0},
    {"count_from_length_u8", true, false, 0},
    {"absent_optional_u32", true, false, 0},
};

// Works by address, so f must be an element of kForms itself; a copy of a Form would give a
// meaningless id.
uint32_t id_of(const Form &f) { return static_cast<uint32_t>(&f - kForms); }

// The value check that both codecs call, so that the library and the hand-written code pay for the
// same function.
int32_t accept(void *) { return ZEL_IDL_VC_ACCEPT; }

// The descriptors of form id at offset o, with the aggregate types the
// tables hold (type_a {u32, u16}, type_b {u32}, type_c {type_b}).
struct Types {
    // References to the aggregate types, valid only with the table that make_tables added them to.
    uint16_t a, b, c;
    uint32_t check;
};

// Returns a list because split_u8 needs two descriptors for one value; the other forms give one.
std::vector<Bytes> descriptors(uint32_t id, uint32_t o, const Types &t) {
    switch (id) {
        case kU8: return {desc(plain(ZEL_IDL_T_PLAIN_1, o))};
        case kU16: return {desc(plain(ZEL_IDL_T_PLAIN_2, o))};
        case kU32:
        case kOffset16:
        case kOffset24: return {desc(plain(ZEL_IDL_T_PLAIN_4, o))};
        case kU64: return {desc(plain(ZEL_IDL_T_PLAIN_8, o))};
        case kFixedU16: return {desc(fixed_array(ZEL_IDL_T_PLAIN_2, o, 4))};
        // The count is at o and the items follow at o + 4, the layout that put_var and get_var
        // use; the three prefix forms differ in the flag alone.
        case kVarP1: return {desc(var_array(ZEL_IDL_T_PLAIN_1, o + 4, 8, 4))};
        case kVarP2: return {desc(var_array(ZEL_IDL_T_PLAIN_1, o + 4, 8, 4, ZEL_IDL_F_COUNT16))};
        case kVarP4: return {desc(var_array(ZEL_IDL_T_PLAIN_1, o + 4, 8, 4, ZEL_IDL_F_COUNT32))};
        case kEnum1: return {desc(plain(ZEL_IDL_T_ENUM_1, o))};
        case kEnum2: return {desc(plain(ZEL_IDL_T_ENUM_2, o))};
        case kText: return {desc(string(o, 15))};
        case kWideText: return {desc(wide_string(o, 7))};
        case kAggregate: return {desc(structure(o, t.a))};
        // Two type_b elements of one u32 each, hence the fixed 8 bytes in enc_value and dec_value.
        case kAggregateArray: {
            Elem e = structure(o, t.b);
            e.flags |= ZEL_IDL_F_ARRAY;
            e.bound = 2;
            return {desc(e)};
        }
        case kNested: return {desc(structure(o, t.c))};
        case kValueCheck: {
            Elem e = plain(ZEL_IDL_T_PLAIN_4, o);
            e.value_check = t.check;
            return {desc(e)};
        }
        // Count and data are separate elements that describe the same array, so both carry the
        // same offset and bound.
        case kSplit:
            return {desc(var_array(ZEL_IDL_T_PLAIN_1, o + 4, 4, 4, ZEL_IDL_F_SPLIT_COUNT)),
                    desc(var_array(ZEL_IDL_T_PLAIN_1, o + 4, 4, 4, ZEL_IDL_F_SPLIT_DATA))};
        case kCountFromLength:
            return {desc(var_array(ZEL_IDL_T_PLAIN_1, o + 4, 8, 4, ZEL_IDL_F_COUNT_FROM_TLV))};
        default:  // kAbsent: the value after its valid flag
            return {desc(plain(ZEL_IDL_T_PLAIN_4, o + 4))};
    }
}

// For offset16_u32 with one element this is 256 + kSlot.
uint32_t c_size(const Form &f, uint32_t n) { return f.pad + n * kSlot; }

// ---------------------------------------------------------------------------
// The hand-written codec: one function per form, the form a constant.

template <uint32_t N>
inline bool put(uint8_t *&out, uint32_t &room, const uint8_t *src) {
    // On failure neither reference has moved. N is a constant, so the copy needs no length at run
    // time.
    if (room < N) return false;
    std::memcpy(out, src, N);
    out += N, room -= N;
    return true;
}

template <uint32_t N>
inline bool get(const uint8_t *&in, uint32_t &left, uint8_t *dst) {
    if (left < N) return false;
    std::memcpy(dst, in, N);
    in += N, left -= N;
    return true;
}

// Copied through memcpy because a byte pointer promises no alignment for a uint32_t.
inline uint32_t u32_at(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void set_u32(uint8_t *p, uint32_t v) { std::memcpy(p, &v, 4); }

// A variable u8 array with its C length field at s and items at s + 4.
template <uint32_t W>
inline int32_t put_var(uint8_t *&out, uint32_t &room, const uint8_t *s, uint32_t bound) {
    const uint32_t count = u32_at(s);
    // The bound is checked before the room, which also keeps W + count from wrapping round on a
    // huge count.
    if (count > bound) return ZEL_IDL_E_TOO_MANY;
    if (room < W + count) return ZEL_IDL_E_LENGTH;
    // The bounds used here are at most 8, so the count fits the first byte and the prefix's other
    // bytes are zero.
    out[0] = static_cast<uint8_t>(count);
    if (W >= 2) out[1] = 0;
    if (W == 4) out[2] = 0, out[3] = 0;
    std::memcpy(out + W, s + 4, count);
    out += W + count, room -= W + count;
    return ZEL_IDL_OK;
}

// Reads a W-byte count and its items. The reading position moves only on success, but s already
// holds the count when a later check fails.
template <uint32_t W>
inline int32_t get_var(const uint8_t *&in, uint32_t &left, uint8_t *s, uint32_t bound) {
    if (left < W) return ZEL_IDL_E_LENGTH;
    // Of a 4-byte prefix the upper two bytes are not read.
    const uint32_t count = W == 1 ? in[0] : static_cast<uint32_t>(in[0] | in[1] << 8);
    set_u32(s, count);
    if (count > bound) return ZEL_IDL_E_TOO_MANY;
    // left is at least W by now, so the subtraction cannot wrap; W + count is not formed before
    // this.
    if (left - W < count) return ZEL_IDL_E_LENGTH;
    std::memcpy(s + 4, in + W, count);
    in += W + count, left -= W + count;
    return ZEL_IDL_OK;
}

// The value of form F whose C content starts at s; kMember: inside an
// aggregate, where a text has a prefix.
template <uint32_t F, bool kMember>
inline int32_t enc_value(uint8_t *&out, uint32_t &room, const uint8_t *s) {
    // A value that does not fit gives this status, whereas a TLV header that does not fit gives
    // ZEL_IDL_E_NO_ROOM in the callers.
    constexpr int32_t kShort = ZEL_IDL_E_LENGTH;
    if constexpr (F == kU8) return put<1>(out, room, s) ? 0 : kShort;
    if constexpr (F == kU16) return put<2>(out, room, s) ? 0 : kShort;
    // These differ in offset or nesting, not on the wire: each is one u32 of 4 bytes.
    if constexpr (F == kU32 || F == kOffset16 || F == kOffset24 || F == kNested) {
        return put<4>(out, room, s) ? 0 : kShort;
    }
    if constexpr (F == kU64 || F == kFixedU16 || F == kAggregateArray) {
        return put<8>(out, room, s) ? 0 : kShort;
    }
    if constexpr (F == kVarP1) return put_var<1>(out, room, s, 8);
    if constexpr (F == kVarP2) return put_var<2>(out, room, s, 8);
    if constexpr (F == kVarP4) return put_var<4>(out, room, s, 8);
    // The C enum takes 4 bytes and its lowest goes out: -2 is stored as FE FF FF FF on a
    // little-endian machine and sent as FE.
    if constexpr (F == kEnum1) {
        if (room < 1) return kShort;
        *out++ = s[0], room -= 1;
        return 0;
    }
    if constexpr (F == kEnum2) return put<2>(out, room, s) ? 0 : kShort;
    if constexpr (F == kText) {
        // Looks at 16 bytes, the bound of 15 characters and the terminator; without a zero among
        // them the text is too long.
        const void *nul = std::memchr(s, 0, 16);
        if (nul == nullptr) return ZEL_IDL_E_TOO_MANY;
        const uint32_t len = static_cast<uint32_t>(static_cast<const uint8_t *>(nul) - s);
        // As a TLV the text needs no prefix, because the TLV's length gives its size: "abcdefgh"
        // takes 8 bytes there and 9 as a member.
        const uint32_t prefix = kMember ? 1 : 0;
        if (room < prefix + len) return kShort;
        if (kMember) out[0] = static_cast<uint8_t>(len);
        std::memcpy(out + prefix, s, len);
        out += prefix + len, room -= prefix + len;
        return 0;
    }
    if constexpr (F == kWideText) {
        uint32_t len = 0;
        while (len <= 7 && (s[2 * len] | s[2 * len + 1]) != 0) ++len;
        // The loop above stops at 8 when none of the eight 2-byte units is zero, so a text of 7
        // units with its terminator is the longest accepted.
        if (len > 7) return ZEL_IDL_E_TOO_MANY;
        if (room < 1 + 2 * len) return kShort;
        out[0] = static_cast<uint8_t>(len);
        std::memcpy(out + 1, s, 2 * len);
        out += 1 + 2 * len, room -= 1 + 2 * len;
        return 0;
    }
    // The u32 and the u16 take 6 bytes on the wire; the 2 bytes of padding that bring the C type
    // to 8 are not sent.
    if constexpr (F == kAggregate) return put<6>(out, room, s) ? 0 : kShort;
    if constexpr (F == kValueCheck) {
        if (room < 4) return kShort;
        std::memcpy(out, s, 4);
        // The check gets a pointer to a 64-bit copy, so it cannot reach the C structure through
        // it.
        uint64_t buf = u32_at(s);
        if (accept(&buf) != 0) return ZEL_IDL_E_VALUE_CHECK;
        out += 4, room -= 4;
        return 0;
    }
    if constexpr (F == kSplit) return put_var<1>(out, room, s, 4);
    if constexpr (F == kCountFromLength) {
        // The count itself is not sent: with 8 items the TLV has length 8 and the decoder reads
        // the count from that.
        const uint32_t count = u32_at(s);
        if (count > 8) return ZEL_IDL_E_TOO_MANY;
        if (room < count) return kShort;
        std::memcpy(out, s + 4, count);
        out += count, room -= count;
        return 0;
    }
    // The value lies behind the 4 bytes that hold the valid flag; encode_tlvs has already skipped
    // slots whose flag is 0.
    if constexpr (F == kAbsent) return put<4>(out, room, s + 4) ? 0 : kShort;
    // Each id has a branch above, so this is reached only if a form is added to Id without one.
    return ZEL_IDL_E_ARGUMENT;
}

// The counterpart of enc_value. left is what remains of the enclosing value, not of the payload,
// and the caller checks what is left over afterwards.
template <uint32_t F, bool kMember>
inline int32_t dec_value(const uint8_t *&in, uint32_t &left, uint8_t *s) {
    constexpr int32_t kShort = ZEL_IDL_E_LENGTH;
    if constexpr (F == kU8) return get<1>(in, left, s) ? 0 : kShort;
    if constexpr (F == kU16) return get<2>(in, left, s) ? 0 : kShort;
    if constexpr (F == kU32 || F == kOffset16 || F == kOffset24 || F == kNested) {
        return get<4>(in, left, s) ? 0 : kShort;
    }
    if constexpr (F == kU64 || F == kFixedU16 || F == kAggregateArray) {
        return get<8>(in, left, s) ? 0 : kShort;
    }
    if constexpr (F == kVarP1) return get_var<1>(in, left, s, 8);
    if constexpr (F == kVarP2) return get_var<2>(in, left, s, 8);
    if constexpr (F == kVarP4) return get_var<4>(in, left, s, 8);
    if constexpr (F == kEnum1) {
        if (left < 1) return kShort;
        // Goes through int8_t to extend the sign: FE becomes -2 and not 254.
        set_u32(s, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(in[0]))));
        in += 1, left -= 1;
        return 0;
    }
    if constexpr (F == kEnum2) {
        if (left < 2) return kShort;
        int16_t v;
        std::memcpy(&v, in, 2);
        set_u32(s, static_cast<uint32_t>(static_cast<int32_t>(v)));
        in += 2, left -= 2;
        return 0;
    }
    if constexpr (F == kText) {
        // As a TLV the text is the entire value; inside an aggregate the prefix byte replaces this
        // length.
        uint32_t len = left;
        if (kMember) {
            if (left < 1) return kShort;
            len = in[0];
            in += 1, left -= 1;
        }
        if (len > 15) return ZEL_IDL_E_TOO_MANY;
        if (left < len) return kShort;
        std::memcpy(s, in, len);
        // len is at most 15 here, so the terminator lands within the slot's first 16 bytes.
        s[len] = 0;
        in += len, left -= len;
        return 0;
    }
    if constexpr (F == kWideText) {
        if (left < 1) return kShort;
        const uint32_t len = in[0];
        // Checked before the copy, because 2 * len bytes and the terminator must stay within 16
        // bytes.
        if (len > 7) return ZEL_IDL_E_TOO_MANY;
        if (left - 1 < 2 * len) return kShort;
        std::memcpy(s, in + 1, 2 * len);
        s[2 * len] = 0;
        in += 1 + 2 * len, left -= 1 + 2 * len;
        return 0;
    }
    if constexpr (F == kAggregate) return get<6>(in, left, s) ? 0 : kShort;
    if constexpr (F == kValueCheck) {
        if (!get<4>(in, left, s)) return kShort;
        uint64_t buf = u32_at(s);
        const int32_t r = accept(&buf);
        return r > 0 ? static_cast<int8_t>(r) : 0;
    }
    if constexpr (F == kSplit) return get_var<1>(in, left, s, 4);
    if constexpr (F == kCountFromLength) {
        // Takes all that remains, which is why this form exists as a TLV and not as a member,
        // where following members would be swallowed.
        const uint32_t count = left;
        set_u32(s, count);
        if (count > 8) return ZEL_IDL_E_TOO_MANY;
        std::memcpy(s + 4, in, count);
        in += count, left = 0;
        return 0;
    }
    // kAbsent has no branch here, since decode_tlvs reads that form itself; reaching this with
    // another id means its branch is missing.
    return ZEL_IDL_E_ARGUMENT;
}

// The length goes low byte first: type 1 with 300 bytes is 01 2C 01.
inline void put_header(uint8_t *at, uint32_t type, uint32_t len) {
    at[0] = static_cast<uint8_t>(type);
    at[1] = static_cast<uint8_t>(len);
    at[2] = static_cast<uint8_t>(len >> 8);
}

template <uint32_t F>
int32_t encode_tlvs(const Form &f, uint32_t n, const uint8_t *c, uint8_t *out, uint32_t room,
                    uint32_t *len) {
    uint8_t *const start = out;
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t *s = c + f.pad + i * kSlot;
        // A slot whose valid flag is 0 produces no TLV, but the later ones keep their types, as
        // the type follows i.
        if (F == kAbsent && s[0] == 0) continue;
        if (room < 3) return ZEL_IDL_E_NO_ROOM;
        // The header's place is reserved now and filled in after the value, when its length is
        // known.
        uint8_t *header = out;
        out += 3, room -= 3;
        const int32_t r = enc_value<F, false>(out, room, s);
        if (r != 0) return r;
        put_header(header, i + 1, static_cast<uint32_t>(out - header - 3));
    }
    *len = static_cast<uint32_t>(out - start);
    return ZEL_IDL_OK;
}

// Writes one TLV of type 1 with the n members end to end: two u16 elements give a value of 4 bytes
// and a payload of 7.
template <uint32_t F>
int32_t encode_members(const Form &f, uint32_t n, const uint8_t *c, uint8_t *out,
                       uint32_t room, uint32_t *len) {
    if (room < 3) return ZEL_IDL_E_NO_ROOM;
    uint8_t *const header = out;
    out += 3, room -= 3;
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t r = enc_value<F, true>(out, room, c + f.pad + i * kSlot);
        if (r != 0) return r;
    }
    const uint32_t value = static_cast<uint32_t>(out - header - 3);
    put_header(header, 1, value);
    *len = value + 3;
    return ZEL_IDL_OK;
}

// One TLV header at in, whose value must lie within the payload.
inline bool take_header(const uint8_t *&in, uint32_t &left, uint32_t *type, uint32_t *len) {
    if (left < 3) return false;
    *type = in[0];
    *len = static_cast<uint32_t>(in[1] | in[2] << 8);
    in += 3, left -= 3;
    // left already excludes the header, so this ensures that the value's reader cannot run past
    // the payload.
    return *len <= left;
}

template <uint32_t F>
int32_t decode_tlvs(const Form &f, uint32_t n, const uint8_t *in, uint32_t left, uint8_t *c,
                    uint32_t c_len) {
    const uint32_t size = c_size(f, n);
    if (c_len < size) return ZEL_IDL_E_NO_ROOM;
    // Clearing first gives unused bytes a fixed value, which the comparison with c_content depends
    // on, and leaves the valid flag of an absent element at 0.
    std::memset(c, 0, size);
    uint32_t seen = 0;
    while (left != 0) {
        uint32_t type, len;
        if (!take_header(in, left, &type, &len)) return ZEL_IDL_E_LENGTH;
        if (type == 0 || type > n) {
            // An unlisted type below 16 is an error; from 16 upwards the TLV is stepped over.
            if (type < 16) return ZEL_IDL_E_TLV_UNKNOWN;
            in += len, left -= len;
            continue;
        }
        // type is between 1 and n here, and n must stay below 31 for this bit and the mask after
        // the loop to fit in 32 bits.
        const uint32_t bit = 1u << type;
        if (seen & bit) return ZEL_IDL_E_TLV_REPEATED;
        seen |= bit;
        uint8_t *s = c + f.pad + (type - 1) * kSlot;
        // Handled apart from dec_value because the valid flag has to be set and the value lies 4
        // bytes further on.
        if (F == kAbsent) {
            s[0] = 1;
            if (len != 4) return ZEL_IDL_E_LENGTH;
            std::memcpy(s + 4, in, 4);
            in += 4, left -= 4;
            continue;
        }
        uint32_t value_left = len;
        const int32_t r = dec_value<F, false>(in, value_left, s);
        if (r != 0) return r;
        // The value must use up its TLV exactly: a u16 form in a TLV of length 3 fails here.
        if (value_left != 0) return ZEL_IDL_E_LENGTH;
        left -= len;
    }
    // Bits 1 to n must all be set: for n = 3, (2 << 3) - 2 = 14, which is bits 1, 2 and 3. An
    // optional element may be missing.
    if (F != kAbsent && seen != ((2u << n) - 2)) return ZEL_IDL_E_TLV_MISSING;
    return ZEL_IDL_OK;
}

template <uint32_t F>
int32_t decode_members(const Form &f, uint32_t n, const uint8_t *in, uint32_t left,
                       uint8_t *c, uint32_t c_len) {
    const uint32_t size = c_size(f, n);
    if (c_len < size) return ZEL_IDL_E_NO_ROOM;
    std::memset(c, 0, size);
    uint32_t type, len;
    if (left == 0) return ZEL_IDL_E_TLV_MISSING;
    if (!take_header(in, left, &type, &len)) return ZEL_IDL_E_LENGTH;
    if (type != 1) return type < 16 ? ZEL_IDL_E_TLV_UNKNOWN : ZEL_IDL_E_TLV_MISSING;
    // The single TLV has to fill the payload, so bytes after it are an error.
    if (left != len) return ZEL_IDL_E_LENGTH;
    for (uint32_t i = 0; i < n; ++i) {
        // Passing len by reference lets each member take its share, so what one leaves is the
        // limit for the next.
        const int32_t r = dec_value<F, true>(in, len, c + f.pad + i * kSlot);
        if (r != 0) return r;
    }
    return len == 0 ? ZEL_IDL_OK : ZEL_IDL_E_LENGTH;
}

template <uint32_t F>
int32_t hand_encode_as(const Form &f, Where where, uint32_t n, const uint8_t *c, uint8_t *out,
                       uint32_t room, uint32_t *len) {
    return where == Where::tlv ? encode_tlvs<F>(f, n, c, out, room, len)
                               : encode_members<F>(f, n, c, out, room, len);
}

template <uint32_t F>
int32_t hand_decode_as(const Form &f, Where where, uint32_t n, const uint8_t *in,
                       uint32_t len, uint8_t *c, uint32_t c_len) {
    return where == Where::tlv ? decode_tlvs<F>(f, n, in, len, c, c_len)
                               : decode_members<F>(f, n, in, len, c, c_len);
}

// The forms' functions, by id.
template <uint32_t... I>
struct HandTable {
    using Enc = int32_t (*)(const Form &, Where, uint32_t, const uint8_t *, uint8_t *, uint32_t,
                            uint32_t *);
    using Dec = int32_t (*)(const Form &, Where, uint32_t, const uint8_t *, uint32_t, uint8_t *,
                            uint32_t);
    // Position i holds the instance for id i, because the integer sequence runs from 0 to
    // kFormCount - 1; hand_encode and hand_decode index by id_of.
    static constexpr Enc enc[] = {&hand_encode_as<I>...};
    static constexpr Dec dec[] = {&hand_decode_as<I>...};
};

// Exists for its return type: decltype uses it to turn the integer sequence into the parameter
// list of HandTable.
template <uint32_t... I>
constexpr HandTable<I...> make_hand_table(std::integer_sequence<uint32_t, I...>) {
    return {};
}

using Hand = decltype(make_hand_table(std::make_integer_sequence<uint32_t, kFormCount>{}));

}  // namespace

// Built on the first call. The pointers lead into kForms itself, which id_of needs.
const std::vector<const Form *> &all_forms() {
    static const std::vector<const Form *> forms = [] {
        std::vector<const Form *> v;
        for (const Form &f : kForms) v.push_back(&f);
        return v;
    }();
    return forms;
}

// Describes to the library the layout that c_content fills and the hand-written codec reads. For
// Where::tlv it lists one TLV per slot, otherwise one TLV whose value is an array of aggregates.
// form must come from all_forms().
std::unique_ptr<Tables> make_tables(const Form &form, Where where, uint32_t n) {
    const Form &f = kForms[id_of(form)];
    auto t = std::make_unique<Tables>();
    TypeTable &tt = t->table;
    Types types{};
    // type_b comes first among the types that depend on each other, since type_c's descriptor
    // needs its reference.
    types.b = struct_ref(0, tt.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0))})));
    types.a = struct_ref(0, tt.add_type(8, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                                    desc(plain(ZEL_IDL_T_PLAIN_2, 4))})));
    types.c = struct_ref(0, tt.add_type(4, members({desc(structure(0, types.b))})));
    types.check = tt.add_value_check(&accept);
    const uint32_t id = id_of(f);
    TlvList list;
    if (where == Where::tlv) {
        for (uint32_t i = 0; i < n; ++i) {
            // Takes the first descriptor only, which is enough because split_u8, the one form with
            // two, is not offered as a TLV.
            const Bytes d = descriptors(id, f.pad + i * kSlot, types)[0];
            if (id == kAbsent) {
                list.optional(i + 1, 4, d);
            } else {
                list.mandatory(i + 1, d);
            }
        }
    } else {
        std::vector<Bytes> m = descriptors(id, f.pad, types);
        Bytes elements;
        for (const Bytes &d : m) elements.insert(elements.end(), d.begin(), d.end());
        elements.push_back(ZEL_IDL_END_OF_STRUCT);
        // The type's size is the step between array elements. Its members start at f.pad, so
        // element i is found at i * kSlot + f.pad, as in the hand-written codec.
        const uint16_t item = struct_ref(0, tt.add_type(kSlot, elements));
        Elem array = structure(0, item);
        array.flags |= ZEL_IDL_F_ARRAY;
        array.bound = n;
        list.mandatory(1, desc(array));
    }
    const uint32_t message = tt.add_message(c_size(f, n), list.bytes());
    t->service = std::make_unique<Service>(6, tt);
    t->service->message(0, 1, 0, message, 0xFFFF);
    t->object();
    return t;
}

// The content does not depend on the place, hence the unnamed parameter. Bytes not set below stay
// 0, which both the terminators of the texts and the check after decoding rely on.
Bytes c_content(const Form &form, Where, uint32_t n) {
    const Form &f = kForms[id_of(form)];
    Bytes c(c_size(f, n), 0);
    for (uint32_t i = 0; i < n; ++i) {
        uint8_t *s = c.data() + f.pad + i * kSlot;
        const auto pattern = [&](uint32_t from, uint32_t count) {
            // Slot 0 gets 1, 2, 3 and so on, slot 1 starts at 17, so a value decoded into the
            // wrong slot is noticed.
            for (uint32_t j = 0; j < count; ++j) s[from + j] = static_cast<uint8_t>(i * 16 + j + 1);
        };
        switch (id_of(f)) {
            case kU8: pattern(0, 1); break;
            case kU16: pattern(0, 2); break;
            case kU64:
            case kFixedU16:
            case kAggregateArray: pattern(0, 8); break;
            case kVarP1:
            case kVarP2:
            case kVarP4:
            case kCountFromLength: set_u32(s, 8), pattern(4, 8); break;
            case kSplit: set_u32(s, 4), pattern(4, 4); break;
            // Negative, so that a decoder which fails to extend the sign gives a different
            // structure; -300 below also needs both of its bytes.
            case kEnum1: set_u32(s, static_cast<uint32_t>(-2)); break;
            case kEnum2: set_u32(s, static_cast<uint32_t>(-300)); break;
            case kText: std::memcpy(s, "abcdefgh", 8); break;
            // Four 2-byte units, low byte first; the zeros already there complete each unit and
            // end the text.
            case kWideText: s[0] = 'a', s[2] = 'b', s[4] = 'c', s[6] = 'd'; break;
            case kAggregate: pattern(0, 6); break;
            case kAbsent: break;  // its valid flag is 0: nothing to send
            default: pattern(0, 4); break;
        }
    }
    return c;
}

int32_t hand_encode(const Form &f, Where where, uint32_t n, const uint8_t *c, uint8_t *out,
                    uint32_t room, uint32_t *len) {
    // One indirect call per message picks the form; inside it the form is a constant, so the loops
    // carry no test for it.
    return Hand::enc[id_of(f)](f, where, n, c, out, room, len);
}

int32_t hand_decode(const Form &f, Where where, uint32_t n, const uint8_t *in, uint32_t len,
                    uint8_t *c, uint32_t c_len) {
    return Hand::dec[id_of(f)](f, where, n, in, len, c, c_len);
}

}  // namespace bench::forms
