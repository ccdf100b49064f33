// The C structures of the three benchmark shapes, the content every codec
// carries, and the library's tables that describe them.
//
// S, small:  u8, u16, u32, u64 (mandatory), one optional u32 (sent), a
//            16-character text whose bound is 32.
// M, medium: an array of 8 aggregates {u32 id; u16 flags; u8 kind; text of
//            up to 15}, then ten optional u32 of which five are sent.
// B, bulk:   4096 bytes and 1024 u32 words, both variable arrays, full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fixtures.hpp"
#include "zel_idl.h"

namespace bench {

struct SmallMsg {
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    uint8_t opt_valid;
    uint32_t opt;
    char text[33];
};

struct MediumItem {
    uint32_t id;
    uint16_t flags;
    uint8_t kind;
    char label[16];
};

struct MediumOptional {
    uint8_t valid;
    uint32_t value;
};

constexpr uint32_t kMediumOptionals = 10;
constexpr uint32_t kMediumItems = 8;

struct MediumMsg {
    uint32_t item_count;
    MediumItem items[kMediumItems];
    MediumOptional opt[kMediumOptionals];
};

constexpr uint32_t kBulkBytes = 4096;
constexpr uint32_t kBulkWords = 1024;

struct BulkMsg {
    uint32_t byte_count;
    uint8_t bytes[kBulkBytes];
    uint32_t word_count;
    uint32_t words[kBulkWords];
};

// TLV types on the wire, shared by the tables and the hand-written codecs.
namespace tlv {
constexpr uint8_t kSmallU8 = 1, kSmallU16 = 2, kSmallU32 = 3, kSmallU64 = 4, kSmallText = 5,
                  kSmallOpt = 16;
constexpr uint8_t kMediumItems = 1, kMediumFirstOpt = 16;
constexpr uint8_t kBulkBytes = 1, kBulkWords = 2;
}  // namespace tlv

// The one content of each shape; every codec is filled from these.
void fill(SmallMsg *m);
void fill(MediumMsg *m);
void fill(BulkMsg *m);
bool same(const SmallMsg &a, const SmallMsg &b);
bool same(const MediumMsg &a, const MediumMsg &b);
bool same(const BulkMsg &a, const BulkMsg &b);

// Whether optional i of M is sent: every other one.
inline bool medium_opt_sent(uint32_t i) { return i % 2 == 0; }
uint32_t medium_opt_value(uint32_t i);
// Label of item i of M, 12 characters.
const char *medium_label(uint32_t i);
extern const char kSmallText[17];

// The library's description of the shapes: one service, kind 0, ids below.
constexpr uint32_t kSmallId = 1, kMediumId = 2, kBulkId = 3;

// A type table and the service object over it, as one generated unit.
struct Tables {
    zel::fx::TypeTable table;
    std::unique_ptr<zel::fx::Service> service;
    const zel_idl_service_object *object() { return service->object(); }
};

std::unique_ptr<Tables> make_shape_service();

}  // namespace bench
