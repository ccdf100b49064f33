// The edits aim at what the targets parse: selector and shape bytes (bit
// flips, interesting values), TLV framing (little-endian 16-bit lengths,
// 32-bit counts, headers from the dictionary), and the order and repetition
// of TLVs (ranges inserted, erased, duplicated, spliced from another input).
#include "mutator.hpp"

#include <algorithm>
#include <iterator>

namespace zel::fuzz::standalone {
namespace {

// What one mutate call hands to its edits. An edit that cannot apply returns false and leaves the
// data as it was; one that returns true keeps it within max_len.
struct Context {
    Rng &rng;
    const std::vector<Bytes> &words;
    size_t max_len;
    const Bytes &other;
};

using Mutation = bool (*)(Context &, Bytes &);

Bytes::iterator at(Bytes &d, size_t i) { return d.begin() + static_cast<std::ptrdiff_t>(i); }
Bytes::const_iterator at(const Bytes &d, size_t i) { return d.begin() + static_cast<std::ptrdiff_t>(i); }

size_t room(const Context &c, const Bytes &d) { return d.size() < c.max_len ? c.max_len - d.size() : 0; }

// Mostly short, sometimes up to `limit` (at least 1).
size_t some_length(Rng &rng, size_t limit) {
    // With a limit of 100, three draws in four give 1 to 8 and the fourth gives 1 to 100. A limit
    // of 0 would end in a division by zero, so callers first rule out empty data and zero room.
    if (limit <= 1 || rng.below(4) != 0) return 1 + rng.below(std::min<size_t>(limit, 8));
    return 1 + rng.below(limit);
}

// Writes the low `width` bytes of v, lowest first: 0x1234 with width 2 becomes 34 12. Nothing is
// checked here, so the caller must pick pos with pos + width <= d.size().
void store_le(Bytes &d, size_t pos, uint32_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) d[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

bool flip_bit(Context &c, Bytes &d) {
    if (d.empty()) return false;
    // C++17 evaluates the right side of an assignment first, so the bit is drawn before the
    // position. The order of draws is part of what a seed replays.
    d[c.rng.below(d.size())] ^= static_cast<uint8_t>(1u << c.rng.below(8));
    return true;
}

bool set_interesting_byte(Context &c, Bytes &d) {
    static constexpr uint8_t kValues[] = {0, 1, 2, 3, 4, 7, 8, 15, 16, 31, 32, 64, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
    if (d.empty()) return false;
    d[c.rng.below(d.size())] = kValues[c.rng.below(std::size(kValues))];
    return true;
}

bool set_random_byte(Context &c, Bytes &d) {
    if (d.empty()) return false;
    d[c.rng.below(d.size())] = static_cast<uint8_t>(c.rng.next());
    return true;
}

bool nudge_byte(Context &c, Bytes &d) {
    if (d.empty()) return false;
    const uint8_t delta = static_cast<uint8_t>(1 + c.rng.below(16));
    uint8_t &b = d[c.rng.below(d.size())];
    // The cast wraps modulo 256: 0xFE + 5 becomes 0x03 and 2 - 5 becomes 0xFD.
    b = static_cast<uint8_t>(c.rng.coin() ? b + delta : b - delta);
    return true;
}

bool insert_bytes(Context &c, Bytes &d) {
    if (room(c, d) == 0) return false;
    const size_t n = some_length(c.rng, room(c, d));
    const size_t pos = c.rng.below(d.size() + 1);
    d.insert(at(d, pos), n, static_cast<uint8_t>(c.rng.next()));
    if (c.rng.coin()) {
        for (size_t i = 0; i < n; ++i) d[pos + i] = static_cast<uint8_t>(c.rng.next());
    }
    return true;
}

bool erase_range(Context &c, Bytes &d) {
    if (d.empty()) return false;
    const size_t n = some_length(c.rng, d.size());
    // With 10 bytes and n = 4 the start is 0 to 6; n = 10 leaves only 0 and empties the input.
    const size_t pos = c.rng.below(d.size() - n + 1);
    d.erase(at(d, pos), at(d, pos + n));
    return true;
}

bool duplicate_range(Context &c, Bytes &d) {
    if (d.empty() || room(c, d) == 0) return false;
    const size_t n = some_length(c.rng, std::min(d.size(), room(c, d)));
    const size_t from = c.rng.below(d.size() - n + 1);
    // A copy is needed because vector::insert may not be given iterators into the vector it is
    // growing.
    const Bytes piece(at(d, from), at(d, from + n));
    d.insert(at(d, c.rng.below(d.size() + 1)), piece.begin(), piece.end());
    return true;
}

bool copy_range(Context &c, Bytes &d) {
    if (d.size() < 2) return false;
    const size_t n = some_length(c.rng, d.size() / 2);
    const size_t from = c.rng.below(d.size() - n + 1);
    const size_t to = c.rng.below(d.size() - n + 1);
    // The two ranges may overlap, so the bytes go through a temporary, which lives until the end
    // of the statement.
    std::copy_n(Bytes(at(d, from), at(d, from + n)).begin(), n, at(d, to));
    return true;
}

// A TLV length: what follows the field (the right length), one more or one
// less, the edges of the field's range, or something small.
bool set_le16_length(Context &c, Bytes &d) {
    if (d.size() < 2) return false;
    const size_t pos = c.rng.below(d.size() - 1);
    const uint32_t rest = static_cast<uint32_t>(d.size() - pos - 2);
    // In 10 bytes with pos 3, rest is 5 and the candidates include 4, 5 and 6. With nothing after
    // the field, rest - (rest > 0) stays 0 instead of wrapping.
    const uint32_t values[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF,
                               rest, rest + 1, rest - (rest > 0), static_cast<uint32_t>(c.rng.below(64))};
    store_le(d, pos, values[c.rng.below(std::size(values))], 2);
    return true;
}

// A 32-bit count or room, and the sign and size edges.
bool set_le32(Context &c, Bytes &d) {
    if (d.size() < 4) return false;
    const size_t pos = c.rng.below(d.size() - 3);
    const uint32_t rest = static_cast<uint32_t>(d.size() - pos - 4);
    const uint32_t values[] = {0, 1, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu,
                               rest, rest + 1, static_cast<uint32_t>(c.rng.below(256))};
    store_le(d, pos, values[c.rng.below(std::size(values))], 4);
    return true;
}

// This input's head, the other's tail.
bool splice(Context &c, Bytes &d) {
    if (c.other.empty()) return false;
    const size_t cut = c.rng.below(d.size() + 1);
    const size_t from = c.rng.below(c.other.size());
    // cut is at most max_len because mutate trims the data first, so the subtraction cannot wrap.
    // With max_len 10, cut 7 and 5 bytes left in the other input, 3 are taken.
    const size_t n = std::min(c.other.size() - from, c.max_len - cut);
    d.resize(cut);
    d.insert(d.end(), at(c.other, from), at(c.other, from + n));
    return true;
}

bool insert_from_other(Context &c, Bytes &d) {
    if (c.other.empty() || room(c, d) == 0) return false;
    const size_t n = some_length(c.rng, std::min(c.other.size(), room(c, d)));
    const size_t from = c.rng.below(c.other.size() - n + 1);
    d.insert(at(d, c.rng.below(d.size() + 1)), at(c.other, from), at(c.other, from + n));
    return true;
}

bool insert_word(Context &c, Bytes &d) {
    if (c.words.empty()) return false;
    const Bytes &w = c.words[c.rng.below(c.words.size())];
    if (w.size() > room(c, d)) return false;
    d.insert(at(d, c.rng.below(d.size() + 1)), w.begin(), w.end());
    return true;
}

bool overwrite_with_word(Context &c, Bytes &d) {
    if (c.words.empty()) return false;
    const Bytes &w = c.words[c.rng.below(c.words.size())];
    if (w.size() > d.size()) return false;
    std::copy(w.begin(), w.end(), at(d, c.rng.below(d.size() - w.size() + 1)));
    return true;
}

// mutate draws an index into this table, so adding, removing or reordering entries changes the
// inputs that a given seed produces.
constexpr Mutation kMutations[] = {
    flip_bit,        set_interesting_byte, set_random_byte, nudge_byte, insert_bytes,
    erase_range,     duplicate_range,      copy_range,      set_le16_length, set_le32,
    splice,          insert_from_other,    insert_word,     overwrite_with_word,
};

}  // namespace

// data and other must be different vectors: splice and insert_from_other pass iterators of other
// to an insert into data.
void Mutator::mutate(Bytes &data, const Bytes &other, size_t max_len) {
    if (data.size() > max_len) data.resize(max_len);
    Context c{rng_, words_, max_len, other};
    const size_t steps = 1 + rng_.below(5);
    // Some edits do not apply to a short input; give up on those soon.
    for (size_t done = 0, tries = 0; done < steps && tries < 4 * steps; ++tries) {
        // Only an edit that returned true counts as a step. With 5 steps there are at most 20
        // tries, so when few edits apply the data may come back with fewer edits than drawn, or
        // none.
        if (kMutations[rng_.below(std::size(kMutations))](c, data)) ++done;
    }
}

}  // namespace zel::fuzz::standalone
