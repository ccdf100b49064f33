/*
 * Verifies an aggregate type by walking its member descriptors up to the end marker, then
 * remembers the facts for later users. check_type answers from the memo if it can, refuses a type
 * that is still open on the current path, and otherwise records the type in c.levels and hands the
 * walk to check_members. c.where.path_len is both the nesting depth and the length of the path a
 * fault reports, so it is set back after anything that may have gone deeper.
 */
#include "type_check.hpp"

#include "element_check.hpp"
#include "max_length.hpp"
#include "structure_check.hpp"

namespace zel::verify {

namespace {

uint32_t member_list_limit(const Context &c, const TypeRef &ref) {
    const zel_idl_table_bounds *b = find_bounds(c, ref.table);
    if (b == nullptr || b->type_elements_len == nullptr || ref.index >= b->type_count)
        return kUnbounded;
    return b->type_elements_len[ref.index];
}

int32_t check_members(Context &c, const TypeRef &ref, uint32_t level, TypeFacts *out) {
    const ByteList members{ref.entry->elements, member_list_limit(c, ref), ref.table, ref.index};
    c.where.path_len = level;
    if (members.base == nullptr) return fail(c, ZEL_IDL_E_TBL_EMPTY_TYPE, &members, 0);
    const uint64_t size = ref.entry->c_size;
    uint64_t max_wire = 0;
    uint64_t work = 0;
    uint32_t pos = 0;
    uint32_t ordinal = 0;
    bool last_needs_tail = false;
    uint32_t last_pos = 0;
    for (;;) {
        c.where.path_len = level;  // faults of the list itself name the type
        if (members.limit != kUnbounded && pos >= members.limit)
            return fail(c, ZEL_IDL_E_TBL_LIST_END, &members, pos);
        if (members.base[pos] == ZEL_IDL_END_OF_STRUCT) {
            if (ordinal == 0) return fail(c, ZEL_IDL_E_TBL_EMPTY_TYPE, &members, pos);
            break;
        }
        // A member that takes its count from the TLV's length must be the last one, which shows
        // only when the next byte is not the marker. The path and position therefore go back to
        // the previous member.
        if (last_needs_tail) {
            c.where.path[level] = ordinal - 1;
            c.where.path_len = level + 1;
            return fail(c, ZEL_IDL_E_TBL_COUNT_FROM_TLV, &members, last_pos);
        }
        c.where.path[level] = ordinal;
        c.where.path_len = level + 1;
        ElementFacts f{};
        int32_t st = check_element(c, members, pos, -1, &f);
        c.where.path_len = level + 1;  // back from any deeper level
        if (st == ZEL_IDL_OK) st = check_placement(c, members, ListKind::member_list, pos, f, size);
        if (st != ZEL_IDL_OK) return st;
        max_wire = add_saturated(max_wire, f.max_wire);
        work = add_saturated(work, f.work);
        last_needs_tail = f.needs_tail;
        last_pos = pos;
        pos = f.end;
        ++ordinal;
    }
    // The added 1 is the marker: a one-byte descriptor, its one-byte offset and the marker stop at
    // pos 2 and need a limit of 3.
    if (members.limit != kUnbounded && pos + 1 != members.limit)
        return fail(c, ZEL_IDL_E_TBL_LIST_LENGTH, &members, pos + 1, pos + 1, members.limit);
    c.where.path_len = level + 1;  // a split count's fault names the member
    const int32_t st = check_split_counts(c, members, ListKind::member_list);
    if (st != ZEL_IDL_OK) return st;
    *out = TypeFacts{ref.entry->c_size, max_wire, work, last_needs_tail};
    return ZEL_IDL_OK;
}

}  // namespace

int32_t check_type(Context &c, const ByteList &list, uint32_t pos, const TypeRef &ref,
                   TypeFacts *out) {
    // Looking here before the cycle search hides no cycle, because a type is added only after its
    // members have all passed.
    if (const TypeFacts *known = c.memo.find(ref.table, ref.index)) {
        *out = *known;
        return ZEL_IDL_OK;
    }
    const uint32_t level = c.where.path_len;
    // If a holds b and b holds a, levels 0 and 1 are a and b, and the second a matches level 0.
    for (uint32_t i = 0; i < level; ++i) {
        if (c.levels[i].table == ref.table && c.levels[i].type_index == ref.index)
            return fail(c, ZEL_IDL_E_TBL_TYPE_CYCLE, &list, pos, ref.index);
    }
    // Keeps the level index below kMaxDepth. It follows the cycle search, so a short cycle is
    // reported as a cycle.
    if (level >= kMaxDepth) return fail(c, ZEL_IDL_E_TBL_NESTING, &list, pos, level + 1, kMaxDepth);
    c.levels[level] = Level{ref.table, ref.index};
    const int32_t st = check_members(c, ref, level, out);
    c.where.path_len = level;
    if (st != ZEL_IDL_OK) return st;
    c.memo.add(ref.table, ref.index, *out);
    return ZEL_IDL_OK;
}

}  // namespace zel::verify
