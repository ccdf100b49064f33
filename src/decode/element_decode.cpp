#include "decode/element_decode.hpp"

#include "diag/diag_frame.hpp"

namespace zel {

namespace {

// Decoder walks of fewer items go member by member: reading the shape costs
// them more than it saves.
inline constexpr uint32_t kShapedWalkItems = 4;

template <typename Ctx>
[[gnu::noinline]] uint32_t walk_many_items(ItemPlace item, uint32_t count,
                                           const zel_idl_type_entry *entry, const uint8_t *at,
                                           uint32_t left, ValidFlag flag,
                                           const zel_idl_type_table_object *table,
                                           const Ctx &ctx);

// Every member of every item, in turn, against the table object that holds
// the aggregate's type; the list holds at least one member, so the end
// marker is looked at only after the first. A value rejected anywhere below
// an optional TLV's own aggregate drops that TLV's valid flag once the
// aggregates are read; a failure before that fails the TLV, whose flag may
// then read either way. Only such an aggregate reads the rejected flag, so
// it clears the flag before its items: nothing rejected in an earlier TLV
// can drop it. Out of line, with nothing else in its body, so that the walk
// keeps its registers for itself. Returns the bytes left.
template <typename Ctx>
[[gnu::noinline]] uint32_t walk_each_member(ItemPlace item, uint32_t count,
                                            const zel_idl_type_entry *entry, const uint8_t *at,
                                            uint32_t left, ValidFlag flag,
                                            const zel_idl_type_table_object *table,
                                            const Ctx &ctx) {
    const ResolvedType t{table, entry};
    Wire w{at, left};
    const uint32_t stride = t.entry->c_size;
    const uint8_t *const elements = t.entry->elements;
    const ValidFlag none{false, 0};
    const uint8_t *member = elements;
    MemberMemo memo;
    const bool fills = count > 1;
    if (flag.present) *ctx.rejected = 0;
    if constexpr (Ctx::kDiagnoses) ctx.frame->enter_aggregate();
    for (uint32_t i = count;;) {
        if constexpr (Ctx::kDiagnoses) ctx.frame->at_member();
        read_member<Ctx::kDiagnoses>(member, memo, fills, [&](const Element &e) ZEL_INLINE {
            read_value<Context::member>(member_field(item, e.offset), e, w, none, t.table, ctx);
        });
        if (*member != ZEL_IDL_END_OF_STRUCT) continue;
        if (--i == 0) break;
        if constexpr (Ctx::kDiagnoses) ctx.frame->at_item(count - i);
        item = next_item(item, stride);
        member = elements;
    }
    if (flag.present && *ctx.rejected != 0) clear_valid_flag(flag, ctx);
    if constexpr (Ctx::kDiagnoses) ctx.frame->leave_aggregate();
    return w.left;
}

// The most bytes past its item's start that a member of a shaped list
// stores: a run's bytes, a text's bound and its NUL. Any other form reaches
// far outside every structure, so that it never counts as held.
inline uint64_t member_reach(const Element &e) {
    switch (e.items()) {
        case Items::plain:
            return e.offset + (uint64_t{e.is_array() ? e.bound : 1u} << e.type());
        case Items::text: return uint64_t{e.offset} + e.bound + 1;
        default: return kFarOutside;
    }
}

// The same for a member list of shape S (see read_member_list), whose
// members every item hands to the kernels as the list says; items of a
// place type Item (an ItemPlace, or one proven to hold its stores).
template <ListShape S, typename Item, typename Ctx>
[[gnu::always_inline]] inline void walk_shaped_items(Item item, uint32_t count,
                                                     const MemberList &listed,
                                                     const ResolvedType &t, Wire &wire,
                                                     const Ctx &context) {
    // Stores into the structure may alias anything the walk reads through a
    // pointer: the list, the wire and the context are copies of its own.
    const Ctx ctx = context;
    const MemberList list = listed;
    Wire w = wire;
    const uint32_t stride = t.entry->c_size;
    const ValidFlag none{false, 0};
    for (uint32_t i = count;;) {
        each_member<S>(list, [&](const Element &e) ZEL_INLINE {
            read_value<Context::member>(member_field(item, e.offset), e, w, none, t.table, ctx);
        });
        if (--i == 0) break;
        item = next_item(item, stride);
    }
    wire = w;
}

// Many items whose list may have a shape, out of line like the walk member
// by member: the shape read first, and walked as such where the list has
// one; else member by member. A list with a shape has no value checks:
// nothing in it is rejected. Where the last item holds the list's largest
// stores, so does every item, and the walk tests no place. Returns the
// bytes left.
template <typename Ctx>
uint32_t walk_many_items(ItemPlace item, uint32_t count, const zel_idl_type_entry *entry,
                         const uint8_t *at, uint32_t left, ValidFlag flag,
                         const zel_idl_type_table_object *table, const Ctx &ctx) {
    const ResolvedType t{table, entry};
    const MemberList list = read_member_list(t.entry->elements);
    return with_list_shape(
        list,
        [&](auto shape) ZEL_INLINE {
            constexpr ListShape S = decltype(shape)::value;
            uint64_t reach = 0;
            each_member<S>(list, [&](const Element &e) ZEL_INLINE {
                const uint64_t r = member_reach(e);
                if (r > reach) reach = r;
            });
            Wire w{at, left};
            if (items_hold(ctx, item, count, t.entry->c_size, reach)) {
                walk_shaped_items<S>(ProvenItem<ItemPlace>{item}, count, list, t, w, ctx);
            } else {
                walk_shaped_items<S>(item, count, list, t, w, ctx);
            }
            return w.left;
        },
        [&] { return walk_each_member(item, count, entry, at, left, flag, table, ctx); });
}

}  // namespace

// The type resolved and the walk chosen: a walk of many items whose list
// may have a shape (see read_member_list) goes to walk_many_items, any
// other member by member; a walk that diagnoses takes every list member by
// member, to tell which member failed.
template <typename Ctx>
uint32_t read_aggregates(ItemPlace first, uint32_t count, uint32_t struct_ref, const uint8_t *at,
                         uint32_t left, ValidFlag flag, const zel_idl_type_table_object *table,
                         const Ctx &ctx) {
    const ResolvedType t = resolve_struct_ref(table, struct_ref);
    first = first_item(first);  // in place: a copied pair of words would pass through memory
    if (!Ctx::kDiagnoses && count >= kShapedWalkItems && may_have_shape(t.entry->elements))
        return walk_many_items(first, count, t.entry, at, left, flag, t.table, ctx);
    return walk_each_member(first, count, t.entry, at, left, flag, t.table, ctx);
}

template uint32_t read_aggregates(ItemPlace, uint32_t, uint32_t, const uint8_t *, uint32_t,
                                  ValidFlag, const zel_idl_type_table_object *,
                                  const DecodeContext &);
template uint32_t read_aggregates(ItemPlace, uint32_t, uint32_t, const uint8_t *, uint32_t,
                                  ValidFlag, const zel_idl_type_table_object *,
                                  const BasicDecodeContext<DiagFrame> &);

uint32_t decode_element(uint64_t c_base, const uint8_t **in_cursor, uint32_t remaining,
                        int32_t tlv_mode, const uint8_t **desc_cursor,
                        const zel_idl_type_table_object *table, const DecodeContext &ctx) {
    Wire w{*in_cursor, remaining};
    if (tlv_mode == -1) {
        read_element(*desc_cursor, [&](const Element &e) ZEL_INLINE {
            read_value<Context::member>(c_base + e.offset, e, w, ValidFlag{false, 0}, table, ctx);
        });
    } else {
        read_element(*desc_cursor, [&](const Element &e) ZEL_INLINE {
            const uint64_t field = c_base + e.offset;
            const ValidFlag flag = raise_valid_flag(tlv_mode, field, ctx);
            read_value<Context::tlv_value>(field, e, w, flag, table, ctx);
        });
    }
    *in_cursor = w.at;
    return w.left;
}

}  // namespace zel
