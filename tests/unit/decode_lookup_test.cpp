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
#include "under_frame.hpp"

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

// The list for the mandatory-check comparison: mandatory 1, 2 and 3, an
// optional 0x10, each a u16 value of its own.
TlvList mandatory_list() {
    return TlvList()
        .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_2, 0)))
        .mandatory(2, desc(plain(ZEL_IDL_T_PLAIN_2, 2)))
        .mandatory(3, desc(plain(ZEL_IDL_T_PLAIN_2, 4)))
        .optional(0x10, 2, desc(plain(ZEL_IDL_T_PLAIN_2, 8)));
}

// The status the exported check gives for the types that arrived.
int32_t exported_verdict(const Bytes &list, const std::vector<uint8_t> &types) {
    uint8_t seen[256] = {};
    for (uint8_t t : types) seen[t] = 1;
    return under_frame(
        [&](zel_idl_error_frame *frame) { zel_idl_decode_verify_mandatory(list.data(), seen, frame); });
}

// However the TLVs arrive (in order, out of order, with unlisted types
// between them, some left out), a decoding misses a mandatory TLV exactly
// when the exported check over the same arrivals says so.
TEST(TlvLookup, MandatoryVerdictAgreesWithTheExportedCheck) {
    DecodeBed bed;
    TlvList list = mandatory_list();
    bed.message(10, list);
    const Bytes list_bytes = list.bytes();
    const std::vector<uint8_t> all = {1, 2, 3, 0x10, 0x20};
    std::mt19937 rng(11);
    for (uint32_t subset = 0; subset < 32; ++subset) {
        std::vector<uint8_t> types;
        for (uint32_t i = 0; i < all.size(); ++i)
            if (subset & (1u << i)) types.push_back(all[i]);
        for (int round = 0; round < 12; ++round) {
            Bytes payload;
            for (uint8_t t : types) {
                Bytes one = tlv(t, {t, 0});
                payload.insert(payload.end(), one.begin(), one.end());
            }
            EXPECT_EQ(bed.decode(payload).status, exported_verdict(list_bytes, types))
                << "subset " << subset << " round " << round;
            std::shuffle(types.begin(), types.end(), rng);
        }
    }
}

// Mandatory entries come first; an optional one ends the check wherever it
// stands, for the decoder exactly as for the exported check, also when a
// list broke that rule and listed a mandatory entry after it.
TEST(TlvLookup, OptionalEntryEndsTheMandatoryCheckWhereverItStands) {
    DecodeBed bed;
    TlvList list = TlvList()
                       .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_2, 0)))
                       .optional(0x10, 2, desc(plain(ZEL_IDL_T_PLAIN_2, 4)))
                       .mandatory(2, desc(plain(ZEL_IDL_T_PLAIN_2, 6)));
    bed.message(8, list);
    const Bytes list_bytes = list.bytes();
    const std::vector<std::vector<uint8_t>> arrivals = {
        {}, {1}, {2}, {0x10}, {1, 0x10}, {0x10, 1}, {1, 2}, {1, 0x10, 2}, {2, 1}, {0x10, 2}};
    for (const std::vector<uint8_t> &types : arrivals) {
        Bytes payload;
        for (uint8_t t : types) {
            Bytes one = tlv(t, {t, 0});
            payload.insert(payload.end(), one.begin(), one.end());
        }
        EXPECT_EQ(bed.decode(payload).status, exported_verdict(list_bytes, types))
            << "first " << (types.empty() ? -1 : types[0]) << " of " << types.size();
    }
}

}  // namespace
