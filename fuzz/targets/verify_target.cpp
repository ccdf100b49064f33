// The table verifier's promise: tables that zel_idl_verify_service accepts,
// with any structure and any payload, never make the library crash, hang,
// or read or write outside the caller's buffers.
//
// Input: [options, 1 byte] [generator length, 2 bytes] [generator bytes]
// [operations...]. The generator (table_generator.hpp) builds a service
// chain from its part, keeping every rule or, with option bit 0 set,
// breaking some on purpose (often with bit 1); bits 2-3 add up to three
// levels of aggregate nesting. The verifier runs on the tables with the counts
// the generator knows (as the schema compiler emits them); rule-abiding
// tables it must accept, and also without the counts. Whatever it accepts,
// broken on purpose or not, the rest of the
// input drives up to kMaxOperations encodings and decodings of messages of
// the chain, under ASan and UBSan:
// - encode: a structure filled within its bounds, or raw bytes, in a block
//   of exactly its size; an output room in a block of exactly its size. The
//   structure must be unchanged, and a successful payload no longer than
//   the message's max_msg_len and the max_service_len of the service that
//   holds it;
// - decode: the encoder's payload mutated, or raw bytes, each in a block of
//   exactly its size, into a structure of c_struct_size bytes or more; the
//   bytes past c_struct_size must keep their pattern.
#include <cstdio>
#include <cstring>
#include <vector>

#include "byte_source.hpp"
#include "placement.hpp"
#include "table_generator.hpp"
#include "table_inputs.hpp"
#include "text.hpp"
#include "zel_idl.h"
#include "zel_idl_verify.h"

namespace {

using namespace zel::fuzz;

constexpr unsigned kMaxOperations = 8;
constexpr uint8_t kSlack = 0xB7;
constexpr uint32_t kMaxRoom = 70000;  // above any 16-bit payload

struct Bounds {
    std::vector<TableCounts> counts;
    std::vector<zel_idl_table_bounds> records;
};

Bounds bounds_of(const GeneratedTables &g) {
    Bounds b;
    b.counts = g.counts();
    for (const TableCounts &c : b.counts) {
        b.records.push_back(zel_idl_table_bounds{c.table, c.type_count, c.message_count,
                                                 c.ref_table_count, c.value_check_count,
                                                 c.type_elements_len.data(),
                                                 c.message_tlv_list_len.data()});
    }
    return b;
}

void add_report(Text &out, const zel_idl_verify_report &r) {
    out.add("status %d (%s), depth %u, kind %u, id %u, tlv %u entry %u, type %u, byte %u, "
            "found %u needed %u, path",
            static_cast<int>(r.status), r.text, r.chain_depth, r.kind, r.msg_id, r.tlv_type,
            r.tlv_entry, r.type_index, r.byte_offset, r.found, r.needed);
    for (uint32_t i = 0; i < r.path_len; ++i) out.add(" %u", r.path[i]);
    out += "\n";
}

[[noreturn]] void broken(const GeneratedTables &g, const char *property,
                         const zel_idl_verify_report &r) {
    Text out;
    out.add("\n==verify== tables (broken rules 0x%x):\n", g.broken);
    out += describe_tables(g);
    out += "==verify== report: ";
    add_report(out, r);
    std::fputs(out.c_str(), stderr);
    property_failed("verify", property, "generated");
}

[[noreturn]] void promise_broken(const GeneratedTables &g, const char *property,
                                 const Text &detail) {
    Text out;
    out.add("\n==verify== tables the verifier accepted (broken rules 0x%x):\n", g.broken);
    out += describe_tables(g);
    out += "==verify== ";
    out += detail;
    out += "\n";
    std::fputs(out.c_str(), stderr);
    property_failed("verify", property, "generated");
}

// A message of the chain, as a caller names it: the service it starts
// from (always the first), a kind and an id an index holds.
struct Chosen {
    uint32_t kind;
    uint32_t msg_id;
    const zel_idl_message_entry *entry;
    const zel_idl_type_table_object *holder;
    uint32_t max_msg_len;
    uint32_t max_service_len;  // of the service whose index holds it
};

// The message entry zel_idl_find_msg finds, or null.
const zel_idl_message_entry *find(const zel_idl_service_object *service, uint32_t kind,
                                  uint32_t msg_id, const zel_idl_type_table_object **holder) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return nullptr;
    return zel_idl_find_msg(service, kind, msg_id, &frame, holder);
}

bool choose(const GeneratedTables &g, ByteSource &ops, Chosen *out) {
    const zel_idl_service_object *first = g.service(0);
    std::vector<const zel_idl_service_object *> chain;
    for (const zel_idl_service_object *s = first; s != nullptr;
         s = zel_idl_get_inherited_service_object(s))
        chain.push_back(s);
    const uint32_t kind = ops.below(3);
    std::vector<uint16_t> ids;
    for (const zel_idl_service_object *s : chain)
        for (uint32_t i = 0; i < s->msg_counts[kind]; ++i) ids.push_back(s->msg_index[kind][i].msg_id);
    if (ids.empty()) return false;
    out->kind = kind;
    out->msg_id = ids[ops.below(static_cast<uint32_t>(ids.size()))];
    out->entry = find(first, kind, out->msg_id, &out->holder);
    if (out->entry == nullptr) return false;
    // The service whose index the lookup stops at holds the entry.
    for (const zel_idl_service_object *s : chain) {
        for (uint32_t i = 0; i < s->msg_counts[kind]; ++i) {
            if (s->msg_index[kind][i].msg_id == out->msg_id) {
                out->max_msg_len = s->msg_index[kind][i].max_msg_len;
                out->max_service_len = s->max_service_len;
                return true;
            }
        }
    }
    return false;
}

std::vector<uint8_t> structure_for(const GeneratedTables &g, const Chosen &m, ByteSource &ops) {
    std::vector<uint8_t> c(m.entry->c_struct_size);
    const GenMessage *model = g.message_model(m.entry);
    if (model != nullptr && !ops.chance(40)) {
        fill_structure(g, *model, ops, c.data());
    } else {
        BulkBytes b(ops.u32());
        for (uint8_t &x : c) x = b.next();
    }
    return c;
}

// Encodes a structure of the message; returns the payload (empty after a
// failure).
std::vector<uint8_t> run_encode(const GeneratedTables &g, const Chosen &m, ByteSource &ops) {
    const std::vector<uint8_t> c = structure_for(g, m, ops);
    const std::vector<uint8_t> before = c;
    const uint32_t room = ops.chance(160) ? kMaxRoom : ops.below(m.max_msg_len + 8);
    std::vector<uint8_t> out(room);
    uint32_t len = 0xC0FFEE11u;
    const int32_t st = zel_idl_message_encode(g.service(0), m.kind, m.msg_id,
                                              c.empty() ? nullptr : c.data(),
                                              static_cast<uint32_t>(c.size()),
                                              out.empty() ? nullptr : out.data(), room, &len);
    auto broken_by = [&](const char *property) {
        Text detail;
        detail.add("encode kind %u id %u: status %d, length %u, room %u, max_msg_len %u, "
                   "max_service_len %u",
                   m.kind, m.msg_id, static_cast<int>(st), len, room, m.max_msg_len,
                   m.max_service_len);
        promise_broken(g, property, detail);
    };
    if (c != before) broken_by("the encoder only reads the structure");
    if (st != ZEL_IDL_OK) return {};
    if (len > room) broken_by("the payload lies within the room");
    if (len > m.max_msg_len) broken_by("a payload is no longer than max_msg_len");
    if (len > m.max_service_len) broken_by("a payload is no longer than max_service_len");
    out.resize(len);
    return out;
}

void run_decode(const GeneratedTables &g, const Chosen &m, std::vector<uint8_t> payload,
                ByteSource &ops) {
    if (payload.empty() || ops.chance(48)) {
        payload.resize(ops.below(64));
        for (uint8_t &x : payload) x = ops.byte();
    } else {
        mutate_payload(payload, ops);
    }
    const uint32_t size = m.entry->c_struct_size;
    const uint32_t extra = ops.chance(64) ? ops.below(16) : 0;
    std::vector<uint8_t> c(size + extra, kSlack);
    const int32_t st = zel_idl_message_decode(g.service(0), m.kind, m.msg_id,
                                              payload.empty() ? nullptr : payload.data(),
                                              static_cast<uint32_t>(payload.size()),
                                              c.empty() ? nullptr : c.data(),
                                              static_cast<uint32_t>(c.size()));
    (void)st;  // any status; what matters is where the call wrote
    for (uint32_t i = size; i < c.size(); ++i) {
        if (c[i] != kSlack) {
            Text detail;
            detail.add("decode kind %u id %u: byte %u of %zu written", m.kind, m.msg_id, i,
                       c.size());
            promise_broken(g, "nothing is written past c_struct_size", detail);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ByteSource input(data, size);
    const uint8_t options = input.byte();
    const uint32_t gen_len = input.u16();
    ByteSource gen = input.split(gen_len);
    GenerateOptions go;
    go.keep_rules = (options & 1) == 0;
    go.break_chance = (options & 2) ? 96 : 24;  // breaks per table
    go.max_depth = 4 + ((options >> 2) & 3);    // nesting, up to 7
    GeneratedTables g;
    generate_tables(gen, go, &g);
    const Bounds b = bounds_of(g);

    zel_idl_verify_report r;
    const int32_t st = zel_idl_verify_service(g.service(0), b.records.data(),
                                              static_cast<uint32_t>(b.records.size()), &r);
    if (st != r.status) broken(g, "the report holds the status returned", r);
    if (go.keep_rules || g.broken == 0) {
        if (st != ZEL_IDL_OK) broken(g, "rule-abiding tables are accepted", r);
        zel_idl_verify_report unbounded;
        if (zel_idl_verify_service(g.service(0), nullptr, 0, &unbounded) != ZEL_IDL_OK)
            broken(g, "rule-abiding tables are accepted without their counts", unbounded);
    }
    // A break the generator meant need not bite (a field moved still
    // inside a roomy structure, say): tables that break a rule and are
    // accepted anyway are exercised like any others, and must hold.
    if (st != ZEL_IDL_OK) return 0;

    for (unsigned i = 0; i < kMaxOperations && !input.exhausted(); ++i) {
        Chosen m{};
        if (!choose(g, input, &m)) break;
        std::vector<uint8_t> payload = run_encode(g, m, input);
        if (input.chance(128)) run_decode(g, m, std::move(payload), input);
    }
    return 0;
}
