// The services every fuzz target, the corpus generator and the dictionary
// generator work on.
//
// Together their messages hold every type code and every descriptor flag and
// combination that generated tables carry: one-, two- and three-byte flags,
// 1/2/3-byte offsets (and OFFSET16 with OFFSET24), fixed and variable arrays
// with every count source, split arrays, wide strings, signed and unsigned
// enums, aggregates nested three levels deep across three type table objects,
// arrays of aggregates, value checks that return every kind of result,
// optional TLVs with valid-flag distances 0 to 15, a service chain of three
// (revision 6, then 5, then an old revision-3 object that ends after its
// type_table field), and responses with the type-2 TLV.
#pragma once

#include <cstdint>
#include <vector>

#include "zel_idl.h"

namespace zel::fuzz {

struct FuzzMessage {
    const char *name;
    const zel_idl_service_object *service;  // where the lookup starts
    uint32_t kind;
    uint32_t msg_id;
    uint32_t c_struct_size;
    const uint8_t *tlv_list;                  // as the lookup finds it
    const zel_idl_type_table_object *table;   // the object that holds the message
    // Every field, valid flag and C length field lies inside c_struct_size.
    // Only such messages may be encoded from caller bytes: the encoder trusts
    // the tables and reads where they say.
    bool conforming;
    // Every value check of the message accepts every value, so a decoded
    // structure encodes again and the round trip must close.
    bool round_trip;
};

// The magic low bytes that make the fixtures' reacting value checks return
// something other than "accept". Any other value is accepted.
enum : uint8_t {
    kVcReplace = 0xA1,   // -1, the item becomes kVcReplacement bytes
    kVcReject = 0xA2,    // -2
    kVcStatus5 = 0xA3,   // 5, decode returns 5
    kVcStatus200 = 0xA4, // 200, decode returns -56
    kVcStatus256 = 0xA5, // 256, decode returns 1
    kVcMinus3 = 0xA6,    // -3, treated as accept
    kVcStatus127 = 0xA7, // 127
    kVcReplacement = 0x5A,
};

// The statuses a decode of a listed fixture message may return.
bool is_expected_decode_status(int32_t status);

// Built once per process; the objects never move.
const std::vector<FuzzMessage> &fuzz_messages();
// The subsets the encode and round-trip targets pick from.
const std::vector<const FuzzMessage *> &conforming_messages();
const std::vector<const FuzzMessage *> &round_trip_messages();

// The revision-6 child, its revision-5 parent and the short revision-3
// object at the end of the chain, for the query target.
struct FuzzChain {
    zel_idl_service_object *child;
    zel_idl_service_object *parent;
    zel_idl_service_object *old;  // only its first fields exist
    zel_idl_service_object *spare;  // a second revision-6 service, no parent
};
const FuzzChain &fuzz_chain();

}  // namespace zel::fuzz
