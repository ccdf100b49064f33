// The TLV types that have arrived in one decoding: one bit per type.
//
// A bit set rather than a byte table, because the set is cleared in every
// decoding that runs against list order or leaves a mandatory entry to
// check, and tested on every TLV after that: 32 bytes clear in a few
// stores where a 256-byte table needs a block fill.
#pragma once

#include <cstdint>

namespace zel {

class SeenSet {
  public:
    // Adds type (0 to 255); false when it was there already.
    // The bit is tested where it lies, so that compilers can use a bit-test
    // instruction instead of building a mask first.
    bool add(uint32_t type) {
        uint32_t &word = words_[(type >> 5) & 7u];
        const uint32_t w = word;
        if (((w >> (type & 31u)) & 1u) != 0) return false;
        word = w | (uint32_t{1} << (type & 31u));
        return true;
    }

    // Adds type, without telling whether it was there.
    void insert(uint32_t type) { words_[(type >> 5) & 7u] |= uint32_t{1} << (type & 31u); }

    bool has(uint32_t type) const { return (words_[(type >> 5) & 7u] >> (type & 31u) & 1u) != 0; }

    // Not cleared on construction: a decoding in list order never needs
    // the set, and clears it only when it does.
    SeenSet() = default;

    // Empty, each word stored on its own so that no call to the C
    // library's fill is made for a few words.
    void clear() {
        words_[0] = 0, words_[1] = 0, words_[2] = 0, words_[3] = 0;
        words_[4] = 0, words_[5] = 0, words_[6] = 0, words_[7] = 0;
    }

  private:
    uint32_t words_[8];
};

}  // namespace zel
