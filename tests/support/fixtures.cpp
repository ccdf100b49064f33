#include "fixtures.hpp"

#include <algorithm>
#include <cassert>

namespace zel::fx {

namespace {

// Appends the low width bytes of v, lowest first, and drops the rest: 0x1234 with width 2 gives 34
// 12.
void put_le(Bytes &out, uint32_t v, unsigned width) {
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// True for variable-length arrays other than strings and wide strings; desc() gives just these a
// len_dist byte.
bool has_length_field(uint32_t flags) {
    return (flags & ZEL_IDL_F_ARRAY) && (flags & ZEL_IDL_F_VARLEN) &&
           (flags & ZEL_IDL_T_MASK) != ZEL_IDL_T_STRING && !(flags & ZEL_IDL_F_WIDE_STRING);
}

}  // namespace

// Encodes one element. The flags decide which fields follow, in a fixed order: flag bytes, offset,
// bound, length distance, value check, structure reference.
Bytes desc(const Elem &e) {
    uint32_t flags = (e.flags & ~ZEL_IDL_T_MASK) | (e.type & ZEL_IDL_T_MASK);
    if (e.value_check) flags |= ZEL_IDL_F_VALUE_CHECK;
    // A width flag set by the test is kept, so a small offset can be encoded in a wide form.
    // Otherwise the narrowest fit is chosen: 0x120 takes two bytes, 20 01.
    if (!(flags & (ZEL_IDL_F_OFFSET16 | ZEL_IDL_F_OFFSET24))) {
        if (e.offset > 0xFFFF) {
            flags |= ZEL_IDL_F_OFFSET24;
        } else if (e.offset > 0xFF) {
            flags |= ZEL_IDL_F_OFFSET16;
        }
    }
    // Tested before the second byte, so that a bit this sets there is counted by the EXT1 test.
    if (flags & 0xFF0000u) flags |= ZEL_IDL_F_EXT2;
    if (flags & 0xFF00u) flags |= ZEL_IDL_F_EXT1;

    Bytes out;
    put_le(out, flags, 1);
    if (flags & ZEL_IDL_F_EXT1) put_le(out, flags >> 8, 1);
    if (flags & ZEL_IDL_F_EXT2) put_le(out, flags >> 16, 1);
    if (flags & ZEL_IDL_F_OFFSET16) {
        assert(e.offset <= 0xFFFF);
        put_le(out, e.offset, 2);
    } else if (flags & ZEL_IDL_F_OFFSET24) {
        assert(e.offset <= 0xFFFFFF);
        put_le(out, e.offset, 3);
    } else {
        assert(e.offset <= 0xFF);
        put_le(out, e.offset, 1);
    }
    if (flags & ZEL_IDL_F_ARRAY) {
        // COUNT32 wins when both count flags are set; its four bytes are the bound and then
        // count32_pad.
        if (flags & ZEL_IDL_F_COUNT32) {
            put_le(out, e.bound, 2);
            put_le(out, e.count32_pad, 2);
        } else if (flags & ZEL_IDL_F_COUNT16) {
            put_le(out, e.bound, 2);
        } else {
            assert(e.bound <= 0xFF);
            put_le(out, e.bound, 1);
        }
        if (has_length_field(flags)) put_le(out, e.len_dist, 1);
    }
    // A test may set the flag by hand without an index; zero is then written, so the field keeps
    // its four bytes.
    if (flags & ZEL_IDL_F_VALUE_CHECK) put_le(out, e.value_check.value_or(0), 4);
    if ((flags & ZEL_IDL_T_MASK) == ZEL_IDL_T_STRUCT) put_le(out, e.struct_ref, 2);
    return out;
}

Elem plain(uint32_t type, uint32_t offset) { return Elem{.type = type, .offset = offset}; }

Elem fixed_array(uint32_t type, uint32_t offset, uint32_t bound) {
    return Elem{.type = type,
                .flags = ZEL_IDL_F_ARRAY | (bound > 0xFF ? ZEL_IDL_F_COUNT16 : 0u),
                .offset = offset,
                .bound = bound};
}

// Picks no count width itself: a bound over 255 needs ZEL_IDL_F_COUNT16 or ZEL_IDL_F_COUNT32 in
// extra_flags, or desc() asserts.
Elem var_array(uint32_t type, uint32_t offset, uint32_t bound, uint32_t len_dist,
               uint32_t extra_flags) {
    uint32_t flags = ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | extra_flags;
    return Elem{.type = type, .flags = flags, .offset = offset, .bound = bound,
                .len_dist = len_dist};
}

// Widens the count for a bound over 255 unless the caller asked for COUNT32.
Elem string(uint32_t offset, uint32_t bound, uint32_t extra_flags) {
    uint32_t flags = ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | extra_flags;
    if (bound > 0xFF && !(flags & ZEL_IDL_F_COUNT32)) flags |= ZEL_IDL_F_COUNT16;
    return Elem{.type = ZEL_IDL_T_STRING, .flags = flags, .offset = offset, .bound = bound};
}

// Without VARLEN the text has a fixed size. No count flag is set, so desc() asserts on a bound
// over 255.
Elem fixed_text(uint32_t offset, uint32_t bound) {
    return Elem{.type = ZEL_IDL_T_STRING, .flags = ZEL_IDL_F_ARRAY, .offset = offset,
                .bound = bound};
}

Elem wide_string(uint32_t offset, uint32_t bound, uint32_t extra_flags) {
    uint32_t flags = ZEL_IDL_F_ARRAY | ZEL_IDL_F_VARLEN | ZEL_IDL_F_WIDE_STRING | extra_flags;
    if (bound > 0xFF && !(flags & ZEL_IDL_F_COUNT32)) flags |= ZEL_IDL_F_COUNT16;
    return Elem{.type = ZEL_IDL_T_PLAIN_2, .flags = flags, .offset = offset, .bound = bound};
}

Elem structure(uint32_t offset, uint16_t ref) {
    return Elem{.type = ZEL_IDL_T_STRUCT, .offset = offset, .struct_ref = ref};
}

Elem struct_array(uint32_t offset, uint16_t ref, uint32_t bound, uint32_t len_dist) {
    Elem e = var_array(ZEL_IDL_T_STRUCT, offset, bound, len_dist,
                       bound > 0xFF ? ZEL_IDL_F_COUNT16 : 0u);
    e.struct_ref = ref;
    return e;
}

// The type index is split around the slot: its low eight bits at the bottom, the slot in bits 8 to
// 11, its high four bits on top. Slot 2 with index 0x123 gives 0x1223.
uint16_t struct_ref(uint32_t slot, uint32_t type_index) {
    assert(slot < 16 && type_index < 4096);
    return static_cast<uint16_t>((type_index & 0xFFu) | (slot << 8) | ((type_index >> 8) << 12));
}

Bytes members(std::initializer_list<Bytes> descriptors) {
    Bytes out = cat(descriptors);
    out.push_back(ZEL_IDL_END_OF_STRUCT);
    return out;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TlvList &TlvList::mandatory(uint32_t type, Bytes descriptor) {
    // The type shares the header byte with the flag bits and has four bits there.
    assert(type < 16);
    entries_.push_back(Entry{false, type, 0, std::move(descriptor)});
    return *this;
}

TlvList &TlvList::optional(uint32_t type, uint32_t flag_distance, Bytes descriptor) {
    assert(type < 256 && flag_distance < 16);
    entries_.push_back(Entry{true, type, flag_distance, std::move(descriptor)});
    return *this;
}

// The last mark is worked out here, not stored, so entries can still be added afterwards. An empty
// list gives no bytes, which add_message() turns into a null list.
Bytes TlvList::bytes() const {
    Bytes out;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry &e = entries_[i];
        uint8_t header = e.optional ? static_cast<uint8_t>(ZEL_IDL_TLV_OPTIONAL | e.flag_distance)
                                    : static_cast<uint8_t>(e.type);
        if (i + 1 == entries_.size()) header |= ZEL_IDL_TLV_LAST;
        out.push_back(header);
        if (e.optional) out.push_back(static_cast<uint8_t>(e.type));
        out.insert(out.end(), e.descriptor.begin(), e.descriptor.end());
    }
    return out;
}

// Slot 0 refers to the table itself by the address of obj_, so a TypeTable has to stay where it
// was built.
TypeTable::TypeTable() : refs_(16, nullptr) { refs_[0] = &obj_; }

uint32_t TypeTable::add_type(uint32_t c_size, Bytes elements) {
    type_lens_.push_back(static_cast<uint32_t>(elements.size()));
    bytes_.push_back(std::move(elements));
    types_.push_back(zel_idl_type_entry{c_size, bytes_.back().data()});
    return static_cast<uint32_t>(types_.size() - 1);
}

uint32_t TypeTable::add_message(uint32_t c_struct_size, Bytes tlv_list) {
    const uint8_t *list = nullptr;
    message_lens_.push_back(static_cast<uint32_t>(tlv_list.size()));
    if (!tlv_list.empty()) {
        bytes_.push_back(std::move(tlv_list));
        list = bytes_.back().data();
    }
    messages_.push_back(zel_idl_message_entry{c_struct_size, list});
    return static_cast<uint32_t>(messages_.size() - 1);
}

uint32_t TypeTable::add_value_check(zel_idl_value_check_fn fn) {
    checks_.push_back(fn);
    return static_cast<uint32_t>(checks_.size() - 1);
}

void TypeTable::set_ref(uint32_t slot, const TypeTable &table) {
    assert(slot < 16);
    refs_[slot] = table.address();
}

// The pointers are taken this late because the vectors may move their storage as they grow.
const zel_idl_type_table_object *TypeTable::object() {
    obj_.types = types_.data();
    obj_.messages = messages_.data();
    obj_.ref_tables = refs_.data();
    obj_.value_checks = checks_.data();
    return &obj_;
}

zel_idl_table_bounds TypeTable::bounds() const {
    return zel_idl_table_bounds{&obj_,
                                static_cast<uint32_t>(types_.size()),
                                static_cast<uint32_t>(messages_.size()),
                                static_cast<uint32_t>(refs_.size()),
                                static_cast<uint32_t>(checks_.size()),
                                type_lens_.data(),
                                message_lens_.data()};
}

Service::Service(uint32_t revision, TypeTable &own, uint32_t service_id) : own_(own) {
    obj_.table_revision = revision;
    obj_.idl_version = 1;
    obj_.service_id = service_id;
}

// The entry packs the table slot above a 12-bit message number: slot 1 with number 5 gives 0x1005.
Service &Service::message(uint32_t kind, uint16_t msg_id, uint32_t slot, uint32_t number,
                          uint16_t max_msg_len) {
    assert(kind < 3 && slot < 16 && number < 4096);
    index_[kind].push_back(
        zel_idl_msg_index_entry{msg_id, static_cast<uint16_t>((slot << 12) | number), max_msg_len});
    return *this;
}

// Stores the parent's address without filling it in; the parent needs its own object() call.
Service &Service::parent(const Service *parent) {
    obj_.parent_service = parent != nullptr ? &parent->obj_ : nullptr;
    return *this;
}

// Sorts each index by msg_id, so message() calls may come in any order; entries with equal ids end
// up in unspecified order. It refreshes its own type table, but not the tables added there with
// set_ref().
zel_idl_service_object *Service::object() {
    for (uint32_t k = 0; k < 3; ++k) {
        std::sort(index_[k].begin(), index_[k].end(),
                  [](const auto &a, const auto &b) { return a.msg_id < b.msg_id; });
        obj_.msg_counts[k] = static_cast<uint16_t>(index_[k].size());
        obj_.msg_index[k] = index_[k].data();
    }
    obj_.type_table = own_.object();
    return &obj_;
}

}  // namespace zel::fx
