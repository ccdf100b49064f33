#include "decode/member_plan.hpp"

#include <cstring>

#include "schema/short_copy.hpp"
#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"
#include "schema/opaque.hpp"
#include "zel_idl.h"

namespace zel {

namespace {

// A run of wire bytes copied into the item as they come, then at most one
// text: members that lie back to back in the structure make one copy, and
// a text ends the run. Eight bytes a segment keep the plan small on the
// stack.
struct Segment {
    uint16_t copy_offset;  // from the item's start
    uint16_t text_offset;
    uint8_t copy_size;
    uint8_t wire_head;     // wire bytes before the characters: the copy and a text's prefix
    uint8_t has_text;
    uint8_t text_bound;
};

// Aggregates are a few members; more segments than this take the walk.
constexpr uint32_t kMaxSegments = 8;

// A segment's wire head, its copy and a text's length byte, fits in
// Segment::wire_head: a copy of 255 bytes leaves no room for a text.
constexpr uint32_t kMaxWireHead = 0xFF;

struct Plan {
    uint32_t segments;
    uint32_t c_extent;  // from an item's start, the end of its furthest store
    Segment segment[kMaxSegments];
};

// The member forms a plan takes, each with one flag byte: a plain scalar or
// a fixed plain array, at a one- or two-byte offset, and a text with a
// one-byte prefix, the form generated tables give every text. Anything with
// more flags (value checks among them) is not one.
constexpr uint32_t kTypeBits = 0x03;  // types 0 to 3: the plain types

bool is_plan_scalar(uint32_t b) { return (b & ~(ZEL_IDL_F_OFFSET16 | kTypeBits)) == 0; }

bool is_plan_plain_array(uint32_t b) {
    return (b & ~(ZEL_IDL_F_OFFSET16 | ZEL_IDL_F_COUNT16 | kTypeBits)) == ZEL_IDL_F_ARRAY;
}

// A text at a one-byte offset is this flag byte exactly.
constexpr uint32_t kPlanText = ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_T_STRING;

bool is_plan_text(uint32_t b) { return (b & ~ZEL_IDL_F_OFFSET16) == kPlanText; }

// Builds the plan from the member list at p; false when a member is not of
// a form the plan takes or the members need more segments than it holds.
bool build_plan(const uint8_t *p, Plan *plan) {
    uint32_t segments = 0;
    uint32_t extent = 0;
    Segment open{0, 0, 0, 0, 0, 0};  // the segment members are added to
    auto close = [&]() {
        if (segments == kMaxSegments) return false;
        if (uint32_t{open.copy_size} + open.has_text > kMaxWireHead) return false;
        open.wire_head = static_cast<uint8_t>(open.copy_size + open.has_text);
        plan->segment[segments++] = open;
        open = Segment{0, 0, 0, 0, 0, 0};
        return true;
    };
    do {
        const uint32_t b = *p++;
        const uint32_t offset = read_short_offset(p, b);
        const uint32_t type = b & ZEL_IDL_T_MASK;
        uint32_t size;
        if (is_plan_scalar(b)) {
            size = 1u << type;
        } else if (is_plan_plain_array(b)) {
            size = (b & ZEL_IDL_F_COUNT16) ? load_le16(p) : p[0];
            p += (b & ZEL_IDL_F_COUNT16) ? 2 : 1;
            size <<= type;
        } else if (is_plan_text(b)) {
            const uint32_t bound = *p++;
            open.text_offset = static_cast<uint16_t>(offset);
            open.text_bound = static_cast<uint8_t>(bound);
            open.has_text = 1;
            if (offset + bound + 1 > extent) extent = offset + bound + 1;  // the NUL after it
            if (!close()) return false;
            continue;
        } else {
            return false;
        }
        // The wire holds members back to back, so bytes that also follow
        // each other in the structure are one copy.
        if (open.copy_size != 0 && uint32_t{open.copy_offset} + open.copy_size != offset &&
            !close())
            return false;
        if (open.copy_size == 0) open.copy_offset = static_cast<uint16_t>(offset);
        if (open.copy_size + size > 0xFF) return false;
        open.copy_size = static_cast<uint8_t>(open.copy_size + size);
        if (offset + size > extent) extent = offset + size;
    } while (*p != ZEL_IDL_END_OF_STRUCT);
    if (open.copy_size != 0 && !close()) return false;
    plan->segments = segments;
    plan->c_extent = extent;
    return true;
}

// Member lists of one segment read straight into it, without the builder's
// segment closing: plain scalars at one-byte offsets back to back,
// then at most one text, the list's last member. False for any other list,
// which the builder then reads; true only with the segment and extent it
// would make, which stay in the caller's registers.
[[gnu::always_inline]] inline bool read_one_segment(const uint8_t *p, Segment *segment,
                                                    uint32_t *c_extent) {
    uint32_t start;
    uint32_t end;
    // Scalars apart from each other make more than one segment.
    if (!read_scalar_run(p, &start, &end)) return false;
    const uint32_t copy = end - start;
    if (copy > 0xFF) return false;  // the builder refuses such a run too
    Segment s{static_cast<uint16_t>(start), 0, static_cast<uint8_t>(copy),
              static_cast<uint8_t>(copy), 0, 0};
    uint32_t extent = end;
    if (p[0] != ZEL_IDL_END_OF_STRUCT) {
        // A text at a one-byte offset, the list's last member.
        if (p[0] != kPlanText || p[kShortStringSize] != ZEL_IDL_END_OF_STRUCT) return false;
        if (copy + 1 > kMaxWireHead) return false;  // as the builder refuses it
        s.text_offset = p[1];
        s.text_bound = p[2];
        s.has_text = 1;
        s.wire_head = static_cast<uint8_t>(copy + 1);
        const uint32_t text_end = uint32_t{p[1]} + p[2] + 1;  // the NUL after the text
        if (text_end > extent) extent = text_end;
    } else if (copy == 0) {
        return false;
    }
    *segment = s;
    *c_extent = extent;
    return true;
}

// Runs one segment of an item; false as soon as a test of the walk might
// fail. The item's stores are already known to lie inside the structure.
[[gnu::always_inline]] inline bool run_segment(const Segment s, uint8_t *item, const uint8_t *&src,
                                               uint32_t &left) {
    if (s.wire_head > left) return false;
    copy_short(item + s.copy_offset, src, s.copy_size);
    src += s.wire_head;
    left -= s.wire_head;
    if (!s.has_text) return true;
    const uint32_t n = src[-1];
    if (n > s.text_bound || n > left) return false;
    uint8_t *text = item + s.text_offset;
    copy_short(text, src, n);
    text[n] = 0;
    src += n;
    left -= n;
    return true;
}

// The items of an aggregate of copy bytes of scalars, 4 to 15, and a text
// right after them in the item, bound to at most 16 characters if
// ShortText: the commonest aggregate, a few scalars and a label, which a C
// structure places right after them. The copy's form (F, two moves of 4 or
// of 8) and the text are known outside the loop, and one place moves on by
// the stride, which keeps the dispatch and the offsets out of every item.
// An item is tested whole before it is stored, so one that stops the loop
// is not touched; returns the items left.
template <CopyForm F, bool ShortText>
[[gnu::always_inline]] inline uint32_t run_text_items(uint32_t copy, uint32_t bound,
                                                      uint32_t count, uint8_t *text_at,
                                                      uint32_t stride, const uint8_t *&src,
                                                      uint32_t &left) {
    static_assert(F == CopyForm::kEnds4 || F == CopyForm::kEnds8);
    constexpr uint32_t W = F == CopyForm::kEnds4 ? 4 : 8;
    using Chunk = typename MoveChunk<W>::type;
    // The text's place and the head's size reach the loop as values the
    // compiler cannot relate to the copy's size. Knowing that the copy ends
    // where the text starts, clang for 32-bit ARM kept a second place
    // moving by the stride for the copy's store, and spilled the text's
    // bound and the head's size to the stack for it.
    text_at = opaque(text_at);
    const uint32_t head = opaque(copy + 1);  // the copy and the text's length byte
    // One count of the items left, and the text's place, from which its
    // length byte is read too: registers are few on 32-bit ARM.
    uint32_t items_left = count;
    for (;;) {
        if (head > left) break;
        const uint8_t *text = src + head;
        const uint32_t n = text[-1];
        if (n > bound || n > left - head) break;
        // The item's head, the copy and the text's length byte (at most
        // 2 * W bytes), moves whole in two moves of W bytes. The length byte
        // lands on the text's first character, which the text or its NUL
        // then overwrites, so the second move ends one byte past the text's
        // place, whatever the copy's size: the item's stores need one place
        // that moves on, where a place for the copy and one for its end
        // made clang for 32-bit ARM spill registers.
        Chunk chunk;
        std::memcpy(&chunk, src, W);
        std::memcpy(text_at - copy, &chunk, W);
        std::memcpy(&chunk, text - W, W);
        std::memcpy(text_at + 1 - W, &chunk, W);
        // The NUL goes first, where it lies past every byte the text's
        // copy stores: stored after it, clang for 32-bit ARM formed the
        // text's end a second time and the zero anew for every item.
        text_at[n] = 0;
        if constexpr (ShortText) {
            copy_at_most_16(text_at, text, n);
        } else {
            copy_short(text_at, text, n);
        }
        src = text + n;
        left -= head + n;
        if (--items_left == 0) break;
        text_at += stride;
    }
    return items_left;
}

// The same, the copy's form chosen once for the array: two moves of 4 for
// copies of 4 to 7 bytes, two of 8 for 8 to 15.
template <bool ShortText>
[[gnu::always_inline]] inline uint32_t run_scalars_then_text(uint32_t copy, uint32_t bound,
                                                             uint32_t count, uint8_t *text_at,
                                                             uint32_t stride,
                                                             const uint8_t *&src,
                                                             uint32_t &left) {
    if (copy >= 8)
        return run_text_items<CopyForm::kEnds8, ShortText>(copy, bound, count, text_at, stride,
                                                           src, left);
    return run_text_items<CopyForm::kEnds4, ShortText>(copy, bound, count, text_at, stride, src,
                                                       left);
}

// Runs items from the first until run_item(item, src, left) fails for one,
// which then stands at that item's start again; returns the items run.
template <typename RunItem>
[[gnu::always_inline]] inline uint32_t run_items(RunItem run_item, uint32_t count, uint8_t *c_lo,
                                                 uint32_t at, uint32_t stride,
                                                 const uint8_t *&src, uint32_t &left) {
    uint32_t done = 0;
    for (; done < count; ++done, at += stride) {
        const uint8_t *item_src = src;
        const uint32_t item_left = left;
        if (!run_item(c_lo + at, src, left)) {
            src = item_src;
            left = item_left;
            break;
        }
    }
    return done;
}

// The items of a plan of one segment. A few scalars of 4 to 15 bytes and a
// text right after them take the loop that knows its copy's form; those
// with a short text never come here (decode_items_by_plan). Returns the
// items left.
[[gnu::always_inline]] inline uint32_t run_one_segment(const Segment only, uint32_t count,
                                                       uint8_t *c_lo, uint32_t at,
                                                       uint32_t stride, const uint8_t *&src,
                                                       uint32_t &left) {
    if (only.has_text && only.text_offset == only.copy_offset + only.copy_size &&
        only.copy_size - 4u < 12u)
        return run_scalars_then_text<false>(only.copy_size, only.text_bound, count,
                                            c_lo + at + only.text_offset, stride, src, left);
    return count - run_items(
        [only](uint8_t *item, const uint8_t *&s, uint32_t &l) {
            return run_segment(only, item, s, l);
        },
        count, c_lo, at, stride, src, left);
}

// The items of an aggregate that takes a plan of more than one segment, or
// whose segment the direct read does not take.
uint64_t decode_items_by_built_plan(const zel_idl_type_entry *type, uint32_t count,
                                    uint64_t last, uint32_t at, const uint8_t **in_cursor,
                                    uint32_t remaining, const DecodeContext &ctx) {
    Plan plan;
    if (!build_plan(type->elements, &plan) || !c_range_fits(ctx, last, plan.c_extent))
        return plan_result(count, remaining);
    const uint8_t *src = *in_cursor;
    uint32_t left = remaining;
    // Stores into an item may alias anything, so the segments are taken
    // into locals first.
    const Segment *segment = plan.segment;
    const uint32_t segments = plan.segments;
    const uint32_t done = run_items(
        [segment, segments](uint8_t *item, const uint8_t *&s, uint32_t &l) {
            for (uint32_t i = 0; i < segments; ++i)
                if (!run_segment(segment[i], item, s, l)) return false;
            return true;
        },
        count, ctx.c_lo, at, type->c_size, src, left);
    *in_cursor = src;
    return plan_result(count - done, left);
}

// The items of every aggregate but the commonest: out of line, so that the
// commonest aggregate's loop has the caller's registers to itself.
[[gnu::noinline]] uint64_t decode_items_by_segments(const zel_idl_type_entry *type,
                                                    uint32_t count, uint64_t last, uint32_t at,
                                                    const uint8_t **in_cursor,
                                                    uint32_t remaining,
                                                    const DecodeContext &ctx) {
    Segment only;
    uint32_t extent;
    if (!read_one_segment(type->elements, &only, &extent))
        return decode_items_by_built_plan(type, count, last, at, in_cursor, remaining, ctx);
    // An aggregate of one segment, its scalars back to back with at most
    // one text last, never passes through memory.
    if (!c_range_fits(ctx, last, extent)) return plan_result(count, remaining);
    const uint8_t *src = *in_cursor;
    uint32_t left = remaining;
    const uint32_t items_left =
        run_one_segment(only, count, ctx.c_lo, at, type->c_size, src, left);
    *in_cursor = src;
    return plan_result(items_left, left);
}

}  // namespace

uint64_t decode_items_by_plan(const zel_idl_type_entry *type, uint32_t count,
                              uint32_t remaining, const uint8_t **in_cursor, uint64_t field,
                              const DecodeContext &ctx) {
    if (count == 0) return remaining;
    // Items start no further apart than the stride, so the last item's
    // extent bounds every store of the array; once that is tested, every
    // item starts at most c_size bytes in, and 32 bits suffice.
    const uint32_t stride = type->c_size;
    const uint64_t last = field + uint64_t{count - 1} * stride;
    const uint32_t at = static_cast<uint32_t>(field);
    // The commonest aggregate, 4 to 15 bytes of scalars back to back and a
    // text of at most 16 characters right after them, its last member, is
    // read from its member list straight into the loop's registers.
    const uint8_t *p = type->elements;
    uint32_t start;
    uint32_t end;
    if (read_scalar_run(p, &start, &end) && end - start - 4u < 12u && p[0] == kPlanText &&
        p[1] == end && p[2] <= 16 && p[kShortStringSize] == ZEL_IDL_END_OF_STRUCT) {
        const uint32_t bound = p[2];
        if (!c_range_fits(ctx, last, end + bound + 1)) return plan_result(count, remaining);
        const uint8_t *src = *in_cursor;
        uint32_t left = remaining;
        const uint32_t items_left = run_scalars_then_text<true>(
            end - start, bound, count, ctx.c_lo + at + end, stride, src, left);
        *in_cursor = src;
        return plan_result(items_left, left);
    }
    return decode_items_by_segments(type, count, last, at, in_cursor, remaining, ctx);
}

}  // namespace zel
