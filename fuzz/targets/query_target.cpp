// Metadata queries and lookups over random kinds, ids, revisions and chains.
//
// The input is a program of small operations on four services (a child, its
// parent, an old revision-3 object that ends after type_table, a spare
// one): set a revision, link two services, run a query, look a message up,
// search a TLV list, check mandatory TLVs, write a response TLV. Each input
// starts from the fixtures' own state. Properties, beyond "no sanitizer
// report and no hang" (a chain that loops would hang a walk):
// - every status is one the function can give, and out is untouched on
//   failure (but for the 0 that zel_idl_get_max_c_struct_len stores first);
// - nothing of an old object past type_table is read or written;
// - a query's answer agrees with zel_idl_find_msg's entry;
// - the response TLV is exactly the 7 bytes, written only into room for them.
#include <cstring>

#include "fixture_services.hpp"
#include "placement.hpp"
#include "zel_idl.h"

namespace {

using namespace zel::fuzz;

constexpr uint32_t kUntouched = 0xC0FFEEu;
constexpr unsigned kServices = 4;

class Program {
  public:
    Program(const uint8_t *data, size_t size) : p_(data), left_(size) {}
    bool done() const { return left_ == 0; }
    uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    uint32_t u16() { return byte() | (static_cast<uint32_t>(byte()) << 8); }
    // Mostly 16-bit ids, now and then one that fits in no index entry.
    uint32_t id() {
        uint32_t v = u16();
        return (byte() & 0x80u) ? v | 0x10000u : v;
    }

  private:
    const uint8_t *p_;
    size_t left_;
};

struct Saved {
    uint32_t revision[kServices];
    const zel_idl_service_object *parent[kServices];
};

zel_idl_service_object *service_at(unsigned i) {
    const FuzzChain &c = fuzz_chain();
    zel_idl_service_object *all[kServices] = {c.child, c.parent, c.old, c.spare};
    return all[i % kServices];
}

bool is_old(const zel_idl_service_object *s) { return s == fuzz_chain().old; }

// The old object has no parent_service field: it is never saved or restored.
Saved save_state() {
    Saved s{};
    for (unsigned i = 0; i < kServices; ++i) {
        s.revision[i] = service_at(i)->table_revision;
        if (!is_old(service_at(i))) s.parent[i] = service_at(i)->parent_service;
    }
    return s;
}

void restore_state(const Saved &s) {
    for (unsigned i = 0; i < kServices; ++i) {
        service_at(i)->table_revision = s.revision[i];
        if (!is_old(service_at(i))) service_at(i)->parent_service = s.parent[i];
    }
}

// A service, or now and then a null pointer.
zel_idl_service_object *pick_service(Program &prog) {
    uint8_t b = prog.byte();
    return b % 8 == 7 ? nullptr : service_at(b);
}

void set_revision(Program &prog) {
    zel_idl_service_object *s = service_at(prog.byte());
    uint32_t rev = prog.byte() % 9;  // 0 to 8: both sides of the supported range
    // The old object must stay old: it has no room for the later fields.
    s->table_revision = is_old(s) ? rev % 5 : rev;
}

void link(Program &prog) {
    zel_idl_service_object *child = pick_service(prog);
    zel_idl_service_object *parent = pick_service(prog);
    int32_t st = zel_idl_inherit_service_object(child, parent);
    if (st != ZEL_IDL_OK && st != ZEL_IDL_E_ARGUMENT && st != ZEL_IDL_E_REVISION &&
        st != ZEL_IDL_E_REVISION_OLD)
        property_failed("query", "inherit: known status", "-");
    if (st == ZEL_IDL_OK && child->parent_service != parent)
        property_failed("query", "inherit stores the parent", "-");
}

void field_query(Program &prog) {
    using Query = int32_t (*)(const zel_idl_service_object *, uint32_t *);
    static const Query queries[] = {zel_idl_get_idl_version, zel_idl_get_idl_minor_version,
                                    zel_idl_get_service_id, zel_idl_get_max_service_len};
    Query q = queries[prog.byte() % 4];
    const zel_idl_service_object *s = pick_service(prog);
    uint32_t out = kUntouched;
    int32_t st = q(s, (prog.byte() & 1u) ? nullptr : &out);
    if (st != ZEL_IDL_OK && st != ZEL_IDL_E_ARGUMENT && st != ZEL_IDL_E_REVISION &&
        st != ZEL_IDL_E_REVISION_OLD)
        property_failed("query", "field query: known status", "-");
    if (st != ZEL_IDL_OK && out != kUntouched) property_failed("query", "out untouched", "-");
}

// The lookup's entry, or null when it aborts.
const zel_idl_message_entry *find(const zel_idl_service_object *s, uint32_t kind, uint32_t id,
                                  int32_t *status) {
    zel_idl_error_frame frame;
    const zel_idl_type_table_object *table = nullptr;
    if (ZEL_IDL_ABORTED(&frame)) {
        *status = ZEL_IDL_FRAME_STATUS(&frame);
        return nullptr;
    }
    const zel_idl_message_entry *entry = zel_idl_find_msg(s, kind, id, &frame, &table);
    if (table == nullptr) property_failed("query", "find_msg names its table", "-");
    *status = ZEL_IDL_OK;
    return entry;
}

void message_query(Program &prog) {
    const zel_idl_service_object *s = pick_service(prog);
    uint32_t kind = prog.byte() % 4;  // 3 is refused
    uint32_t id = prog.id();
    uint32_t size = kUntouched;
    uint32_t max_len = kUntouched;
    int32_t st_size = zel_idl_get_message_c_struct_len(s, kind, id, &size);
    int32_t st_len = zel_idl_get_max_message_len(s, kind, id, &max_len);
    for (int32_t st : {st_size, st_len}) {
        if (st != ZEL_IDL_OK && st != ZEL_IDL_E_ARGUMENT && st != ZEL_IDL_E_REVISION &&
            st != ZEL_IDL_E_NO_MESSAGE)
            property_failed("query", "message query: known status", "-");
    }
    if (st_size != st_len) property_failed("query", "both message queries agree", "-");
    if (st_size != ZEL_IDL_OK && (size != kUntouched || max_len != kUntouched))
        property_failed("query", "out untouched", "-");
    if (st_size != ZEL_IDL_OK || kind > 2) return;
    int32_t st_find = ZEL_IDL_OK;
    const zel_idl_message_entry *entry = find(s, kind, id, &st_find);
    if (entry == nullptr || entry->c_struct_size != size)
        property_failed("query", "c_struct_len is the found entry's size", "-");
    // The maximum is taken over each service's own table only; the fixtures'
    // messages held elsewhere (table B) are smaller than that maximum.
    uint32_t largest = kUntouched;
    if (zel_idl_get_max_c_struct_len(s, &largest) != ZEL_IDL_OK || largest < size)
        property_failed("query", "max_c_struct_len covers every message", "-");
}

void chain_query(Program &prog) {
    const zel_idl_service_object *s = pick_service(prog);
    uint32_t largest = kUntouched;
    int32_t st = zel_idl_get_max_c_struct_len(s, (prog.byte() & 1u) ? nullptr : &largest);
    if (st != ZEL_IDL_OK && st != ZEL_IDL_E_ARGUMENT && st != ZEL_IDL_E_REVISION)
        property_failed("query", "max_c_struct_len: known status", "-");
    if (st == ZEL_IDL_E_ARGUMENT && largest != kUntouched)
        property_failed("query", "out untouched on argument failure", "-");
    if (st == ZEL_IDL_E_REVISION && largest != 0) property_failed("query", "0 stored first", "-");
    // Stepping the chain ends: it visits at most every service once.
    unsigned steps = 0;
    for (const zel_idl_service_object *p = s; p != nullptr;
         p = zel_idl_get_inherited_service_object(p)) {
        if (++steps > kServices + 1) property_failed("query", "chains end", "-");
    }
}

void find_in_list(Program &prog) {
    const std::vector<FuzzMessage> &messages = fuzz_messages();
    const FuzzMessage &m = messages[prog.byte() % messages.size()];
    uint32_t type = prog.byte();
    if (prog.byte() & 0x80u) type |= prog.u16() << 8;  // above 255 matches nothing
    uint32_t mode = kUntouched;
    const uint8_t *d = zel_idl_decode_find_tlv(m.tlv_list, type, &mode);
    if (d == nullptr && mode != kUntouched) property_failed("query", "mode untouched", m.name);
    if (d != nullptr && (type > 255 || mode > 15)) property_failed("query", "sane match", m.name);

    uint8_t seen[256];
    for (uint8_t &b : seen) b = prog.byte() & 1u;
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) {
        if (ZEL_IDL_FRAME_STATUS(&frame) != ZEL_IDL_E_TLV_MISSING)
            property_failed("query", "verify_mandatory: known status", m.name);
        return;
    }
    zel_idl_decode_verify_mandatory(m.tlv_list, seen, &frame);
}

void response_tlv(Program &prog) {
    uint16_t result = static_cast<uint16_t>(prog.u16());
    uint16_t error = static_cast<uint16_t>(prog.u16());
    uint32_t len = prog.byte() % 12;
    bool null_buf = (prog.byte() & 7u) == 0;
    TailBlock buf(len, 0, 0x99);
    int32_t st = zel_idl_encode_resp_tlv(result, error, null_buf ? nullptr : buf.data(), len);
    if (null_buf || len < 7) {
        if (st != ZEL_IDL_E_ARGUMENT || !all_equal(buf.data(), 0, len, 0x99))
            property_failed("query", "short response buffer refused untouched", "-");
        return;
    }
    const uint8_t want[7] = {2, 4, 0, static_cast<uint8_t>(result), static_cast<uint8_t>(result >> 8),
                             static_cast<uint8_t>(error), static_cast<uint8_t>(error >> 8)};
    if (st != ZEL_IDL_OK || std::memcmp(buf.data(), want, 7) != 0 ||
        !all_equal(buf.data(), 7, len, 0x99) || zel_idl_get_std_resp_tlv_len() != 7)
        property_failed("query", "response TLV is the 7 bytes", "-");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const Saved initial = save_state();
    restore_state(initial);
    Program prog(data, size);
    while (!prog.done()) {
        switch (prog.byte() % 7) {
            case 0: set_revision(prog); break;
            case 1: link(prog); break;
            case 2: field_query(prog); break;
            case 3: message_query(prog); break;
            case 4: chain_query(prog); break;
            case 5: find_in_list(prog); break;
            case 6: response_tlv(prog); break;
        }
    }
    restore_state(initial);
    return 0;
}
