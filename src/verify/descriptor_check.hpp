// One element descriptor, read within its list and held to the rules of the
// descriptor format: the flag combinations allowed, a value-check index that
// names a function, a struct reference that names a type entry.
#pragma once

#include <cstdint>

#include "context.hpp"
#include "schema/descriptor.hpp"

namespace zel::verify {

// Reads the descriptor at list.base + pos with the library's own reader,
// after making sure every byte its flags announce lies within the list's
// known length. Sets *end to the offset after it. An end-of-struct byte at
// pos is not read: the caller decides what it means there.
int32_t read_element(Context &c, const ByteList &list, uint32_t pos, Descriptor *d,
                     uint32_t *end);

// The flag combinations the descriptor format allows.
int32_t check_flags(Context &c, const ByteList &list, uint32_t pos, const Descriptor &d);

// The value-check index of an element whose function the library calls.
int32_t check_value_check(Context &c, const ByteList &list, uint32_t pos, const Descriptor &d);

// Where a struct reference leads: the type table object that holds the
// entry (members resolve there), the entry and its index.
struct TypeRef {
    const zel_idl_type_table_object *table;
    const zel_idl_type_entry *entry;
    uint32_t index;
};

// Resolves d's struct reference in list.table: slot, then type index.
int32_t resolve_type(Context &c, const ByteList &list, uint32_t pos, const Descriptor &d,
                     TypeRef *out);

// The same for a reference already verified.
TypeRef resolved_type(const zel_idl_type_table_object *table, uint32_t struct_ref);

}  // namespace zel::verify
