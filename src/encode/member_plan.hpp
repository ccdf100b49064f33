// A member plan: an aggregate's member descriptors read once per array into
// a few fixed-size steps, so that each item of the array only copies.
//
// The member loop reads and dispatches every member descriptor again for
// every item. When all members are simple (plain scalars and fixed plain
// arrays, enum scalars, texts with a one-byte prefix, none of them checked)
// the descriptors say nothing that changes from item to item, and a plan
// says it once. Plain members that lie back to back in the C structure and
// follow one another in the list are one copy, since their wire form is
// their bytes as they lie; a step is such a copy followed by at most one
// member of another kind, so that an item of a few scalars and a text is a
// single step.
//
// A step writes nothing unless everything it needs has passed: room, the
// text's length. An item whose step would fail is written again from its
// start by the member loop, which reaches the same bytes up to the failing
// member and fails there with the status and in the order it always does;
// the plan only ever writes a prefix of what the member loop writes.
#pragma once

#include <cstdint>
#include <cstring>

#include "encode/short_elements.hpp"
#include "schema/bytes.hpp"
#include "schema/descriptor.hpp"

namespace zel {

// Steps for the commonest aggregates, within a small frame: 8 bytes a step.
inline constexpr uint32_t kMaxPlanSteps = 8;

// What a step writes after its copy.
enum PlanTail : uint8_t {
    kTailNone,
    kTailText,   // a one-byte length prefix, then the characters
    kTailEnum1,  // the low byte of a 32-bit item
    kTailEnum2,  // its low two bytes
};

struct PlanStep {
    uint16_t copy_offset;  // the plain bytes, in the item
    uint8_t copy_size;     // 0 when the step has only its tail
    uint8_t tail;          // PlanTail
    uint16_t tail_offset;  // the tail member's field, in the item
    uint8_t bound;         // a text tail's
    uint8_t fixed_size;    // wire bytes but a text's characters
};

struct MemberPlan {
    uint32_t n_steps;
    PlanStep steps[kMaxPlanSteps];
};

namespace plan_detail {

// A step's offsets have 16 bits; its copy leaves room in fixed_size for the
// two bytes of the largest tail.
inline constexpr uint32_t kMaxStepOffset = 0xFFFF;
inline constexpr uint32_t kMaxCopySize = 0xFF - 2;

// Steps as the members come. The last step stays open, for more plain
// bytes, until a tail closes it.
class PlanBuilder {
  public:
    explicit PlanBuilder(MemberPlan *plan) : plan_(plan) { plan_->n_steps = 0; }

    // Plain bytes join the open step's copy when they start where it ends in
    // the C structure. A member is never split over two steps: a step that
    // fails writes nothing, and the member loop writes no part of a member
    // that does not fit either.
    [[gnu::always_inline]] bool plain(uint32_t offset, uint32_t size) {
        if (size == 0) return true;  // a fixed array of bound 0 writes nothing
        if (offset > kMaxStepOffset || size > kMaxCopySize) return false;
        if (open_ != nullptr && open_->copy_offset + open_->copy_size == offset &&
            open_->copy_size + size <= kMaxCopySize) {
            open_->copy_size = static_cast<uint8_t>(open_->copy_size + size);
            open_->fixed_size = open_->copy_size;
            return true;
        }
        if (plan_->n_steps == kMaxPlanSteps) return false;
        open_ = &plan_->steps[plan_->n_steps++];
        *open_ = PlanStep{static_cast<uint16_t>(offset), static_cast<uint8_t>(size), kTailNone,
                          0, 0, static_cast<uint8_t>(size)};
        return true;
    }

    // A text or an enum closes the open step, or makes one of its own.
    [[gnu::always_inline]] bool tail(uint32_t offset, PlanTail tail, uint32_t bound) {
        if (offset > kMaxStepOffset) return false;
        PlanStep *step = open_;
        if (step == nullptr) {
            if (plan_->n_steps == kMaxPlanSteps) return false;
            step = &plan_->steps[plan_->n_steps++];
            *step = PlanStep{0, 0, kTailNone, 0, 0, 0};
        }
        step->tail = tail;
        step->tail_offset = static_cast<uint16_t>(offset);
        step->bound = static_cast<uint8_t>(bound);
        step->fixed_size = static_cast<uint8_t>(step->copy_size + (tail == kTailEnum2 ? 2 : 1));
        open_ = nullptr;
        return true;
    }

    // A member that is not in one of the short forms, taken apart. The
    // tests are those of the general path: whatever makes it do more than
    // copy (a value check, a C length field, a separate count, a wide text,
    // a prefix other than one byte) leaves the aggregate to the member loop.
    [[gnu::always_inline]] bool member(const Descriptor &d) {
        if (d.has(ZEL_IDL_F_VALUE_CHECK | ZEL_IDL_F_WIDE_STRING | ZEL_IDL_F_SPLIT_COUNT)) {
            return false;
        }
        switch (d.type()) {
            case ZEL_IDL_T_PLAIN_1:
            case ZEL_IDL_T_PLAIN_2:
            case ZEL_IDL_T_PLAIN_4:
            case ZEL_IDL_T_PLAIN_8:
                if (!d.has(ZEL_IDL_F_ARRAY)) return plain(d.offset, 1u << d.type());
                if (d.has(ZEL_IDL_F_VARLEN)) return false;
                return plain(d.offset, d.bound << d.type());
            case ZEL_IDL_T_ENUM_1:
            case ZEL_IDL_T_ENUM_2:
                if (d.has(ZEL_IDL_F_ARRAY)) return false;
                return tail(d.offset, d.type() == ZEL_IDL_T_ENUM_1 ? kTailEnum1 : kTailEnum2, 0);
            case ZEL_IDL_T_STRING:
                if (d.has(ZEL_IDL_F_COUNT16 | ZEL_IDL_F_COUNT32 | ZEL_IDL_F_SPLIT_DATA |
                          ZEL_IDL_F_COUNT_FROM_TLV)) {
                    return false;
                }
                return tail(d.offset, kTailText, d.bound);
            default:  // an aggregate: its own members are another walk
                return false;
        }
    }

  private:
    MemberPlan *plan_;
    PlanStep *open_ = nullptr;
};

}  // namespace plan_detail

// Reads the member list at elements into plan. False when a member is
// anything else than the simple forms above, or they need more steps than
// fit, or none at all (every member a fixed array of bound 0); the member
// loop then writes the items. True only with at least one step written.
[[gnu::always_inline]] inline bool build_member_plan(const uint8_t *elements, MemberPlan *plan) {
    plan_detail::PlanBuilder build(plan);
    const uint8_t *p = elements;
    do {  // the list holds at least one member, as the member loop assumes
        const uint8_t b0 = p[0];
        if (is_short_scalar(b0)) {
            if (!build.plain(p[1], 1u << b0)) return false;
            p += kShortScalarSize;
        } else if (is_short_string(b0)) {
            if (!build.tail(p[1], kTailText, p[2])) return false;
            p += kShortStringSize;
        } else {
            Descriptor d;
            p = read_descriptor(p, &d);
            if (!build.member(d)) return false;
        }
    } while (*p != ZEL_IDL_END_OF_STRUCT);
    return plan->n_steps != 0;
}

// The plan of the commonest aggregates read straight into a step, without
// the builder's memory of steps: short scalars back to back, then at most
// one short text, which the builder makes one step of. False for any other
// list, which the builder then reads; true only with the step the builder
// would make as its one step.
[[gnu::always_inline]] inline bool read_single_step(const uint8_t *elements, PlanStep *step) {
    const uint8_t *p = elements;
    uint32_t start;
    uint32_t end;
    // Scalars apart from each other make more than one step.
    if (!read_scalar_run(p, &start, &end)) return false;
    const uint32_t copy_size = end - start;
    if (copy_size > plan_detail::kMaxCopySize) return false;
    if (p[0] == ZEL_IDL_END_OF_STRUCT) {
        if (copy_size == 0) return false;  // no member at all: the builder's to refuse
        *step = PlanStep{static_cast<uint16_t>(start), static_cast<uint8_t>(copy_size),
                         kTailNone, 0, 0, static_cast<uint8_t>(copy_size)};
        return true;
    }
    if (!is_short_string(p[0]) || p[kShortStringSize] != ZEL_IDL_END_OF_STRUCT) return false;
    *step = PlanStep{static_cast<uint16_t>(start), static_cast<uint8_t>(copy_size), kTailText,
                     p[1], p[2], static_cast<uint8_t>(copy_size + 1)};
    return true;
}

// One step at out_end - *room; false, with nothing written, when it would
// fail. A text's length is known before anything is written, so that the
// step needs one room test.
[[gnu::always_inline]] inline bool run_plan_step(uint8_t *out_end, uint32_t *room,
                                                 const uint8_t *item, const PlanStep &step) {
    const uint8_t *tail = item + step.tail_offset;
    const uint32_t r = *room;
    uint8_t *out = out_end - r;
    if (step.tail == kTailText) {
        uint32_t length;
        if (!find_text_length(tail, step.bound, &length)) return false;
        const uint32_t need = step.fixed_size + length;
        if (need > r) return false;
        *room = r - need;
        copy_short(out, item + step.copy_offset, step.copy_size);
        out += step.copy_size;
        out[0] = static_cast<uint8_t>(length);
        copy_short(out + 1, tail, length);
        return true;
    }
    if (step.fixed_size > r) return false;
    *room = r - step.fixed_size;
    copy_short(out, item + step.copy_offset, step.copy_size);
    out += step.copy_size;
    if (step.tail == kTailEnum1) {
        out[0] = static_cast<uint8_t>(load_u32(tail));
    } else if (step.tail == kTailEnum2) {
        store_le16(out, load_u32(tail));
    }
    return true;
}

// One item through the steps from first to end (at least one); false, with
// a prefix of the item written, when a step would fail.
[[gnu::always_inline]] inline bool run_member_plan(uint8_t *out_end, uint32_t *room,
                                                   const uint8_t *item, const PlanStep *first,
                                                   const PlanStep *end) {
    const PlanStep *step = first;
    do {
        if (!run_plan_step(out_end, room, item, *step)) return false;
    } while (++step != end);
    return true;
}

}  // namespace zel
