// Test fixtures that read like generated tables.
//
// Descriptors, TLV lists, type tables and service objects are assembled from
// readable pieces, so the tests, the fuzzers and the benchmarks all build
// their tables the same way and none of them hand-counts bytes it need not.
//
//   using namespace zel::fx;
//   TypeTable tt;                                  // slot 0 refers to itself
//   uint32_t point = tt.add_type(8, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
//                                            desc(plain(ZEL_IDL_T_PLAIN_4, 4))}));
//   uint32_t msg = tt.add_message(12, TlvList()
//       .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
//       .optional(0x10, 4, desc(plain(ZEL_IDL_T_PLAIN_2, 8)))
//       .bytes());
//   Service svc(6, tt);
//   svc.message(0, /*id*/ 7, /*slot*/ 0, msg, /*max_len*/ 64);
//   const zel_idl_service_object *s = svc.object();
//
// Objects hand out pointers into their own storage: they do not move, and
// pointers stay valid until the next add or object() call.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <vector>

#include "zel_idl.h"
#include "zel_idl_verify.h"

namespace zel::fx {

using Bytes = std::vector<uint8_t>;

// One element descriptor, field by field. EXT1 and EXT2 are added to the
// flags as the bits used require. The offset width follows OFFSET16 or
// OFFSET24 when given, else the smallest that holds the offset (and the
// matching flag is added). The bound width follows COUNT16 and COUNT32.
struct Elem {
    uint32_t type = ZEL_IDL_T_PLAIN_1;
    uint32_t flags = 0;  // ZEL_IDL_F_* apart from the type code
    uint32_t offset = 0;
    uint32_t bound = 0;     // written with ZEL_IDL_F_ARRAY
    uint32_t len_dist = 0;  // written for variable arrays with a C length field
    std::optional<uint32_t> value_check;  // sets ZEL_IDL_F_VALUE_CHECK
    uint16_t struct_ref = 0;              // written for ZEL_IDL_T_STRUCT
    uint16_t count32_pad = 0;             // the two unread bytes after a COUNT32 bound
};

Bytes desc(const Elem &e);

// Shorthands for the usual elements; adjust fields of the result for more.
Elem plain(uint32_t type, uint32_t offset);
Elem fixed_array(uint32_t type, uint32_t offset, uint32_t bound);
Elem var_array(uint32_t type, uint32_t offset, uint32_t bound, uint32_t len_dist,
               uint32_t extra_flags = 0);
Elem string(uint32_t offset, uint32_t bound, uint32_t extra_flags = 0);
// A text without VARLEN: it always holds its bound of characters.
Elem fixed_text(uint32_t offset, uint32_t bound);
Elem wide_string(uint32_t offset, uint32_t bound, uint32_t extra_flags = 0);
Elem structure(uint32_t offset, uint16_t struct_ref);
Elem struct_array(uint32_t offset, uint16_t struct_ref, uint32_t bound, uint32_t len_dist);

// The 16-bit struct reference for a slot (0-15) and a type index (0-4095).
uint16_t struct_ref(uint32_t slot, uint32_t type_index);

// An aggregate's member list: the descriptors, then ZEL_IDL_END_OF_STRUCT.
Bytes members(std::initializer_list<Bytes> descriptors);

// Concatenation, for hand-made byte strings.
Bytes cat(std::initializer_list<Bytes> parts);

// A message's TLV list; ZEL_IDL_TLV_LAST goes on the final entry.
class TlvList {
  public:
    TlvList &mandatory(uint32_t type, Bytes descriptor);
    TlvList &optional(uint32_t type, uint32_t flag_distance, Bytes descriptor);
    Bytes bytes() const;

  private:
    struct Entry {
        bool optional;
        uint32_t type;
        uint32_t flag_distance;
        Bytes descriptor;
    };
    std::vector<Entry> entries_;
};

// One zel_idl_type_table_object with the storage behind it. Slot 0 of its
// ref_tables refers to itself unless set otherwise.
class TypeTable {
  public:
    TypeTable();
    TypeTable(const TypeTable &) = delete;
    TypeTable &operator=(const TypeTable &) = delete;

    uint32_t add_type(uint32_t c_size, Bytes elements);
    // A message with a null TLV list when tlv_list is empty.
    uint32_t add_message(uint32_t c_struct_size, Bytes tlv_list);
    uint32_t add_value_check(zel_idl_value_check_fn fn);
    void set_ref(uint32_t slot, const TypeTable &table);

    const zel_idl_type_table_object *object();
    // The object's address, valid before object() fills it in; for ref_tables.
    const zel_idl_type_table_object *address() const { return &obj_; }
    // The counts the tables do not record, as a generator emits them for the
    // table verifier: array lengths and the byte length of every list.
    zel_idl_table_bounds bounds() const;

  private:
    std::deque<Bytes> bytes_;  // element and TLV lists; deque keeps them in place
    std::vector<zel_idl_type_entry> types_;
    std::vector<zel_idl_message_entry> messages_;
    std::vector<zel_idl_value_check_fn> checks_;
    std::vector<const zel_idl_type_table_object *> refs_;
    std::vector<uint32_t> type_lens_;
    std::vector<uint32_t> message_lens_;
    zel_idl_type_table_object obj_{};
};

// One zel_idl_service_object with its three message indexes.
class Service {
  public:
    Service(uint32_t revision, TypeTable &own, uint32_t service_id = 1);
    Service(const Service &) = delete;
    Service &operator=(const Service &) = delete;

    // Adds (kind, msg_id) naming message `number` of the table in `slot` of
    // the service's own type table. Indexes are sorted when object() builds.
    Service &message(uint32_t kind, uint16_t msg_id, uint32_t slot, uint32_t number,
                     uint16_t max_msg_len = 0);
    Service &parent(const Service *parent);

    // The service object; fields may be changed through it for a test.
    zel_idl_service_object *object();

  private:
    TypeTable &own_;
    std::vector<zel_idl_msg_index_entry> index_[3];
    zel_idl_service_object obj_{};
};

}  // namespace zel::fx
