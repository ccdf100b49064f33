// Barriers that keep a case's work from being optimised away. They are the
// suite's own, not Google Benchmark's, so that the counting driver builds for
// targets that have no Google Benchmark (32-bit ARM, counted under qemu).
#pragma once

namespace bench {

// The compiler must assume value is read here, and any memory read and
// changed. Only register-sized values are kept this way: an in-out operand
// with a choice of memory or register ("+m,r") lets gcc 12 for ARM put the
// value in a stack copy and drop the store to the object itself.
template <typename T>
inline void keep_value(const T &value) {
    static_assert(sizeof(T) <= sizeof(void *), "keep_value takes register-sized values");
    asm volatile("" : : "r"(value) : "memory");
}

// The compiler must assume any memory is read and changed here.
inline void clobber_memory() { asm volatile("" : : : "memory"); }

}  // namespace bench
