// The parsed form of one schema file, before names are resolved.
#ifndef ZELC_AST_HPP
#define ZELC_AST_HPP

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zelc/image.hpp"

namespace zelc::ast {

// Holds one schema file as plain value structs: a File owns its declarations, messages own TLVs
// and structs own members, and both of those describe their data through ElementDecl. References
// to other declarations stay as text, and most names and numbers carry a SourcePos so that a later
// error can point at them.
enum class Prim : uint8_t { u8, u16, u32, u64, i8, i16, i32, i64 };

struct TypeRef {
    enum class Kind : uint8_t { prim, named, string, wstring } kind = Kind::prim;
    Prim prim = Prim::u8;
    std::string name;       // Kind::named
    // Wider than the 32-bit Element::bound, so it needs a range check before narrowing: 4294967297
    // would become 1.
    uint64_t bound = 0;     // Kind::string / wstring
    SourcePos pos, bound_pos;
};

enum class ArrayKind : uint8_t { none, fixed, variable };
enum class CountKind : uint8_t { automatic, w1, w2, w4, rest };

struct ElementDecl {
    TypeRef type;
    std::string name;
    SourcePos name_pos;
    ArrayKind array = ArrayKind::none;
    uint64_t array_bound = 0;
    SourcePos array_pos;
    CountKind count = CountKind::automatic;
    SourcePos count_pos;
    std::string check;
    SourcePos check_pos;
};

struct MemberDecl {
    // Test this before reading element, which otherwise holds only defaults and looks like an
    // unnamed u8.
    bool split_count = false;  // `count NAME;`: target is `name`
    std::string target;
    SourcePos pos;
    ElementDecl element;       // unless split_count
};

struct TlvDecl {
    SourcePos pos;
    // Tlv::type has 8 bits; 256 narrowed unchecked would become 0.
    uint64_t type = 0;
    bool optional = false;
    bool standard_response = false;  // `result NAME;`
    ElementDecl element;
};

struct EnumValueDecl {
    std::string name;
    SourcePos pos;
    // Signed 64 bits keep -1 and 4294967295 distinct.
    int64_t value = 0;
};

struct EnumDecl {
    std::string name;
    SourcePos pos;
    std::string wire;  // u8 i8 u16 i16 as written
    SourcePos wire_pos;
    std::vector<EnumValueDecl> values;
};

struct StructDecl {
    std::string name;
    SourcePos pos;
    std::vector<MemberDecl> members;
};

struct MessageDecl {
    uint32_t kind = 0;
    std::string name;
    SourcePos pos;
    uint64_t id = 0;
    SourcePos id_pos;
    std::vector<TlvDecl> tlvs;
};

struct ServiceDecl {
    std::string name;
    SourcePos pos;
    uint64_t id = 0;
    SourcePos id_pos;
    uint64_t version = 1, minor = 0;
    SourcePos version_pos;
    // Tells a written minor version of 0 from the default 0.
    bool has_minor = false;
    uint64_t revision = 6;
    SourcePos revision_pos;
    std::string parent;
    SourcePos parent_pos;
    std::string prefix;
    SourcePos prefix_pos;
};

struct ImportDecl {
    std::string path;
    SourcePos pos;
};

struct File {
    std::string path;
    std::vector<ImportDecl> imports;
    std::optional<ServiceDecl> service;
    // Being optional, it keeps an absent value distinct from an empty string.
    std::optional<std::string> common;
    SourcePos common_pos;
    std::vector<EnumDecl> enums;
    std::vector<StructDecl> structs;
    std::vector<MessageDecl> messages;
};

}  // namespace zelc::ast

#endif  // ZELC_AST_HPP
