// The table generator. See table_generator.hpp.
//
// Generation runs in two passes. The first builds the model: services,
// tables, aggregate types (bottom up, so a type only ever refers to types
// already complete, and no chain of references loops), messages, and the C
// layout of each structure, which is fixed element by element as the
// elements are chosen. The second (GeneratedTables::build) turns the model
// into the zel_idl_* objects and byte-codes.
#include "table_generator.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "check_functions.hpp"
#include "placement.hpp"

namespace zel::fuzz {

namespace {

// The largest payload of one message: its max_msg_len is 16 bits.
constexpr uint32_t kMaxMessageWire = 0xFFFF;
// C bytes: a message's structure, an aggregate's.
// Under 128 KiB, so that no block a target takes for one goes to the
// sanitizers' large-block allocator, whose mappings qemu-user does not
// give back soon enough for a long run.
constexpr uint32_t kMaxMessageC = 96 * 1024;
// Bounds the fields only: new_type may still add padding and up to 23 spare bytes after the last
// one.
constexpr uint32_t kMaxTypeC = 4096;
// Items a message may hold that the walks take one at a time (aggregate
// items, enum values, checked values): an input's calls stay well within
// the fuzzers' time limit under qemu-arm. Plain unchecked arrays and texts,
// copied in one piece, do not count.
constexpr uint32_t kMaxWork = 4096;
// A descriptor spells the bound in at most two meaningful bytes; the four-byte form fills the
// other two with count32_pad.
constexpr uint32_t kMaxBound = 0xFFFF;
// The widest offset a descriptor can spell is three bytes.
constexpr uint32_t kMaxOffset = 0xFFFFFF;
// A slot number has four bits, both in a message reference and in a descriptor's type reference.
constexpr unsigned kMaxSlots = 16;
// A type reference keeps twelve bits for the index, filler types included.
constexpr uint32_t kMaxTypeIndex = 4095;
// The lower twelve bits of msg_ref hold the message number.
constexpr uint32_t kMaxMessageNumber = 4095;

// Relies on the four plain codes being the lowest ones, 0 to 3; derive and wire sizes shift by the
// same code.
bool is_plain(uint32_t type) { return type <= ZEL_IDL_T_PLAIN_8; }
bool is_enum(uint32_t type) { return type == ZEL_IDL_T_ENUM_1 || type == ZEL_IDL_T_ENUM_2; }

// Rounds up to a multiple of a, which need not be a power of two: 13 with 4 gives 16 / 4 * 4 = 16.
// An alignment of 0 or 1 leaves v alone.
uint32_t align_up(uint32_t v, uint32_t a) { return a <= 1 ? v : (v + a - 1) / a * a; }

// 0xFF needs one byte, 0x100 two and 0x10000 three. Offsets must already be within kMaxOffset,
// since nothing wider can be spelled.
uint32_t offset_bytes_needed(uint32_t offset) {
    if (offset < 0x100) return 1;
    if (offset < 0x10000) return 2;
    return 3;
}

// A bound no larger than `limit`, mostly small: 0 to 7 half of the time.
uint32_t pick_bound(ByteSource &s, uint32_t limit) {
    // Draws 0 to 7 are the bound itself, 8 to 11 draw below 32, 12 and 13 below 256, 14 below 4096
    // and 15 from the whole range.
    const uint32_t r = s.below(16);
    uint32_t b = 0;
    if (r < 8) {
        b = r;
    } else if (r < 12) {
        b = s.below(32);
    } else if (r < 14) {
        b = s.below(256);
    } else if (r < 15) {
        b = s.below(4096);
    } else {
        b = s.below(kMaxBound + 1);
    }
    // Cutting instead of drawing again makes the limit itself a frequent result: with a limit of
    // 10, a draw of 200 becomes 10.
    return std::min(b, limit);
}

// Only for plain and enum types: a plain type's code is cast straight to its width. Both enum
// types share one width because both take four bytes in C.
CheckWidth width_for(const GenElement &e) {
    if (is_enum(e.type)) return CheckWidth::Enum;
    return static_cast<CheckWidth>(e.type);  // plain 0-3
}

// ---------------------------------------------------------------------------
// The generation pass.
// ---------------------------------------------------------------------------

// One structure being laid out: a message's or an aggregate's.
struct Level {
    // First C offset not yet taken at this level; place moves it forward and nothing moves it back
    // past a placed field.
    uint32_t cursor = 0;
    // True for a message's own structure, false for an aggregate. It decides whether elements are
    // sized as members and how large a gap may be.
    bool top = false;
    uint32_t c_limit = 0;  // no field may end past this
};

// Makes the services and, from their indexes, the messages; each message makes its elements and,
// through them, the aggregate types it needs. All of it is written into the GeneratedTables given,
// and limits on wire bytes, C bytes and work are handed down as it goes.
class Generator {
  public:
    Generator(ByteSource &s, const GenerateOptions &o, GeneratedTables &g)
        : s_(s), o_(o), g_(g) {}

    void run();

  private:
    // Where to put a field of `size` bytes with `align`, after `flags`
    // valid flags (0 to 2) and, with `length_field`, a C length field.
    // Returns false (and lays out nothing) when the level has no room.
    bool place(Level &L, GenElement &e, uint32_t align, unsigned flags, uint32_t *flag_at);

    GenElement make_element(uint32_t table, unsigned depth, Level &L, uint32_t wire_left,
                            bool tail_ok, unsigned valid_flags, uint32_t *flag_at,
                            GenElement *split_data, bool *has_split);
    void finish_spelling(GenElement &e);
    uint32_t choose_struct(uint32_t table, unsigned depth, uint32_t wire_left, bool tail_ok,
                           bool scalar, GenElement &e);
    uint32_t new_type(uint32_t table, unsigned depth, uint32_t wire_cap, bool tail);
    uint8_t slot_for(uint32_t from, uint32_t to);
    uint32_t check_for(uint32_t table, CheckWidth width);
    uint32_t any_check(uint32_t table);
    void sizes(GenElement &e, bool member);
    GenMessage make_message(uint32_t table, uint32_t kind);
    void make_services();
    void make_index(GenService &svc, uint32_t kind, const GenService *parent);
    void break_rules();

    uint32_t item_work(const GenElement &e, bool checked) const;

    ByteSource &s_;
    const GenerateOptions &o_;
    GeneratedTables &g_;
    // make_message sets it to kMaxWork, make_element takes from it, and new_type lowers it while
    // it makes members and puts it back afterwards.
    uint32_t work_left_ = 0;  // of the message being made
};

// Work of a single item. An aggregate costs its members' work plus one for itself, so a type with
// work 5 costs 6 an item and an array of ten costs 60. The target type must be complete already.
uint32_t Generator::item_work(const GenElement &e, bool checked) const {
    if (e.type == ZEL_IDL_T_STRUCT) return g_.tables[e.target_table].types[e.target_type].work + 1;
    if (is_enum(e.type)) return checked ? 2 : 1;
    if (is_plain(e.type)) return checked ? 1 : 0;
    return 0;
}

// Sets the C size of one item. Plain codes 0 to 3 give 1, 2, 4 and 8 bytes through the shift. For
// an aggregate, target_table and target_type must be set first.
void GenElement_derive_item(GenElement &e, const GeneratedTables &g) {
    if (is_plain(e.type)) {
        e.item_c_size = 1u << e.type;
    } else if (is_enum(e.type)) {
        // An enum is four bytes in C although it travels as one or two.
        e.item_c_size = 4;
    } else if (e.type == ZEL_IDL_T_STRING) {
        e.item_c_size = 1;
    } else {
        e.item_c_size = g.tables[e.target_table].types[e.target_type].c_size;
    }
}

// Largest number of wire bytes one item can take. It differs from the C size for enums, and for
// aggregates, whose padding and length fields do not travel.
uint32_t item_wire(const GenElement &e, const GeneratedTables &g) {
    if (is_plain(e.type)) return 1u << e.type;
    if (e.type == ZEL_IDL_T_ENUM_1) return 1;
    if (e.type == ZEL_IDL_T_ENUM_2) return 2;
    if (e.type == ZEL_IDL_T_STRING) return 1;
    return g.tables[e.target_table].types[e.target_type].max_wire;
}

// Bytes of the count that stands in front of the items on the wire. Forms counted in another way
// have none: fixed arrays, items counted from the TLV's length, and the data half of a split pair,
// whose count travels with the other half.
uint32_t prefix_wire(const GenElement &e, bool member) {
    switch (e.form) {
        case Form::Var:
        case Form::SplitCount:
        case Form::Wide:
            if (e.form == Form::Wide && e.text_from_tlv) return 0;
            return e.count_width;
        case Form::String:
            // A text that is a TLV's whole value is counted by the TLV's length; only as a member
            // does it carry a count, unless it is the last thing there.
            return member && !e.text_from_tlv ? e.count_width : 0;
        default:
            return 0;
    }
}

// Works out the field's C size and the element's largest wire size from form, bound and item type.
// It must run again whenever one of these changes, as the budgets are charged from max_wire. A
// member string of bound 5 with a one-byte count takes 6 bytes in C and 1 + 5 on the wire.
void Generator::sizes(GenElement &e, bool member) {
    GenElement_derive_item(e, g_);
    const uint32_t wire = item_wire(e, g_);
    uint32_t items = e.form == Form::Scalar ? 1 : e.bound;
    switch (e.form) {
        case Form::String: e.field_size = e.bound + 1; break;
        // One more two-byte unit for the terminator, which does not travel: bound 5 gives 12 bytes
        // in C but only 10 for the units on the wire.
        case Form::Wide: e.field_size = 2 * (e.bound + 1); break;
        case Form::SplitCount: e.field_size = e.item_c_size * e.bound; break;
        default: e.field_size = e.item_c_size * items; break;
    }
    // The count half sends its count and nothing else, yet its field keeps the full size, because
    // both halves describe the same C field.
    if (e.form == Form::SplitCount) items = 0;
    e.max_wire = prefix_wire(e, member) + wire * items;
}

// Lays out, after an optional gap, either flags, length field, value or length field, flags,
// value. On success the element gets its offset and length distance and the cursor moves behind
// the field. L and e are written only after the checks have passed, whereas flag_at is filled
// before them.
bool Generator::place(Level &L, GenElement &e, uint32_t align, unsigned flags,
                      uint32_t *flag_at) {
    uint32_t c = L.cursor;
    // Now and then a gap, for 16- and 24-bit offsets.
    if (s_.chance(12)) {
        // Only a message has room for gaps of this size; an aggregate's fields must end within
        // 4096 bytes.
        const uint32_t big = L.top && s_.chance(64) ? 70000 : 400;
        c += s_.below(big);
    }
    const bool length_field = e.has_length_field();
    uint32_t len_at = 0;
    unsigned placed_flags = 0;
    const bool flags_first = s_.chance(128);
    auto put_flags = [&] {
        for (unsigned i = 0; i < flags; ++i) {
            // Zero or one byte of space before each flag, so that flags are not always next to
            // each other.
            c += s_.below(2);
            flag_at[placed_flags++] = c;
            c += 1;
        }
    };
    if (flags_first) put_flags();
    if (length_field) {
        // For 56 of the 256 byte values the length field stays where the cursor stands, so a
        // structure may hold it unaligned. The value's own alignment below is treated the same
        // way.
        if (s_.byte() < 200) c = align_up(c, 4);
        len_at = c;
        c += 4;
        // A wider distance now and then, while the valid flags come after.
        if (!flags_first && s_.chance(40)) c += s_.below(200);
    }
    // With the flags placed here, the space after the length field adds nothing to their distance,
    // which has a far smaller limit than the length field's.
    if (!flags_first) put_flags();
    if (s_.byte() < 200) c = align_up(c, align);
    const uint32_t field = c;
    // Distances are what the descriptors can hold.
    for (unsigned i = 0; i < placed_flags; ++i) {
        // The list entry keeps a flag's distance in four bits, so a flag 16 bytes before its value
        // could not be described.
        if (field - flag_at[i] > 15) return false;
    }
    // The length field's distance is a single descriptor byte.
    if (length_field && field - len_at > 255) return false;
    // The sum is taken in 64 bits so that it cannot wrap and pass the limit by mistake.
    if (field > kMaxOffset || uint64_t{field} + e.field_size > L.c_limit) return false;
    e.offset = field;
    e.len_dist = length_field ? field - len_at : 0;
    L.cursor = field + e.field_size;
    return true;
}

// Finds or adds a slot of table `from` that refers to table `to`. Returns 0xFF when all slots are
// taken and none of them refers to it; callers must then do without the reference.
uint8_t Generator::slot_for(uint32_t from, uint32_t to) {
    GenTable &t = g_.tables[from];
    std::vector<uint8_t> same;
    for (size_t i = 0; i < t.refs.size(); ++i) {
        if (t.refs[i] == to) same.push_back(static_cast<uint8_t>(i));
    }
    // Reuses one of the matching slots, usually. A table with free slots may instead get a second
    // slot for the same target; a full one must reuse.
    if (!same.empty() && (t.refs.size() >= kMaxSlots || !s_.chance(40)))
        return same[s_.below(static_cast<uint32_t>(same.size()))];
    if (t.refs.size() >= kMaxSlots) return 0xFF;
    // Now and then other slots in between, for high slot numbers.
    if (s_.chance(40)) {
        const uint32_t pad = s_.below(kMaxSlots - static_cast<uint32_t>(t.refs.size()));
        for (uint32_t i = 0; i < pad; ++i)
            t.refs.push_back(s_.below(static_cast<uint32_t>(g_.tables.size())));
    }
    if (t.refs.size() >= kMaxSlots) {
        // The padding filled the slots; the last one is made to fit.
        t.refs.back() = to;
        return kMaxSlots - 1;
    }
    t.refs.push_back(to);
    return static_cast<uint8_t>(t.refs.size() - 1);
}

// Returns an index into the table's checks whose function fits the given width; the behaviour is
// drawn. The width has to be that of the item, since this check is really called with the value.
uint32_t Generator::check_for(uint32_t table, CheckWidth width) {
    GenTable &t = g_.tables[table];
    const CheckBehaviour b = static_cast<CheckBehaviour>(s_.below(kCheckBehaviours));
    const uint8_t id = check_function(width, b).id;
    if (s_.chance(128)) {
        for (size_t i = 0; i < t.checks.size(); ++i) {
            // The first entry with the same function is shared, so several elements can name one
            // check index.
            if (t.checks[i] == id) return static_cast<uint32_t>(i);
        }
    }
    // Other functions in between now and then, for larger indexes.
    if (s_.chance(20)) {
        // Up to 299 entries can be added in one go, which takes the index past 255 and into the
        // second of its four descriptor bytes.
        const uint32_t pad = s_.below(300);
        for (uint32_t i = 0; i < pad; ++i)
            t.checks.push_back(static_cast<uint8_t>(s_.below(kCheckWidths * kCheckBehaviours)));
    }
    t.checks.push_back(id);
    return static_cast<uint32_t>(t.checks.size() - 1);
}

// For texts and aggregates, whose check is stepped over, so the width does not matter. An empty
// list first gets an entry, because there must be one to choose.
uint32_t Generator::any_check(uint32_t table) {
    GenTable &t = g_.tables[table];
    if (t.checks.empty() || s_.chance(64))
        t.checks.push_back(static_cast<uint8_t>(s_.below(kCheckWidths * kCheckBehaviours)));
    return s_.below(static_cast<uint32_t>(t.checks.size()));
}

// Picks or makes the aggregate type of a struct element; returns false-ish
// (UINT32_MAX) when none fits the wire budget.
uint32_t Generator::choose_struct(uint32_t table, unsigned depth, uint32_t wire_left,
                                  bool tail_ok, bool scalar, GenElement &e) {
    // An existing type, of any table.
    if (s_.chance(110)) {
        const uint32_t t = s_.below(static_cast<uint32_t>(g_.tables.size()));
        const std::vector<GenType> &types = g_.tables[t].types;
        if (!types.empty()) {
            const uint32_t i = s_.below(static_cast<uint32_t>(types.size()));
            const GenType &ty = types[i];
            // A tail type takes everything up to its TLV's end, so it can only be a single item in
            // last place. The work test is strict because an item costs ty.work + 1.
            if ((!ty.tail || (tail_ok && scalar)) && ty.max_wire <= wire_left &&
                ty.work < work_left_) {
                const uint8_t slot = slot_for(table, t);
                // With no slot left for that table, the existing type is given up and a new one is
                // tried below.
                if (slot != 0xFF) {
                    e.target_table = t;
                    e.target_type = i;
                    e.ref_slot = slot;
                    return i;
                }
            }
        }
    }
    const uint32_t t = s_.chance(128) ? table : s_.below(static_cast<uint32_t>(g_.tables.size()));
    const uint8_t slot = slot_for(table, t);
    // The slot is settled before the type is made: without one, nothing here could refer to the
    // new type.
    if (slot == 0xFF) return UINT32_MAX;
    // Several items cannot each run to the end of the TLV, so only a scalar may ask for a tail
    // type.
    const bool tail = tail_ok && scalar && s_.chance(128);
    const uint32_t i = new_type(t, depth, wire_left, tail);
    // The table already holds as many types as an index can name.
    if (i == UINT32_MAX) return UINT32_MAX;
    e.target_table = t;
    e.target_type = i;
    e.ref_slot = slot;
    return i;
}

// Chooses among legal spellings of the same values, some longer than needed: offset 5 may be
// written in one, two or three bytes. It needs the final offset, so it runs after place.
void Generator::finish_spelling(GenElement &e) {
    const uint32_t need = offset_bytes_needed(e.offset);
    e.offset_width = static_cast<uint8_t>(need);
    if (s_.chance(40)) {
        switch (s_.below(3)) {
            case 0: e.offset_width = static_cast<uint8_t>(std::max<uint32_t>(need, 2)); break;
            case 1: e.offset_width = 3; break;
            default:
                // With both offset flags set the two-byte width wins, so this spelling is possible
                // only where the offset fits two bytes.
                if (need <= 2) {
                    e.offset_width = 2;
                    e.both_offset_flags = true;
                }
                break;
        }
    }
    // Asks for two or three flag bytes even where the upper ones are zero; flags() never goes
    // below what the set bits need.
    if (s_.chance(30)) e.flag_bytes = static_cast<uint8_t>(2 + s_.below(2));
    // Fills the upper half of a four-byte bound, which carries no part of the bound.
    if (e.count_width == 4 && s_.chance(128)) e.count32_pad = static_cast<uint16_t>(s_.u16());
}

// Makes one element and places it in L. A non-null split_data allows a split pair, whose data half
// is then stored there with *has_split set. flag_at receives the C offsets of the valid flags
// asked for, or UINT32_MAX in each when the fallback at the end is used. The caller still has to
// take the wire bytes from its own budget.
GenElement Generator::make_element(uint32_t table, unsigned depth, Level &L, uint32_t wire_left,
                                   bool tail_ok, unsigned valid_flags, uint32_t *flag_at,
                                   GenElement *split_data, bool *has_split) {
    const bool member = !L.top;
    // Takes an element's items from the message's work.
    auto charge = [this](const GenElement &x) {
        // A split pair's items are charged once, for the data half, so the count half counts as no
        // items here.
        const uint64_t items = x.form == Form::Scalar ? 1 : x.form == Form::SplitCount ? 0 : x.bound;
        const uint64_t w = items * item_work(x, x.checked);
        work_left_ = w >= work_left_ ? 0 : work_left_ - static_cast<uint32_t>(w);
    };
    // An attempt that is dropped may leave new types, slots or checks in the tables. They stay
    // valid and are merely not used by this element; work is charged only for an element that is
    // returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        GenElement e;
        e.type = static_cast<uint8_t>(s_.below(8));
        // This ends the nesting: at the depth limit an aggregate becomes a four-byte plain value.
        if (e.type == ZEL_IDL_T_STRUCT && depth >= o_.max_depth) e.type = ZEL_IDL_T_PLAIN_4;
        if (e.type == ZEL_IDL_T_STRING) {
            e.form = Form::String;
        } else {
            switch (s_.below(8)) {
                case 1: e.form = Form::Fixed; break;
                case 2:
                case 3: e.form = Form::Var; break;
                // A count half needs a place for its partner; where the caller offers none, an
                // ordinary variable array is made.
                case 4: e.form = split_data != nullptr ? Form::SplitCount : Form::Var; break;
                // Items counted from the TLV's length must be the last thing in the TLV.
                case 5: e.form = tail_ok ? Form::FromTlv : Form::Fixed; break;
                // Wide texts consist of two-byte units, so no other type can take this form.
                case 6: e.form = e.type == ZEL_IDL_T_PLAIN_2 ? Form::Wide : Form::Fixed; break;
                default: e.form = Form::Scalar; break;
            }
        }
        // Where the element is the last thing its TLV holds, a member
        // counted from the TLV's length half of the time.
        if (tail_ok && member && !e.is_text() && s_.chance(128)) e.form = Form::FromTlv;
        if (e.is_text() && tail_ok && member) e.text_from_tlv = s_.chance(128);
        if (e.is_array()) {
            const uint32_t r = s_.below(4);
            // Half of the draws give one byte, the others two or four. The width applies both to
            // the bound in the descriptor and to the count on the wire.
            e.count_width = r == 2 ? 2 : r == 3 ? 4 : 1;
        }
        if (is_enum(e.type)) e.is_unsigned = s_.chance(128);

        uint32_t prefix = prefix_wire(e, member);
        if (prefix > wire_left) {
            // No room for a prefix: a fixed array, which a text cannot be.
            if (e.type == ZEL_IDL_T_STRING) e.type = ZEL_IDL_T_PLAIN_1;
            e.form = Form::Fixed;
            e.text_from_tlv = false;
            e.count_width = 1;
            prefix = 0;
        }
        if (e.type == ZEL_IDL_T_STRUCT) {
            // The count and at least one item should fit together: with 20 bytes left and a
            // four-byte count, the aggregate may take 16.
            const uint32_t cap = e.form == Form::Scalar ? wire_left : wire_left - prefix;
            if (choose_struct(table, depth + 1, cap, tail_ok, e.form == Form::Scalar, e) ==
                UINT32_MAX) {
                // A fixed array of bytes needs neither a reference nor a count, so it fits where
                // no aggregate could be had.
                e.type = ZEL_IDL_T_PLAIN_1;
                e.form = Form::Fixed;
                e.count_width = 1;
                prefix = 0;
            }
        }
        // The limits below divide by the item's C size, which may have changed with the type just
        // chosen.
        GenElement_derive_item(e, g_);
        // Plain and enum items are handed to value checks now and then.
        const bool want_check = e.form != Form::SplitCount &&
                                (is_plain(e.type) || is_enum(e.type)) && s_.chance(90);
        // The bound: within the wire budget, the structure's room, the
        // bound field's width and the message's work.
        if (e.is_array()) {
            // Four limits are applied in turn and the smallest counts. With a one-byte count, 100
            // wire bytes left and four-byte items, (100 - 1) / 4 = 24 is the most, although the
            // width would allow 255.
            uint32_t limit = e.count_width == 1 ? 0xFF : kMaxBound;
            const uint32_t unit_wire = e.form == Form::Wide ? 2 : item_wire(e, g_);
            // An aggregate can have no wire bytes at all, which sets no limit here and must not be
            // divided by.
            if (unit_wire > 0) limit = std::min(limit, (wire_left - prefix) / unit_wire);
            // An aggregate of C size 0 is taken as one byte so that the division below is defined.
            const uint32_t unit_c = e.form == Form::Wide ? 2 : std::max<uint32_t>(e.item_c_size, 1);
            const uint32_t room_c = L.c_limit > L.cursor ? L.c_limit - L.cursor : 0;
            // A text gives up one unit for its terminator: with room for 10 units its bound is at
            // most 9. Gaps, flags and the length field are not counted in, so place may still
            // refuse.
            limit = std::min(limit, room_c / unit_c > 0 ? room_c / unit_c - (e.is_text() ? 1 : 0) : 0);
            if (room_c / unit_c == 0 && e.is_text()) limit = 0;
            const uint32_t w = item_work(e, want_check);
            // Items without work, such as unchecked plain values, are held back only by the other
            // limits.
            if (w > 0) limit = std::min(limit, work_left_ / w);
            e.bound = pick_bound(s_, limit);
        } else if (item_work(e, want_check) > work_left_) {
            // A single item that costs too much cannot be made smaller through a bound, so another
            // element is drawn.
            continue;
        }
        sizes(e, member);
        if (e.max_wire > wire_left) continue;

        // Value checks: called for plain and enum items, stepped over for
        // texts and aggregates.
        if (want_check) {
            e.checked = true;
            // Sets an index whose function takes this item's width, as the check will be called
            // for each value.
            e.check_index = check_for(table, width_for(e));
        } else if (e.form != Form::SplitCount &&
                   (e.type == ZEL_IDL_T_STRING || e.type == ZEL_IDL_T_STRUCT) && s_.chance(30)) {
            e.checked = true;
            e.check_index = any_check(table);
        }

        // Natural alignment by item size, at most 8. Aggregates bring their own, and texts align
        // by their unit, which the next lines put in place.
        uint32_t align = e.item_c_size >= 8 ? 8 : e.item_c_size >= 4 ? 4 : e.item_c_size >= 2 ? 2 : 1;
        if (e.type == ZEL_IDL_T_STRUCT) align = g_.tables[e.target_table].types[e.target_type].align;
        if (e.form == Form::Wide) align = 2;
        if (e.form == Form::String) align = 1;
        const Level saved = L;
        if (!place(L, e, align, valid_flags, flag_at)) {
            L = saved;
            continue;
        }
        finish_spelling(e);
        if (e.form == Form::SplitCount) {
            // Its partner: the same field and C length field, items only.
            GenElement d = e;
            d.form = Form::SplitData;
            d.checked = false;
            d.flag_bytes = 1;
            // The halves have separate descriptors, so the options copied from the count half are
            // reset and drawn afresh below.
            d.offset_width = 1;
            d.both_offset_flags = false;
            d.count32_pad = 0;
            // The bound was chosen with unchecked items: 1000 plain values cost nothing then but
            // 1000 once checked, so the check is added only if the remaining work covers it.
            if ((is_plain(d.type) || is_enum(d.type)) && s_.chance(90) &&
                uint64_t{d.bound} * item_work(d, true) <= work_left_) {
                d.checked = true;
                d.check_index = check_for(table, width_for(d));
            } else if (d.type == ZEL_IDL_T_STRUCT && s_.chance(30)) {
                d.checked = true;
                d.check_index = any_check(table);
            }
            if (s_.chance(60)) {
                const uint32_t r = s_.below(3);
                const uint8_t w = r == 0 ? 1 : r == 1 ? 2 : 4;
                // The data half spells the shared bound in its own width, which may differ from
                // the count half's. One byte is taken only for bounds up to 255.
                if (w != 1 || d.bound <= 0xFF) d.count_width = w;
            }
            sizes(d, member);
            // The count's prefix and the items share the budget.
            if (uint64_t{e.max_wire} + d.max_wire > wire_left) {
                // Too big together: the count half alone would be unpaired;
                // make the element a plain variable array instead.
                e.form = Form::Var;
                sizes(e, member);
                if (e.max_wire + item_wire(e, g_) * e.bound > wire_left) e.bound = 0;
                sizes(e, member);
                *has_split = false;
                charge(e);
                return e;
            }
            finish_spelling(d);
            d.offset_width = static_cast<uint8_t>(std::max<uint32_t>(d.offset_width, offset_bytes_needed(d.offset)));
            *split_data = d;
            *has_split = true;
            charge(d);
        }
        charge(e);
        return e;
    }
    // Nothing fitted: a fixed array of bound 0, which needs no room at all.
    GenElement e;
    e.form = Form::Fixed;
    // Keeps the empty array inside the structure even when the level is already full.
    e.offset = std::min(L.cursor, L.c_limit);
    if (e.offset > kMaxOffset) e.offset = 0;
    sizes(e, member);
    finish_spelling(e);
    *has_split = false;
    (void)flag_at;
    // Valid flags the caller asked for still need a place: right before.
    for (unsigned i = 0; i < valid_flags; ++i) flag_at[i] = UINT32_MAX;
    return e;
}

// Makes an aggregate with its members and appends it to the table, returning its index there,
// without the fillers, or UINT32_MAX when no index is left. Types its members need are appended
// first. With `tail` the last member may be counted from the TLV's length, and t.tail records
// whether that happened.
uint32_t Generator::new_type(uint32_t table, unsigned depth, uint32_t wire_cap, bool tail) {
    // One item's members take their work from what the element may take;
    // the element then takes the work of all its items.
    const uint32_t work_before = work_left_;
    // The one unit held back pays for the item itself, matching the work + 1 that item_work
    // charges.
    work_left_ = work_before > 0 ? work_before - 1 : 0;
    const uint32_t work_cap = work_left_;
    GenType t;
    t.tail = false;
    Level L;
    L.top = false;
    L.c_limit = kMaxTypeC;
    // One to four members as a rule, and up to nine when the next line adds to them.
    uint32_t n = 1 + s_.below(4);
    if (s_.chance(20)) n += s_.below(6);
    uint32_t wire_left = wire_cap;
    std::vector<GenElement> pending;  // split data halves still to come
    std::vector<uint32_t> pending_after;
    for (uint32_t i = 0; i < n; ++i) {
        const bool last = i + 1 == n;
        // In a tail type nothing may follow the last member, so data halves still waiting are put
        // in front of it.
        if (last && tail) {
            for (GenElement &d : pending) t.members.push_back(d);
            pending.clear();
        }
        GenElement split{};
        bool has_split = false;
        uint32_t flag_at[2];
        // The last member is not offered a split pair, and members have no valid flags, since
        // those belong to TLVs.
        GenElement e = make_element(table, depth, L, wire_left, last && tail, 0, flag_at,
                                    last ? nullptr : &split, &has_split);
        wire_left -= e.max_wire;
        t.members.push_back(e);
        // A type runs to the TLV's end through its own last member or through a single nested
        // aggregate that does. The mark keeps later users from putting it into an array or before
        // other members.
        if (e.form == Form::FromTlv || (e.text_from_tlv && e.is_text()) ||
            (e.type == ZEL_IDL_T_STRUCT && e.form == Form::Scalar &&
             g_.tables[e.target_table].types[e.target_type].tail))
            t.tail = true;
        if (has_split) {
            wire_left -= split.max_wire;
            pending.push_back(split);
            // The data half comes directly after its count or one or two members later, so halves
            // can stand apart in the member list while sharing one C field.
            pending_after.push_back(i + s_.below(3));
        }
        for (size_t k = 0; k < pending.size();) {
            if (pending_after[k] <= i && !(last && tail)) {
                t.members.push_back(pending[k]);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(k));
                pending_after.erase(pending_after.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                ++k;
            }
        }
    }
    for (GenElement &d : pending) t.members.push_back(d);
    // A count-from-length member followed by more breaks the tail rule.
    if (t.tail) {
        // Catches a tail mark on a type whose last member does not run to the end; such a type
        // would break the tail rule without being recorded in `broken`.
        const GenElement &back = t.members.back();
        const bool ends = back.form == Form::FromTlv || (back.is_text() && back.text_from_tlv) ||
                          (back.type == ZEL_IDL_T_STRUCT && back.form == Form::Scalar &&
                           g_.tables[back.target_table].types[back.target_type].tail);
        if (!ends) std::abort();  // the generator's own fault
    }
    // The end of the placed fields. c_size grows from it, so the layout can never be larger than
    // the type's C size.
    t.layout_size = L.cursor;
    t.align = 1;
    for (const GenElement &e : t.members) {
        // Same rule as in make_element, applied to all members; the largest alignment becomes the
        // type's.
        uint32_t a = e.item_c_size >= 8 ? 8 : e.item_c_size >= 4 ? 4 : e.item_c_size >= 2 ? 2 : 1;
        if (e.type == ZEL_IDL_T_STRUCT) a = g_.tables[e.target_table].types[e.target_type].align;
        if (e.is_text()) a = e.form == Form::Wide ? 2 : 1;
        t.align = std::max(t.align, a);
    }
    t.c_size = t.layout_size;
    // Usually padded as a C compiler would, so that items of an array stay aligned: 13 bytes with
    // alignment 4 become 16. Otherwise the items of an array can fall on odd addresses.
    if (s_.byte() < 200) t.c_size = align_up(t.c_size, t.align);
    if (s_.chance(30)) t.c_size += s_.below(24);
    // Most types without any C bytes are raised to one byte; a few stay at 0, which is why
    // make_element guards its division.
    if (t.c_size == 0 && !s_.chance(40)) t.c_size = 1;
    // What the members took from the budget is the type's largest wire size: a cap of 100 with 60
    // left gives 40.
    t.max_wire = wire_cap - wire_left;
    t.work = work_cap - work_left_;
    // The members' work is not kept as spent here, because make_element charges the type's work
    // once for each item.
    work_left_ = work_before;
    // Filler entries in front of the first type, for type indexes past 255.
    GenTable &tab = g_.tables[table];
    // Only a table without types gets fillers. target_type does not include them;
    // encode_descriptor adds the base when it spells a reference.
    if (tab.types.empty() && s_.chance(16)) tab.type_base = 200 + s_.below(kMaxTypeIndex - 300);
    if (tab.type_base + tab.types.size() > kMaxTypeIndex) return UINT32_MAX;
    tab.types.push_back(std::move(t));
    return static_cast<uint32_t>(tab.types.size() - 1);
}

// Makes one message: its TLV values are placed in C order as they are drawn, while the list is put
// together by group at the end. Types, slots and checks go into the given table, but the message
// itself is returned, not stored.
GenMessage Generator::make_message(uint32_t table, uint32_t kind) {
    GenMessage m;
    uint32_t entries = s_.below(7);
    if (s_.chance(16)) entries += s_.below(10);
    Level L;
    L.top = true;
    L.c_limit = kMaxMessageC;
    uint32_t wire_left = kMaxMessageWire;
    work_left_ = kMaxWork;
    std::vector<GenTlv> mandatory, optional;
    // Shared by both groups, so that no TLV type occurs twice in one message.
    bool used[256] = {};
    auto pick_type = [&](bool opt) -> int {
        for (int tries = 0; tries < 8; ++tries) {
            uint32_t t = 0;
            if (!opt) {
                // A mandatory entry has only four bits for its type, so 0 to 15 are available; an
                // optional entry spends a whole byte on it.
                t = s_.below(16);
            } else {
                switch (s_.below(4)) {
                    case 0: t = s_.below(16); break;
                    case 1: t = 16 + s_.below(16); break;
                    case 2: t = s_.below(256); break;
                    default: t = 255 - s_.below(4); break;
                }
            }
            if (!used[t]) {
                used[t] = true;
                return static_cast<int>(t);
            }
        }
        // After eight failed draws the lowest free type is taken, so -1 is returned only when the
        // group's whole range is used up.
        for (uint32_t t = 0; t < (opt ? 256u : 16u); ++t) {
            if (!used[t]) {
                used[t] = true;
                return static_cast<int>(t);
            }
        }
        return -1;
    };
    // The response kind's result TLV, now and then first.
    bool want_result = kind == 1 && s_.chance(150);
    bool optional_seen = false;
    for (uint32_t i = 0; i < entries; ++i) {
        // Each TLV is charged 3 bytes besides its value; stopping here leaves room for a value of
        // at least 8 bytes.
        if (wire_left < 3 + 8) break;
        GenTlv tlv;
        tlv.optional = s_.chance(110);
        int type = -1;
        if (want_result) {
            // Marking the type by hand keeps pick_type from giving it to another TLV of this
            // message.
            used[2] = true;
            type = 2;
            want_result = false;
        } else {
            type = pick_type(tlv.optional);
        }
        if (type < 0) break;
        tlv.type = static_cast<uint8_t>(type);
        unsigned flags = 0;
        uint32_t flag_at[2] = {0, 0};
        // A few optional TLVs go without a valid flag.
        if (tlv.optional && !s_.chance(24)) flags = 1;
        // The data half of a split pair follows as a TLV of its own, in the
        // same group or, after a mandatory count, as an optional one.
        GenElement split{};
        bool has_split = false;
        GenTlv data_tlv;
        int data_type = -1;
        bool data_flag = false;
        // A split pair uses up two entries, so it is offered only while a second one is left.
        if (i + 1 < entries) {
            data_tlv.optional = tlv.optional || s_.chance(80);
            // Reserved before it is known whether a pair will be made; it is released further down
            // if not.
            data_type = pick_type(data_tlv.optional);
            data_flag = data_tlv.optional && !s_.chance(24);
        }
        // Flags are handed over in this order: the TLV's own first, the data half's second. That
        // is why flag_at[flags] below finds the data half's flag whether or not the first exists.
        const unsigned all_flags = flags + (data_flag ? 1 : 0);
        // The second TLV's 3 bytes are set aside too when a pair is possible. Otherwise a pair
        // that just fits the budget would overrun the message's 16-bit length.
        tlv.value = make_element(table, 0, L, wire_left - (data_type >= 0 ? 6 : 3), true, all_flags, flag_at,
                                 data_type >= 0 ? &split : nullptr, &has_split);
        if (flag_at[0] == UINT32_MAX) {
            flags = 0;
            data_flag = false;
        }
        // The flag stands before the value and place limits the distance to 15, so a placed flag
        // gives 1 to 15, as four bits can hold.
        tlv.flag_distance =
            flags ? static_cast<uint8_t>(tlv.value.offset - flag_at[0]) : 0;
        wire_left -= 3 + tlv.value.max_wire;
        (tlv.optional ? optional : mandatory).push_back(tlv);
        optional_seen = optional_seen || tlv.optional;
        if (has_split) {
            data_tlv.type = static_cast<uint8_t>(data_type);
            data_tlv.value = split;
            data_tlv.flag_distance =
                data_flag ? static_cast<uint8_t>(split.offset - flag_at[flags]) : 0;
            wire_left -= 3 + split.max_wire;
            (data_tlv.optional ? optional : mandatory).push_back(data_tlv);
            // The data half was the next entry, so the loop must not make another for it.
            ++i;
        } else if (data_type >= 0) {
            // No pair was made, so the type goes back. A flag byte placed for it simply remains as
            // a hole in the structure.
            used[data_type] = false;
        }
    }
    (void)optional_seen;
    // The list must hold the mandatory TLVs before the optional ones, whatever order they were
    // drawn in; the C layout keeps the drawing order.
    m.tlvs = mandatory;
    m.tlvs.insert(m.tlvs.end(), optional.begin(), optional.end());
    m.layout_size = L.cursor;
    m.c_struct_size = m.layout_size;
    // Not every structure ends on a multiple of 8, and the next line can add up to 63 bytes that
    // no field uses.
    if (s_.byte() < 160) m.c_struct_size = align_up(m.c_struct_size, 8);
    if (s_.chance(30)) m.c_struct_size += s_.below(64);
    m.max_wire = kMaxMessageWire - wire_left;
    return m;
}

// Draws a set of message ids for one kind of a service, then makes a message and an index entry
// for each. The parent's index must be complete, since ids are copied from it to make entries that
// hide the parent's.
void Generator::make_index(GenService &svc, uint32_t kind, const GenService *parent) {
    uint32_t n = s_.below(5);
    // Up to four ids, or as many as 43 when the next line adds to them.
    if (s_.chance(20)) n += s_.below(40);
    std::vector<uint16_t> ids;
    uint32_t id = s_.chance(30) ? 0xFFFF - s_.below(64) : s_.below(8);
    // Starting near 0xFFFF the ids count down, otherwise up, so both ends of the 16-bit range are
    // reached.
    const bool down = id > 0x8000;
    for (uint32_t i = 0; i < n; ++i) {
        // Now and then an id of the parent, which the child's entry hides.
        if (parent != nullptr && !parent->index[kind].empty() && s_.chance(50)) {
            const auto &p = parent->index[kind];
            ids.push_back(p[s_.below(static_cast<uint32_t>(p.size()))].msg_id);
            continue;
        }
        ids.push_back(static_cast<uint16_t>(id));
        const uint32_t step = 1 + s_.below(s_.chance(40) ? 3000 : 4);
        if (down) {
            // Stops before the subtraction would wrap below 0; counting up stops once the id no
            // longer fits 16 bits.
            if (id < step) break;
            id -= step;
        } else {
            id += step;
            if (id > 0xFFFF) break;
        }
    }
    // Ids copied from the parent arrive in no order and may repeat, while an index must be
    // strictly ascending.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // The reference stays good while messages are made, because make_services sizes the tables
    // before the first index and they are not resized afterwards.
    GenTable &own = g_.tables[svc.own_table];
    for (uint16_t msg_id : ids) {
        // The message's holder: through a slot of the service's own table.
        uint32_t holder = svc.own_table;
        if (s_.chance(70)) holder = s_.below(static_cast<uint32_t>(g_.tables.size()));
        uint8_t slot = slot_for(svc.own_table, holder);
        if (slot == 0xFF) {
            // All slots are taken and none leads to the chosen table, so the message goes to
            // whichever table slot 0 refers to.
            slot = 0;
            holder = own.refs.empty() ? svc.own_table : own.refs[0];
        }
        GenTable &h = g_.tables[holder];
        // Filler entries in between now and then, for message numbers past 255.
        if (s_.chance(10) && h.messages.size() < 256) {
            // Fills the table to between 256 and 3950 messages, which puts the new number past 255
            // and leaves some numbers free below 4096.
            const uint32_t pad = 256 + s_.below(kMaxMessageNumber - 400);
            while (h.messages.size() < pad) {
                GenMessage f;
                f.filler = true;
                f.c_struct_size = s_.below(4096);
                h.messages.push_back(f);
            }
        }
        // No message number is left in that table, so this id gets no entry at all.
        if (h.messages.size() > kMaxMessageNumber) continue;
        // Adds types and checks to the holder but no messages, so the message pushed next has the
        // number size - 1.
        GenMessage m = make_message(holder, kind);
        h.messages.push_back(std::move(m));
        GenIndexEntry e;
        e.msg_id = msg_id;
        // Slot 3 and the holder's sixth message give 3 << 12 | 5 = 0x3005.
        e.msg_ref = static_cast<uint16_t>(uint32_t{slot} << 12 | (h.messages.size() - 1));
        // Cannot lose bits: make_message spends from a budget of 0xFFFF.
        e.max_msg_len = static_cast<uint16_t>(h.messages.back().max_wire);
        svc.index[kind].push_back(e);
    }
}

// Makes a single chain in which service k has service k + 1 as parent and owns table k. Tables
// past the services belong to none and are reached only through slots.
void Generator::make_services() {
    const uint32_t n = 1 + s_.below(o_.max_services);
    const uint32_t extra = s_.below(o_.max_extra_tables + 1);
    // Done once and before anything is made, since references into both vectors are held
    // throughout generation.
    g_.tables.resize(n + extra);
    g_.services.resize(n);
    for (uint32_t i = 0; i < n + extra; ++i) {
        // Slot 0 refers to the table itself, most of the time.
        if (s_.byte() < 220) g_.tables[i].refs.push_back(i);
    }
    // From the end of the chain back to its start, so that a child can
    // reuse its parent's ids.
    for (uint32_t k = n; k-- > 0;) {
        GenService &svc = g_.services[k];
        svc.own_table = k;
        const bool last = k + 1 == n;
        // Only revisions 5 and 6 have a parent field, so every service but the last must be one of
        // these; the last may also be 1 to 4.
        svc.revision = last ? 1 + s_.below(6) : 5 + s_.below(2);
        if (last && s_.chance(100)) svc.revision = 5 + s_.below(2);
        svc.parent = last ? -1 : static_cast<int32_t>(k + 1);
        svc.idl_version = s_.byte();
        svc.idl_minor_version = s_.byte();
        svc.service_id = s_.u16();
        svc.max_service_len = s_.u16();
        const GenService *parent = last ? nullptr : &g_.services[k + 1];
        for (uint32_t kind = 0; kind < 3; ++kind) make_index(svc, kind, parent);
        svc.max_service_len = 0;
        // The largest max_msg_len over the service's own three indexes. The parent's messages do
        // not count, and a service without messages gets 0.
        for (uint32_t kind = 0; kind < 3; ++kind)
            for (const GenIndexEntry &e : svc.index[kind])
                svc.max_service_len = std::max<uint32_t>(svc.max_service_len, e.max_msg_len);
    }
    // The own table holds at least as many messages as the indexes name.
    for (GenService &svc : g_.services) {
        // Messages may have been stored in other tables, yet model_max_c_struct_len reads this
        // many entries of the own table. Without the fillers it would read past the list.
        size_t total = svc.index[0].size() + svc.index[1].size() + svc.index[2].size();
        GenTable &own = g_.tables[svc.own_table];
        while (own.messages.size() < total) {
            GenMessage f;
            f.filler = true;
            f.c_struct_size = s_.below(4096);
            own.messages.push_back(f);
        }
    }
}

// ---------------------------------------------------------------------------
// Breaking rules, for the verifier's tables.
// ---------------------------------------------------------------------------

template <class F>
void for_each_element(GeneratedTables &g, F &&f) {
    // Visits the members of a table's types and then the values of its messages, passing the
    // number of the table that holds them. That table's slots and checks are the ones the element
    // refers to.
    for (size_t i = 0; i < g.tables.size(); ++i) {
        GenTable &t = g.tables[i];
        for (GenType &ty : t.types)
            for (GenElement &e : ty.members) f(e, i);
        for (GenMessage &m : t.messages)
            for (GenTlv &tlv : m.tlvs) f(tlv.value, i);
    }
}

// Damages a finished model in chosen ways and records each in g_.broken. Sizes worked out earlier,
// such as max_wire and max_msg_len, are not brought up to date.
void Generator::break_rules() {
    // pick() draws whether to try a break; mark() records one made.
    auto pick = [&](uint32_t bit) {
        // A break that is not allowed draws nothing from the input, as the test ends at the mask.
        return (o_.allowed_breaks & bit) != 0 && s_.chance(o_.break_chance);
    };
    // Separate from pick because several breaks need something to act on; the bit is set only when
    // the model was changed.
    auto mark = [&](uint32_t bit) { g_.broken |= bit; };
    // Element-level breaks, each on one randomly chosen element.
    std::vector<std::pair<GenElement *, size_t>> all;  // element, holder table
    // Holds plain pointers into the members and TLV lists, so they must be used before the later
    // steps clear or shorten those lists.
    for_each_element(g_, [&](GenElement &e, size_t table) { all.push_back({&e, table}); });
    auto one = [&]() -> GenElement * {
        if (all.empty()) return nullptr;
        return all[s_.below(static_cast<uint32_t>(all.size()))].first;
    };
    if (!all.empty()) {
        if (pick(kBreakOffset)) {
            GenElement *e = one();
            // Moves the field by 1 to 98304 bytes, cut at what an offset can hold.
            e->offset = std::min<uint32_t>(kMaxOffset, e->offset + 1 + s_.below(kMaxMessageC));
            // The new offset may no longer fit the width chosen by finish_spelling, and three
            // bytes hold every value up to kMaxOffset.
            e->offset_width = 3;
            mark(kBreakOffset);
        }
        if (pick(kBreakOverlap) && all.size() > 1) {
            GenElement *a = one();
            GenElement *b = one();
            b->offset = a->offset;
            // The shared offset needs at least the width it had in the first element.
            b->offset_width = std::max(a->offset_width, b->offset_width);
            b->both_offset_flags = false;
            // Both draws may name the same element, which then overlaps only itself.
            if (a != b) mark(kBreakOverlap);
        }
        if (pick(kBreakFlags)) {
            GenElement *e = one();
            static const uint32_t bad[] = {
                ZEL_IDL_F_VARLEN,  // moves with clear ARRAY below
                ZEL_IDL_F_COUNT16 | ZEL_IDL_F_COUNT32,
                ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_VALUE_CHECK,
                ZEL_IDL_F_WIDE_STRING,
                ZEL_IDL_F_COUNT_FROM_TLV | ZEL_IDL_F_SPLIT_DATA,
                ZEL_IDL_F_SPLIT_COUNT | ZEL_IDL_F_SPLIT_DATA,
            };
            const uint32_t which = s_.below(7);
            if (which < 6) {
                e->extra_flags |= bad[which];
                // flags() applies clear_flags last, so this leaves VARLEN without ARRAY even if
                // the form sets both.
                if (which == 0) e->clear_flags |= ZEL_IDL_F_ARRAY;
                if (which == 2) {
                    e->extra_flags &= ~ZEL_IDL_F_VALUE_CHECK;
                    e->checked = true;  // keeps the descriptor's length consistent
                }
            } else {
                e->clear_flags |= ZEL_IDL_F_VARLEN;  // a text or variable array without VARLEN
            }
            mark(kBreakFlags);
        }
        if (pick(kBreakReservedFlags)) {
            GenElement *e = one();
            // One of bits 16 to 21, with bit 23 added half of the time. flags() sees bits in the
            // third byte and announces it by itself.
            e->extra_flags |= (1u << (16 + s_.below(6))) | (s_.chance(128) ? 1u << 23 : 0u);
            mark(kBreakReservedFlags);
        }
        if (pick(kBreakSlot)) {
            for (auto &p : all) {
                const size_t slots = g_.tables[p.second].refs.size();
                if (p.first->type == ZEL_IDL_T_STRUCT && slots < kMaxSlots) {
                    // Picks a number the table has no reference for: with 3 slots, 3 to 15. A
                    // table with all 16 slots offers no such number, so the search goes on to
                    // another element.
                    p.first->ref_slot = static_cast<uint8_t>(slots + s_.below(kMaxSlots - static_cast<uint32_t>(slots)));
                    mark(kBreakSlot);
                    break;
                }
            }
        }
        if (pick(kBreakCheckIndex)) {
            GenElement *e = one();
            // Without this the descriptor would carry no check index, and the bad one would not
            // appear in it.
            e->checked = true;
            // Starts far past the end of the table's checks and still fits the four descriptor
            // bytes.
            e->check_index = 0x10000000u + s_.u16();
            mark(kBreakCheckIndex);
        }
        if (pick(kBreakWireLength)) {
            GenElement *e = one();
            if (e->is_array()) {
                // The index keeps the max_msg_len worked out from the old bound, so the message
                // can now be longer than it announces.
                e->bound = kMaxBound;
                // A bound of 65535 cannot be spelled in one byte; it would be cut to 255.
                if (e->count_width == 1) e->count_width = 2;
                mark(kBreakWireLength);
            }
        }
    }
    if (pick(kBreakTypeIndex)) {
        for (auto &p : all) {
            if (p.first->type == ZEL_IDL_T_STRUCT) {
                // Gives 4000 to 4095, the top of what twelve bits hold. encode_descriptor uses it
                // in place of the real index, and target_type stays as it was for the model.
                p.first->spelled_type_index = 4000 + static_cast<int32_t>(s_.below(96));
                mark(kBreakTypeIndex);
                break;
            }
        }
    }
    for (GenTable &t : g_.tables) {
        for (GenType &ty : t.types) {
            if (pick(kBreakEmptyMembers)) {
                ty.members.clear();
                mark(kBreakEmptyMembers);
            }
        }
        for (GenMessage &m : t.messages) {
            // Fillers and empty messages have no list, and the breaks below use its first entry.
            if (m.tlvs.empty()) continue;
            if (pick(kBreakMissingLast)) {
                // build then leaves the last mark off the final entry, so the list has no end that
                // a reader could find.
                m.missing_last = true;
                mark(kBreakMissingLast);
            }
            if (pick(kBreakHeaderBits)) {
                // build adds these bits to the entry's header byte, for mandatory and optional
                // entries alike.
                m.tlvs[0].header_extra = 0x30;
                mark(kBreakHeaderBits);
            }
            if (m.tlvs.size() > 1 && pick(kBreakListOrder)) {
                // Two ways to break the order: the same TLV twice in a row, or an optional one
                // before a mandatory one.
                if (s_.chance(128)) {
                    m.tlvs[1].type = m.tlvs[0].type;
                    m.tlvs[1].optional = m.tlvs[0].optional;
                } else {
                    m.tlvs.front().optional = true;
                    m.tlvs.back().optional = false;
                    // The entry becomes mandatory, and a mandatory type has only four bits.
                    m.tlvs.back().type &= 0x0F;
                }
                mark(kBreakListOrder);
            }
            if (pick(kBreakFromTlvNotLast) && m.tlvs[0].value.type == ZEL_IDL_T_STRUCT) {
                // Handled by the verifier through the member lists: mark the
                // first member of the value's aggregate as counted from the TLV.
                GenElement &v = m.tlvs[0].value;
                GenType &ty = g_.tables[v.target_table].types[v.target_type];
                // With a second member behind it, the first cannot be last in the TLV. Texts are
                // left out because they are counted from the TLV through text_from_tlv, not
                // through the form.
                if (ty.members.size() > 1 && ty.members[0].type != ZEL_IDL_T_STRING &&
                    ty.members[0].form != Form::Wide) {
                    ty.members[0].form = Form::FromTlv;
                    if (ty.members[0].count_width == 0) ty.members[0].count_width = 1;
                    mark(kBreakFromTlvNotLast);
                }
            }
            if (pick(kBreakSplitUnpaired)) {
                for (GenTlv &tlv : m.tlvs) {
                    if (tlv.value.form == Form::SplitCount) {
                        // The former count half now describes items of its own, and the data half
                        // is left without a partner. Only the message's first such pair is
                        // changed.
                        tlv.value.form = Form::Var;
                        mark(kBreakSplitUnpaired);
                        break;
                    }
                }
            }
        }
    }
    for (GenService &svc : g_.services) {
        for (uint32_t kind = 0; kind < 3; ++kind) {
            auto &idx = svc.index[kind];
            if (idx.empty()) continue;
            if (pick(kBreakMsgRef)) {
                // The highest slot and the highest message number, 15 and 4095.
                idx[0].msg_ref = static_cast<uint16_t>(0xF000u | 0x0FFFu);
                mark(kBreakMsgRef);
            }
            if (idx.size() > 1 && pick(kBreakIndexOrder)) {
                if (s_.chance(128)) {
                    // Either the ends change places or the second id repeats the first; both break
                    // the strictly ascending order a search may rely on.
                    std::swap(idx.front(), idx.back());
                } else {
                    idx[1].msg_id = idx[0].msg_id;
                }
                mark(kBreakIndexOrder);
            }
        }
        if (pick(kBreakOwnMessages)) {
            GenTable &own = g_.tables[svc.own_table];
            const size_t named = svc.index[0].size() + svc.index[1].size() + svc.index[2].size();
            if (named > 0) {
                // make_services left at least `named` messages here, so this shortens the list to
                // one fewer than the indexes name.
                own.messages.resize(named - 1);
                mark(kBreakOwnMessages);
            }
        }
    }
    if (g_.services.size() > 1 && pick(kBreakChainLoop)) {
        GenService &last = g_.services.back();
        // A lower revision has no parent field, so the loop would not exist in the built objects.
        last.revision = 5 + s_.below(2);
        // The chain now leads from its end to its start, and a walk with model_next for an id
        // nobody has would not end.
        last.parent = 0;
        mark(kBreakChainLoop);
    }
    if (pick(kBreakCheckWidth)) {
        for (GenTable &t : g_.tables) {
            if (!t.checks.empty()) {
                // Shifts the first id by one set of behaviours and wraps it, so it still names one
                // of the check functions.
                t.checks[0] = static_cast<uint8_t>((t.checks[0] + kCheckBehaviours) %
                                                   (kCheckWidths * kCheckBehaviours));
                mark(kBreakCheckWidth);
                break;
            }
        }
    }
}

void Generator::run() {
    make_services();
    // Comes last because the breaks change finished layouts and lists; generating on top of them
    // would trip over the damage.
    if (!o_.keep_rules) break_rules();
}

}  // namespace

// ---------------------------------------------------------------------------
// Spelling descriptors.
// ---------------------------------------------------------------------------

const char *form_name(Form f) {
    switch (f) {
        case Form::Scalar: return "scalar";
        case Form::Fixed: return "fixed";
        case Form::Var: return "var";
        case Form::SplitCount: return "split-count";
        case Form::SplitData: return "split-data";
        case Form::FromTlv: return "from-tlv";
        case Form::String: return "string";
        case Form::Wide: return "wide";
    }
    return "?";
}

// Builds the flag word in steps whose order matters: bits from the model, then extra_flags, then
// clear_flags, and only then the extension bits, which depend on what is set by that time.
uint32_t GenElement::flags() const {
    uint32_t f = type;
    switch (form) {
        case Form::Scalar: break;
        case Form::Fixed: f |= ZEL_IDL_F_ARRAY; break;
        case Form::Var: f |= ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN; break;
        case Form::SplitCount: f |= ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_SPLIT_COUNT; break;
        case Form::SplitData: f |= ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_SPLIT_DATA; break;
        case Form::FromTlv: f |= ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_COUNT_FROM_TLV; break;
        case Form::String: f |= ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN; break;
        case Form::Wide: f |= ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_WIDE_STRING; break;
    }
    if (is_text() && text_from_tlv) f |= ZEL_IDL_F_COUNT_FROM_TLV;
    if (is_array()) {
        if (count_width == 2) f |= ZEL_IDL_F_COUNT16;
        if (count_width == 4) f |= ZEL_IDL_F_COUNT32;
    }
    if (is_unsigned) f |= ZEL_IDL_F_UNSIGNED;
    if (checked) f |= ZEL_IDL_F_VALUE_CHECK;
    // Both offset flags together still mean two bytes, because readers look at the 16-bit flag
    // first.
    if (offset_width == 2) f |= ZEL_IDL_F_OFFSET16 | (both_offset_flags ? ZEL_IDL_F_OFFSET24 : 0u);
    if (offset_width == 3) f |= ZEL_IDL_F_OFFSET24;
    f |= extra_flags;
    f &= ~clear_flags;
    // Counts the flag bytes needed: a bit in 0xFF0000 calls for three and one in 0xFF00 for two.
    // flag_bytes can raise the number but not lower it.
    unsigned n = (f & 0xFF0000u) ? 3 : (f & 0xFF00u) ? 2 : 1;
    n = std::max<unsigned>(n, flag_bytes);
    if (n >= 2) f |= ZEL_IDL_F_EXT1;
    if (n == 3) f |= ZEL_IDL_F_EXT2;
    return f;
}

// Writes flags, offset, bound, length distance, check index and type reference, in that order and
// with low bytes first. Which parts appear follows the final flag word and not the form, so broken
// flags change the layout just as a reader would see it.
std::vector<uint8_t> encode_descriptor(const GenElement &e, uint32_t type_index_base) {
    std::vector<uint8_t> b;
    const uint32_t f = e.flags();
    b.push_back(static_cast<uint8_t>(f));
    if (f & ZEL_IDL_F_EXT1) {
        b.push_back(static_cast<uint8_t>(f >> 8));
        if (f & ZEL_IDL_F_EXT2) b.push_back(static_cast<uint8_t>(f >> 16));
    }
    // The widths the flags announce, as every reader takes them.
    const unsigned ow = (f & ZEL_IDL_F_OFFSET16) ? 2 : (f & ZEL_IDL_F_OFFSET24) ? 3 : 1;
    // Offset 0x1234 in two bytes is written as 34 12.
    for (unsigned i = 0; i < ow; ++i) b.push_back(static_cast<uint8_t>(e.offset >> (8 * i)));
    if (f & ZEL_IDL_F_ARRAY) {
        // The four-byte width is tested first, so it wins when both count flags are set.
        if (f & ZEL_IDL_F_COUNT32) {
            b.push_back(static_cast<uint8_t>(e.bound));
            b.push_back(static_cast<uint8_t>(e.bound >> 8));
            b.push_back(static_cast<uint8_t>(e.count32_pad));
            b.push_back(static_cast<uint8_t>(e.count32_pad >> 8));
        } else if (f & ZEL_IDL_F_COUNT16) {
            b.push_back(static_cast<uint8_t>(e.bound));
            b.push_back(static_cast<uint8_t>(e.bound >> 8));
        } else {
            b.push_back(static_cast<uint8_t>(e.bound));
        }
        // Texts are counted by their terminator in C and have no length field, so they get no
        // distance byte.
        const bool length_field = (f & ZEL_IDL_F_VARLEN) && (f & ZEL_IDL_T_MASK) != ZEL_IDL_T_STRING &&
                                  !(f & ZEL_IDL_F_WIDE_STRING);
        if (length_field) b.push_back(static_cast<uint8_t>(e.len_dist));
    }
    if (f & ZEL_IDL_F_VALUE_CHECK) {
        for (unsigned i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(e.check_index >> (8 * i)));
    }
    if ((f & ZEL_IDL_T_MASK) == ZEL_IDL_T_STRUCT) {
        const uint32_t index = e.spelled_type_index >= 0
                                   ? static_cast<uint32_t>(e.spelled_type_index) & 0xFFFu
                                   : (type_index_base + e.target_type) & 0xFFFu;
        // Index 0x123 in slot 5 gives 0x23 | 5 << 8 | 1 << 12 = 0x1523, written as 23 15: the slot
        // sits between the index's low eight and high four bits.
        const uint32_t ref = (index & 0xFFu) | uint32_t{e.ref_slot & 0xFu} << 8 | (index >> 8) << 12;
        b.push_back(static_cast<uint8_t>(ref));
        b.push_back(static_cast<uint8_t>(ref >> 8));
    }
    return b;
}

// ---------------------------------------------------------------------------
// Building the objects.
// ---------------------------------------------------------------------------

GeneratedTables::~GeneratedTables() {
    for (size_t i = 0; i < built_services_.size(); ++i) {
        // The recorded size tells how build obtained the block: full objects came from new,
        // shorter ones from take_block, and each must go back the same way.
        if (service_block_sizes_[i] == sizeof(zel_idl_service_object)) {
            delete built_services_[i];
        } else {
            give_back_block(reinterpret_cast<uint8_t *>(built_services_[i]), service_block_sizes_[i]);
        }
    }
}

// Compares addresses, so only objects built here are found; any other pointer gives -1.
int GeneratedTables::table_index(const zel_idl_type_table_object *t) const {
    for (size_t i = 0; i < built_tables_.size(); ++i) {
        if (&built_tables_[i] == t) return static_cast<int>(i);
    }
    return -1;
}

// Finds the built list that contains the entry and uses its position as the message number, since
// build writes one entry for each model message in the same order. Returns null for fillers and
// for entries of other tables.
const GenMessage *GeneratedTables::message_model(const zel_idl_message_entry *entry) const {
    for (size_t i = 0; i < built_.size(); ++i) {
        const std::vector<zel_idl_message_entry> &m = built_[i].messages;
        if (m.empty() || entry < m.data() || entry >= m.data() + m.size()) continue;
        const GenMessage &g = tables[i].messages[static_cast<size_t>(entry - m.data())];
        return g.filler ? nullptr : &g;
    }
    return nullptr;
}

// Sizes are taken from the built lists, so the types include the type_base fillers in front.
std::vector<TableCounts> GeneratedTables::counts() const {
    std::vector<TableCounts> out;
    for (size_t i = 0; i < built_.size(); ++i) {
        const Built &b = built_[i];
        out.push_back(TableCounts{&built_tables_[i], static_cast<uint32_t>(b.types.size()),
                                  static_cast<uint32_t>(b.messages.size()),
                                  static_cast<uint32_t>(b.refs.size()),
                                  static_cast<uint32_t>(b.checks.size()), b.type_len, b.list_len});
    }
    return out;
}

namespace {

// A copy in a heap block of exactly its size: a read past it is caught.
template <class T>
std::vector<T> exact(const std::vector<T> &v) {
    std::vector<T> out;
    out.reserve(v.size());
    out.assign(v.begin(), v.end());
    return out;
}

}  // namespace

// Turns the model into objects that point at one another. The storage for all tables and services
// is made before any is filled in, because slots and parents may refer to later ones. It appends
// to the containers it finds, so it is meant to run once for an object.
void GeneratedTables::build() {
    // A member list for the filler type entries: one byte at offset 0.
    blobs_.push_back(exact(std::vector<uint8_t>{0x00, 0x00, ZEL_IDL_END_OF_STRUCT}));
    const uint8_t *filler_members = blobs_.back().data();

    // Sized in full first, as ref_tables below takes addresses of tables that may not be filled in
    // yet.
    built_tables_.resize(tables.size());
    for (size_t i = 0; i < tables.size(); ++i) built_.emplace_back();
    for (size_t i = 0; i < tables.size(); ++i) {
        const GenTable &t = tables[i];
        Built &b = built_[i];
        std::vector<zel_idl_type_entry> types;
        std::vector<uint32_t> type_len;
        for (uint32_t k = 0; k < t.type_base; ++k) {
            types.push_back(zel_idl_type_entry{1, filler_members});
            // The length of the shared filler list above, end mark included.
            type_len.push_back(3);
        }
        for (const GenType &ty : t.types) {
            std::vector<uint8_t> bytes;
            for (const GenElement &e : ty.members) {
                // Takes the base of the table the element refers to, not of the one that holds it,
                // since the index counts in the target's list.
                const std::vector<uint8_t> d = encode_descriptor(e, tables[e.target_table].type_base);
                bytes.insert(bytes.end(), d.begin(), d.end());
            }
            // A type without members still gets this mark, so its list is never empty.
            bytes.push_back(ZEL_IDL_END_OF_STRUCT);
            blobs_.push_back(exact(bytes));
            types.push_back(zel_idl_type_entry{ty.c_size, blobs_.back().data()});
            type_len.push_back(static_cast<uint32_t>(bytes.size()));
        }
        std::vector<zel_idl_message_entry> messages;
        std::vector<uint32_t> list_len;
        for (const GenMessage &m : t.messages) {
            if (m.tlvs.empty()) {
                // No TLVs means a null list and not an empty one; its recorded length is 0.
                messages.push_back(zel_idl_message_entry{m.c_struct_size, nullptr});
                list_len.push_back(0);
                continue;
            }
            std::vector<uint8_t> bytes;
            for (size_t k = 0; k < m.tlvs.size(); ++k) {
                const GenTlv &tlv = m.tlvs[k];
                const bool last = k + 1 == m.tlvs.size() && !m.missing_last;
                uint8_t header = static_cast<uint8_t>((last ? ZEL_IDL_TLV_LAST : 0u) | tlv.header_extra);
                if (tlv.optional) {
                    // An optional entry keeps the flag distance in the low four bits and the type
                    // in a byte of its own; a mandatory one has the type in those four bits.
                    bytes.push_back(static_cast<uint8_t>(header | ZEL_IDL_TLV_OPTIONAL | (tlv.flag_distance & 0x0F)));
                    bytes.push_back(tlv.type);
                } else {
                    bytes.push_back(static_cast<uint8_t>(header | (tlv.type & 0x0F)));
                }
                const std::vector<uint8_t> d =
                    encode_descriptor(tlv.value, tables[tlv.value.target_table].type_base);
                bytes.insert(bytes.end(), d.begin(), d.end());
            }
            blobs_.push_back(exact(bytes));
            messages.push_back(zel_idl_message_entry{m.c_struct_size, blobs_.back().data()});
            list_len.push_back(static_cast<uint32_t>(bytes.size()));
        }
        std::vector<const zel_idl_type_table_object *> refs;
        // Addresses in built_tables_, which keeps its size from here on.
        for (uint32_t r : t.refs) refs.push_back(&built_tables_[r]);
        std::vector<zel_idl_value_check_fn> checks;
        for (uint8_t c : t.checks) checks.push_back(check_functions()[c].fn);
        b.types = exact(types);
        b.messages = exact(messages);
        b.refs = exact(refs);
        b.checks = exact(checks);
        b.type_len = type_len;
        b.list_len = list_len;
        zel_idl_type_table_object &o = built_tables_[i];
        o.generator_word0 = static_cast<uint32_t>(i);
        o.generator_word1 = 0x7AB1E000u;
        // Lists without entries become null pointers. The others point into built_[i], so they
        // stay usable only as long as this object does.
        o.types = b.types.empty() ? nullptr : b.types.data();
        o.messages = b.messages.empty() ? nullptr : b.messages.data();
        o.ref_tables = b.refs.empty() ? nullptr : b.refs.data();
        o.value_checks = b.checks.empty() ? nullptr : b.checks.data();
    }

    // Services: revisions 5 and 6 carry the last two fields; an older one
    // is a block that ends after type_table.
    constexpr size_t kShort = offsetof(zel_idl_service_object, idl_minor_version);
    // This pass only makes the blocks, so that the next one can point a service at a parent that
    // comes after it.
    for (const GenService &svc : services) {
        zel_idl_service_object *o = nullptr;
        size_t size = sizeof(zel_idl_service_object);
        if (svc.revision >= 5) {
            o = new zel_idl_service_object{};
        } else {
            size = kShort;
            // The two later fields lie outside this block, so code that reads them in an old
            // revision leaves its bounds.
            o = reinterpret_cast<zel_idl_service_object *>(take_block(kShort));
            std::memset(static_cast<void *>(o), 0, kShort);
        }
        built_services_.push_back(o);
        service_block_sizes_.push_back(size);
    }
    for (size_t i = 0; i < services.size(); ++i) {
        const GenService &svc = services[i];
        zel_idl_service_object *o = built_services_[i];
        o->table_revision = svc.revision;
        o->idl_version = svc.idl_version;
        o->service_id = svc.service_id;
        o->max_service_len = svc.max_service_len;
        for (uint32_t kind = 0; kind < 3; ++kind) {
            std::vector<zel_idl_msg_index_entry> idx;
            for (const GenIndexEntry &e : svc.index[kind])
                idx.push_back(zel_idl_msg_index_entry{e.msg_id, e.msg_ref, e.max_msg_len});
            indexes_.push_back(exact(idx));
            o->msg_counts[kind] = static_cast<uint16_t>(idx.size());
            // The index copy lives in indexes_, and an empty index is given as null with a count
            // of 0.
            o->msg_index[kind] = indexes_.back().empty() ? nullptr : indexes_.back().data();
        }
        o->type_table = &built_tables_[svc.own_table];
        // In an older service these writes would go past the end of the shorter block.
        if (svc.revision >= 5) {
            o->idl_minor_version = svc.idl_minor_version;
            o->parent_service = svc.parent >= 0 ? built_services_[static_cast<size_t>(svc.parent)] : nullptr;
        }
    }
}

// Expects a fresh object in out. Building comes after the run, so it takes in the broken rules,
// and the model in `tables` and `services` stays available for comparison and for describe_tables.
void generate_tables(ByteSource &src, const GenerateOptions &options, GeneratedTables *out) {
    Generator gen(src, options, *out);
    gen.run();
    out->build();
}

}  // namespace zel::fuzz
