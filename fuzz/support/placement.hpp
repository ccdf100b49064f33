// Buffers placed so that the first byte touched outside them is caught.
//
// The usable bytes end exactly where the block ends. Under AddressSanitizer
// the block is a heap block, so a read or write one byte past them is
// reported at once, and a write in front of the lead hits the block's left
// redzone. Without it (the clang build for 32-bit ARM, which has no
// AddressSanitizer runtime) the block ends where an inaccessible page
// begins, so the first byte past it faults. A few lead bytes in front (0 to
// 7, which also misalign the block) hold a known pattern and are checked
// afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEL_FUZZ_HEAP_REDZONES 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZEL_FUZZ_HEAP_REDZONES 1
#endif
#if !defined(ZEL_FUZZ_HEAP_REDZONES)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zel::fuzz {

#if defined(ZEL_FUZZ_HEAP_REDZONES)
// A heap block of exactly n bytes: the sanitizer's redzones surround it.
inline uint8_t *take_block(size_t n) {
    auto *p = static_cast<uint8_t *>(std::malloc(n));
    if (p == nullptr) std::abort();
    return p;
}
inline void give_back_block(uint8_t *p, size_t) { std::free(p); }
#else
// n bytes that end where an inaccessible page begins: the pages that hold
// them, then the guard page.
inline size_t page_size() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
inline size_t pages_for(size_t n) { return (n + page_size() - 1) / page_size() * page_size(); }
inline uint8_t *take_block(size_t n) {
    const size_t held = pages_for(n);
    void *map = mmap(nullptr, held + page_size(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) std::abort();
    uint8_t *guard = static_cast<uint8_t *>(map) + held;
    if (mprotect(guard, page_size(), PROT_NONE) != 0) std::abort();
    return guard - n;
}
inline void give_back_block(uint8_t *p, size_t n) {
    munmap(p + n - pages_for(n), pages_for(n) + page_size());
}
#endif

class TailBlock {
  public:
    static constexpr uint8_t kLeadPattern = 0xE7;

    TailBlock(size_t size, unsigned lead, uint8_t fill)
        : raw_(take_block(lead + size)), size_(size), lead_(lead) {
        std::memset(raw_, kLeadPattern, lead);
        std::memset(raw_ + lead, fill, size);
    }
    ~TailBlock() { give_back_block(raw_, lead_ + size_); }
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

// The same for a status that differs from the one expected, with both
// statuses in the message.
[[noreturn]] void status_differs(const char *target, const char *property,
                                 const char *message_name, int32_t status, int32_t expected);

}  // namespace zel::fuzz
