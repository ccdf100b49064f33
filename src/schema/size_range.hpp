// Ranges of sizes a walk knows hold for every item it takes.
//
// A copy or search whose size is the same for every item of a walk tests
// that size on every item, though the answer never changes. A walk that
// has found the size in one of the ranges the routine names beside itself
// is instantiated for that range and tells the compiler so, and the
// routine's tests of the size fold away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zel {

struct SizeRange {
    uint32_t lo;
    uint32_t hi;
    constexpr bool holds(uint32_t n) const { return n >= lo && n <= hi; }
};

// Any size: nothing known.
inline constexpr SizeRange kAnySize{0, UINT32_MAX};

// Tells the compiler that n lies in R; the caller has tested it.
template <SizeRange R>
[[gnu::always_inline]] inline void assume_within(uint32_t n) {
    if constexpr (R.lo != kAnySize.lo || R.hi != kAnySize.hi) {
        if (!R.holds(n)) __builtin_unreachable();
    }
}

// f(range) with the first of kRanges that holds n as a constant, or
// none() where none does.
template <const auto &kRanges, size_t I = 0, typename F, typename None>
[[gnu::always_inline]] inline auto with_size_range(uint32_t n, F f, None none) {
    constexpr size_t kCount = std::extent_v<std::remove_reference_t<decltype(kRanges)>>;
    if constexpr (I == kCount) {
        return none();
    } else {
        if (kRanges[I].holds(n)) return f(std::integral_constant<SizeRange, kRanges[I]>{});
        return with_size_range<kRanges, I + 1>(n, f, none);
    }
}

}  // namespace zel
