// Choices that differ between the targets the library is built for, each a
// named constant keyed on the target. Nothing else in the walkers tests
// the target; a knob says in one line why its targets differ.
#pragma once

#include <cstdint>

namespace zel::knobs {

#if defined(__x86_64__)
// The C library's NUL search uses vector loads here and wins past a few words.
inline constexpr uint32_t kMaxWordSearch = 16;
#else
// Without vector loads in the C library's search, words win on longer texts.
inline constexpr uint32_t kMaxWordSearch = 64;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
// Eight-byte words are one register here.
inline constexpr bool kWideWords = true;
#else
// Eight-byte words take two registers and a 64-bit bit count a runtime call.
inline constexpr bool kWideWords = false;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
// A decoder place held in 64 bits is one register here.
inline constexpr bool kNarrowTopLevelPlaces = false;
#else
// 64-bit places take register pairs; a TLV's top-level places fit 32 bits.
inline constexpr bool kNarrowTopLevelPlaces = true;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
// An aggregate item's place held in 64 bits is one register here.
inline constexpr bool kNarrowItemPlaces = false;
#else
// 64-bit item places take register pairs; a start and a room take 32 bits each.
inline constexpr bool kNarrowItemPlaces = true;
#endif

#if defined(__x86_64__)
// The encoder's framing loop keeps its entry in fewer registers when an
// optional TLV's valid flag is tested inside each form's kernel.
inline constexpr bool kValidFlagFirst = false;
#else
// The flag tested on the offset alone, before the dispatch on the form,
// spares an absent optional TLV the dispatch.
inline constexpr bool kValidFlagFirst = true;
#endif

#if defined(__x86_64__)
// The last entry's flag taken before the TLV spares the encoder's loop a spill.
inline constexpr bool kLastEntryTestedFirst = true;
#else
// The entry header stays in a register; a flag kept apart costs one more.
inline constexpr bool kLastEntryTestedFirst = false;
#endif

#if defined(__x86_64__) || defined(__aarch64__)
// Room is narrower than a place: the header's place shares the value's widening.
inline constexpr bool kHeaderFromValuePlace = true;
#else
// Room and place are one width: the header's place is one subtraction anyway.
inline constexpr bool kHeaderFromValuePlace = false;
#endif

#if defined(__x86_64__)
// One size test for a single item's whole TLV value spares a compare here.
inline constexpr bool kSingleItemFillsValue = true;
#else
// Keeping a too-long value's state costs the loop more than the compare saves.
inline constexpr bool kSingleItemFillsValue = false;
#endif

}  // namespace zel::knobs
