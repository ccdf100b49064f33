// The value-check functions that generated tables point to, and the log of
// their calls that the table-space target compares.
//
// A check function receives nothing but the address of the value buffer, so
// each one is made for one item width (plain 1, 2, 4 or 8 bytes, or a 32-bit
// enum value) and one behaviour, and the generator picks the function that
// fits the element. What a function answers depends only on the bytes of
// the item it is shown (never on bytes past the item's width), so the
// library and the reference decoder, which fill the buffer their own way
// beyond the item, get the same answers.
//
// Every call is appended to the log installed on the calling thread, if
// any: which function, the item bytes it saw, whether the buffer was 8-byte
// aligned and whether a plain item's buffer was zero past the item. The log
// is the one piece of per-thread state of the fuzz support: the functions
// have no other way to reach the harness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "zel_idl.h"

namespace zel::fuzz {

enum class CheckWidth : uint8_t { Plain1, Plain2, Plain4, Plain8, Enum };

enum class CheckBehaviour : uint8_t {
    Accept,   // always 0
    Sparse,   // reacts to a few first-byte values only (0xA1-0xA7, as the fixtures)
    Dense,    // reacts to half of the first-byte values, every kind of result
    Reject,   // always -2
    Replace,  // always -1, the item's bytes xor 0x5A
};

inline constexpr unsigned kCheckWidths = 5;
inline constexpr unsigned kCheckBehaviours = 5;

struct CheckFunction {
    zel_idl_value_check_fn fn;
    CheckWidth width;
    CheckBehaviour behaviour;
    uint8_t id;  // index in check_functions()
    const char *name;
};

// The kCheckWidths * kCheckBehaviours functions, width-major.
const CheckFunction *check_functions();
const CheckFunction &check_function(CheckWidth width, CheckBehaviour behaviour);
// The entry for a function pointer, or null for one not made here.
const CheckFunction *find_check_function(zel_idl_value_check_fn fn);

// Bytes of the item a function of that width is shown: 1, 2, 4, 8, or 4.
unsigned item_bytes(CheckWidth width);

struct CheckCall {
    uint8_t id;
    uint8_t value[8];  // the item's bytes; zero past its width
    bool aligned;      // the buffer was 8-byte aligned
    bool tail_zero;    // plain items: the buffer was zero past the item
    int32_t result;

    bool operator==(const CheckCall &o) const;
};

// The calls of one encode or decode: the first kKept in full, and a count
// and a digest of all of them, so that an array of 65,535 checked items
// costs no more memory than a short one.
class CheckLog {
  public:
    static constexpr size_t kKept = 256;

    void add(uint8_t id, uint64_t item, bool aligned, bool tail_zero, int32_t result);
    size_t size() const { return static_cast<size_t>(count_); }
    const std::vector<CheckCall> &kept() const { return kept_; }
    bool operator==(const CheckLog &o) const {
        return count_ == o.count_ && digest_ == o.digest_ && kept_ == o.kept_;
    }
    bool operator!=(const CheckLog &o) const { return !(*this == o); }

  private:
    std::vector<CheckCall> kept_;
    uint64_t count_ = 0;
    uint64_t digest_ = 0;
};

// Installs `log` for the calling thread for the object's lifetime (calls are
// appended to it), and puts back whatever was installed before.
class CheckLogScope {
  public:
    explicit CheckLogScope(CheckLog *log);
    ~CheckLogScope();
    CheckLogScope(const CheckLogScope &) = delete;
    CheckLogScope &operator=(const CheckLogScope &) = delete;

  private:
    CheckLog *previous_;
};

}  // namespace zel::fuzz
