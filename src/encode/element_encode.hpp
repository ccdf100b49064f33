// The element encoder: one element of a C structure onto the wire, as its
// descriptor says, by one kernel per form (schema/element_form.hpp), each
// used as a TLV's value and as an aggregate's member.
//
// The walkers describe the output by its end and the room left before it:
// the write position is always out_end - room, so one number carries the
// whole output state from call to call.
//
// Checks come in this order: valid flag, header room (-41), the count
// against its bound (-42), prefix room (-45), item room (-45), value checks
// (-51). Each kernel tests what it needs before it writes; after a failure
// the output's bytes are unspecified.
#pragma once

#include <cstddef>
#include <cstdint>

#include "schema/bytes.hpp"
#include "schema/element_form.hpp"
#include "schema/error_frame.hpp"
#include "schema/short_copy.hpp"
#include "schema/target_knobs.hpp"
#include "schema/text_length.hpp"
#include "schema/tlv_list.hpp"
#include "schema/value_check.hpp"
#include "zel_idl.h"

namespace zel {

// tlv_mode of an aggregate member, as encode_element takes it.
inline constexpr int32_t kMemberMode = -1;

inline constexpr uint32_t kEnumCSize = 4;

// Whether a kernel tests the room before it writes: a walk that has proven
// room for the largest items it can meet tells its kernels they need not.
enum class Room : uint8_t { tested, proven };

// The count aggregates (at least one) at field whose type struct_ref names
// in table, item after item, at out_end - room; returns the room left.
template <typename F>
uint32_t write_aggregates(uint8_t *out_end, uint32_t room, const uint8_t *field, uint32_t count,
                          uint32_t struct_ref, const zel_idl_type_table_object *table,
                          F *frame);

namespace encode_kernel {

// The number of items of e at field: a text's or wide text's length, 1,
// the bound, or the C length field, tested against the bound.
template <typename F>
[[gnu::always_inline]] inline uint32_t count_of(const Element &e, const uint8_t *field,
                                                F *frame) {
    uint32_t count;
    switch (e.items()) {
        case Items::text:
            if (!find_text_length(field, e.bound, &count))
                frame->fail(ZEL_IDL_E_TOO_MANY, "text is longer than its bound");
            return count;
        case Items::wide_text:
            if (!find_wide_text_length(field, e.bound, &count))
                frame->fail(ZEL_IDL_E_TOO_MANY, "wide text is longer than its bound");
            return count;
        default:
            if (!e.is_array()) return 1;
            if (!e.has(ZEL_IDL_F_VARLEN)) return e.bound;
            count = load_u32(field - e.len_dist);
            if (count > e.bound) frame->fail(ZEL_IDL_E_TOO_MANY, "count is above its bound");
            return count;
    }
}

// The count as a little-endian prefix of width 1, 2 or 4; counts have at
// most 16 bits, so the 4-byte form's upper half is 0.
template <Room R = Room::tested, typename F>
[[gnu::always_inline]] inline uint32_t put_prefix(uint8_t *out_end, uint32_t room,
                                                  uint32_t width, uint32_t count,
                                                  F *frame) {
    if (R == Room::tested && room < width)
        frame->fail(ZEL_IDL_E_LENGTH, "no room for the length prefix");
    uint8_t *out = out_end - room;
    out[0] = static_cast<uint8_t>(count);
    if (width >= 2) out[1] = static_cast<uint8_t>(count >> 8);
    if (width == 4) out[2] = 0, out[3] = 0;
    return room - width;
}

// Plain items (and a wide text's units) travel as they lie: one copy.
template <Room R, typename F>
[[gnu::always_inline]] inline uint32_t put_plain(uint8_t *out_end, uint32_t room,
                                                 const uint8_t *field, const Element &e,
                                                 uint32_t count, F *frame) {
    const uint32_t n = count << e.type();
    if (R == Room::tested && n > room) frame->fail(ZEL_IDL_E_LENGTH, "no room for the items");
    if (!e.is_array()) {
        copy_plain_item(out_end - room, field, e.type());
    } else {
        copy_short(out_end - room, field, n);
    }
    return room - n;
}

// Enums are 32-bit in C and cut to their low byte or bytes on the wire,
// with no range check.
template <Room R, typename F>
[[gnu::always_inline]] inline uint32_t put_enums(uint8_t *out_end, uint32_t room,
                                                 const uint8_t *field, const Element &e,
                                                 uint32_t count, F *frame) {
    const uint32_t shift = e.wire_shift();
    const uint32_t n = count << shift;
    if (R == Room::tested && n > room) frame->fail(ZEL_IDL_E_LENGTH, "no room for the items");
    uint8_t *out = out_end - room;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = load_u32(field + kEnumCSize * static_cast<size_t>(i));
        out[i << shift] = static_cast<uint8_t>(v);
        if (shift != 0) out[(i << shift) + 1] = static_cast<uint8_t>(v >> 8);
    }
    return room - n;
}

// Every item goes to the value check after all are written; any answer but
// 0 fails. Plain items of type (1 << type bytes) are seen as they lie,
// enums (is_enum) in their full 32-bit C value. Out of line: a check is a
// call anyway, and the walkers keep their registers.
template <typename F>
[[gnu::noinline]] inline void check_items(bool is_enum, uint32_t type, uint32_t vc_index,
                                          const uint8_t *field, uint32_t count,
                                          const zel_idl_type_table_object *table,
                                          F *frame) {
    const uint32_t shift = is_enum ? 2u : type;
    ValueBuffer buf;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t *item = field + (static_cast<size_t>(i) << shift);
        const int32_t r = check_value(value_check_at(table, vc_index), &buf,
                                      load_item_zero_extended(item, shift));
        if constexpr (F::kDiagnoses) frame->at_checked_item(i);
        if (r != 0) frame->fail(ZEL_IDL_E_VALUE_CHECK, "a value check refused an item");
    }
}

}  // namespace encode_kernel

// The value of element e at field, in context C, at out_end - room (after
// a TLV's reserved header); returns the room left. With R proven, the
// caller has made sure the value fits, whatever its count.
template <Context C, Room R = Room::tested, typename F>
[[gnu::always_inline]] inline uint32_t write_value(uint8_t *out_end, uint32_t room,
                                                   const uint8_t *field, const Element &e,
                                                   const zel_idl_type_table_object *table,
                                                   F *frame) {
    using namespace encode_kernel;
    if constexpr (F::kDiagnoses) frame->at_output(room);
    const uint32_t count = count_of(e, field, frame);
    const uint32_t width = e.prefix_width_in<C>();
    if (width != 0) room = put_prefix<R>(out_end, room, width, count, frame);
    // The count half of a split array ends with its prefix; a text's only
    // where it has one.
    if (e.split_count() && (width != 0 || e.items() != Items::text)) return room;
    switch (e.items()) {
        case Items::plain:
        case Items::wide_text:
            room = put_plain<R>(out_end, room, field, e, count, frame);
            break;
        case Items::enum_items:
            room = put_enums<R>(out_end, room, field, e, count, frame);
            break;
        case Items::text:
            if (R == Room::tested && count > room)
                frame->fail(ZEL_IDL_E_LENGTH, "no room for the text");
            copy_short(out_end - room, field, count);
            return room - count;
        case Items::aggregate:
            return count == 0 ? room
                              : write_aggregates(out_end, room, field, count, e.struct_ref, table,
                                                 frame);
    }
    if (e.checked() && count != 0) {
        const bool is_enum = e.items() == Items::enum_items;
        check_items(is_enum, e.type(), e.vc_index, field, count, table, frame);
    }
    return room;
}

// A valid-flag distance of 0 means the optional TLV has no flag and is
// always sent. The flag is read at one index from a base, the distance
// subtracted from the offset first: the base stays in its register and
// the flag's place costs one subtraction.
[[gnu::always_inline]] inline bool is_absent(const uint8_t *c_base, uint32_t offset,
                                             uint32_t tlv_mode) {
    return tlv_mode != 0 &&
           c_base[static_cast<ptrdiff_t>(offset) - static_cast<ptrdiff_t>(tlv_mode)] == 0;
}
[[gnu::always_inline]] inline bool is_absent(const uint8_t *field, uint32_t tlv_mode) {
    return is_absent(field, 0, tlv_mode);
}

// An optional TLV's valid flag, tested on the element's offset alone,
// before the element's form is dispatched on (where the target's knob says
// so; else in the kernel, after it): an absent TLV then costs its flag and
// the step over its descriptor. Turned away, the TLV leaves the room as it
// was.
struct AbsentTlv {
    static constexpr bool kLooks = knobs::kValidFlagFirst;
    const uint8_t *c_struct;
    uint32_t tlv_mode;
    uint32_t room;
    [[gnu::always_inline]] bool skip(uint32_t offset) const {
        return is_absent(c_struct, offset, tlv_mode);
    }
    [[gnu::always_inline]] uint32_t skipped() const { return room; }
};

// The TLV of tlv_type whose element descriptor is at *desc (moved past it),
// unless it is an optional one whose valid flag is 0: header and value at
// out_end - room. Returns the room left, unchanged for an absent TLV.
template <typename F>
[[gnu::always_inline]] inline uint32_t write_tlv(uint8_t *out_end, uint32_t room,
                                                 const uint8_t *c_struct, const uint8_t **desc,
                                                 uint32_t tlv_type, uint32_t tlv_mode,
                                                 const zel_idl_type_table_object *table,
                                                 F *frame) {
    const auto kernel = [&](const Element &e) ZEL_INLINE {
        const uint8_t *field = c_struct + e.offset;
        if constexpr (!AbsentTlv::kLooks) {
            if (is_absent(field, tlv_mode)) return room;
        }
        if constexpr (F::kDiagnoses) frame->at_tlv(room);
        if constexpr (F::kDiagnoses) frame->at_tlv_type(tlv_type);
        if (room < kTlvHeaderSize) frame->fail(ZEL_IDL_E_NO_ROOM, "no room for the TLV header");
        const uint32_t left = write_value<Context::tlv_value>(out_end, room - kTlvHeaderSize,
                                                              field, e, table, frame);
        // A value the 16-bit length cannot tell would make the peer misread
        // every later TLV, so it fails instead of being cut.
        const uint32_t value_len = room - kTlvHeaderSize - left;
        if (value_len > 0xFFFF) {
            if constexpr (F::kDiagnoses) frame->at_output(room - kTlvHeaderSize);
            frame->fail(ZEL_IDL_E_LENGTH, "value is longer than a TLV length can tell");
        }
        uint8_t *header = knobs::kHeaderFromValuePlace
                              ? out_end - (room - kTlvHeaderSize) - kTlvHeaderSize
                              : out_end - room;
        header[0] = static_cast<uint8_t>(tlv_type);
        store_le16(header + 1, value_len);
        return left;
    };
    return read_element(*desc, kernel, AbsentTlv{c_struct, tlv_mode, room});
}

// The element at *desc_cursor (moved past it) at *out_cursor (moved past
// every byte written or reserved), as a member (kMemberMode) or as a TLV's
// value, whose header is reserved and left for the caller to fill.
uint32_t encode_element(uint8_t **out_cursor, uint32_t room, const uint8_t *c_base,
                        const uint8_t **desc_cursor, const zel_idl_type_table_object *table,
                        int32_t tlv_mode, zel::Frame *frame);

// Writes count as a 1-, 2- (COUNT16) or 4-byte (COUNT32) little-endian prefix
// and returns the room left; -45 when the prefix does not fit.
uint32_t encode_length_prefix(uint8_t **out_cursor, uint32_t room, uint32_t flags,
                              uint32_t count, zel::Frame *frame);

}  // namespace zel
