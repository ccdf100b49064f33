// The encoder measures a text by finding the first NUL among its field's
// bound + 1 bytes, a byte, a word or a call at a time by the field's size.
// Each way must find the first NUL wherever it lies, say so when there is none,
// and read nothing outside the field (each field here is a heap block of
// exactly its size, which AddressSanitizer guards).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "schema/text_length.hpp"

namespace {

// A field of n bytes with its first NUL at nul (none when nul == n). The
// bytes before it are non-zero and include those that defeat a careless
// zero-byte test (0x01, 0x80, 0xFF); after it come more zeros, or 0x01
// bytes, which a borrow from the NUL can mark as zeros too.
std::vector<uint8_t> field_with_nul(uint32_t n, uint32_t nul, uint8_t after) {
    static const uint8_t kNonZero[] = {0x01, 0x80, 0xFF, 0x7F, 'a', 0x01, 0x01, 0xFE};
    std::vector<uint8_t> f(n);
    for (uint32_t i = 0; i < n; ++i) f[i] = i < nul ? kNonZero[i % sizeof kNonZero] : after;
    if (nul < n) f[nul] = 0;
    return f;
}

TEST(TextSearch, FindsTheFirstNulOrNoneAtEveryFieldSize) {
    for (uint32_t n = 1; n <= 70; ++n) {
        const uint32_t bound = n - 1;
        for (uint32_t nul = 0; nul <= n; ++nul) {
            for (uint8_t after : {uint8_t{0}, uint8_t{0x01}}) {
                SCOPED_TRACE("field " + std::to_string(n) + ", NUL at " + std::to_string(nul) +
                             ", then " + std::to_string(after));
                const std::vector<uint8_t> f = field_with_nul(n, nul, after);
                const bool has_nul = nul < n;
                uint32_t length = 0xDEAD;
                EXPECT_EQ(zel::find_text_length(f.data(), bound, &length), has_nul);
                if (has_nul) {
                    EXPECT_EQ(length, nul);
                }
            }
        }
    }
}

}  // namespace
