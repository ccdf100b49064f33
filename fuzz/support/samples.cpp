/*
 * Builds a structure for one fixture message inside a zeroed, padded byte window, and can run the
 * library's encoder over it. walk_message hands each site to a Filler, which settles presence
 * first, then the element count, then the element bytes. The window and the generator are shared
 * by all sites, so the visiting order matters: earlier draws shift later ones, and a stored count
 * may be read back at a later site.
 */
#include "samples.hpp"

#include <cstring>

#include "layout.hpp"

namespace zel::fuzz {

namespace {

// xorshift32: the samples must come out the same on every run.
class Rng {
  public:
    // Seed 0 gives state 1. A state of 0 would be stuck, since xorshift maps 0 to 0.
    explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 1u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
    // A byte that no value check reacts to.
    uint8_t calm_byte() {
        uint8_t b = static_cast<uint8_t>(next());
        return (b >= kVcReplace && b <= kVcStatus127) ? 0x21 : b;
    }

  private:
    uint32_t s_;
};

class Filler {
  public:
    Filler(std::vector<uint8_t> &window, unsigned variant) : w_(window), variant_(variant), rng_(variant) {}

    uint32_t operator()(const Site &s) {
        if (s.tlv_mode > 0) {
            bool present = variant_ == 1 || (variant_ > 1 && rng_.below(2) == 1);
            if (!present) return 0;
            // tlv_mode doubles as the distance back from the field to its valid flag: a field at 8
            // with mode 1 has its flag at 7.
            put_byte(s.field - static_cast<uint64_t>(s.tlv_mode), 1);
        }
        uint32_t count = choose_count(s);
        fill_items(s, count);
        return count;
    }

  private:
    uint32_t choose_count(const Site &s) {
        const zel::Descriptor &d = s.d;
        if (!d.has(ZEL_IDL_F_ARRAY)) return 1;
        if (!d.has(ZEL_IDL_F_VARLEN)) return d.bound;
        uint64_t length_field = s.field - d.len_dist;
        // The data half of a split array keeps the count its count half chose.
        if (d.has(ZEL_IDL_F_SPLIT_DATA) && d.has_length_field()) return load_count(length_field);
        // The + 1 makes the bound itself a possible count: bound 4 draws 0 to 4.
        uint32_t count = variant_ == 0 ? 0 : variant_ == 1 ? d.bound : rng_.below(d.bound + 1);
        if (d.has_length_field()) store_count(length_field, count);
        return count;
    }

    void fill_items(const Site &s, uint32_t count) {
        if (s.d.has(ZEL_IDL_F_SPLIT_COUNT) || variant_ == 0) return;
        uint32_t type = s.d.type();
        if (type <= ZEL_IDL_T_PLAIN_8 && !s.d.has(ZEL_IDL_F_WIDE_STRING)) {
            // The type is the log2 of the element size, so 3 elements of type 2 fill 12 bytes. The
            // shift is done in 64 bits so that a large count can't overflow.
            for (uint64_t i = 0; i < uint64_t{count} << type; ++i) put_byte(s.field + i, rng_.calm_byte());
        } else if (s.d.has(ZEL_IDL_F_WIDE_STRING)) {
            // Each unit has a nonzero low byte, so no unit is a terminator, even where the high
            // byte is 0.
            for (uint32_t i = 0; i < count; ++i) {
                put_byte(s.field + 2 * i, static_cast<uint8_t>('A' + i % 26));
                put_byte(s.field + 2 * i + 1, static_cast<uint8_t>(i % 3));
            }
        } else if (type == ZEL_IDL_T_ENUM_1 || type == ZEL_IDL_T_ENUM_2) {
            for (uint32_t i = 0; i < count; ++i) put_enum(s, i);
        } else if (type == ZEL_IDL_T_STRING) {
            for (uint32_t i = 0; i < count; ++i) put_byte(s.field + i, static_cast<uint8_t>('a' + i % 26));
        }
    }

    // Values that survive the trip through the wire's width.
    void put_enum(const Site &s, uint32_t i) {
        // The wire value is widened to the 4-byte C value by signedness: one-byte 0xF0 becomes 240
        // when unsigned and -16 when signed.
        uint32_t wire = s.d.type() == ZEL_IDL_T_ENUM_1 ? rng_.calm_byte()
                                                       : (rng_.calm_byte() | (rng_.next() & 0xFF00u));
        int32_t value;
        if (s.d.has(ZEL_IDL_F_UNSIGNED)) {
            value = static_cast<int32_t>(wire);
        } else if (s.d.type() == ZEL_IDL_T_ENUM_1) {
            value = static_cast<int8_t>(wire);
        } else {
            value = static_cast<int16_t>(wire);
        }
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        for (unsigned b = 0; b < 4; ++b) put_byte(s.field + 4 * i + b, bytes[b]);
    }

    // Offsets count from the structure's start, and those in front of it wrap around: -4 plus the
    // pad of 64 wraps back to index 60. Writes outside the window are dropped.
    bool inside(uint64_t at) const { return at + kSamplePad < w_.size(); }
    void put_byte(uint64_t at, uint8_t v) {
        if (inside(at)) w_[at + kSamplePad] = v;
    }
    void store_count(uint64_t at, uint32_t v) {
        for (unsigned b = 0; b < 4; ++b) put_byte(at + b, static_cast<uint8_t>(v >> (8 * b)));
    }
    // Reads little-endian, as store_count writes; bytes outside the window count as 0.
    uint32_t load_count(uint64_t at) const {
        uint32_t v = 0;
        for (unsigned b = 0; b < 4; ++b) {
            if (inside(at + b)) v |= static_cast<uint32_t>(w_[at + b + kSamplePad]) << (8 * b);
        }
        return v;
    }

    std::vector<uint8_t> &w_;
    unsigned variant_;
    Rng rng_;
};

}  // namespace

std::vector<uint8_t> sample_window(const FuzzMessage &m, unsigned variant) {
    std::vector<uint8_t> window(m.c_struct_size + 2 * kSamplePad, 0);
    Filler filler(window, variant);
    walk_message(m, filler);
    return window;
}

bool encode_sample(const FuzzMessage &m, unsigned variant, std::vector<uint8_t> *payload) {
    std::vector<uint8_t> window = sample_window(m, variant);
    payload->assign(1u << 16, 0);
    uint32_t len = 0;
    // The encoder gets the structure without its padding. On failure the payload keeps its full
    // 65536 bytes, so its contents mean something only when true is returned.
    int32_t st = zel_idl_message_encode(m.service, m.kind, m.msg_id, window.data() + kSamplePad,
                                        m.c_struct_size, payload->data(),
                                        static_cast<uint32_t>(payload->size()), &len);
    if (st != ZEL_IDL_OK) return false;
    payload->resize(len);
    return true;
}

}  // namespace zel::fuzz
