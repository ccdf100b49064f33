// zelc/image.hpp - the table image: everything the schema compiler knows
// about a schema once it has been checked and laid out, in one in-memory
// description that back ends turn into something else (C source, or live
// zel_idl_* structures for a tool).
//
// An Image holds the type table objects of a schema and of every schema it
// imports, the service objects they define, and the C structures their
// descriptors describe. Numbers (offsets, sizes, distances, the descriptor
// and TLV-list bytes) are those of the layout the image was built for
// (FrontOptions::layout); the C back end does not print them but takes
// every offset from offsetof, so its output fits every target.
//
// Indexes are plain positions: Table::ref_tables[k] is an index into
// Image::tables, Service::table into Image::tables, and so on. Nothing in an
// image points into another image.
#ifndef ZELC_IMAGE_HPP
#define ZELC_IMAGE_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelc {

// Where a declaration was written.
struct SourcePos {
    std::string file;  // as given or as resolved for an import
    uint32_t line = 0;
    uint32_t column = 0;
};

// How C structures are laid out: natural alignment, with the alignment of
// an 8-byte integer inside a structure as the one knob the supported
// targets differ in (8 on x86-64 and 32-bit ARM, 4 on i386).
struct Layout {
#if defined(__i386__)
    uint32_t u64_align = 4;
#else
    uint32_t u64_align = 8;
#endif
};

// ------------------------------------------------------------------------
// C structures
// ------------------------------------------------------------------------

// What a C field holds.
enum class FieldRole : uint8_t {
    value,      // the value of a TLV or an aggregate member
    valid_flag, // uint8_t NAME_valid before an optional TLV's value
    length,     // uint32_t NAME_len before a variable array
    padding,    // uint8_t placeholder of a message without TLVs
};

// The C type of one item of a field.
enum class CType : uint8_t {
    u8, u16, u32, u64, i8, i16, i32, i64,
    enum_signed,   // int32_t, an enum's C value
    enum_unsigned, // uint32_t, an enum's C value
    character,     // char of a string
    wide_unit,     // uint16_t of a wide string
    aggregate,     // a struct: CField::aggregate names it
};

struct CField {
    std::string name;          // C member name
    FieldRole role = FieldRole::value;
    CType type = CType::u8;
    uint32_t items = 1;        // array length in C (bound + 1 for texts); 1 for a scalar
    bool is_array = false;     // declared with [items]
    uint32_t offset = 0;       // in the image's layout
    uint32_t size = 0;         // sizeof the whole field
    uint32_t align = 1;
    // For CType::aggregate: the aggregate's C struct (Image::tables[table].types[type]).
    uint32_t aggregate_table = 0, aggregate_type = 0;
    // For enum types: the enum (Image::tables[table].enums[index]), or -1.
    int32_t enum_table = -1, enum_index = -1;
};

struct CStruct {
    std::string c_name;        // typedef name, e.g. example_route
    uint32_t size = 0;         // sizeof, in the image's layout
    uint32_t align = 1;
    std::vector<CField> fields;
};

// ------------------------------------------------------------------------
// Elements: one element descriptor each
// ------------------------------------------------------------------------

// The descriptor of one TLV value or aggregate member, taken apart. The
// bytes are Element::bytes; the other fields say what they mean and which C
// fields they describe.
struct Element {
    std::string name;          // the schema name of the TLV or member
    SourcePos pos;
    uint32_t flags = 0;        // type code and ZEL_IDL_F_* bits, 24 bits
    uint32_t offset = 0;       // of the value field from the structure's start
    uint32_t offset_width = 1; // 1, 2 or 3 bytes
    uint32_t bound = 0;        // arrays only
    uint32_t bound_width = 0;  // 0 (no array), 1, 2 or 4 bytes
    uint32_t length_distance = 0; // present when has_length_distance
    bool has_length_distance = false;
    uint32_t value_check = 0;  // index into Table::value_checks, when flags has VALUE_CHECK
    uint16_t struct_ref = 0;   // when the type is ZEL_IDL_T_STRUCT
    uint32_t ref_slot = 0, ref_type = 0;   // struct_ref taken apart
    uint32_t ref_table = 0;    // Image::tables index the slot resolves to
    uint32_t field = 0;        // index of the value field in its CStruct
    int32_t length_field = -1; // index of the C length field, or -1
    int32_t enum_table = -1, enum_index = -1; // the enum of an enum element
    uint32_t max_wire = 0;     // the largest number of bytes it puts on the wire
    std::vector<uint8_t> bytes; // the descriptor as the library reads it
};

struct Tlv {
    uint8_t type = 0;
    bool optional = false;
    bool standard_response = false; // `result NAME;`: type 2, result and error
    uint8_t valid_distance = 0;     // optional TLVs: bytes from the valid flag to the value
    int32_t valid_field = -1;       // index of the valid flag in the message's CStruct
    Element element;
};

// ------------------------------------------------------------------------
// Table objects, messages, aggregate types, enums
// ------------------------------------------------------------------------

struct EnumValue {
    std::string name;          // as written
    std::string c_name;        // PREFIX_ENUM_NAME
    int64_t value = 0;
};

struct Enum {
    std::string name, c_name;
    SourcePos pos;
    uint32_t wire_size = 1;    // 1 or 2
    bool is_unsigned = false;
    std::vector<EnumValue> values;
};

// One zel_idl_type_entry.
struct TypeEntry {
    std::string name;          // schema name
    SourcePos pos;
    CStruct c_struct;          // c_size is c_struct.size
    std::vector<Element> members;  // in descriptor order (a split array is two)
    std::vector<uint8_t> elements; // member descriptors and ZEL_IDL_END_OF_STRUCT
    uint32_t max_wire = 0;     // largest encoding of one item
};

// One zel_idl_message_entry.
struct MessageEntry {
    std::string name;          // schema name
    SourcePos pos;
    uint32_t kind = 0;         // 0 request, 1 response, 2 indication
    uint16_t msg_id = 0;
    CStruct c_struct;          // c_struct_size is c_struct.size
    std::vector<Tlv> tlvs;     // in list order: mandatory first
    std::vector<uint8_t> tlv_list; // the TLV list bytes; empty means a null list
    uint32_t max_msg_len = 0;  // largest encoded payload, 3 + value per TLV
};

// One zel_idl_type_table_object: the types and messages of one schema file.
struct Table {
    std::string file;          // the schema file that defines it
    std::string stem;          // its file name without .zel: outputs are STEM.zel.h/.c
    std::string prefix;        // C prefix of its names
    bool root = false;         // defined by the schema being compiled (not an import)
    std::vector<TypeEntry> types;       // by type index
    std::vector<MessageEntry> messages; // requests, then responses, then indications
    std::vector<uint32_t> ref_tables;   // by slot: Image::tables indexes; slot 0 is itself
    std::vector<std::string> value_checks; // function names, by value-check index
    std::vector<Enum> enums;
};

struct IndexEntry {
    uint16_t msg_id = 0;
    uint16_t msg_ref = 0;      // slot 0, message number
    uint16_t max_msg_len = 0;
    uint32_t message = 0;      // index into Table::messages of the service's table
};

// One zel_idl_service_object.
struct Service {
    std::string name;          // schema name
    std::string c_name;        // PREFIX_service
    SourcePos pos;
    uint32_t table = 0;        // its own type table object
    uint32_t table_revision = 6;
    uint32_t idl_version = 1, idl_minor_version = 0;
    uint32_t service_id = 0;
    uint32_t max_service_len = 0;  // the largest max_msg_len of its own messages
    std::vector<IndexEntry> index[3]; // per kind, sorted by msg_id
    int32_t parent = -1;       // Image::services index, or -1
    bool writable() const { return parent >= 0; }
};

struct Image {
    Layout layout;
    std::vector<Table> tables;     // the root schema's table and those it imports
    std::vector<Service> services; // every service of those files
    uint32_t root_table = 0;
    int32_t root_service = -1;     // the root schema's service, or -1 (a common file)
    std::vector<std::string> files_read; // every schema file read, root first
};

}  // namespace zelc

#endif  // ZELC_IMAGE_HPP
