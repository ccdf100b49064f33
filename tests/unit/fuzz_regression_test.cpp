// Regressions found by the fuzz targets in fuzz/.
//
// Every input a fuzzer reports (a crash, a leak, a sanitizer report, a
// broken property or a timeout) becomes a test here before the fault is
// fixed: the smallest tables built with fixtures.hpp that show the fault,
// the minimized payload or structure spelled out, and the status and the
// bytes the fixed library must give. Reproduce the original input with
// build/fuzz/fuzz/zel_fuzz_TARGET ARTIFACT; docs/fuzzing.md records each
// campaign and what it found.
//
// The campaigns recorded so far found no fault in the library, so there is
// no case yet.
#include <gtest/gtest.h>
