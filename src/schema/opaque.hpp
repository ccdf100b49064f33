// A value that the optimiser treats as unknown.
//
// Where a loop's places are sums of values that the compiler can relate, it
// may give each sum an induction variable of its own; on 32-bit ARM, with
// few registers, the extra ones push the loop's other values onto the
// stack. Passed through an empty assembly statement, a value keeps its
// origin from the optimiser, and no instruction is spent on it.
#pragma once

namespace zel {

template <typename T>
[[gnu::always_inline]] inline T opaque(T v) {
#if defined(__GNUC__)
    __asm__("" : "+r"(v));
#endif
    return v;
}

}  // namespace zel
