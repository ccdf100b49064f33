// What an element descriptor of the table image says about its C field:
// shared by reading, writing and showing a message's values.
#ifndef ZEL_INSPECT_ELEMENT_FORM_HPP
#define ZEL_INSPECT_ELEMENT_FORM_HPP

#include <cstdint>
#include <limits>

#include "zel_idl.h"
#include "zelc/image.hpp"

namespace zel::inspect::form {

using zelc::CField;
using zelc::CStruct;
using zelc::CType;
using zelc::Element;
using zelc::Image;

inline bool has(const Element &e, uint32_t flag) { return (e.flags & flag) != 0; }
inline uint32_t type_code(const Element &e) { return e.flags & ZEL_IDL_T_MASK; }
inline bool is_text(const Element &e) { return type_code(e) == ZEL_IDL_T_STRING || has(e, ZEL_IDL_F_WIDE_STRING); }

// The count element of an array whose count travels apart names the same
// field as the data element after it; the data element stands for both.
inline bool stands_for_a_field(const Element &e) { return !has(e, ZEL_IDL_F_SPLIT_COUNT); }

inline const zelc::TypeEntry &aggregate_of(const Image &image, const Element &e) {
    return image.tables.at(e.ref_table).types.at(e.ref_type);
}

inline const zelc::Enum *enum_of(const Image &image, const CField &f) {
    if (f.enum_table < 0 || f.enum_index < 0) return nullptr;
    return &image.tables.at(static_cast<size_t>(f.enum_table)).enums.at(static_cast<size_t>(f.enum_index));
}

inline uint32_t item_size(const Image &image, const Element &e, CType t) {
    switch (t) {
        case CType::u8: case CType::i8: case CType::character: return 1;
        case CType::u16: case CType::i16: case CType::wide_unit: return 2;
        case CType::u32: case CType::i32: case CType::enum_signed: case CType::enum_unsigned: return 4;
        case CType::u64: case CType::i64: return 8;
        case CType::aggregate: return aggregate_of(image, e).c_struct.size;
    }
    return 1;
}

inline bool signed_type(CType t) {
    return t == CType::i8 || t == CType::i16 || t == CType::i32 || t == CType::i64 || t == CType::enum_signed;
}

// Bounds of a C type, as the C field holds it.
inline void limits(CType t, int64_t &lo, uint64_t &hi) {
    switch (t) {
        case CType::u8: lo = 0; hi = 0xFF; return;
        case CType::u16: lo = 0; hi = 0xFFFF; return;
        case CType::u32: case CType::enum_unsigned: lo = 0; hi = 0xFFFFFFFFu; return;
        case CType::u64: lo = 0; hi = std::numeric_limits<uint64_t>::max(); return;
        case CType::i8: lo = -128; hi = 127; return;
        case CType::i16: lo = -32768; hi = 32767; return;
        case CType::i32: case CType::enum_signed: lo = INT32_MIN; hi = INT32_MAX; return;
        case CType::i64: lo = INT64_MIN; hi = INT64_MAX; return;
        default: lo = 0; hi = 0; return;
    }
}

inline const char *type_name(CType t) {
    switch (t) {
        case CType::u8: return "u8";
        case CType::u16: return "u16";
        case CType::u32: return "u32";
        case CType::u64: return "u64";
        case CType::i8: return "i8";
        case CType::i16: return "i16";
        case CType::i32: return "i32";
        case CType::i64: return "i64";
        default: return "number";
    }
}

}  // namespace zel::inspect::form

#endif  // ZEL_INSPECT_ELEMENT_FORM_HPP
