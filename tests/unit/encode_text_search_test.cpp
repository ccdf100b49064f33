// The encoder measures a text by finding the first NUL among its field's
// bound + 1 bytes, in one of several forms chosen by the field's size. Every
// form must find the first NUL wherever it lies, say so when there is none,
// and read nothing outside the field (each field here is a heap block of
// exactly its size, which AddressSanitizer guards).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "encode/short_elements.hpp"

namespace {

using zel::TextForm;

// The form run for an array whose text fields have this bound.
bool search_in_form(TextForm form, const uint8_t *field, uint32_t bound, uint32_t *length) {
    switch (form) {
        case TextForm::kAny: return zel::find_text_length_in<TextForm::kAny>(field, bound, length);
        case TextForm::kTwoBlocks:
            return zel::find_text_length_in<TextForm::kTwoBlocks>(field, bound, length);
        case TextForm::kWords1:
            return zel::find_text_length_in<TextForm::kWords1>(field, bound, length);
        case TextForm::kWords2:
            return zel::find_text_length_in<TextForm::kWords2>(field, bound, length);
        case TextForm::kWords3:
            return zel::find_text_length_in<TextForm::kWords3>(field, bound, length);
        case TextForm::kWords4:
            return zel::find_text_length_in<TextForm::kWords4>(field, bound, length);
    }
    return false;
}

// The word forms are built where a host has no 16-byte compares, but they
// are plain code: every host tests each on the field sizes it serves.
bool search_in_words(uint32_t words, const uint8_t *field, uint32_t n, uint32_t *at) {
    switch (words) {
        case 1: return zel::find_nul_in_words<1>(field, n, at);
        case 2: return zel::find_nul_in_words<2>(field, n, at);
        case 3: return zel::find_nul_in_words<3>(field, n, at);
        default: return zel::find_nul_in_words<4>(field, n, at);
    }
}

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

TEST(TextSearch, EveryFormFindsTheFirstNulOrNone) {
    for (uint32_t n = 1; n <= 70; ++n) {
        const uint32_t bound = n - 1;
        const TextForm form = zel::text_form(bound);
        for (uint32_t nul = 0; nul <= n; ++nul) {
            for (uint8_t after : {uint8_t{0}, uint8_t{0x01}}) {
                SCOPED_TRACE("field " + std::to_string(n) + ", NUL at " + std::to_string(nul) +
                             ", then " + std::to_string(after));
                const std::vector<uint8_t> f = field_with_nul(n, nul, after);
                const bool has_nul = nul < n;
                // search(length) runs one form on f.
                auto expect_first_nul = [&](auto search) {
                    uint32_t length = 0xDEAD;
                    EXPECT_EQ(search(&length), has_nul);
                    if (has_nul) {
                        EXPECT_EQ(length, nul);
                    }
                };
                expect_first_nul(
                    [&](uint32_t *length) { return zel::find_text_length(f.data(), bound, length); });
                expect_first_nul(
                    [&](uint32_t *length) { return search_in_form(form, f.data(), bound, length); });
                if (n >= 4 && n <= 16) {
                    expect_first_nul([&](uint32_t *length) {
                        return search_in_words((n + 3) / 4, f.data(), n, length);
                    });
                }
            }
        }
    }
}

}  // namespace
