// The error frame: an abort from any depth comes straight back to the frame's
// owner with a non-zero status, undoes nothing and leaves the signal mask
// alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <climits>

#include "schema/error_frame.hpp"
#include "under_frame.hpp"

namespace {

using zel::fx::under_frame;
using zel::fx::under_library_frame;

// Recurses depth levels, writing its depth on the way down, and fails at
// the bottom; code after the inner call counts how often it ran.
[[gnu::noinline]] void descend(int depth, int32_t status, int *deepest, int *returned,
                               zel::Frame *frame) {
    if (depth < 0) return;
    *deepest = depth;
    if (depth == 0) zel::fail(frame, status);
    descend(depth - 1, status, deepest, returned, frame);
    ++*returned;
}

TEST(ErrorFrame, AbortDeliversItsStatusAndAZeroArrivesAsOne) {
    struct Case {
        int32_t raised, returned;
    } cases[] = {
        {ZEL_IDL_E_NO_ROOM, ZEL_IDL_E_NO_ROOM}, {ZEL_IDL_E_VALUE_CHECK, ZEL_IDL_E_VALUE_CHECK},
        {5, 5},  {-128, -128},   {127, 127},
        {0, 1},  {INT32_MIN, INT32_MIN},
    };
    for (const Case &c : cases) {
        int deepest = -1, returned = 0;
        int32_t status = under_library_frame([&](zel::Frame *frame) {
            descend(12, c.raised, &deepest, &returned, frame);
        });
        EXPECT_EQ(status, c.returned) << "raised " << c.raised;
        EXPECT_EQ(deepest, 0);    // what was written stays written
        EXPECT_EQ(returned, 0);   // nothing between the failure and the owner ran on
    }
}

TEST(ErrorFrame, OwnerThatCompletesReturnsOk) {
    int runs = 0;
    EXPECT_EQ(under_library_frame([&](zel::Frame *) { ++runs; }), ZEL_IDL_OK);
    EXPECT_EQ(runs, 1);
}

TEST(ErrorFrame, FramesNestAndEachAbortReachesItsOwnOwner) {
    int32_t inner = 0;
    int32_t outer = under_library_frame([&](zel::Frame *outer_frame) {
        inner = under_library_frame([](zel::Frame *f) { zel::fail(f, ZEL_IDL_E_LENGTH); });
        zel::fail(outer_frame, ZEL_IDL_E_TOO_MANY);
    });
    EXPECT_EQ(inner, ZEL_IDL_E_LENGTH);
    EXPECT_EQ(outer, ZEL_IDL_E_TOO_MANY);
}

// The set-up saves no signal mask, so an abort restores none: a signal
// blocked between the set-up and the abort stays blocked afterwards.
TEST(ErrorFrame, AbortLeavesTheSignalMaskAsItFindsIt) {
    sigset_t before, usr1, after;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(sigprocmask(SIG_UNBLOCK, &usr1, &before), 0);
    int32_t status = under_library_frame([&](zel::Frame *frame) {
        sigprocmask(SIG_BLOCK, &usr1, nullptr);
        zel::fail(frame, ZEL_IDL_E_ARGUMENT);
    });
    ASSERT_EQ(sigprocmask(SIG_SETMASK, &before, &after), 0);
    EXPECT_EQ(status, ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
}

// The exported calls that take the caller's frame fail through it, from a
// frame set up with the public macro, inside a library frame or not, and
// the signal mask stays as the caller left it.
TEST(ErrorFrame, OutsideFramesReceiveFailuresOfTheCallsThatTakeThem) {
    sigset_t before, usr1, after;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ASSERT_EQ(sigprocmask(SIG_UNBLOCK, &usr1, &before), 0);
    int32_t inner = 0;
    int32_t outer = under_library_frame([&](zel::Frame *library_frame) {
        inner = under_frame([&](zel_idl_error_frame *outside) {
            sigprocmask(SIG_BLOCK, &usr1, nullptr);
            zel_idl_find_msg(nullptr, 0, 1, outside, nullptr);
        });
        zel::fail(library_frame, ZEL_IDL_E_TOO_MANY);
    });
    ASSERT_EQ(sigprocmask(SIG_SETMASK, &before, &after), 0);
    EXPECT_EQ(inner, ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(outer, ZEL_IDL_E_TOO_MANY);
    EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
    EXPECT_EQ(under_frame([](zel_idl_error_frame *outside) {
                  zel_idl_find_msg(nullptr, 3, 1, outside, nullptr);
              }),
              ZEL_IDL_E_ARGUMENT);
}

}  // namespace
