/*
 * Turns fuzzer bytes into input for generated messages: a C structure filled along the message's
 * model, and a payload damaged TLV by TLV. The filling side first covers the whole structure with
 * seeded bulk bytes, then walks the TLV values recursively, overwriting flags, counts and texts in
 * list order. That order matters, because split data takes its count from the length field in the
 * structure. The damaging side parses a payload into a list, edits the list, and writes it back,
 * with false lengths and truncation held back until that last pass. Both draw their choices from
 * the same ByteSource, so the order of draws decides what a given input produces.
 */
#include "table_inputs.hpp"

#include <algorithm>
#include <cstring>

#include "zel_idl.h"

namespace zel::fuzz {

namespace {

void put_u32(uint8_t *p, uint32_t v) {
    for (unsigned i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t get_u32(const uint8_t *p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Writes one structure of size_ bytes at c_, which the caller owns. Every write after the bulk
// fill is bounds-checked first, and a field that does not fit is skipped.
class Filler {
  public:
    // Members initialise in declaration order, so the bulk seed is drawn before the beyond_ byte;
    // reordering the fields would change what existing inputs mean.
    Filler(const GeneratedTables &g, ByteSource &s, uint8_t *c, uint32_t size)
        : g_(g), s_(s), c_(c), size_(size), bulk_(s.u32()), beyond_(s.byte()) {}

    void all(const GenMessage &m) {
        for (uint32_t i = 0; i < size_; ++i) c_[i] = bulk_.next();
        for (const GenTlv &tlv : m.tlvs) {
            if (tlv.optional && tlv.flag_distance > 0) {
                // If the distance exceeds the offset, this wraps to a huge value and the size
                // check below drops the write.
                const uint32_t at = tlv.value.offset - tlv.flag_distance;
                uint8_t flag = 0;
                const uint8_t r = s_.byte();
                if (r >= 64) flag = 1;
                // The OR with 1 keeps the flag non-zero, so this path gives odd values only. The
                // value is filled even when the flag stays 0.
                if (r >= 240) flag = static_cast<uint8_t>(s_.byte() | 1);
                if (at < size_) c_[at] = flag;
            }
            element(tlv.value, 0, 0);
        }
    }

  private:
    // How often a count or a text goes past its bound: the stream's second
    // byte sets the rate for the whole structure.
    bool beyond() { return beyond_ > 200 && s_.chance(beyond_ - 200); }

    // Written without at + n, which could overflow. A position that wrapped below zero is huge and
    // fails the first test.
    bool holds(uint64_t at, uint64_t n) const { return at <= size_ && n <= size_ - at; }

    // Normally 0 to the bound inclusive. The last case of the switch takes any 32-bit value, which
    // may also land within the bound.
    uint32_t count_for(const GenElement &e) {
        if (beyond()) {
            switch (s_.below(3)) {
                case 0: return e.bound + 1;
                case 1: return e.bound + 1 + s_.below(1000);
                default: return s_.u32();
            }
        }
        return s_.below(e.bound + 1);
    }

    // base is where the enclosing structure starts within c_, 0 for a TLV's value; e.offset counts
    // from there.
    void element(const GenElement &e, uint64_t base, unsigned depth) {
        const uint64_t field = base + e.offset;
        uint32_t items = 1;
        switch (e.form) {
            case Form::Scalar: break;
            case Form::Fixed: items = e.bound; break;
            case Form::Var:
            case Form::SplitCount:
            case Form::FromTlv: {
                const uint64_t at = field - e.len_dist;
                if (!holds(at, 4)) return;
                const uint32_t n = count_for(e);
                put_u32(c_ + at, n);
                // The stored count may pass the bound, but only items that have room are filled:
                // with bound 4 and a stored 9, four items are visited.
                items = std::min(n, e.bound);
                break;
            }
            case Form::SplitData: {
                const uint64_t at = field - e.len_dist;
                if (!holds(at, 4)) return;
                // Reads back what the SplitCount element stored, so that element has to come
                // earlier in the walk; otherwise this would pick up bulk bytes.
                items = std::min(get_u32(c_ + at), e.bound);
                break;
            }
            case Form::String: text(field, e.bound, 1); return;
            case Form::Wide: text(field, e.bound, 2); return;
        }
        // A SplitCount element stops at its count, since the items are filled through its
        // SplitData partner. The depth limit bounds the recursion.
        if (e.type == ZEL_IDL_T_STRUCT && e.form != Form::SplitCount && depth < 16) {
            const GenType &ty = g_.tables[e.target_table].types[e.target_type];
            for (uint32_t i = 0; i < items; ++i) {
                // Item i starts i * c_size bytes into the field: with the field at 8 and c_size
                // 12, item 2 has base 32.
                for (const GenElement &m : ty.members) element(m, field + uint64_t{i} * ty.c_size, depth + 1);
            }
        } else if (e.checked && items > 0 && s_.chance(40)) {
            // Steer one item's first byte, which the check functions react to.
            const uint64_t at = field + uint64_t{s_.below(items)} * e.item_c_size;
            if (holds(at, 1)) c_[at] = s_.byte();
        }
    }

    // A text of `unit`-byte units: characters that are not 0 up to its
    // length, then a zero unit; now and then no zero unit in the field.
    void text(uint64_t field, uint32_t bound, unsigned unit) {
        // The field has room for bound characters plus a terminator: bound 3 with 2-byte units
        // takes 8 bytes.
        if (!holds(field, uint64_t{bound + 1} * unit)) return;
        const bool unterminated = beyond();
        const uint32_t len = unterminated ? bound + 1 : s_.below(bound + 1);
        for (uint32_t i = 0; i < len; ++i) {
            uint8_t *u = c_ + field + uint64_t{i} * unit;
            for (unsigned k = 0; k < unit; ++k) u[k] = bulk_.next();
            // A non-zero first byte is enough to keep the whole unit from reading as an early
            // terminator, for wide units too.
            if (u[0] == 0) u[0] = 'x';
        }
        // Bytes after the terminator keep their earlier bulk values.
        if (!unterminated) std::memset(c_ + field + uint64_t{len} * unit, 0, unit);
    }

    const GeneratedTables &g_;
    ByteSource &s_;
    uint8_t *c_;
    uint32_t size_;
    BulkBytes bulk_;
    uint8_t beyond_;
};

constexpr size_t kMaxPayload = 96 * 1024;

struct Tlv {
    uint8_t type;
    std::vector<uint8_t> value;
};

}  // namespace

void fill_structure(const GeneratedTables &g, const GenMessage &m, ByteSource &s, uint8_t *c) {
    Filler(g, s, c, m.c_struct_size).all(m);
}

void mutate_payload(std::vector<uint8_t> &payload, ByteSource &s) {
    // Zero to four edits, applied one after another, so later ones see the results of earlier
    // ones.
    const uint32_t ops = s.below(5);
    if (ops == 0) return;
    // Taken apart as far as it parses; whatever is left stays as a tail.
    std::vector<Tlv> tlvs;
    size_t at = 0;
    // A TLV is a type byte, a two-byte length with the low byte first, then the value: 01 02 00 AA
    // BB is type 1 with two value bytes. The loop condition keeps the subtraction in the length
    // check from going below zero.
    while (payload.size() - at >= 3) {
        const uint32_t len = payload[at + 1] | uint32_t{payload[at + 2]} << 8;
        if (len > payload.size() - at - 3) break;
        tlvs.push_back(Tlv{payload[at], std::vector<uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(at + 3),
                                                              payload.begin() + static_cast<std::ptrdiff_t>(at + 3 + len))});
        at += 3 + len;
    }
    std::vector<uint8_t> tail(payload.begin() + static_cast<std::ptrdiff_t>(at), payload.end());
    int32_t length_change_tlv = -1;
    uint32_t new_length = 0;
    int64_t truncate_at = -1;
    for (uint32_t k = 0; k < ops; ++k) {
        const uint32_t n = static_cast<uint32_t>(tlvs.size());
        switch (s.below(10)) {
            case 0:
                // Chosen against the incoming size but applied after rebuilding, so a cut at or
                // past the new end does nothing.
                truncate_at = s.below(static_cast<uint32_t>(payload.size()) + 4);
                break;
            case 1:
                if (n) {
                    // Only the position is remembered. Later inserts, swaps or removals can put
                    // another TLV there, and if the list becomes too short no length is changed.
                    length_change_tlv = static_cast<int32_t>(s.below(n));
                    const uint32_t old = static_cast<uint32_t>(tlvs[static_cast<size_t>(length_change_tlv)].value.size());
                    const uint32_t r = s.below(4);
                    // For an empty value, old - 1 wraps and is written as 0xFFFF.
                    new_length = r == 0 ? old + 1 : r == 1 ? old - 1 : r == 2 ? 0 : s.u16();
                }
                break;
            case 2:
                if (n) {
                    // Copied by value because the insert may move the vector's storage.
                    const Tlv copy = tlvs[s.below(n)];
                    tlvs.insert(tlvs.begin() + s.below(n + 1), copy);
                }
                break;
            case 3:
                if (n > 1) std::swap(tlvs[s.below(n)], tlvs[s.below(n)]);
                break;
            case 4:
                if (n) tlvs.erase(tlvs.begin() + s.below(n));
                break;
            case 5: {
                Tlv t;
                // Mixes types of 16 and above, which no mandatory entry uses, with types 0 to 15.
                t.type = static_cast<uint8_t>(s.chance(160) ? 16 + s.below(240) : s.below(16));
                t.value.resize(s.below(9));
                for (uint8_t &b : t.value) b = s.byte();
                tlvs.insert(tlvs.begin() + s.below(n + 1), t);
                break;
            }
            case 6:
                if (n) {
                    Tlv &t = tlvs[s.below(n)];
                    if (!t.value.empty()) t.value[s.below(static_cast<uint32_t>(t.value.size()))] = s.byte();
                }
                break;
            case 7:
                for (Tlv &t : tlvs) {
                    if (t.type == 2 && !t.value.empty()) t.value[0] = s.byte();
                }
                break;
            case 8:
                if (n) {
                    Tlv &t = tlvs[s.below(n)];
                    // Unlike the length change above, shrinking or growing the value here leaves
                    // the written length matching it. An empty value can only grow.
                    if (s.chance(128) && !t.value.empty()) {
                        t.value.resize(s.below(static_cast<uint32_t>(t.value.size())));
                    } else {
                        const uint32_t more = 1 + s.below(8);
                        for (uint32_t i = 0; i < more; ++i) t.value.push_back(s.byte());
                    }
                }
                break;
            default:
                // With an empty tail, the one or two bytes added are too few for a TLV header.
                tail.push_back(s.byte());
                if (s.chance(128)) tail.push_back(s.byte());
                break;
        }
    }
    payload.clear();
    for (size_t i = 0; i < tlvs.size(); ++i) {
        const Tlv &t = tlvs[i];
        uint32_t len = static_cast<uint32_t>(t.value.size());
        // Only the header differs; the value is still written whole, so a reader going by this
        // length loses step with the TLVs that follow.
        if (static_cast<int32_t>(i) == length_change_tlv) len = new_length;
        payload.push_back(t.type);
        payload.push_back(static_cast<uint8_t>(len));
        payload.push_back(static_cast<uint8_t>(len >> 8));
        payload.insert(payload.end(), t.value.begin(), t.value.end());
    }
    payload.insert(payload.end(), tail.begin(), tail.end());
    if (truncate_at >= 0 && static_cast<size_t>(truncate_at) < payload.size())
        payload.resize(static_cast<size_t>(truncate_at));
    // Repeated TLVs could grow it past what any message takes; a block of
    // 128 KiB or more would go to the sanitizers' large-block allocator.
    if (payload.size() > kMaxPayload) payload.resize(kMaxPayload);
}

}  // namespace zel::fuzz
