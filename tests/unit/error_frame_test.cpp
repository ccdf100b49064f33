// The error frame: an abort from any depth comes straight back to the frame's
// owner with a non-zero status, undoes nothing and leaves the signal mask
// alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <climits>

#include "fixtures.hpp"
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

// The jump back skips the epilogues of the routines it leaves, so a register
// they saved is not restored by them. On 32-bit ARM the built-in jump keeps
// only the core registers: the library is built to use no floating-point
// registers, or a failure would hand the caller d8-d15 as the library left
// them. The caller below holds values in those registers across failing
// encodes and decodes.
TEST(ErrorFrame, FailingCallsKeepTheCallersFloatingPointRegisters) {
    using namespace zel::fx;
    TypeTable tt;
    uint32_t msg = tt.add_message(8, TlvList()
                                         .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                                         .mandatory(2, desc(string(4, 3)))
                                         .bytes());
    Service svc(6, tt);
    svc.message(0, 7, 0, msg, 64);
    const zel_idl_service_object *service = svc.object();
    const uint8_t payload[] = {1, 4, 0, 1, 2, 3, 4, 2, 9, 0, 'a'};  // the text runs short
    const uint8_t full[8] = {1, 2, 3, 4, 'a', 'b', 'c', 'd'};      // text without a NUL
    uint8_t c_struct[8];
    uint8_t out[64];
    uint32_t out_len = 0;

    volatile double seed[8] = {1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5};
    double a = seed[0] * 3, b = seed[1] * 3, c = seed[2] * 3, d = seed[3] * 3;
    double e = seed[4] * 3, f = seed[5] * 3, g = seed[6] * 3, h = seed[7] * 3;
    for (int round = 0; round < 4; ++round) {
        EXPECT_EQ(zel_idl_message_decode(service, 0, 7, payload, sizeof payload, c_struct,
                                         sizeof c_struct),
                  ZEL_IDL_E_LENGTH);
        EXPECT_EQ(zel_idl_message_encode(service, 0, 7, full, sizeof full, out, sizeof out,
                                         &out_len),
                  ZEL_IDL_E_TOO_MANY);
        a += 1, b += 1, c += 1, d += 1, e += 1, f += 1, g += 1, h += 1;
    }
    const double got[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(got[i], seed[i] * 3 + 4) << "value " << i;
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
