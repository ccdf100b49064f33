// The shapes as a table generator would describe them.
#include <cstddef>

#include "shapes/shapes.hpp"

namespace bench {

using namespace zel::fx;

namespace {

// Distance from a variable array's C length field to the array.
constexpr uint32_t dist(size_t count_offset, size_t array_offset) {
    // The array must lie after its length field, otherwise the unsigned difference wraps. For
    // item_count at 0 and items at 4 the result is 4.
    return static_cast<uint32_t>(array_offset - count_offset);
}

// Offsets come from offsetof, so the description follows the compiler's padding of SmallMsg. The
// text bound of 32 leaves out the terminator, for which the array has a 33rd byte. The optional
// also gets the distance from its valid flag to its value.
Bytes small_tlvs() {
    return TlvList()
        .mandatory(tlv::kSmallU8, desc(plain(ZEL_IDL_T_PLAIN_1, offsetof(SmallMsg, u8))))
        .mandatory(tlv::kSmallU16, desc(plain(ZEL_IDL_T_PLAIN_2, offsetof(SmallMsg, u16))))
        .mandatory(tlv::kSmallU32, desc(plain(ZEL_IDL_T_PLAIN_4, offsetof(SmallMsg, u32))))
        .mandatory(tlv::kSmallU64, desc(plain(ZEL_IDL_T_PLAIN_8, offsetof(SmallMsg, u64))))
        .mandatory(tlv::kSmallText, desc(string(offsetof(SmallMsg, text), 32)))
        .optional(tlv::kSmallOpt, offsetof(SmallMsg, opt) - offsetof(SmallMsg, opt_valid),
                  desc(plain(ZEL_IDL_T_PLAIN_4, offsetof(SmallMsg, opt))))
        .bytes();
}

// Members carry no TLV type here, unlike the message fields. The label's bound is 15 because its
// 16th byte holds the terminator.
Bytes medium_item_members() {
    return members({desc(plain(ZEL_IDL_T_PLAIN_4, offsetof(MediumItem, id))),
                    desc(plain(ZEL_IDL_T_PLAIN_2, offsetof(MediumItem, flags))),
                    desc(plain(ZEL_IDL_T_PLAIN_1, offsetof(MediumItem, kind))),
                    desc(string(offsetof(MediumItem, label), 15))});
}

// item_type is the number add_type returned for MediumItem. Two constants share a name:
// tlv::kMediumItems is the TLV type 1, while the plain kMediumItems is the array's bound of 8.
Bytes medium_tlvs(uint32_t item_type) {
    TlvList list;
    list.mandatory(tlv::kMediumItems,
                   desc(struct_array(offsetof(MediumMsg, items), struct_ref(0, item_type),
                                     kMediumItems,
                                     dist(offsetof(MediumMsg, item_count),
                                                     offsetof(MediumMsg, items)))));
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        // The offset counts from the start of MediumMsg. With 24-byte items, opt starts at 4 + 8 *
        // 24 = 196, so the value of optional 2 is at 196 + 2 * 8 + 4 = 216 and its TLV type is 18.
        size_t value = offsetof(MediumMsg, opt) + i * sizeof(MediumOptional) +
                       offsetof(MediumOptional, value);
        // The flag is the first member of MediumOptional, so the offset of value within it equals
        // the distance from flag to value.
        list.optional(tlv::kMediumFirstOpt + i, offsetof(MediumOptional, value),
                      desc(plain(ZEL_IDL_T_PLAIN_4, static_cast<uint32_t>(value))));
    }
    return list.bytes();
}

// The counts are u32 in the C structure and 16 bits wide on the wire; the bounds of 4096 and 1024
// fit both. Each array has its own length field directly before it, and dist() ties the two
// together.
Bytes bulk_tlvs() {
    return TlvList()
        .mandatory(tlv::kBulkBytes,
                   desc(var_array(ZEL_IDL_T_PLAIN_1, offsetof(BulkMsg, bytes), kBulkBytes,
                                  dist(offsetof(BulkMsg, byte_count),
                                                offsetof(BulkMsg, bytes)),
                                  ZEL_IDL_F_COUNT16)))
        .mandatory(tlv::kBulkWords,
                   desc(var_array(ZEL_IDL_T_PLAIN_4, offsetof(BulkMsg, words), kBulkWords,
                                  dist(offsetof(BulkMsg, word_count),
                                                offsetof(BulkMsg, words)),
                                  ZEL_IDL_F_COUNT16)))
        .bytes();
}

}  // namespace

std::unique_ptr<Tables> make_shape_service() {
    auto s = std::make_unique<Tables>();
    // The item type has to be added first, because medium_tlvs() needs its number. The service is
    // created once the table holds all three messages, and each id is then bound to the number its
    // add_message call returned.
    uint32_t item = s->table.add_type(sizeof(MediumItem), medium_item_members());
    uint32_t small = s->table.add_message(sizeof(SmallMsg), small_tlvs());
    uint32_t medium = s->table.add_message(sizeof(MediumMsg), medium_tlvs(item));
    uint32_t bulk = s->table.add_message(sizeof(BulkMsg), bulk_tlvs());
    s->service = std::make_unique<Service>(6, s->table);
    s->service->message(0, kSmallId, 0, small, 64)
        .message(0, kMediumId, 0, medium, 512)
        .message(0, kBulkId, 0, bulk, 8300);
    s->object();
    return s;
}

}  // namespace bench
