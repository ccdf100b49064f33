// The decoder's TLV lookup tries the entry after the previous match first;
// whatever it guessed, it must find exactly what a search from the start
// finds.
#include <gtest/gtest.h>

#include <array>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "decode/tlv_lookup.hpp"
#include "decode_harness.hpp"
#include "schema/tlv_list.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;
using zel::test::DecodeBed;
using zel::test::Decoded;
using zel::test::tlv;

// The decoder's set of arrivals is left as the stack held it until the
// decoder reads the arrivals back from the payload. Filling the stack below
// the caller with ones first, where the decoder's frames will lie, makes a
// set read before it was cleared show types that never came.
[[gnu::noinline]] void fill_stack_below_with_ones() {
    volatile uint8_t area[16384];
    for (size_t i = 0; i < sizeof area; ++i) area[i] = 0xFF;
}

// Entries of every shape the stepping rule knows, types low and high.
Bytes mixed_list() {
    return TlvList()
        .mandatory(0, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
        .mandatory(3, desc(var_array(ZEL_IDL_T_PLAIN_4, 16, 256, 4, ZEL_IDL_F_COUNT32)))
        .optional(5, 1, desc(wide_string(20, 16)))
        .optional(0x21, 2, desc(plain(ZEL_IDL_T_PLAIN_2, 300)))  // a 16-bit offset
        .optional(0x10, 0, desc(structure(0, struct_ref(0, 0))))
        .optional(0x22, 4, desc(plain(ZEL_IDL_T_PLAIN_8, 0x1234)))
        .optional(0xFF, 15, desc(Elem{.type = ZEL_IDL_T_PLAIN_4, .offset = 4, .value_check = 5}))
        .bytes();
}

std::vector<zel::TlvEntry> entries_of(const Bytes &list) {
    std::vector<zel::TlvEntry> entries;
    for (const uint8_t *p = list.data();;) {
        entries.push_back(zel::read_tlv_entry(p));
        if (zel::is_last_entry(entries.back())) break;
        p = zel::next_tlv_entry(entries.back());
    }
    return entries;
}

// What a search from the start finds: the descriptor, or null.
const uint8_t *reference_find(const Bytes &list, uint32_t type, uint32_t *mode) {
    return zel::find_tlv(list.data(), type, mode);
}

// Every guess the decoder can hold: each entry (after a match of the entry
// before it), and none, past the last entry.
std::vector<const uint8_t *> guesses_of(const Bytes &list) {
    std::vector<const uint8_t *> guesses;
    for (const zel::TlvEntry &e : entries_of(list))
        guesses.push_back(e.descriptor - ((e.header & ZEL_IDL_TLV_OPTIONAL) != 0 ? 2 : 1));
    guesses.push_back(nullptr);
    return guesses;
}

TEST(TlvLookup, MixedListStepsOverEveryEntryExactly) {
    EXPECT_EQ(entries_of(mixed_list()).size(), 7u);
}

// The first loop's lookup finds what a search from the start finds, or
// says truthfully that the list has no such entry or that the payload went
// back in list order once more; whatever came before, and whether it has
// looked before its guess already or not.
TEST(TlvLookup, InOrderAgreesWithSearchFromStartWhateverCameBefore) {
    Bytes list = mixed_list();
    std::vector<zel::TlvEntry> entries = entries_of(list);
    for (size_t before = 0; before <= entries.size(); ++before) {
        for (bool went_back : {false, true}) {
            zel::InOrderLookup lookup(list.data());
            if (before > 0) {
                const zel::TlvEntry &m = entries[before - 1];
                lookup.decoded(m, zel::skip_descriptor(m.descriptor));
            }
            zel::TlvEntry unused{};
            if (went_back) {
                ASSERT_EQ(lookup.find(0x120, &unused), zel::Onward::unlisted);
            }
            const uint8_t *guess = lookup.guess();
            for (uint32_t type = 0; type < 0x120; ++type) {
                uint32_t want_mode = 77;
                const uint8_t *want = reference_find(list, type, &want_mode);
                zel::InOrderLookup probe = lookup;
                zel::TlvEntry got{};
                const std::string where = "type " + std::to_string(type) + " after " +
                                          std::to_string(before) + (went_back ? " back" : "");
                switch (probe.find(type, &got)) {
                    case zel::Onward::found:
                        // Found means onward, where no repeat can come.
                        EXPECT_EQ(got.descriptor, want) << where;
                        EXPECT_EQ(got.mode, want_mode) << where;
                        EXPECT_TRUE(guess != nullptr && want >= guess) << where;
                        break;
                    case zel::Onward::found_back:
                        // The second loop takes over.
                        EXPECT_EQ(got.descriptor, want) << where;
                        EXPECT_EQ(got.mode, want_mode) << where;
                        break;
                    case zel::Onward::unlisted:
                        EXPECT_EQ(want, nullptr) << where;
                        break;
                    case zel::Onward::look_before:
                        // Only once it looked before its guess, and only for what lies there.
                        EXPECT_TRUE(went_back) << where;
                        EXPECT_TRUE(want == nullptr || guess == nullptr || want < guess) << where;
                        break;
                }
            }
        }
    }
}

// Looking back before the guess is for short lists: past kShortSearchEntries
// entries the lookup hands the payload to the second loop even the first
// time, and finds an entry within them.
TEST(TlvLookup, InOrderLooksBackOnlyOverAShortStretch) {
    TlvList builder;
    const uint32_t n = zel::kShortSearchEntries + 4;
    for (uint32_t i = 0; i < n; ++i)
        builder.optional(0x20 + i, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 4 * i + 2)));
    Bytes list = builder.bytes();
    std::vector<zel::TlvEntry> entries = entries_of(list);
    const zel::TlvEntry &last = entries.back();
    for (uint32_t i = 0; i + 1 < n; ++i) {
        zel::InOrderLookup lookup(list.data());
        lookup.decoded(last, zel::skip_descriptor(last.descriptor));  // past the end
        zel::TlvEntry got{};
        zel::Onward where = lookup.find(0x20 + i, &got);
        if (i < zel::kShortSearchEntries) {
            ASSERT_EQ(where, zel::Onward::found_back) << i;
            EXPECT_EQ(got.descriptor, entries[i].descriptor);
        } else {
            EXPECT_EQ(where, zel::Onward::look_before) << i;
        }
    }
}

// The lookup of the second loop, from any guess, for every type, before and
// after its walks have noted places.
TEST(TlvLookup, IndexedAgreesWithSearchFromStartFromAnyGuess) {
    Bytes list = mixed_list();
    for (const uint8_t *guess : guesses_of(list)) {
        for (int pass = 0; pass < 2; ++pass) {
            zel::IndexedLookup lookup(list.data(), guess);
            const uint32_t first = pass == 0 ? 0 : 0x11F;
            for (uint32_t k = 0; k < 0x120; ++k) {
                uint32_t type = pass == 0 ? first + k : first - k;  // up, then down
                uint32_t want_mode = 77;
                const uint8_t *want = reference_find(list, type, &want_mode);
                zel::TlvEntry got{};
                bool found = lookup.find(type, &got);
                ASSERT_EQ(found, want != nullptr) << "type " << type << " pass " << pass;
                if (found) {
                    EXPECT_EQ(got.descriptor, want);
                    EXPECT_EQ(got.mode, want_mode);
                }
            }
        }
    }
    zel::TlvEntry none{};
    EXPECT_FALSE(zel::IndexedLookup(nullptr, nullptr).find(0, &none));
}

constexpr uint32_t kFillerType = 0x30;  // see far_list

// Long runs of lookups and matches in random order, each lookup carrying
// its guess and the places its walks noted on to the next.
void expect_indexed_agrees_along_runs(const Bytes &list, const std::vector<uint32_t> &listed,
                                      uint32_t seed) {
    std::mt19937 rng(seed);
    for (int run = 0; run < 50; ++run) {
        zel::IndexedLookup lookup(list.data(), list.data());
        for (int step = 0; step < 40; ++step) {
            uint32_t pick = rng() % 8;
            uint32_t type = pick < 5 ? listed[rng() % listed.size()] : rng() % 0x120;
            uint32_t want_mode = 77;
            const uint8_t *want = reference_find(list, type, &want_mode);
            zel::TlvEntry got{};
            bool found = lookup.find(type, &got);
            ASSERT_EQ(found, want != nullptr) << "type " << type << " run " << run;
            if (!found) continue;
            EXPECT_EQ(got.descriptor, want);
            EXPECT_EQ(got.mode, want_mode);
            // A filler's guess would be the next filler, which lists the same type.
            if (got.type != kFillerType && rng() % 4 != 0)
                lookup.decoded(got, zel::skip_descriptor(got.descriptor));
        }
    }
}

TEST(TlvLookup, IndexedAgreesWithSearchFromStartAlongAnyRun) {
    expect_indexed_agrees_along_runs(mixed_list(), {0, 3, 5, 0x21, 0x10, 0x22, 0xFF}, 11);
}

// A list whose entries pass what a place holds: filler entries of one
// type never sought (a list that breaks the rule of one entry per type,
// since 256 entries never reach that far), then the entries sought.
constexpr uint32_t kFillers = 17000;  // 4 bytes each: 68,000 bytes
constexpr uint32_t kFarTypes = 8;

TlvList far_list() {
    TlvList list;
    list.mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_2, 0)));
    for (uint32_t i = 0; i < kFillers; ++i)
        list.optional(kFillerType, 0, desc(plain(ZEL_IDL_T_PLAIN_1, 2)));
    for (uint32_t i = 0; i < kFarTypes; ++i)
        list.optional(0x40 + i, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 4 + 4 * i)));
    return list;
}

TEST(TlvLookup, IndexedAgreesPastWhatAPlaceHolds) {
    Bytes list = far_list().bytes();
    ASSERT_GT(list.size(), 0x10000u);
    std::vector<uint32_t> listed = {1};
    for (uint32_t i = 0; i < kFarTypes; ++i) listed.push_back(0x40 + i);
    expect_indexed_agrees_along_runs(list, listed, 5);
}

// Every type listed once: 16 mandatory entries, then 240 optional ones, so
// the last entry's number is past what the index keeps.
TlvList every_type_list() {
    TlvList list;
    for (uint32_t t = 0; t < 16; ++t) list.mandatory(t, desc(plain(ZEL_IDL_T_PLAIN_2, 2 * t)));
    for (uint32_t t = 16; t < 256; ++t) list.optional(t, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 4 * t)));
    return list;
}

TEST(TlvLookup, IndexedAgreesOverEveryType) {
    std::vector<uint32_t> listed;
    for (uint32_t t = 0; t < 256; ++t) listed.push_back(t);
    expect_indexed_agrees_along_runs(every_type_list().bytes(), listed, 6);
    // The last entries first, then the rest from the top down.
    const Bytes list = every_type_list().bytes();
    zel::IndexedLookup lookup(list.data(), list.data());
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t type = k < 2 ? 254 + k : 255 - k;
        uint32_t want_mode = 77;
        const uint8_t *want = reference_find(list, type, &want_mode);
        zel::TlvEntry got{};
        ASSERT_TRUE(lookup.find(type, &got)) << type;
        EXPECT_EQ(got.descriptor, want) << type;
        EXPECT_EQ(got.mode, want_mode) << type;
    }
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

// While arrivals only move on in the list, the decoder keeps no record of
// them; a repeat must still be refused once they go back, whatever came
// between: gaps, unlisted types, a search that found nothing.
TEST(TlvLookup, RepeatsAreRefusedAfterGapsAndUnlistedTypes) {
    DecodeBed bed;
    // 0x12 lies at a 16-bit offset: a one-entry gap over either scalar form.
    bed.message(264, TlvList()
                         .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                         .optional(0x11, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 2)))
                         .optional(0x12, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 260)))
                         .optional(0x13, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 6))));
    struct Case {
        std::vector<uint8_t> types;
        int32_t status;
    };
    const Case cases[] = {
        {{1, 0x12, 0x30, 0x13, 0x11}, ZEL_IDL_OK},
        {{1, 0x12, 0x30, 0x13, 0x11, 0x13}, ZEL_IDL_E_TLV_REPEATED},
        {{1, 0x30, 0x12, 0x31, 0x11, 0x13}, ZEL_IDL_OK},
        {{1, 0x12, 0x13, 0x12}, ZEL_IDL_E_TLV_REPEATED},
        {{1, 0x12, 0x11, 0x12}, ZEL_IDL_E_TLV_REPEATED},
        {{1, 0x13, 1}, ZEL_IDL_E_TLV_REPEATED},
        {{0x12, 1, 0x12}, ZEL_IDL_E_TLV_REPEATED},
        {{0x12, 1, 0x13, 0x11}, ZEL_IDL_OK},
        {{0x12, 0x13}, ZEL_IDL_E_TLV_MISSING},
        // A first TLV found past the entry after the guess hands the rest on.
        {{0x13, 0x12, 1, 0x13}, ZEL_IDL_E_TLV_REPEATED},
        {{0x13, 1, 0x11, 0x12, 0x11}, ZEL_IDL_E_TLV_REPEATED},
        {{0x13, 1, 0x11, 0x12}, ZEL_IDL_OK},
        {{1, 0x11, 0x13, 0x12}, ZEL_IDL_OK},
        {{1, 0x11, 0x13, 0x12, 0x13}, ZEL_IDL_E_TLV_REPEATED},
        {{1, 0x11, 0x13, 0x12, 0x11}, ZEL_IDL_E_TLV_REPEATED},
    };
    for (const Case &c : cases) {
        Bytes payload;
        for (uint8_t t : c.types) {
            Bytes one = tlv(t, {t});
            payload.insert(payload.end(), one.begin(), one.end());
        }
        fill_stack_below_with_ones();
        EXPECT_EQ(bed.decode(payload).status, c.status) << testing::PrintToString(c.types);
    }
}

// A TLV that goes back in list order may carry nothing (an array whose
// count comes from the TLV's length, here empty): the arrivals read back
// from the payload end before its header, so it is no repeat of itself.
TEST(TlvLookup, EmptyTlvGoingBackIsNoRepeatOfItself) {
    DecodeBed bed;
    bed.message(16, TlvList()
                        .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                        .optional(0x11, 5,
                                  desc(var_array(ZEL_IDL_T_PLAIN_1, 12, 4, 4,
                                                 ZEL_IDL_F_COUNT_FROM_TLV)))
                        .optional(0x12, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 2))));
    const Bytes empty = tlv(0x11, {});
    struct Case {
        Bytes payload;
        int32_t status;
    };
    const Case cases[] = {
        {cat({tlv(1, {1}), tlv(0x12, {2}), empty}), ZEL_IDL_OK},
        {cat({tlv(1, {1}), tlv(0x12, {2}), empty, empty}), ZEL_IDL_E_TLV_REPEATED},
        {cat({tlv(1, {1}), tlv(0x12, {2}), tlv(0x30, {}), empty}), ZEL_IDL_OK},
    };
    for (const Case &c : cases) {
        fill_stack_below_with_ones();
        Decoded d = bed.decode(c.payload);
        EXPECT_EQ(d.status, c.status) << testing::PrintToString(c.payload);
        if (c.status == ZEL_IDL_OK) {
            EXPECT_EQ(d.c[7], 1) << "the array's valid flag";
        }
    }
}

// Decodes each payload through a message whose TLV list is the raw bytes
// given, which may hold what a table generator would never write; each must
// leave its status and structure, and nothing outside the structure.
struct RawListCase {
    Bytes payload;
    int32_t status;
    Bytes c;
};

void expect_raw_list_cases(const Bytes &list, uint32_t c_size,
                           const std::vector<RawListCase> &cases) {
    DecodeBed bed;
    bed.c_size = c_size;
    bed.svc.message(0, 1, 0, bed.tt.add_message(c_size, list));
    for (const RawListCase &c : cases) {
        Decoded got = bed.decode(c.payload);
        EXPECT_EQ(got.status, c.status) << testing::PrintToString(c.payload);
        EXPECT_EQ(got.c, c.c) << testing::PrintToString(c.payload);
        EXPECT_TRUE(got.guards_intact);
    }
}

// A mandatory scalar at the guess is matched by its entry's first two bytes
// at once: the header's unread bits 4 and 5 must not stop a match, and an
// optional entry must never pass for a mandatory one, even when a TLV's type
// has the OPTIONAL bit's value and the entry's type byte looks like a
// scalar's type code.
TEST(TlvLookup, MandatoryScalarsAtTheGuessMatchByTheirHeadersOnly) {
    // Mandatory 1 (u8 at 0) with bits 4 and 5 set, mandatory 3 (u16 at 2)
    // with bit 5 set, then optional type 2 with flag distance 1 (u32 at 8,
    // its flag at 7).
    const Bytes list = {0x31, ZEL_IDL_T_PLAIN_1, 0,  0x23, ZEL_IDL_T_PLAIN_2, 2,
                        0xC1, 0x02, ZEL_IDL_T_PLAIN_4, 8};
    expect_raw_list_cases(
        list, 12,
        {
            {cat({tlv(1, {0xA1}), tlv(3, {0xB1, 0xB2})}), ZEL_IDL_OK,
             {0xA1, 0, 0xB1, 0xB2, 0, 0, 0, 0, 0, 0, 0, 0}},
            // 0x41 is the optional entry's header less LAST: a type of its
            // own, unlisted, passed over.
            {cat({tlv(1, {0xA1}), tlv(3, {0xB1, 0xB2}), tlv(0x41, {1, 2, 3, 4})}), ZEL_IDL_OK,
             {0xA1, 0, 0xB1, 0xB2, 0, 0, 0, 0, 0, 0, 0, 0}},
            {cat({tlv(1, {0xA1}), tlv(3, {0xB1, 0xB2}), tlv(2, {1, 2, 3, 4})}), ZEL_IDL_OK,
             {0xA1, 0, 0xB1, 0xB2, 0, 0, 0, 1, 1, 2, 3, 4}},
            {cat({tlv(1, {0xA1}), tlv(0x43, {0xB1, 0xB2})}), ZEL_IDL_E_TLV_MISSING,
             {0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
            {cat({tlv(1, {0xA1, 0xA2})}), ZEL_IDL_E_LENGTH,
             {0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        });
}

// A list of mandatory scalars ends at its LAST entry, whatever its table
// holds after it: once the last entry has matched, a TLV that follows is
// looked up in the list itself, never in the bytes past its end. Here they
// look like one more mandatory u8 of type 1, at the structure's byte 4.
TEST(TlvLookup, MandatoryScalarsStopAtTheListsLastEntry) {
    const Bytes list = {0x01, ZEL_IDL_T_PLAIN_1, 0, 0x82, ZEL_IDL_T_PLAIN_2, 2,
                        0x01, ZEL_IDL_T_PLAIN_1, 4};
    expect_raw_list_cases(
        list, 6,
        {
            {cat({tlv(1, {0xA1}), tlv(2, {0xB1, 0xB2})}), ZEL_IDL_OK,
             {0xA1, 0, 0xB1, 0xB2, 0, 0}},
            {cat({tlv(2, {0xB1, 0xB2})}), ZEL_IDL_E_TLV_MISSING, {0, 0, 0xB1, 0xB2, 0, 0}},
            {cat({tlv(1, {0xA1}), tlv(2, {0xB1, 0xB2}), tlv(1, {0xC1})}),
             ZEL_IDL_E_TLV_REPEATED, {0xA1, 0, 0xB1, 0xB2, 0, 0}},
            {cat({tlv(1, {0xA1}), tlv(2, {0xB1, 0xB2}), tlv(0x20, {0xC1})}), ZEL_IDL_OK,
             {0xA1, 0, 0xB1, 0xB2, 0, 0}},
            {cat({tlv(1, {0xA1}), tlv(2, {0xB1, 0xB2}), tlv(2, {0xC1, 0xC2})}),
             ZEL_IDL_E_TLV_REPEATED, {0xA1, 0, 0xB1, 0xB2, 0, 0}},
        });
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
            fill_stack_below_with_ones();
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

// The decoding step by step, for lists of u16 values: the TLVs in payload
// order, each header checked against the bytes left, each type looked up
// from the list's start with the exported lookup; a listed type arriving
// again fails with -44, an unlisted one below 16 with -49, other unlisted
// ones are passed over; a listed TLV raises its valid flag, then needs two
// value bytes and no more (-45 otherwise); then the exported mandatory
// check, which a response skips when its TLV 2 began with a non-zero byte.
// After a failure the structure holds what came before it.
struct Outcome {
    int32_t status;
    Bytes c;
};

Outcome reference_decode(const Bytes &list, uint32_t c_size, const Bytes &payload,
                         uint32_t kind) {
    Outcome out{ZEL_IDL_OK, Bytes(c_size, 0)};
    auto failed = [&out](int32_t status) { return Outcome{status, out.c}; };
    uint8_t seen[256] = {};
    uint8_t result = 0;
    size_t at = 0;
    size_t left = payload.size();
    while (left != 0) {
        if (left < 3) return failed(ZEL_IDL_E_LENGTH);
        const uint8_t t = payload[at];
        const size_t length = payload[at + 1] | payload[at + 2] << 8;
        at += 3;
        left -= 3;
        if (length > left) return failed(ZEL_IDL_E_LENGTH);
        const uint8_t *value = payload.data() + at;
        at += length;
        left -= length;
        uint32_t mode = 0;
        const uint8_t *d = zel_idl_decode_find_tlv(list.data(), t, &mode);
        if (d == nullptr) {
            if (t < 16) return failed(ZEL_IDL_E_TLV_UNKNOWN);
            continue;
        }
        if (seen[t]) return failed(ZEL_IDL_E_TLV_REPEATED);
        seen[t] = 1;
        if (kind == 1 && t == 2) result = length != 0 ? value[0] : 0;
        uint32_t offset = (d[0] & ZEL_IDL_F_OFFSET16) != 0 ? d[1] | d[2] << 8 : d[1];
        if (mode != 0) out.c[offset - mode] = 1;
        if (length < 2) return failed(ZEL_IDL_E_LENGTH);
        out.c[offset] = value[0];
        out.c[offset + 1] = value[1];
        if (length > 2) return failed(ZEL_IDL_E_LENGTH);
    }
    if (result != 0) return out;
    out.status = under_frame([&](zel_idl_error_frame *frame) {
        zel_idl_decode_verify_mandatory(list.data(), seen, frame);
    });
    return out;
}

uint8_t value_byte(size_t position) { return static_cast<uint8_t>(0xC0 ^ position); }

// The TLVs of `types` with u16 values, TLV 2's low byte 0 or 1 at random;
// now and then a value one byte short or long, and now and then the
// payload cut short anywhere.
Bytes payload_of(const std::vector<uint8_t> &types, std::mt19937 &rng) {
    Bytes payload;
    for (size_t i = 0; i < types.size(); ++i) {
        Bytes value = {types[i] == 2 ? static_cast<uint8_t>(rng() % 2) : types[i], value_byte(i)};
        switch (rng() % 64) {
            case 0: value.pop_back(); break;
            case 1: value.push_back(0x77); break;
            default: break;
        }
        Bytes one = tlv(types[i], value);
        payload.insert(payload.end(), one.begin(), one.end());
    }
    if (!payload.empty() && rng() % 12 == 0) payload.resize(rng() % payload.size());
    return payload;
}

// Arrivals of every kind: a random part of the listed types in list order,
// reversed or shuffled, with now and then an unlisted type (low or high,
// the high ones perhaps twice) or a listed one again, anywhere.
std::vector<uint8_t> random_arrivals(std::mt19937 &rng, const std::vector<uint8_t> &listed,
                                     const std::vector<uint8_t> &unlisted_high) {
    std::vector<uint8_t> types;
    for (uint8_t t : listed)
        if (rng() % 10 < 7) types.push_back(t);
    switch (rng() % 3) {
        case 0: break;
        case 1: std::reverse(types.begin(), types.end()); break;
        default: std::shuffle(types.begin(), types.end(), rng);
    }
    auto insert_anywhere = [&](uint8_t t) {
        types.insert(types.begin() + static_cast<long>(rng() % (types.size() + 1)), t);
    };
    if (!unlisted_high.empty() && rng() % 3 == 0)
        insert_anywhere(unlisted_high[rng() % unlisted_high.size()]);
    if (!unlisted_high.empty() && rng() % 5 == 0)
        insert_anywhere(unlisted_high[rng() % unlisted_high.size()]);
    if (rng() % 8 == 0) insert_anywhere(static_cast<uint8_t>(4 + rng() % 10));  // low, unlisted
    if (rng() % 6 == 0 && !types.empty()) insert_anywhere(types[rng() % types.size()]);
    return types;
}

void expect_decoder_agrees_with_reference(const TlvList &list, uint32_t c_size,
                                          const std::vector<uint8_t> &listed,
                                          const std::vector<uint8_t> &unlisted_high,
                                          int payloads, uint32_t seed, uint32_t kind = 0) {
    DecodeBed bed;
    bed.message(c_size, list, kind);
    const Bytes list_bytes = list.bytes();
    std::mt19937 rng(seed);
    for (int n = 0; n < payloads; ++n) {
        Bytes payload = payload_of(random_arrivals(rng, listed, unlisted_high), rng);
        Outcome want = reference_decode(list_bytes, c_size, payload, kind);
        Decoded got = bed.decode(payload, kind);
        std::string bytes;
        for (uint8_t b : payload) bytes += std::to_string(b) + " ";
        ASSERT_EQ(got.status, want.status) << "payload " << bytes;
        ASSERT_EQ(got.c, want.c) << "payload " << bytes;
        ASSERT_TRUE(got.guards_intact);
    }
}

// Mandatory 1 to 3, then optional 0x10 to 0x1B and 0x20, the last at a
// 16-bit offset, each a u16 with its valid flag 2 bytes before it.
TEST(TlvLookup, DecodingAgreesWithTheStepByStepOneInAnyArrivalOrder) {
    TlvList list;
    std::vector<uint8_t> listed = {1, 2, 3};
    for (uint32_t i = 0; i < 3; ++i) list.mandatory(1 + i, desc(plain(ZEL_IDL_T_PLAIN_2, 2 * i)));
    for (uint32_t k = 0; k < 12; ++k) {
        list.optional(0x10 + k, 2, desc(plain(ZEL_IDL_T_PLAIN_2, 8 + 4 * k)));
        listed.push_back(static_cast<uint8_t>(0x10 + k));
    }
    list.optional(0x20, 2, desc(plain(ZEL_IDL_T_PLAIN_2, 300)));
    listed.push_back(0x20);
    expect_decoder_agrees_with_reference(list, 302, listed, {0x30, 0x31, 0xFE}, 3000, 3);
    // As a response, whose TLV 2 may excuse the missing ones.
    expect_decoder_agrees_with_reference(list, 302, listed, {0x30, 0x31, 0xFE}, 1000, 4, 1);
}

// The same through a list whose entries pass what the second loop's places
// hold.
TEST(TlvLookup, DecodingAgreesWithTheStepByStepOnePastWhatAPlaceHolds) {
    std::vector<uint8_t> listed = {1};
    for (uint32_t i = 0; i < kFarTypes; ++i) listed.push_back(static_cast<uint8_t>(0x40 + i));
    expect_decoder_agrees_with_reference(far_list(), 4 + 4 * kFarTypes, listed, {0x31, 0x32}, 200,
                                         9);
}

// The same through a list of every type, whose last entries the second
// loop's index does not number.
TEST(TlvLookup, DecodingAgreesWithTheStepByStepOneOverEveryType) {
    std::vector<uint8_t> listed;
    for (uint32_t t = 0; t < 256; ++t) listed.push_back(static_cast<uint8_t>(t));
    expect_decoder_agrees_with_reference(every_type_list(), 4 * 256, listed, {}, 300, 10);
}

}  // namespace
