// Random description tables built from fuzzer bytes: whole services, with
// everything a generated service can hold.
//
// What one call builds (generate_tables):
// - a service chain of one to three service objects, revisions 1 to 6: every
//   service but the last has revision 5 or 6 and names the next as its
//   parent; the last may have any revision, and one of revision 1 to 4 is a
//   block that ends right after its type_table field, so that reading a
//   later field is caught;
// - several type table objects (each service's own, and shared ones), each
//   with ref_tables slots up to 15 referring to any of them, aggregate types
//   (type indexes up to 4095), message entries (message numbers up to
//   4095) and value-check arrays of the functions of check_functions.hpp;
// - message indexes for the three kinds, sorted, ids shared between a
//   service and its parent now and then, msg_refs through any slot;
// - for each message a TLV list of mandatory (types 0-15) and optional
//   (types 0-255, valid-flag distances 0-15) entries, the response kind's
//   TLV of type 2 now and then;
// - element descriptors of every form: each type code; scalars, fixed
//   arrays, variable arrays with 1-, 2- and 4-byte counts, split count/data
//   pairs (within an aggregate and across two TLVs), counts from the TLV's
//   length (only where the element is the last thing its TLV holds), narrow
//   and wide texts, signed and unsigned enums; bounds from 0 to 65535;
//   8-, 16- and 24-bit offsets (and OFFSET16 with OFFSET24), one to three
//   flag bytes (more than needed now and then), COUNT32's unread bytes any
//   value; value checks of every behaviour on plain and enum items, and
//   value-check indexes on texts and aggregates, which nothing calls;
//   aggregates nested several levels (a new type up to
//   GenerateOptions::max_depth levels below its TLV, a reused one
//   deeper), one-member
//   aggregates, aggregates without wire bytes (members that are fixed arrays
//   of bound 0), arrays of aggregates;
// - the C layout: every field, valid flag and C length field at its place
//   in its structure, aligned or packed, fields apart, a field ending the
//   structure now and then; c_struct_size and c_size sometimes larger than
//   the layout; every message's largest encoding within 16 bits, reported as
//   its max_msg_len.
//
// With GenerateOptions::keep_rules on (the default) the tables keep every
// rule that generated tables keep, and any C structure of c_struct_size
// bytes can be encoded and any payload decoded against them. With it off,
// some of the rules are broken on purpose, each with some probability (see
// RuleBreak; GeneratedTables::broken says which were), for the table
// verifier's property target: such tables must only be handed to the
// verifier, never to the encoder or decoder. Even then the tables are
// memory-safe to walk for a reader that honours the counts of counts():
// every array, member list and TLV list is exactly as long as counts() says,
// and every out-of-range slot, index or message number is out of range
// against those counts, never a pointer into nowhere. Breaking a rule never
// makes the generator itself read outside its own storage, nor
// describe_tables() and counts(); the model walks of reference_lookup.hpp
// and table_inputs.hpp, though, assume tables that keep the rules.
//
// Everything lives in the GeneratedTables object that the caller owns: the
// model (tables, services, elements, layout) and the built zel_idl_* objects,
// byte-codes and arrays, each in a heap block of its own exact size so that
// a read past one is caught. No globals; the object does not move (the
// built objects point into it) and stays valid until it is destroyed.
//
//   ByteSource src(data, size);
//   GeneratedTables g;
//   generate_tables(src, GenerateOptions{}, &g);
//   const zel_idl_service_object *s = g.service(0);   // start of the chain
//   for (const GenService &svc : g.services) ...       // the model
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "byte_source.hpp"
#include "text.hpp"
#include "zel_idl.h"

namespace zel::fuzz {

struct GenerateOptions {
    bool keep_rules = true;
    // With keep_rules off: the RuleBreak bits that may be broken, and the
    // chance (in 256) of trying each break where it can apply.
    uint32_t allowed_breaks = 0xFFFFFFFFu;
    unsigned break_chance = 24;
    unsigned max_depth = 4;         // nesting of aggregates below a TLV's value
    unsigned max_services = 3;      // length of the chain
    unsigned max_extra_tables = 2;  // shared type table objects beside the services' own
};

// The rules a table built with keep_rules off may break, as bits of
// GeneratedTables::broken.
enum RuleBreak : uint32_t {
    kBreakOffset = 1u << 0,          // a field, valid flag or length field outside its structure
    kBreakOverlap = 1u << 1,         // two fields share bytes
    kBreakMissingLast = 1u << 2,     // a TLV list without ZEL_IDL_TLV_LAST
    kBreakFlags = 1u << 3,           // a flag combination no generated descriptor has
    kBreakSlot = 1u << 4,            // a struct reference's slot beyond ref_tables
    kBreakTypeIndex = 1u << 5,       // a type index beyond types
    kBreakCheckIndex = 1u << 6,      // a value-check index beyond value_checks
    kBreakMsgRef = 1u << 7,          // a msg_ref's slot or message number out of range
    kBreakIndexOrder = 1u << 8,      // a msg_index unsorted or with an id twice
    kBreakListOrder = 1u << 9,       // a mandatory entry after an optional one, or a type twice
    kBreakEmptyMembers = 1u << 10,   // a member list that is the end marker alone
    kBreakWireLength = 1u << 11,     // a message whose largest encoding passes 16 bits
    kBreakFromTlvNotLast = 1u << 12, // a count-from-length element followed by more
    kBreakSplitUnpaired = 1u << 13,  // a split data element without its count element
    kBreakChainLoop = 1u << 14,      // the service chain comes back to a service
    kBreakOwnMessages = 1u << 15,    // the own messages array shorter than the indexes
    kBreakHeaderBits = 1u << 16,     // TLV entry header bits 4-5 set
    kBreakCheckWidth = 1u << 17,     // a check function made for another item width
    kBreakReservedFlags = 1u << 18,  // reserved flag bits 16-21 or 23 set
};

// How an element's count travels.
enum class Form : uint8_t {
    Scalar,      // one item
    Fixed,       // ARRAY: always the bound
    Var,         // ARRAY|VARLEN: length prefix, C length field
    SplitCount,  // ARRAY|VARLEN|SPLIT_COUNT: the prefix alone
    SplitData,   // ARRAY|VARLEN|SPLIT_DATA: the items alone, count in the C length field
    FromTlv,     // ARRAY|VARLEN|COUNT_FROM_TLV: no prefix, count from the bytes left
    String,      // T_STRING, ARRAY|VARLEN: terminated text (prefix only as a member)
    Wide,        // T_PLAIN_2, ARRAY|VARLEN|WIDE_STRING: terminated text of 16-bit units
};

const char *form_name(Form f);

// One element descriptor, as chosen and as laid out.
struct GenElement {
    uint8_t type = ZEL_IDL_T_PLAIN_1;
    Form form = Form::Scalar;
    bool is_unsigned = false;   // enums: ZEL_IDL_F_UNSIGNED
    bool text_from_tlv = false; // String/Wide: with COUNT_FROM_TLV (last thing in the TLV)
    uint8_t count_width = 1;    // arrays: bound and prefix bytes, 1, 2 or 4
    uint32_t bound = 0;         // arrays and texts
    uint32_t offset = 0;        // from the start of the structure at this level
    uint32_t len_dist = 0;      // the C length field's distance (Var, Split*, FromTlv non-text)
    bool checked = false;       // carries a value-check index
    uint32_t check_index = 0;
    // ZEL_IDL_T_STRUCT: the slot in the holder's ref_tables, and the type
    // (table of the model, index into GenTable::types).
    uint8_t ref_slot = 0;
    uint32_t target_table = 0;
    uint32_t target_type = 0;
    // How the descriptor is spelled.
    uint8_t offset_width = 1;         // 1, 2 or 3 bytes
    bool both_offset_flags = false;   // OFFSET16 | OFFSET24, 2 bytes
    uint8_t flag_bytes = 1;           // at least what the flags need
    uint16_t count32_pad = 0;         // COUNT32's two unread bytes
    int32_t spelled_type_index = -1;  // rule-breaking: the type index written instead
    uint32_t extra_flags = 0;         // bits a rule-breaking table adds
    uint32_t clear_flags = 0;         // bits a rule-breaking table takes away
    // Derived: C bytes of one item, of the field, largest wire bytes.
    uint32_t item_c_size = 0;
    uint32_t field_size = 0;
    uint32_t max_wire = 0;

    bool is_array() const { return form != Form::Scalar; }
    bool has_length_field() const {
        return form == Form::Var || form == Form::SplitCount || form == Form::SplitData ||
               form == Form::FromTlv;
    }
    bool is_text() const { return form == Form::String || form == Form::Wide; }
    uint32_t flags() const;  // the full flags, EXT bits included
};

// The descriptor's byte-code.
std::vector<uint8_t> encode_descriptor(const GenElement &e, uint32_t type_index_base);

struct GenType {
    uint32_t c_size = 0;
    uint32_t layout_size = 0;   // where the last field ends
    uint32_t align = 1;
    uint32_t max_wire = 0;      // one item's largest encoding
    uint32_t work = 0;          // one item's items that the walks take one at a time
    bool tail = false;          // ends in a count-from-length element: scalar use only
    std::vector<GenElement> members;
};

struct GenTlv {
    bool optional = false;
    uint8_t type = 0;
    uint8_t flag_distance = 0;  // optional entries: valid flag distance, 0 for none
    uint8_t header_extra = 0;   // bits 4-5, only in rule-breaking tables
    GenElement value;
};

struct GenMessage {
    uint32_t c_struct_size = 0;
    uint32_t layout_size = 0;
    uint32_t max_wire = 0;      // largest payload
    bool filler = false;        // a padding entry: null TLV list, no model
    bool missing_last = false;  // rule-breaking: no ZEL_IDL_TLV_LAST
    std::vector<GenTlv> tlvs;   // list order: mandatory entries first
};

struct GenTable {
    uint32_t type_base = 0;      // filler entries in front of the types
    std::vector<GenType> types;  // type index = type_base + position
    std::vector<GenMessage> messages;  // message number = position
    std::vector<uint32_t> refs;        // ref_tables: model table per slot
    std::vector<uint8_t> checks;       // value_checks: check function ids
};

struct GenIndexEntry {
    uint16_t msg_id = 0;
    uint16_t msg_ref = 0;  // slot << 12 | message number
    uint16_t max_msg_len = 0;
};

struct GenService {
    uint32_t revision = 6;
    uint32_t idl_version = 0;
    uint32_t idl_minor_version = 0;
    uint32_t service_id = 0;
    uint32_t max_service_len = 0;
    uint32_t own_table = 0;
    int32_t parent = -1;  // model index, -1 for none (only read at revision 5 and 6)
    std::vector<GenIndexEntry> index[3];
};

// The counts a verifier needs beside the tables, for one type table object.
struct TableCounts {
    const zel_idl_type_table_object *table;
    uint32_t type_count;
    uint32_t message_count;
    uint32_t ref_table_count;
    uint32_t value_check_count;
    std::vector<uint32_t> type_elements_len;     // per type, end marker included
    std::vector<uint32_t> message_tlv_list_len;  // per message (0 for a null list)
};

class GeneratedTables {
  public:
    GeneratedTables() = default;
    ~GeneratedTables();
    GeneratedTables(const GeneratedTables &) = delete;
    GeneratedTables &operator=(const GeneratedTables &) = delete;

    // The model. services[0] starts the chain.
    std::vector<GenTable> tables;
    std::vector<GenService> services;
    uint32_t broken = 0;  // RuleBreak bits actually applied

    // The built objects, valid after generate_tables.
    zel_idl_service_object *service(size_t i) const { return built_services_[i]; }
    const zel_idl_type_table_object *table(size_t i) const { return &built_tables_[i]; }
    // Model table of a built object, or -1.
    int table_index(const zel_idl_type_table_object *t) const;
    // The model of a message entry of the built tables, or null (fillers too).
    const GenMessage *message_model(const zel_idl_message_entry *entry) const;
    std::vector<TableCounts> counts() const;

  private:
    friend void generate_tables(ByteSource &, const GenerateOptions &, GeneratedTables *);
    void build();

    struct Built {
        std::vector<zel_idl_type_entry> types;
        std::vector<zel_idl_message_entry> messages;
        std::vector<const zel_idl_type_table_object *> refs;
        std::vector<zel_idl_value_check_fn> checks;
        std::vector<uint32_t> type_len;
        std::vector<uint32_t> list_len;
    };
    std::deque<std::vector<uint8_t>> blobs_;  // member lists and TLV lists
    std::deque<Built> built_;
    std::deque<zel_idl_type_table_object> built_tables_;
    std::vector<zel_idl_service_object *> built_services_;
    std::vector<size_t> service_block_sizes_;
    std::deque<std::vector<zel_idl_msg_index_entry>> indexes_;
};

// Builds a fresh set of tables into *out (which must be empty).
void generate_tables(ByteSource &src, const GenerateOptions &options, GeneratedTables *out);

// A readable listing of the model: services, indexes, tables, types and
// TLV lists with every descriptor taken apart.
Text describe_tables(const GeneratedTables &g);

}  // namespace zel::fuzz
