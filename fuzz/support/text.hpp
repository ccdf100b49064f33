// A growing text for failure reports.
//
// Not std::string on purpose: under MemorySanitizer the targets' objects are
// instrumented but the C++ library and libFuzzer are not, and the fuzzer's
// own strings would then share std::string's out-of-line members with the
// targets' instrumented copies. This buffer shares nothing with them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace zel::fuzz {

class Text {
  public:
    Text() = default;
    ~Text() { delete[] data_; }
    Text(Text &&o) noexcept : data_(o.data_), size_(o.size_), capacity_(o.capacity_) {
        o.data_ = nullptr;
        o.size_ = o.capacity_ = 0;
    }
    Text(const Text &) = delete;
    Text &operator=(const Text &) = delete;
    Text &operator=(Text &&) = delete;

    const char *c_str() const { return size_ == 0 ? "" : data_; }
    size_t size() const { return size_; }

    Text &operator+=(const char *s) {
        append(s, std::strlen(s));
        return *this;
    }
    Text &operator+=(const Text &t) {
        append(t.c_str(), t.size());
        return *this;
    }

    __attribute__((format(printf, 2, 3))) void add(const char *fmt, ...) {
        char line[512];
        va_list args;
        va_start(args, fmt);
        const int n = std::vsnprintf(line, sizeof line, fmt, args);
        va_end(args);
        if (n > 0) append(line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
    }

  private:
    void append(const char *s, size_t n) {
        if (size_ + n + 1 > capacity_) {
            size_t grown = capacity_ < 256 ? 256 : capacity_ * 2;
            while (grown < size_ + n + 1) grown *= 2;
            char *bigger = new char[grown];
            if (size_ > 0) std::memcpy(bigger, data_, size_);
            delete[] data_;
            data_ = bigger;
            capacity_ = grown;
        }
        std::memcpy(data_ + size_, s, n);
        size_ += n;
        data_[size_] = '\0';
    }

    char *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace zel::fuzz
