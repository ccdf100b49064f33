// Regressions found by the fuzz targets in fuzz/.
//
// Every input a fuzzer reports (a crash, a leak, a sanitizer report, a
// broken property or a timeout) becomes a test here before the fault is
// fixed: the smallest tables built with fixtures.hpp that show the fault,
// the minimized payload or structure spelled out, and the status and the
// bytes the fixed library must give. Reproduce the original input with
// build/fuzz/fuzz/zel_fuzz_TARGET ARTIFACT; docs/fuzzing.md records each
// campaign and what it found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixtures.hpp"

namespace {

using namespace zel::fx;

// The tables target, on 32-bit ARM built by clang: an array of aggregates
// whose members are 255 bytes of plain members and then a text. The
// decoder's member plan kept the 255 bytes and the text's length byte, 256
// wire bytes, in one 8-bit count, which came out 0: it tested no room for
// them, copied 255 bytes from wherever the item began (past the payload's
// end when the value was short, into the structure) and took the text's
// length from the byte before. Valid payloads failed with -42; short ones
// read past msg_buf_len.
//
// Aggregate type 0: c_size 258, members 40 00 FF (a fixed PLAIN_1 array of
// 255 at offset 0), 56 FF 02 (a string of bound 2 at offset 255), 20. The
// message (c_struct_size 516): mandatory TLV 1, 47 00 02 00 00, a fixed
// array of 2 of type 0.
class RunOf255ThenText : public ::testing::Test {
  protected:
    static constexpr uint32_t kItem = 258;
    static constexpr uint32_t kSize = 2 * kItem;

    RunOf255ThenText() {
        const uint32_t type =
            tt_.add_type(kItem, members({desc(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 255)),
                                         desc(string(255, 2))}));
        Elem array = fixed_array(ZEL_IDL_T_STRUCT, 0, 2);
        array.struct_ref = struct_ref(0, type);
        const uint32_t msg = tt_.add_message(kSize, TlvList().mandatory(1, desc(array)).bytes());
        svc_.message(0, 1, 0, msg, 600);
    }

    // TLV 1 holding `value`, in a heap block of exactly its size, so that
    // a read past the payload is caught under AddressSanitizer.
    int32_t decode(const Bytes &value, std::vector<uint8_t> *c) {
        const Bytes payload = cat({{0x01, static_cast<uint8_t>(value.size()),
                                    static_cast<uint8_t>(value.size() >> 8)},
                                   value});
        auto *block = static_cast<uint8_t *>(std::malloc(payload.size()));
        std::memcpy(block, payload.data(), payload.size());
        c->assign(kSize, 0xA5);
        const int32_t status = zel_idl_message_decode(svc_.object(), 0, 1, block,
                                                      static_cast<uint32_t>(payload.size()),
                                                      c->data(), kSize);
        std::free(block);
        return status;
    }

    // An item's wire form: the 255 bytes, the text's length, its characters.
    static Bytes item(uint8_t fill, const char *text) {
        const size_t n = std::strlen(text);
        return cat({Bytes(255, fill), {static_cast<uint8_t>(n)}, Bytes(text, text + n)});
    }

    TypeTable tt_;
    Service svc_{6, tt_};
};

TEST_F(RunOf255ThenText, DecodesEveryItem) {
    const Bytes value = cat({item(0x11, "ab"), item(0x22, "")});
    std::vector<uint8_t> c;
    ASSERT_EQ(decode(value, &c), ZEL_IDL_OK);
    const Bytes want = cat({Bytes(255, 0x11), {'a', 'b', 0}, Bytes(255, 0x22), {0, 0, 0}});
    EXPECT_EQ(Bytes(c.begin(), c.end()), want);

    // What the decoder gives back, the encoder writes again.
    uint8_t out[600];
    uint32_t len = 0;
    ASSERT_EQ(zel_idl_message_encode(svc_.object(), 0, 1, c.data(), kSize, out, sizeof out, &len),
              ZEL_IDL_OK);
    ASSERT_EQ(len, 3 + value.size());
    EXPECT_EQ(Bytes(out + 3, out + len), value);
}

TEST_F(RunOf255ThenText, ShortValueFailsWithoutReadingPastIt) {
    std::vector<uint8_t> c;
    // Ten bytes of the first item's 255, and the payload ends there.
    EXPECT_EQ(decode(Bytes(10, 0x11), &c), ZEL_IDL_E_LENGTH);
    // The first item whole, the second one byte short.
    const Bytes both = cat({item(0x11, ""), item(0x22, "x")});
    EXPECT_EQ(decode(Bytes(both.begin(), both.end() - 1), &c), ZEL_IDL_E_LENGTH);
}

TEST_F(RunOf255ThenText, TextAboveItsBoundFails) {
    std::vector<uint8_t> c;
    EXPECT_EQ(decode(cat({item(0x11, "abc"), item(0x22, "")}), &c), ZEL_IDL_E_TOO_MANY);
}

}  // namespace
