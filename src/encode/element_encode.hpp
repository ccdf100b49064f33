// The element encoder: one element of a C structure onto the wire, as its
// descriptor says. The framing loop calls it once per TLV list entry; it
// calls itself for every member of every item of an aggregate.
//
// The walkers describe the output by its end and the room left before it:
// the write position is always out_end - room. One number then carries the
// whole output state from call to call, in a register, instead of a cursor
// kept in memory beside the room.
#pragma once

#include <cstdint>

#include "schema/tlv_list.hpp"
#include "zel_idl.h"

namespace zel {

// tlv_mode of an aggregate member: no TLV header, no valid flag, and a string
// carries its own length prefix since no TLV length tells where it ends.
inline constexpr int32_t kMemberMode = -1;

// Writes the element whose descriptor starts at *desc_cursor at out_end - room
// and returns the room left. *desc_cursor ends just after the descriptor;
// every byte written or reserved is taken from the room. tlv_mode is 0 for a
// mandatory TLV's value, the valid-flag distance for an optional one (which
// is left out, room unchanged, when its flag is 0), or kMemberMode. A TLV's
// value comes after three header bytes that are reserved here and filled in
// by the framing loop. Descriptors and struct references resolve in `table`.
// Aborts through frame: -41 no room for the header, -42 count above bound,
// -45 no room for a prefix or the items, -51 a value check refused an item.
uint32_t write_element(uint8_t *out_end, uint32_t room, const uint8_t *c_base,
                       const uint8_t **desc_cursor, const zel_idl_type_table_object *table,
                       int32_t tlv_mode, zel::Frame *frame);

// The count aggregates at field whose type struct_ref names in table, item
// after item, at out_end - room, as write_element writes an aggregate
// element's items; returns the room left.
uint32_t write_aggregates(uint8_t *out_end, uint32_t room, const uint8_t *field, uint32_t count,
                          uint32_t struct_ref, const zel_idl_type_table_object *table,
                          zel::Frame *frame);

// write_element with the write position at *out_cursor, which ends after the
// last byte written or reserved.
uint32_t encode_element(uint8_t **out_cursor, uint32_t room, const uint8_t *c_base,
                        const uint8_t **desc_cursor, const zel_idl_type_table_object *table,
                        int32_t tlv_mode, zel::Frame *frame);

// Writes count as a 1-, 2- (COUNT16) or 4-byte (COUNT32) little-endian prefix
// and returns the room left; -45 when the prefix does not fit.
uint32_t encode_length_prefix(uint8_t **out_cursor, uint32_t room, uint32_t flags,
                              uint32_t count, zel::Frame *frame);

}  // namespace zel
