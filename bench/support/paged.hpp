// Buffers at fixed places within a page, for every payload and C structure
// of the suite.
//
// A block copy's speed depends on where its source and destination lie
// relative to each other: on the machine measured, a copy whose destination
// lies up to 63 bytes past its source modulo 4096 runs about ten times
// slower, and heap blocks fall at such distances by chance. C structures
// start on a page and payloads half a page in, so every codec's copies in
// both directions run at the same, ordinary placement, and the comparisons
// measure the codecs and not the heap.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace bench {

constexpr size_t kPage = 4096;
constexpr size_t kPayloadOffset = kPage / 2;

inline void *page_alloc(size_t n) {
    size_t rounded = (n + kPage - 1) / kPage * kPage;
    void *p = std::aligned_alloc(kPage, rounded == 0 ? kPage : rounded);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

struct PageFree {
    void operator()(void *p) const { std::free(p); }
};

// One zero-initialised object of a plain C type on pages of its own.
template <typename T>
using Paged = std::unique_ptr<T, PageFree>;

template <typename T>
Paged<T> paged() {
    return Paged<T>(new (page_alloc(sizeof(T))) T());
}

enum class Place { structure, payload };

class PagedBytes {
  public:
    PagedBytes() = default;
    PagedBytes(Place place, size_t n, uint8_t fill = 0)
        : at_(place == Place::payload ? kPayloadOffset : 0),
          p_(static_cast<uint8_t *>(page_alloc(at_ + n))),
          n_(n) {
        std::memset(data(), fill, n);
    }
    PagedBytes(Place place, const std::vector<uint8_t> &v) : PagedBytes(place, v.size()) {
        if (!v.empty()) std::memcpy(data(), v.data(), v.size());
    }
    uint8_t *data() { return p_.get() + at_; }
    const uint8_t *data() const { return p_.get() + at_; }
    size_t size() const { return n_; }
    std::vector<uint8_t> prefix(size_t n) const { return {data(), data() + n}; }
    std::vector<uint8_t> all() const { return prefix(n_); }

  private:
    size_t at_ = 0;
    std::unique_ptr<uint8_t, PageFree> p_;
    size_t n_ = 0;
};

}  // namespace bench
