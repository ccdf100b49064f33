// The decoder's TLV lookup tries the entry after the previous match first;
// whatever it guessed, it must find exactly what a search from the start
// finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "decode/tlv_lookup.hpp"
#include "decode_harness.hpp"
#include "schema/tlv_list.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::tlv;

// Entries of every shape the stepping rule knows, types low and high.
Bytes mixed_list() {
    return TlvList()
        .mandatory(0, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
        .mandatory(3, desc(var_array(ZEL_IDL_T_PLAIN_4, 16, 256, 4, ZEL_IDL_F_COUNT32)))
        .optional(5, 1, desc(wide_string(20, 16)))
        .optional(0x10, 0, desc(structure(0, struct_ref(0, 0))))
        .optional(0xFF, 15, desc(Elem{.type = ZEL_IDL_T_PLAIN_4, .offset = 4, .value_check = 5}))
        .bytes();
}

TEST(TlvLookup, AgreesWithSearchFromStartWhateverCameBefore) {
    Bytes list = mixed_list();
    std::vector<zel::TlvEntry> entries;
    for (const uint8_t *p = list.data();;) {
        entries.push_back(zel::read_tlv_entry(p));
        if (zel::is_last_entry(entries.back())) break;
        p = zel::next_tlv_entry(entries.back());
    }
    ASSERT_EQ(entries.size(), 5u);
    for (size_t before = 0; before <= entries.size(); ++before) {
        zel::TlvLookup lookup(list.data());
        if (before > 0) {
            const zel::TlvEntry &m = entries[before - 1];
            lookup.decoded(m, zel::skip_descriptor(m.descriptor));
        }
        for (uint32_t type = 0; type < 0x120; ++type) {
            uint32_t want_mode = 77;
            const uint8_t *want = zel::find_tlv(list.data(), type, &want_mode);
            zel::TlvEntry got{};
            bool found = lookup.find(type, &got);
            ASSERT_EQ(found, want != nullptr) << "type " << type << " after " << before;
            if (found) {
                EXPECT_EQ(got.descriptor, want);
                EXPECT_EQ(got.mode, want_mode);
            }
        }
    }
    zel::TlvEntry none{};
    EXPECT_FALSE(zel::TlvLookup(nullptr).find(0, &none));
}

// Sixteen optional u16 TLVs decode the same in any arrival order.
TEST(TlvLookup, AnyArrivalOrderDecodesTheSame) {
    DecodeBed bed;
    TlvList list;
    for (uint32_t i = 0; i < 16; ++i) list.optional(0x20 + i, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 4 * i + 2)));
    bed.message(64, list);
    std::vector<uint32_t> order(16);
    std::iota(order.begin(), order.end(), 0);
    Bytes expected(64, 0);
    for (uint32_t i = 0; i < 16; ++i) {
        expected[4 * i + 1] = 1;
        expected[4 * i + 2] = static_cast<uint8_t>(i);
        expected[4 * i + 3] = 0xC0;
    }
    std::mt19937 rng(7);
    for (int round = 0; round < 4; ++round) {
        Bytes payload;
        for (uint32_t i : order) {
            Bytes t = tlv(static_cast<uint8_t>(0x20 + i), {static_cast<uint8_t>(i), 0xC0});
            payload.insert(payload.end(), t.begin(), t.end());
        }
        Decoded d = bed.decode(payload);
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(d.c, expected);
        if (round == 0) {
            std::reverse(order.begin(), order.end());
        } else {
            std::shuffle(order.begin(), order.end(), rng);
        }
    }
}

}  // namespace
