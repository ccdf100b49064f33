#include "encode/element_encode.hpp"

#include <cstddef>

#include "diag/diag_frame.hpp"

namespace zel {

namespace {

// Shaped walks of fewer items test the room item by item: proving it and
// choosing the paths costs them more than it saves.
inline constexpr uint32_t kProvenWalkItems = 4;

// What the choice of a proven walk gives where no range holds the sizes:
// no room left is as large.
inline constexpr uint64_t kNotWalked = UINT64_MAX;

// The count aggregates of type t at field, every member of every item, in
// list order: the list holds at least one member, so the end marker is
// looked at only after the first. Items after the first take the runs and
// the full reading they share with the first as found (kRemember).
template <bool kRemember, typename F>
[[gnu::always_inline]] inline uint32_t walk_items(uint8_t *out_end, uint32_t room,
                                                  const uint8_t *field, uint32_t count,
                                                  const ResolvedType &t, F *frame) {
    const size_t stride = t.entry->c_size;
    const uint8_t *const elements = t.entry->elements;
    const uint8_t *item = field;
    const uint8_t *desc = elements;
    MemberMemo memo;
    if constexpr (F::kDiagnoses) frame->enter_aggregate();
    for (uint32_t left = count;;) {
        if constexpr (F::kDiagnoses) frame->at_member();
        room = read_member<F::kDiagnoses, kRemember>(
            desc, memo, true, [&](const Element &e) ZEL_INLINE {
                return write_value<Context::member>(out_end, room, item + e.offset, e, t.table,
                                                    frame);
            });
        if (*desc != ZEL_IDL_END_OF_STRUCT) continue;
        if (--left == 0) {
            if constexpr (F::kDiagnoses) frame->leave_aggregate();
            return room;
        }
        if constexpr (F::kDiagnoses) frame->at_item(count - left);
        item += stride;
        desc = elements;
    }
}

// The same for a member list of shape S (see read_member_list), whose
// members every item hands to the kernels as the list says. With R proven,
// the room holds every item at its largest; kRun and kText are what the
// walk knows of the run's size and the text's bound (see each_member).
template <ListShape S, Room R, SizeRange kRun, SizeRange kText, typename F>
[[gnu::always_inline]] inline uint32_t walk_shaped_items(uint8_t *out_end, uint32_t room,
                                                         const uint8_t *field, uint32_t count,
                                                         const MemberList &listed,
                                                         const ResolvedType &t, F *frame) {
    // Stores to the output may alias anything read through a pointer: the
    // list is a copy of the walk's own.
    const MemberList list = listed;
    const size_t stride = t.entry->c_size;
    const uint8_t *item = field;
    for (uint32_t left = count;;) {
        each_member<S, kRun, kText>(list, [&](const Element &e) ZEL_INLINE {
            room = write_value<Context::member, R>(out_end, room, item + e.offset, e, t.table,
                                                   frame);
        });
        if (--left == 0) return room;
        item += stride;
    }
}

// A shaped walk of many items: where the room holds every item at its
// largest, no room test can fail, so the kernels make none, and the run's
// copy and the text's search take the paths of their sizes, chosen here
// once for all items; else, or for sizes of no such path, the kernels test
// the room and the sizes item by item.
template <ListShape S, typename F>
[[gnu::always_inline]] inline uint32_t walk_shaped(uint8_t *out_end, uint32_t room,
                                                   const uint8_t *field, uint32_t count,
                                                   const MemberList &list, const ResolvedType &t,
                                                   F *frame) {
    if (count >= kProvenWalkItems && uint64_t{count} * list.largest_wire_item() <= room) {
        // The room left, in 64 bits, or kNotWalked.
        const auto none = [] { return kNotWalked; };
        const auto with_run = [&](auto run) ZEL_INLINE {
            const auto with_text = [&](auto text) ZEL_INLINE {
                return uint64_t{walk_shaped_items<S, Room::proven, decltype(run)::value,
                                                  decltype(text)::value>(out_end, room, field,
                                                                         count, list, t, frame)};
            };
            if constexpr (S == ListShape::run) {
                return with_text(std::integral_constant<SizeRange, kAnySize>{});
            } else {
                return with_size_range<kTextSearchPaths>(list.text_bound, with_text, none);
            }
        };
        uint64_t left;
        if constexpr (S == ListShape::text) {
            left = with_run(std::integral_constant<SizeRange, kAnySize>{});
        } else {
            left = with_size_range<kCopyShortPaths>(list.run_size, with_run, none);
        }
        if (left != kNotWalked) return static_cast<uint32_t>(left);
    }
    return walk_shaped_items<S, Room::tested, kAnySize, kAnySize>(out_end, room, field, count,
                                                                  list, t, frame);
}

// The walks, each out of line: each keeps its registers for itself. One
// item, and many items member by member.
template <typename F>
[[gnu::noinline]] uint32_t walk_one_item(uint8_t *out_end, uint32_t room, const uint8_t *field,
                                         uint32_t struct_ref,
                                         const zel_idl_type_table_object *table, F *frame) {
    const ResolvedType t = resolve_struct_ref(table, struct_ref);
    return walk_items<false>(out_end, room, field, 1, t, frame);
}

template <typename F>
[[gnu::noinline]] uint32_t walk_each_member(uint8_t *out_end, uint32_t room, const uint8_t *field,
                                            uint32_t count, ResolvedType t, F *frame) {
    return walk_items<true>(out_end, room, field, count, t, frame);
}

// A walk of many items whose list may have a shape: the shape read first
// (see read_member_list), and walked as such where the list has one.
template <typename F>
[[gnu::noinline]] uint32_t walk_many_items(uint8_t *out_end, uint32_t room, const uint8_t *field,
                                           uint32_t count, ResolvedType t, F *frame) {
    const MemberList list = read_member_list(t.entry->elements);
    return with_list_shape(
        list,
        [&](auto shape) ZEL_INLINE {
            return walk_shaped<decltype(shape)::value>(out_end, room, field, count, list, t,
                                                       frame);
        },
        [&] { return walk_each_member(out_end, room, field, count, t, frame); });
}

}  // namespace

// Members resolve in the table object that holds the aggregate's type,
// never in the referring one.
template <typename F>
uint32_t write_aggregates(uint8_t *out_end, uint32_t room, const uint8_t *field, uint32_t count,
                          uint32_t struct_ref, const zel_idl_type_table_object *table, F *frame) {
    if (count == 1) return walk_one_item(out_end, room, field, struct_ref, table, frame);
    const ResolvedType t = resolve_struct_ref(table, struct_ref);
    if (F::kDiagnoses || !may_have_shape(t.entry->elements))
        return walk_each_member(out_end, room, field, count, t, frame);
    return walk_many_items(out_end, room, field, count, t, frame);
}

template uint32_t write_aggregates(uint8_t *, uint32_t, const uint8_t *, uint32_t, uint32_t,
                                   const zel_idl_type_table_object *, zel::Frame *);
template uint32_t write_aggregates(uint8_t *, uint32_t, const uint8_t *, uint32_t, uint32_t,
                                   const zel_idl_type_table_object *, DiagFrame *);

uint32_t encode_element(uint8_t **out_cursor, uint32_t room, const uint8_t *c_base,
                        const uint8_t **desc_cursor, const zel_idl_type_table_object *table,
                        int32_t tlv_mode, zel::Frame *frame) {
    uint8_t *out_end = *out_cursor + room;
    const uint32_t left = read_element(*desc_cursor, [&](const Element &e) ZEL_INLINE {
        const uint8_t *field = c_base + e.offset;
        if (tlv_mode == kMemberMode) {
            return write_value<Context::member>(out_end, room, field, e, table, frame);
        }
        if (is_absent(field, static_cast<uint32_t>(tlv_mode))) return room;
        if (room < kTlvHeaderSize) fail(frame, ZEL_IDL_E_NO_ROOM);
        return write_value<Context::tlv_value>(out_end, room - kTlvHeaderSize, field, e, table,
                                               frame);
    });
    *out_cursor = out_end - left;
    return left;
}

uint32_t encode_length_prefix(uint8_t **out_cursor, uint32_t room, uint32_t flags,
                              uint32_t count, zel::Frame *frame) {
    Element e{};
    e.flags = flags | ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN;
    e.flags &= ~(ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA);
    uint8_t *out_end = *out_cursor + room;
    const uint32_t left = encode_kernel::put_prefix(out_end, room, e.prefix_width(), count, frame);
    *out_cursor = out_end - left;
    return left;
}

}  // namespace zel
