// Buffers placed so that the first byte touched outside them is caught.
//
// The usable bytes end exactly where the heap block ends, so AddressSanitizer
// reports a read or write one byte past them at once. A few lead bytes in
// front (0 to 7, which also misalign the block) hold a known pattern and are
// checked afterwards; a write in front of the lead hits the block's left
// redzone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace zel::fuzz {

class TailBlock {
  public:
    static constexpr uint8_t kLeadPattern = 0xE7;

    TailBlock(size_t size, unsigned lead, uint8_t fill)
        : raw_(static_cast<uint8_t *>(std::malloc(lead + size))), size_(size), lead_(lead) {
        if (raw_ == nullptr) std::abort();
        std::memset(raw_, kLeadPattern, lead);
        std::memset(raw_ + lead, fill, size);
    }
    ~TailBlock() { std::free(raw_); }
    TailBlock(const TailBlock &) = delete;
    TailBlock &operator=(const TailBlock &) = delete;

    uint8_t *data() { return raw_ + lead_; }
    const uint8_t *data() const { return raw_ + lead_; }
    size_t size() const { return size_; }

    bool lead_intact() const {
        for (unsigned i = 0; i < lead_; ++i) {
            if (raw_[i] != kLeadPattern) return false;
        }
        return true;
    }

  private:
    uint8_t *raw_;
    size_t size_;
    unsigned lead_;
};

// True when every byte of [from, to) of p equals value.
inline bool all_equal(const uint8_t *p, size_t from, size_t to, uint8_t value) {
    for (size_t i = from; i < to; ++i) {
        if (p[i] != value) return false;
    }
    return true;
}

// Ends the run with a message that names the broken property; libFuzzer
// saves the input as a crash.
[[noreturn]] void property_failed(const char *target, const char *property, const char *message);

}  // namespace zel::fuzz
