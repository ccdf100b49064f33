// The table verifier: one broken table per rule, each with the status and
// the location the report must give; sound tables (the example services, a
// message of every element form) pass, and the largest encoding the
// verifier computes is the one the encoder reaches.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "example_service.h"
#include "fixtures.hpp"
#include "table_builder.hpp"
#include "zel_idl_verify.h"

namespace {

using namespace zel::fx;

// Builds small service tables in memory, runs the verifier over them and compares its report with
// what the tables were made to say. The broken ones are rows of one array: a row's function fills
// a fresh builder, the parameterized test verifies it, and the row's location is matched field by
// field against the report. The remaining tests go the other way, with sound tables that must
// pass, length limits set to the exact byte and checked against the encoder, and runs that bound
// the verifier's work or share tables between threads. This constant marks a report field that
// does not apply to the rule that broke.
constexpr uint32_t kNone = ZEL_IDL_VERIFY_NONE;

// Where the report must say the rule breaks. The defaults are those of a
// rule inside message (0, 1), the only message of most cases.
struct Where {
    uint32_t chain_depth = 0;
    uint32_t kind = 0;
    uint32_t msg_id = 1;
    // Position in the index of the message's kind, counted from 0. It differs from the id: the
    // duplicate-id case expects id 5 at position 1.
    uint32_t index_position = 0;
    uint32_t tlv_type = kNone;
    // Position in the TLV list, counted from 0. It can be set while the type is kNone, as when the
    // list runs out where entry 1 should start.
    uint32_t tlv_entry = kNone;
    // Member positions followed from the TLV's aggregate inwards, so {1} is the second member of
    // the outermost aggregate. Empty when the rule breaks in the TLV list or in an aggregate's
    // list as a whole.
    std::vector<uint32_t> path = {};
    uint32_t type_index = kNone;  // kNone: the TLV list (or no list)
    // Counted from the start of the list that type_index selects, not from the start of the table.
    // With kNone the test also expects a null table pointer.
    uint32_t byte_offset = kNone;
};

// For rules about a whole service object: only the depth in the parent chain locates them, so the
// message fields are cleared.
Where service_level(uint32_t depth = 0) {
    return Where{.chain_depth = depth, .kind = kNone, .msg_id = kNone, .index_position = kNone};
}
Where message_level() { return Where{}; }
// The offset counts within the message's TLV list. A mandatory header takes one byte and an
// optional one two, so the first descriptor lies at 1 or 2.
Where in_tlv(uint32_t type, uint32_t entry, uint32_t offset) {
    return Where{.tlv_type = type, .tlv_entry = entry, .byte_offset = offset};
}
// The offset counts within the member list of type_index, while type and entry still name the TLV
// through which that aggregate was reached.
Where in_type(uint32_t type, uint32_t entry, std::vector<uint32_t> path, uint32_t type_index,
              uint32_t offset) {
    return Where{.tlv_type = type, .tlv_entry = entry, .path = std::move(path),
                 .type_index = type_index, .byte_offset = offset};
}

// One row of the table of broken cases. The text in `what` also becomes the test's name once its
// punctuation is replaced, so two rows must still differ after that. `build` is a plain function
// pointer, which is why the lambdas below capture nothing.
struct Slip {
    const char *what;
    int32_t status;
    void (*build)(Tables &);
    Where where;
};

// Gives the value-check array a non-null entry, so that a case using it breaks the rule it is
// about and not the one on null entries.
int32_t accept_all(void *) { return ZEL_IDL_VC_ACCEPT; }

// A list whose only entry is mandatory TLV 1: header at byte 0, descriptor at byte 1. That is why
// so many cases below expect in_tlv(1, 0, 1).
Bytes one(Elem e) { return TlvList().mandatory(1, desc(e)).bytes(); }

// Each case builds the smallest tables that break one rule, at a place
// the location names.
const Slip kSlips[] = {
    // Service objects and the chain.
    {"table_revision 7", ZEL_IDL_E_TBL_REVISION,
     [](Tables &t) {
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)));
         t.patch = [](zel_idl_service_object *s) { s->table_revision = 7; };
     },
     service_level()},
    {"a parent of revision 0", ZEL_IDL_E_TBL_REVISION,
     [](Tables &t) {
         // The child itself is left sound, so the verifier has to follow the link and report depth
         // 1 with the parent as the service.
         t.service.parent(&t.parent);
         t.parent.object()->table_revision = 0;
     },
     service_level(1)},
    {"a counted kind without an index", ZEL_IDL_E_TBL_MISSING,
     [](Tables &t) {
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)));
         // The kind keeps its count of one while its index pointer goes away. The report can name
         // the kind but no message, since there is no entry to read an id from.
         t.patch = [](zel_idl_service_object *s) { s->msg_index[0] = nullptr; };
     },
     Where{.msg_id = kNone, .index_position = kNone}},
    {"the same id twice in one kind", ZEL_IDL_E_TBL_ID_ORDER,
     [](Tables &t) {
         // Ids must rise strictly within a kind, so the second entry, position 1, is the one
         // reported.
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)), 0, 5);
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)), 0, 5);
     },
     Where{.msg_id = 5, .index_position = 1}},
    {"a msg_ref slot with no table", ZEL_IDL_E_TBL_SLOT,
     [](Tables &t) {
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)));
         t.patch = [](zel_idl_service_object *s) {
             const_cast<zel_idl_msg_index_entry *>(s->msg_index[0])[0].msg_ref = 0x3000;
         };
     },
     message_level()},
    {"a message number past the messages", ZEL_IDL_E_TBL_MESSAGE_NUMBER,
     [](Tables &t) {
         // Only one message exists, so number 9 names none. The index entry is still readable,
         // hence a location with its id and position.
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)));
         t.patch = [](zel_idl_service_object *s) {
             const_cast<zel_idl_msg_index_entry *>(s->msg_index[0])[0].msg_ref = 0x0009;
         };
     },
     message_level()},
    {"more index entries than own messages", ZEL_IDL_E_TBL_MESSAGE_COUNT,
     [](Tables &t) {
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)));
         // The index now has two entries, one in each of two kinds, but the table holds one
         // message. The totals disagree rather than a single entry, so the location is the
         // service.
         t.service.message(1, 1, 0, 0, 0xFFFF);  // a second entry, the same message
     },
     service_level()},
    {"max_msg_len one below the largest encoding", ZEL_IDL_E_TBL_MAX_MSG_LEN,
     [](Tables &t) { t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)), 0, 1, 6); }, message_level()},
    {"max_service_len below a message's largest encoding", ZEL_IDL_E_TBL_MAX_SERVICE_LEN,
     [](Tables &t) {
         // The largest encoding is 7 bytes, a 3-byte TLV header and 4 of value. The message's own
         // limit is left alone, so only the service-wide limit of 6 is too small.
         t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)));
         t.max_service_len = 6;
     },
     service_level()},
    {"a parent chain that loops", ZEL_IDL_E_TBL_CHAIN_CYCLE,
     [](Tables &t) {
         // The service is at depth 0 and its parent at depth 1. The parent's link leads back to
         // the service, so depth 1 is where the loop closes and what the report names.
         t.service.parent(&t.parent);
         t.parent.parent(&t.service);
     },
     service_level(1)},

    // TLV lists.
    {"an entry header with bit 4 set", ZEL_IDL_E_TBL_LIST_HEADER,
     [](Tables &t) { t.message(4, Bytes{0x91, ZEL_IDL_T_PLAIN_4, 0}); }, in_tlv(1, 0, 0)},
    {"a mandatory TLV after an optional one", ZEL_IDL_E_TBL_LIST_ORDER,
     [](Tables &t) {
         // The decoder's mandatory check stops at the first optional entry, so a mandatory one
         // behind it would go unchecked. The optional entry takes 4 bytes (two of header, two of
         // descriptor), which puts the offending header at 4.
         t.message(2, TlvList()
                          .optional(0x10, 0, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                          .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 1)))
                          .bytes());
     },
     in_tlv(1, 1, 4)},
    {"a type listed twice", ZEL_IDL_E_TBL_TLV_TWICE,
     [](Tables &t) {
         // A lookup returns the first match, so the second entry could not be reached. Each entry
         // is 3 bytes long, so its header is at 3.
         t.message(2, TlvList()
                          .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                          .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 1)))
                          .bytes());
     },
     in_tlv(1, 1, 3)},
    {"no last-entry mark within the list", ZEL_IDL_E_TBL_LIST_END,
     [](Tables &t) { t.message(4, Bytes{0x01, ZEL_IDL_T_PLAIN_4, 0}); },
     Where{.tlv_entry = 1, .byte_offset = 3}},
    {"a list shorter than its bounds say", ZEL_IDL_E_TBL_LIST_LENGTH,
     [](Tables &t) { t.message(4, Bytes{0x81, ZEL_IDL_T_PLAIN_4, 0, 0}); },
     Where{.byte_offset = 3}},
    {"a TLV value beyond 65535 bytes", ZEL_IDL_E_TBL_TLV_TOO_LONG,
     [](Tables &t) { t.message(72000, one(fixed_array(ZEL_IDL_T_PLAIN_8, 0, 9000))); },
     in_tlv(1, 0, 1)},

    // Descriptors: the flag combinations.
    {"VARLEN without ARRAY", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) {
         t.message(4, one(Elem{.type = ZEL_IDL_T_PLAIN_4, .flags = ZEL_IDL_F_VARLEN}));
     },
     in_tlv(1, 0, 1)},
    {"COUNT16 with COUNT32", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) {
         // A sound message comes first, so the report must point at id 2 and position 1 instead of
         // the defaults. The offset still starts from the second message's own list.
         t.message(4, one(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 4)));
         t.message(4, one(Elem{.type = ZEL_IDL_T_PLAIN_1,
                               .flags = ZEL_IDL_F_ARRAY | ZEL_IDL_F_COUNT16 | ZEL_IDL_F_COUNT32,
                               .bound = 4}),
                   0, 2);
     },
     Where{.msg_id = 2, .index_position = 1, .tlv_type = 1, .tlv_entry = 0, .byte_offset = 1}},
    {"a string without VARLEN", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) { t.message(4, one(fixed_text(0, 3))); }, in_tlv(1, 0, 1)},
    {"a wide string of 4-byte units", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) {
         // Only the unit size is changed. The 16 bytes hold three 4-byte units and a terminator,
         // so the flags rule breaks and not the extent rule.
         Elem e = wide_string(0, 3);
         e.type = ZEL_IDL_T_PLAIN_4;
         t.message(16, one(e));
     },
     in_tlv(1, 0, 1)},
    {"a split string", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) { t.message(8, one(string(0, 3, ZEL_IDL_F_SPLIT_DATA))); }, in_tlv(1, 0, 1)},
    {"a split count with a value check", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) {
         // The value check is a registered, non-null one, and the length field at 0 and the items
         // at 4 to 7 fit the 8 bytes. Only the combination of flags is wrong.
         Elem e = var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4, ZEL_IDL_F_SPLIT_COUNT);
         e.value_check = t.own.add_value_check(accept_all);
         t.message(8, one(e));
     },
     in_tlv(1, 0, 1)},
    {"two count sources", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) {
         // Both flags say where the count comes from, the TLV's length or an earlier split count,
         // and an element can have one source.
         t.message(8, one(var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4,
                                    ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA)));
     },
     in_tlv(1, 0, 1)},
    {"UNSIGNED on a plain element", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) {
         t.message(4, one(Elem{.type = ZEL_IDL_T_PLAIN_4, .flags = ZEL_IDL_F_UNSIGNED}));
     },
     in_tlv(1, 0, 1)},
    {"a reserved flag bit", ZEL_IDL_E_TBL_FLAGS,
     [](Tables &t) { t.message(4, one(Elem{.type = ZEL_IDL_T_PLAIN_4, .flags = 0x010000})); },
     in_tlv(1, 0, 1)},

    // Descriptors: widths, marker, references.
    {"a bound the list has no byte for", ZEL_IDL_E_TBL_TRUNCATED,
     [](Tables &t) { t.message(4, Bytes{0x81, ZEL_IDL_T_PLAIN_1 | ZEL_IDL_F_ARRAY, 0}); },
     in_tlv(1, 0, 1)},
    {"an end-of-struct byte as a TLV's element", ZEL_IDL_E_TBL_MARKER,
     [](Tables &t) { t.message(4, Bytes{0x81, ZEL_IDL_END_OF_STRUCT, 0}); }, in_tlv(1, 0, 1)},
    {"a value-check index past the array", ZEL_IDL_E_TBL_VALUE_CHECK,
     [](Tables &t) {
         // One function is registered so that the array exists and holds a single entry; index 3
         // is then past its end.
         t.own.add_value_check(accept_all);
         Elem e = plain(ZEL_IDL_T_PLAIN_4, 0);
         e.value_check = 3;
         t.message(4, one(e));
     },
     in_tlv(1, 0, 1)},
    {"a value-check entry that is null", ZEL_IDL_E_TBL_VALUE_CHECK,
     [](Tables &t) {
         // Here the index is valid and the entry it selects is null, the other way a value check
         // can fail to resolve.
         Elem e = plain(ZEL_IDL_T_ENUM_2, 0);
         e.value_check = t.own.add_value_check(nullptr);
         t.message(4, one(e));
     },
     in_tlv(1, 0, 1)},
    {"a struct reference to an empty slot", ZEL_IDL_E_TBL_SLOT,
     [](Tables &t) { t.message(4, one(structure(0, struct_ref(4, 0)))); }, in_tlv(1, 0, 1)},
    {"a type index past the types", ZEL_IDL_E_TBL_TYPE_INDEX,
     [](Tables &t) {
         // Slot 0 holds a table, but with one type in it, so index 5 names none. The location
         // stays at the TLV's descriptor, which holds the reference, because there is no member
         // list to point into.
         t.own.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0))}));
         t.message(4, one(structure(0, struct_ref(0, 5))));
     },
     in_tlv(1, 0, 1)},

    // Split arrays and count-from-length elements.
    {"split data without its count", ZEL_IDL_E_TBL_SPLIT,
     [](Tables &t) {
         // The layout is sound: length field at 0, two 4-byte items at 4 to 11, 12 bytes in all.
         // What is missing is an earlier entry that carries the count.
         t.message(12, one(var_array(ZEL_IDL_T_PLAIN_4, 4, 2, 4, ZEL_IDL_F_SPLIT_DATA)));
     },
     in_tlv(1, 0, 1)},
    {"a split count without its data", ZEL_IDL_E_TBL_SPLIT,
     [](Tables &t) {
         // The list ends right after the count, with no data to follow it. The first entry takes 3
         // bytes and the second header one, so the count's descriptor is at 4.
         t.message(12, TlvList()
                           .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                           .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_4, 8, 1, 4,
                                                        ZEL_IDL_F_SPLIT_COUNT)))
                           .bytes());
     },
     in_tlv(2, 1, 4)},
    {"split data before its count", ZEL_IDL_E_TBL_SPLIT,
     [](Tables &t) {
         // Both halves agree on the array and its length field; only their order is wrong. The
         // report names the first entry, because the data stands there before any count.
         t.message(12, TlvList()
                           .mandatory(1, desc(var_array(ZEL_IDL_T_PLAIN_4, 4, 2, 4,
                                                        ZEL_IDL_F_SPLIT_DATA)))
                           .mandatory(2, desc(var_array(ZEL_IDL_T_PLAIN_4, 4, 2, 4,
                                                        ZEL_IDL_F_SPLIT_COUNT)))
                           .bytes());
     },
     in_tlv(1, 0, 1)},
    {"split count and data on different length fields", ZEL_IDL_E_TBL_SPLIT,
     [](Tables &t) {
         // The count's length field is at 8 - 4 = 4 and the data's at 16 - 4 = 12. The report
         // points at the second member, whose descriptor starts at 5, after the five bytes of the
         // first.
         t.own.add_type(24, members({desc(var_array(ZEL_IDL_T_PLAIN_4, 8, 1, 4,
                                                    ZEL_IDL_F_SPLIT_COUNT)),
                                     desc(var_array(ZEL_IDL_T_PLAIN_4, 16, 2, 4,
                                                    ZEL_IDL_F_SPLIT_DATA))}));
         t.message(24, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {1}, 0, 5)},
    {"a count-from-length member before another", ZEL_IDL_E_TBL_COUNT_FROM_TLV,
     [](Tables &t) {
         // Such a member takes the bytes left in the TLV as its own. With another member behind
         // it, the length no longer tells how many are its items.
         t.own.add_type(12, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 4,
                                                    ZEL_IDL_F_COUNT_FROM_TLV)),
                                     desc(plain(ZEL_IDL_T_PLAIN_1, 8))}));
         t.message(12, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {0}, 0, 0)},
    {"an array of aggregates that end in a count-from-length member",
     ZEL_IDL_E_TBL_COUNT_FROM_TLV,
     [](Tables &t) {
         // The aggregate is sound by itself, as the member comes last. In an array the first item
         // would be followed by the second, so the array's descriptor is reported, not the type.
         // The size is right: 4 + 2 * 12 = 28.
         t.own.add_type(12, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                     desc(var_array(ZEL_IDL_T_PLAIN_1, 8, 4, 4,
                                                    ZEL_IDL_F_COUNT_FROM_TLV))}));
         t.message(28, one(struct_array(4, struct_ref(0, 0), 2, 4)));
     },
     in_tlv(1, 0, 1)},

    // Aggregates.
    {"an aggregate that contains itself", ZEL_IDL_E_TBL_TYPE_CYCLE,
     [](Tables &t) {
         // Type 0 has an array of type 0 as its second member. Its size could not work either,
         // since 8 + 2 * 24 is 56 and not 24, so the cycle has to be reported ahead of the extent
         // rule.
         t.own.add_type(24, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                     desc(struct_array(8, struct_ref(0, 0), 2, 4))}));
         t.message(24, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {1}, 0, 2)},
    {"aggregates nested 17 deep", ZEL_IDL_E_TBL_NESTING,
     [](Tables &t) {
         // Types 0 to 15 each hold the next one and type 16 ends the chain, which makes 17 levels.
         // The path has 16 zeros, one member position for each type from 0 to 15, and type 15
         // holds the reference that goes too deep.
         for (uint32_t i = 0; i < 16; ++i)
             t.own.add_type(1, members({desc(structure(0, struct_ref(0, i + 1)))}));
         t.own.add_type(1, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0))}));
         t.message(1, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, std::vector<uint32_t>(16, 0), 15, 0)},
    {"arrays of arrays of aggregates that take no payload bytes", ZEL_IDL_E_TBL_WORK,
     [](Tables &t) {
         // No size rule can catch these, as everything takes 0 bytes. The steps are what count:
         // 65535 * 65535 is 4294836225 for a single message.
         t.own.add_type(0, members({desc(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 0))}));
         t.own.add_type(0, members({desc(fixed_array(ZEL_IDL_T_STRUCT, 0, 65535))}));
         Elem e = fixed_array(ZEL_IDL_T_STRUCT, 0, 65535);
         e.struct_ref = struct_ref(0, 1);
         t.message(4, one(e));
     },
     in_tlv(1, 0, 1)},
    {"an aggregate with no member", ZEL_IDL_E_TBL_EMPTY_TYPE,
     [](Tables &t) {
         // The list holds nothing but its marker, so the location is offset 0 with an empty path:
         // there is no member to name.
         t.own.add_type(4, members({}));
         t.message(4, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {}, 0, 0)},
    {"a member list without its marker", ZEL_IDL_E_TBL_LIST_END,
     [](Tables &t) {
         // Written as raw bytes because members() adds the marker itself. Offset 2 is the end of
         // the list, where the marker was due.
         t.own.add_type(4, Bytes{ZEL_IDL_T_PLAIN_4, 0});
         t.message(4, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {}, 0, 2)},
    {"a member list shorter than its bounds say", ZEL_IDL_E_TBL_LIST_LENGTH,
     [](Tables &t) {
         // The marker at byte 2 ends the list, yet its bounds cover 4 bytes. The first byte left
         // over, at 3, is the one reported.
         t.own.add_type(4, Bytes{ZEL_IDL_T_PLAIN_4, 0, ZEL_IDL_END_OF_STRUCT, 0});
         t.message(4, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {}, 0, 3)},

    // Layout.
    {"a field past the structure's end", ZEL_IDL_E_TBL_EXTENT,
     [](Tables &t) { t.message(8, one(plain(ZEL_IDL_T_PLAIN_4, 6))); }, in_tlv(1, 0, 1)},
    {"a valid flag before the structure", ZEL_IDL_E_TBL_EXTENT,
     [](Tables &t) {
         // The flag would lie at 1 - 3 = -2. The descriptor follows a two-byte optional header,
         // hence offset 2.
         t.message(8, TlvList().optional(0x10, 3, desc(plain(ZEL_IDL_T_PLAIN_1, 1))).bytes());
     },
     in_tlv(0x10, 0, 2)},
    {"a length field before the structure", ZEL_IDL_E_TBL_EXTENT,
     [](Tables &t) { t.message(8, one(var_array(ZEL_IDL_T_PLAIN_1, 2, 4, 4))); },
     in_tlv(1, 0, 1)},
    {"a text whose terminator lies past the end", ZEL_IDL_E_TBL_EXTENT,
     [](Tables &t) { t.message(4, one(string(0, 4))); }, in_tlv(1, 0, 1)},
    {"a member past its aggregate's c_size", ZEL_IDL_E_TBL_EXTENT,
     [](Tables &t) {
         // The second member ends at 2 + 4 = 6, past the c_size of 4. The rule is checked against
         // the aggregate's own size, so the location is inside type 0.
         t.own.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_2, 0)),
                                    desc(plain(ZEL_IDL_T_PLAIN_4, 2))}));
         t.message(4, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {1}, 0, 2)},
    {"an array of aggregates past the end", ZEL_IDL_E_TBL_EXTENT,
     [](Tables &t) {
         // Three items of 4 bytes starting at 4 end at 16, and the structure has 12. The type is
         // sound, so the array's descriptor is reported.
         t.own.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0))}));
         t.message(12, one(struct_array(4, struct_ref(0, 0), 3, 4)));
     },
     in_tlv(1, 0, 1)},
    {"two TLVs on the same bytes", ZEL_IDL_E_TBL_OVERLAP,
     [](Tables &t) {
         // The first field covers bytes 0 to 3 and the second bytes 2 and 3. The later of the two
         // entries is reported.
         t.message(4, TlvList()
                          .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                          .mandatory(2, desc(plain(ZEL_IDL_T_PLAIN_2, 2)))
                          .bytes());
     },
     in_tlv(2, 1, 4)},
    {"a valid flag on another TLV's field", ZEL_IDL_E_TBL_OVERLAP,
     [](Tables &t) {
         // The optional field at 4 to 7 is clear of the first; its flag, at 4 - 4 = 0, is not. The
         // descriptor is at 5, after a 3-byte entry and a two-byte header.
         t.message(8, TlvList()
                          .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                          .optional(0x10, 4, desc(plain(ZEL_IDL_T_PLAIN_4, 4)))
                          .bytes());
     },
     in_tlv(0x10, 1, 5)},
    {"a length field inside its own array", ZEL_IDL_E_TBL_OVERLAP,
     [](Tables &t) { t.message(8, one(var_array(ZEL_IDL_T_PLAIN_1, 4, 4, 2))); },
     in_tlv(1, 0, 1)},
    {"two members on the same bytes", ZEL_IDL_E_TBL_OVERLAP,
     [](Tables &t) {
         // The members cover bytes 0 to 3 and 2 to 5. Both lie within the c_size of 8, so the
         // extent rule holds and only the overlap is left to report.
         t.own.add_type(8, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                    desc(plain(ZEL_IDL_T_PLAIN_4, 2))}));
         t.message(8, one(structure(0, struct_ref(0, 0))));
     },
     in_type(1, 0, {1}, 0, 2)},
};

// Turns a report into one line for failure messages. It follows the text pointer and path_len, so
// the report must have been filled by a call to the verifier first.
std::string describe(const zel_idl_verify_report &r) {
    std::string s = std::to_string(r.status) + " \"" + (r.text ? r.text : "") + "\" depth " +
                    std::to_string(r.chain_depth) + " kind " + std::to_string(r.kind) + " id " +
                    std::to_string(r.msg_id) + " tlv " + std::to_string(r.tlv_type) + " path";
    for (uint32_t i = 0; i < r.path_len; ++i) s += " " + std::to_string(r.path[i]);
    return s + " type " + std::to_string(r.type_index) + " at " + std::to_string(r.byte_offset);
}

// GoogleTest finds this overload by the argument's type and uses it to print a parameter;
// otherwise it would dump the bytes of the row.
void PrintTo(const Slip &slip, std::ostream *os) { *os << slip.what; }

class BrokenTable : public ::testing::TestWithParam<Slip> {};

TEST_P(BrokenTable, ReportsTheRuleAndWhereItBreaks) {
    const Slip &slip = GetParam();
    Tables t;
    slip.build(t);
    zel_idl_verify_report r;
    // Fills the report with a pattern that no case expects, so a field the verifier forgets to
    // write fails its comparison instead of matching by luck.
    std::memset(&r, 0xA5, sizeof r);
    const int32_t status = t.verify(&r);
    SCOPED_TRACE(describe(r));
    const Where &w = slip.where;
    EXPECT_EQ(status, slip.status);
    EXPECT_EQ(r.status, slip.status);
    EXPECT_STRNE(r.text, "sound");
    EXPECT_EQ(r.chain_depth, w.chain_depth);
    // No row expects a depth above 1, so the reported object is either the service or its direct
    // parent.
    EXPECT_EQ(r.service, w.chain_depth == 0 ? t.object() : t.parent.object());
    EXPECT_EQ(r.kind, w.kind);
    EXPECT_EQ(r.msg_id, w.msg_id);
    EXPECT_EQ(r.index_position, w.index_position);
    EXPECT_EQ(r.tlv_type, w.tlv_type);
    EXPECT_EQ(r.tlv_entry, w.tlv_entry);
    EXPECT_EQ(std::vector<uint32_t>(r.path, r.path + r.path_len), w.path);
    // Path entries beyond path_len must read as unused, not keep the pattern set above.
    for (uint32_t i = r.path_len; i < ZEL_IDL_VERIFY_MAX_DEPTH; ++i) EXPECT_EQ(r.path[i], kNone);
    EXPECT_EQ(r.type_index, w.type_index);
    EXPECT_EQ(r.byte_offset, w.byte_offset);
    // A rule outside any list has no byte to point at, so its table must be null. The lists broken
    // here lie in the builder's own table.
    if (w.byte_offset == kNone) {
        EXPECT_EQ(r.table, nullptr);
    } else {
        EXPECT_EQ(r.table, t.own.address());
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, BrokenTable, ::testing::ValuesIn(kSlips),
                         [](const ::testing::TestParamInfo<Slip> &info) {
                             // GoogleTest accepts only letters, digits and underscores in a name,
                             // so "table_revision 7" becomes table_revision_7. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string name;
                             for (const char *p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(VerifyReport, SizesSayWhatTheTablesHoldAndWhatTheRuleNeeds) {
    Tables t;
    // The 4-byte field at 6 ends at 10 in a structure of 8. For this rule `found` is the larger of
    // the two numbers; for the length limit below it is the smaller.
    t.message(8, one(plain(ZEL_IDL_T_PLAIN_4, 6)));
    zel_idl_verify_report r;
    ASSERT_EQ(t.verify(&r), ZEL_IDL_E_TBL_EXTENT);
    EXPECT_EQ(r.found, 10u);  // the field's end
    EXPECT_EQ(r.needed, 8u);  // the structure's size

    Tables u;
    // Declares a limit of 6 where the single TLV can take 3 + 4 = 7 bytes.
    u.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 0)), 0, 1, 6);
    ASSERT_EQ(u.verify(&r), ZEL_IDL_E_TBL_MAX_MSG_LEN);
    EXPECT_EQ(r.found, 6u);
    EXPECT_EQ(r.needed, 7u);
}

TEST(VerifyReport, ArgumentsAndANullReport) {
    zel_idl_verify_report r;
    // Even with no service to look at, the report is filled in and carries the same status as the
    // return value.
    EXPECT_EQ(zel_idl_verify_service(nullptr, nullptr, 0, &r), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(r.status, ZEL_IDL_E_ARGUMENT);
    Tables t;
    // A broken table on purpose, as the field ends at 10 in 4 bytes. A null bounds array with a
    // count of 3 must be refused before the tables are looked at, and the call without a report
    // must still return the table's real status.
    t.message(4, one(plain(ZEL_IDL_T_PLAIN_4, 6)));
    EXPECT_EQ(zel_idl_verify_service(t.object(), nullptr, 3, &r), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(zel_idl_verify_service(t.object(), nullptr, 0, nullptr), ZEL_IDL_E_TBL_EXTENT);
}

TEST(VerifySound, EveryElementFormWithAndWithoutBounds) {
    Tables t;
    sound_tables(t);
    zel_idl_verify_report r;
    EXPECT_EQ(t.verify(&r), ZEL_IDL_OK) << describe(r);
    EXPECT_STREQ(r.text, "sound");
    EXPECT_EQ(r.service, t.object());
    // The bounds are optional: the same tables must pass when the verifier isn't told how long the
    // lists are.
    EXPECT_EQ(t.verify_without_bounds(&r), ZEL_IDL_OK) << describe(r);
}

TEST(VerifySound, AnEmptyServiceAndAMessageWithoutTlvs) {
    Tables t;
    zel_idl_verify_report r;
    EXPECT_EQ(t.verify(&r), ZEL_IDL_OK) << describe(r);
    // Added to the builder that was just verified, so the second call sees a service that has
    // grown from no message to one with an empty TLV list.
    t.message(16, Bytes{});
    EXPECT_EQ(t.verify(&r), ZEL_IDL_OK) << describe(r);
}

// An array of aggregates that put nothing on the wire is sound as long as
// its steps stay bounded: one level of 65535 items is.
TEST(VerifySound, OneArrayOfAggregatesWithoutWireBytes) {
    Tables t;
    t.own.add_type(0, members({desc(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 0))}));
    t.message(4, one(fixed_array(ZEL_IDL_T_STRUCT, 0, 65535)));
    zel_idl_verify_report r;
    EXPECT_EQ(t.verify(&r), ZEL_IDL_OK) << describe(r);
}

// The verifier's largest encoding is exact: the sound message with every
// array and text full encodes to it, and one byte less is refused.
TEST(VerifyMaxLength, IsWhatTheFullestStructureEncodesTo) {
    Tables t;
    const uint32_t size = sound_tables(t);
    uint8_t c[116] = {};
    // The offsets below are written out by hand for the layout that sound_tables builds. If its
    // size changes, the test stops here rather than encode from a wrong picture.
    ASSERT_EQ(size, sizeof c);
    // Copies through memcpy because a byte array promises no alignment for a 32-bit store.
    auto put32 = [&](uint32_t at, uint32_t v) { std::memcpy(&c[at], &v, 4); };
    // Fills bytes 8 to 22 and leaves byte 23 zero as the terminator.
    std::memset(&c[8], 'n', 15);      // name: 15 characters
    c[24] = 1;                        // pair present
    c[34] = 1;                        // label present
    // Seven 2-byte units from 36 to 49. Only the low byte is set, and the unit at 50 stays zero to
    // end the text.
    for (uint32_t i = 0; i < 7; ++i) c[36 + 2 * i] = 'l';
    put32(52, 4);                     // items: 4
    put32(72, 2);                     // recs: 2
    // The two recs start at 76 and 88, 12 bytes apart, and each has the count of its w array 4
    // bytes in.
    put32(76 + 4, 2);                 // each rec's w: 2
    put32(88 + 4, 2);
    put32(104, 8);                    // tail bytes: 8
    // The 16 spare bytes let an encoding longer than computed succeed and show up as a wrong
    // length, instead of as a buffer error.
    std::vector<uint8_t> out(sound_max_len() + 16);
    uint32_t len = 0;
    const zel_idl_service_object *s = t.object();
    ASSERT_EQ(zel_idl_message_encode(s, 0, 1, c, size, out.data(),
                                     static_cast<uint32_t>(out.size()), &len),
              ZEL_IDL_OK);
    EXPECT_EQ(len, sound_max_len());

    Tables exact;
    sound_tables(exact);
    // Both limits are set to exactly the computed size, which must still be accepted.
    exact.max_service_len = sound_max_len();
    zel_idl_verify_report r;
    exact.patch = [](zel_idl_service_object *o) {
        const_cast<zel_idl_msg_index_entry *>(o->msg_index[0])[0].max_msg_len =
            static_cast<uint16_t>(sound_max_len());
    };
    EXPECT_EQ(exact.verify(&r), ZEL_IDL_OK) << describe(r);
    // Lowers only the message's limit by one. The service limit still fits, so the status must
    // name the message rule, with the full size in `needed`.
    exact.patch = [](zel_idl_service_object *o) {
        const_cast<zel_idl_msg_index_entry *>(o->msg_index[0])[0].max_msg_len =
            static_cast<uint16_t>(sound_max_len() - 1);
    };
    EXPECT_EQ(exact.verify(&r), ZEL_IDL_E_TBL_MAX_MSG_LEN);
    EXPECT_EQ(r.needed, sound_max_len());
}

// A text member that takes its count from the TLV's length is sent without
// a length prefix, and its largest encoding counts none.
TEST(VerifyMaxLength, ATextCountedFromTheTlvHasNoPrefix) {
    Tables t;
    // The text has room for 5 characters and a terminator, bytes 4 to 9, which fills the 10-byte
    // type.
    const uint32_t tail = t.own.add_type(
        10, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                     desc(string(4, 5, ZEL_IDL_F_COUNT_FROM_TLV))}));
    // The limit is exact: 3 bytes of TLV header, 4 of number and 5 of text make 12. If the
    // verifier counted a prefix byte it would ask for 13 and refuse the table.
    t.message(10, one(structure(0, struct_ref(0, tail))), 0, 1, 3 + 4 + 5);
    t.max_service_len = 3 + 4 + 5;
    zel_idl_verify_report r;
    EXPECT_EQ(t.verify(&r), ZEL_IDL_OK) << describe(r);
    const uint8_t c[10] = {1, 2, 3, 4, 'a', 'b', 'c', 'd', 'e', 0};
    uint8_t out[32];
    uint32_t len = 0;
    ASSERT_EQ(zel_idl_message_encode(t.object(), 0, 1, c, sizeof c, out, sizeof out, &len),
              ZEL_IDL_OK);
    EXPECT_EQ(len, 3u + 4 + 5);
}

TEST(VerifySound, TheExampleServicesAloneAndLinked) {
    zel_idl_verify_report r;
    EXPECT_EQ(zel_idl_verify_service(&zel_example_base_service, nullptr, 0, &r), ZEL_IDL_OK)
        << describe(r);
    EXPECT_EQ(zel_idl_verify_service(&zel_example_device_service, nullptr, 0, &r), ZEL_IDL_OK)
        << describe(r);
    // Linking changes an object shared by the whole test program, so the old parent is kept and
    // put back at the end for tests that run later.
    const zel_idl_service_object *before = zel_example_device_service.parent_service;
    ASSERT_EQ(zel_idl_inherit_service_object(&zel_example_device_service, &zel_example_base_service),
              ZEL_IDL_OK);
    EXPECT_EQ(zel_idl_verify_service(&zel_example_device_service, nullptr, 0, &r), ZEL_IDL_OK)
        << describe(r);
    zel_example_device_service.parent_service = before;
}

// The verifier only reads the tables: it may run while other threads
// encode and decode with them (ThreadSanitizer checks it in CI).
TEST(VerifyWork, RunsBesideEncodesAndDecodesOfTheSameTables) {
    Tables t;
    const uint32_t size = sound_tables(t);
    // The object and the bounds are fetched before any thread starts, so the threads have only
    // finished tables to read.
    const zel_idl_service_object *s = t.object();
    const std::vector<zel_idl_table_bounds> &b = t.bounds();
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                zel_idl_verify_report r;
                EXPECT_EQ(zel_idl_verify_service(s, b.data(), static_cast<uint32_t>(b.size()), &r),
                          ZEL_IDL_OK);
            }
        });
        threads.emplace_back([&] {
            // Structure and output buffer belong to the thread. The zeroed structure has empty
            // arrays and absent optionals, and decoding writes back into it, so each later round
            // encodes what the previous one decoded.
            std::vector<uint8_t> c(size, 0), out(256);
            for (int i = 0; i < 200; ++i) {
                uint32_t len = 0;
                EXPECT_EQ(zel_idl_message_encode(s, 0, 1, c.data(), size, out.data(), 256, &len),
                          ZEL_IDL_OK);
                EXPECT_EQ(zel_idl_message_decode(s, 0, 1, out.data(), len, c.data(), size),
                          ZEL_IDL_OK);
            }
        });
    }
    // The threads hold references to the tables and bounds of this function, so they must finish
    // before it returns.
    for (std::thread &th : threads) th.join();
}

// Each aggregate type is verified once: 8 members of each of 15 nested
// types reach the innermost along 8^14 paths. (Everything is empty, so that
// the sizes fit.) An encoding would walk every path, so the tables are
// refused for it, but the verifier finds that out without walking them.
TEST(VerifyWork, SharedTypesAreCheckedOnceNotOncePerPath) {
    Tables t;
    for (uint32_t i = 0; i < 14; ++i) {
        Bytes list;
        for (uint32_t k = 0; k < 8; ++k) {
            // Refers to the type added in the next round. Eight members can share offset 0 without
            // overlapping because their size is 0.
            const Bytes d = desc(structure(0, struct_ref(0, i + 1)));
            list.insert(list.end(), d.begin(), d.end());
        }
        list.push_back(ZEL_IDL_END_OF_STRUCT);
        t.own.add_type(0, list);
    }
    // The innermost type, number 14. It needs a member, since an empty list is itself an error,
    // and a zero-length array is one that takes no space.
    t.own.add_type(0, members({desc(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 0))}));
    t.message(0, one(structure(0, struct_ref(0, 0))));
    zel_idl_verify_report r;
    EXPECT_EQ(t.verify(&r), ZEL_IDL_E_TBL_WORK) << describe(r);
    // The 8^14 paths are 4398046511104, far more than 32 bits hold, so the count must stop at the
    // largest value instead of wrapping to a small one that would pass.
    EXPECT_EQ(r.found, 0xFFFFFFFFu);  // saturated
}

}  // namespace
