// The table space: random rule-abiding services (table_generator.hpp), and
// on them every encode, decode, query and TLV-list call, each held against
// the plain reference codecs and the generator's model.
//
// Input: [generator length, 2 bytes] [generator bytes] [operations...]. The
// generator builds the tables from its part; the rest is a program of up to
// kMaxOperations operations, each choosing a service of the chain to start
// from, a kind and an id (mostly one the chain holds), and then:
// - encode: a structure filled within its bounds (and now and then beyond
//   a count's bound or a text's terminator), a c_struct_len around the
//   message's size, an output room around what the encoding needs;
// - decode: a payload that the reference encoder wrote for such a
//   structure, then mutated (mutate_payload), or raw bytes; a c_struct_len
//   around the message's size; through zel_idl_message_decode or
//   zel_idl_message_decode_v6 under a frame of the harness;
// - queries: zel_idl_find_msg, zel_idl_get_* and
//   zel_idl_get_inherited_service_object;
// - TLV list: zel_idl_decode_find_tlv and zel_idl_decode_verify_mandatory.
//
// Properties, beyond "no sanitizer report and no hang":
// - every status equals the reference's: the reference encoder's and
//   decoder's, after the lookup, short-structure and argument checks that
//   the model decides;
// - on success, the payload (length and bytes) and the structure's first
//   c_struct_size bytes equal the reference's; after a failure only the
//   status is compared;
// - encode: the structure is only read, nothing is written past
//   msg_buf_len (the output ends where its block ends), msg_len is
//   untouched after a failure;
// - decode: nothing is written in front of the structure or past
//   c_struct_size, a short structure is refused untouched;
// - the value-check functions are called in the same sequence, with the
//   same item bytes, by the library and the reference (aligned buffers,
//   plain items zero-extended);
// - queries and TLV-list answers equal the model's and the reference's.
// Any difference prints the tables, the call's inputs and both results; to
// see the tables of an input that crashes, replay it with
// ZEL_FUZZ_SHOW_TABLES=1 in the environment.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "check_functions.hpp"
#include "fixture_services.hpp"
#include "placement.hpp"
#include "reference_decode.hpp"
#include "reference_encode.hpp"
#include "reference_lookup.hpp"
#include "table_generator.hpp"
#include "table_inputs.hpp"
#include "zel_idl.h"

namespace {

using namespace zel::fuzz;

constexpr unsigned kMaxOperations = 12;
constexpr uint32_t kUntouched = 0xC0FFEE11u;

// ---------------------------------------------------------------------------
// Reporting.
// ---------------------------------------------------------------------------

void hex(Text &out, const char *what, const uint8_t *p, size_t n) {
    char line[64];
    std::snprintf(line, sizeof line, "%s (%zu bytes):", what, n);
    out += line;
    const size_t shown = n > 2048 ? 2048 : n;
    for (size_t i = 0; i < shown; ++i) {
        if (i % 32 == 0) {
            std::snprintf(line, sizeof line, "\n  %5zu:", i);
            out += line;
        }
        std::snprintf(line, sizeof line, " %02x", p[i]);
        out += line;
    }
    if (shown < n) out += "\n  ...";
    out += "\n";
}

void calls(Text &out, const char *who, const CheckLog &log) {
    char line[128];
    std::snprintf(line, sizeof line, "%s value checks (%zu):\n", who, log.size());
    out += line;
    for (size_t i = 0; i < log.kept().size() && i < 64; ++i) {
        const CheckCall &c = log.kept()[i];
        std::snprintf(line, sizeof line,
                      "  %s value %02x%02x%02x%02x%02x%02x%02x%02x%s%s -> %d\n",
                      check_functions()[c.id].name, c.value[0], c.value[1], c.value[2], c.value[3],
                      c.value[4], c.value[5], c.value[6], c.value[7], c.aligned ? "" : " MISALIGNED",
                      c.tail_zero ? "" : " TAIL-NOT-ZERO", static_cast<int>(c.result));
        out += line;
    }
}

struct Call {
    const char *op = "";
    uint32_t start = 0, kind = 0, msg_id = 0;
    uint32_t c_len = 0, room = 0;
    Text detail;
};

[[noreturn]] void differs(const GeneratedTables &g, const Call &call, const char *property,
                          const Text &results) {
    Text out;
    out += "\n==tables== tables:\n";
    out += describe_tables(g);
    char line[256];
    std::snprintf(line, sizeof line,
                  "==tables== call: %s from S%u, kind %u, id %u, c_struct_len %u, room %u\n", call.op,
                  call.start, call.kind, call.msg_id, call.c_len, call.room);
    out += line;
    out += call.detail;
    out += results;
    std::fputs(out.c_str(), stderr);
    property_failed("tables", property, call.op);
}

[[noreturn]] void differs(const GeneratedTables &g, const Call &call, const char *property,
                          const char *results) {
    Text r;
    r += results;
    differs(g, call, property, r);
}

// Stack bytes the library's next call may find in its frames: a value read
// before it is written then shows as a difference from the reference
// rather than as whatever the last call happened to leave.
// Not instrumented for coverage: the fill is the harness's own work.
#if defined(__clang__)
#define ZEL_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define ZEL_NO_COVERAGE __attribute__((no_sanitize_coverage))
#endif

template <size_t N>
ZEL_NO_COVERAGE __attribute__((noinline)) void dirty_frame(uint8_t pattern) {
    volatile uint64_t area[N / 8];
    const uint64_t start = pattern * 0x0101010101010101u;
    for (size_t i = 0; i < N / 8; ++i) area[i] = start + i * 0x3B3B3B3B3B3B3B3Bu;
    (void)area[N / 16];
}

// Frames of several sizes, for the library's frames lie at several depths:
// the deepest reach past its deepest call.
void dirty_stack(uint8_t pattern) {
    dirty_frame<96>(pattern);
    dirty_frame<320>(pattern);
    dirty_frame<1200>(pattern);
    dirty_frame<4600>(pattern);
    dirty_frame<16000>(pattern);
}

// The entry points that take the caller's frame, each under a frame of its
// own here, so that nothing of the callers' lives across the jump.
int32_t decode_v6(const zel_idl_service_object *s, uint32_t kind, uint32_t msg_id,
                  const uint8_t *msg_buf, uint32_t msg_buf_len, void *c_struct, uint32_t c_len) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_message_decode_v6(s, kind, msg_id, msg_buf, msg_buf_len, c_struct, c_len, &frame);
    return ZEL_IDL_OK;
}

int32_t find_msg(const zel_idl_service_object *s, uint32_t kind, uint32_t msg_id,
                 const zel_idl_type_table_object **holder, const zel_idl_message_entry **entry) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    *entry = zel_idl_find_msg(s, kind, msg_id, &frame, holder);
    return ZEL_IDL_OK;
}

int32_t verify_mandatory(const uint8_t *list, const uint8_t *seen) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_decode_verify_mandatory(list, seen, &frame);
    return ZEL_IDL_OK;
}

// ---------------------------------------------------------------------------
// Choosing what to call.
// ---------------------------------------------------------------------------

struct Target {
    uint32_t start;
    uint32_t kind;
    uint32_t msg_id;
    ModelLookup found;
    const GenMessage *model;              // null for a filler or when not found
    const zel_idl_message_entry *entry;   // null when not found
    const zel_idl_type_table_object *holder;
};

Target choose(const GeneratedTables &g, ByteSource &ops) {
    Target t{};
    t.start = ops.chance(200) ? 0 : ops.below(static_cast<uint32_t>(g.services.size()));
    t.kind = ops.below(3);
    // Mostly an id that the chain from the start holds.
    std::vector<uint16_t> ids;
    for (int32_t s = static_cast<int32_t>(t.start); s >= 0; s = model_next(g, static_cast<uint32_t>(s)))
        for (const GenIndexEntry &e : g.services[static_cast<size_t>(s)].index[t.kind]) ids.push_back(e.msg_id);
    if (!ids.empty() && !ops.chance(24)) {
        t.msg_id = ids[ops.below(static_cast<uint32_t>(ids.size()))];
    } else {
        t.msg_id = ops.chance(16) ? 0x10000u + ops.u16() : ops.u16();
    }
    t.found = model_find(g, t.start, t.kind, t.msg_id);
    if (t.found.found) {
        t.holder = g.table(t.found.table);
        t.entry = &t.holder->messages[t.found.number];
        t.model = g.message_model(t.entry);
    }
    return t;
}

FuzzMessage as_fuzz_message(const GeneratedTables &g, const Target &t) {
    return FuzzMessage{"generated", g.service(t.start), t.kind, t.msg_id, t.entry->c_struct_size,
                       t.entry->tlv_list, t.holder, true, false};
}

// Room for any payload of the message: its largest encoding, which the
// generator keeps within 16 bits (a filler message has none).
uint32_t full_room(const Target &t) { return t.model != nullptr ? t.model->max_wire : 0; }

// A c_struct_len around the message's size: exact, larger, one short, none.
uint32_t choose_c_len(ByteSource &ops, uint32_t size, bool *null_struct) {
    *null_struct = false;
    switch (ops.below(8)) {
        case 5: return size + 1 + ops.below(16);
        case 6: return size > 0 ? size - 1 : 0;
        case 7:
            if (size == 0) *null_struct = ops.chance(128);
            return size > 0 ? ops.below(size) : 0;
        default: return size;
    }
}

// The message's structure, filled from the stream (zeros for a filler).
std::vector<uint8_t> make_structure(const GeneratedTables &g, const Target &t, ByteSource &ops) {
    std::vector<uint8_t> c(t.entry->c_struct_size, 0);
    if (t.model != nullptr) {
        fill_structure(g, *t.model, ops, c.data());
    } else {
        BulkBytes b(ops.u32());
        for (uint8_t &x : c) x = b.next();
    }
    return c;
}

Text status_line(const char *who, int32_t status, uint32_t len) {
    char line[96];
    std::snprintf(line, sizeof line, "%s: status %d, length %u\n", who, static_cast<int>(status), len);
    Text t;
    t += line;
    return t;
}

// ---------------------------------------------------------------------------
// Encode.
// ---------------------------------------------------------------------------

void run_encode(const GeneratedTables &g, ByteSource &ops) {
    const Target t = choose(g, ops);
    Call call{"encode", t.start, t.kind, t.msg_id};
    const uint32_t size = t.found.found ? t.entry->c_struct_size : ops.below(64);
    bool null_struct = false;
    call.c_len = choose_c_len(ops, size, &null_struct);
    const unsigned lead = ops.below(8);

    std::vector<uint8_t> bytes = t.found.found ? make_structure(g, t, ops) : std::vector<uint8_t>(size, 0);
    TailBlock c(call.c_len, lead, 0);
    if (!bytes.empty() && call.c_len > 0)
        std::memcpy(c.data(), bytes.data(), std::min<size_t>(bytes.size(), call.c_len));
    const std::vector<uint8_t> before(c.data(), c.data() + call.c_len);

    // What the reference expects: the lookup, the structure's size, then
    // the encoding itself into the same room.
    int32_t want = ZEL_IDL_E_NO_MESSAGE;
    uint32_t want_len = 0;
    CheckLog want_log;
    std::vector<uint8_t> want_out;
    FuzzMessage fm{};
    if (t.found.found) {
        fm = as_fuzz_message(g, t);
        // The room: around what the whole payload needs.
        uint32_t needed = 0;
        {
            TailBlock probe(full_room(t), 0, 0);
            CheckLog ignored;
            CheckLogScope scope(&ignored);
            if (reference_encode(fm, bytes.data(), probe.data(), full_room(t), &needed) != ZEL_IDL_OK)
                needed = ops.below(256);
        }
        switch (ops.below(8)) {
            case 0: call.room = needed; break;
            case 1: call.room = needed > 0 ? needed - 1 : 0; break;
            case 2: call.room = needed + 1 + ops.below(8); break;
            case 3: call.room = needed > 0 ? ops.below(needed) : 0; break;
            case 4: call.room = needed > 3 ? needed - 1 - ops.below(3) : 0; break;
            case 5: call.room = 0; break;
            default: call.room = needed; break;
        }
    } else {
        call.room = ops.below(256);
    }
    if (t.found.found) {
        if (size > call.c_len) {
            want = ZEL_IDL_E_NO_ROOM;
        } else {
            TailBlock out(call.room, 0, 0xCC);
            CheckLogScope scope(&want_log);
            want = reference_encode(fm, bytes.data(), out.data(), call.room, &want_len);
            want_out.assign(out.data(), out.data() + (want == ZEL_IDL_OK ? want_len : 0));
        }
    }

    TailBlock out(call.room, 0, 0xCC);
    uint8_t *msg_buf = call.room == 0 && ops.chance(128) ? nullptr : out.data();
    uint32_t msg_len = kUntouched;
    CheckLog log;
    int32_t status = 0;
    dirty_stack(ops.byte());
    {
        CheckLogScope scope(&log);
        status = zel_idl_message_encode(g.service(t.start), t.kind, t.msg_id,
                                        null_struct ? nullptr : c.data(), call.c_len, msg_buf,
                                        call.room, &msg_len);
    }

    auto report = [&](const char *property) {
        hex(call.detail, "structure", before.data(), before.size());
        Text r = status_line("library", status, msg_len);
        if (status == ZEL_IDL_OK) hex(r, "library payload", out.data(), std::min(msg_len, call.room));
        r += status_line("reference", want, want_len);
        if (want == ZEL_IDL_OK) hex(r, "reference payload", want_out.data(), want_out.size());
        calls(r, "library", log);
        calls(r, "reference", want_log);
        differs(g, call, property, r);
    };
    if (status != want) report("encode status equals the reference's");
    if (log != want_log) report("encode value checks equal the reference's");
    if (!std::equal(before.begin(), before.end(), c.data()) || !c.lead_intact())
        report("encode only reads the structure");
    if (status != ZEL_IDL_OK) {
        if (msg_len != kUntouched) report("msg_len untouched after a failed encode");
        return;
    }
    if (msg_len != want_len || (want_len > 0 && std::memcmp(out.data(), want_out.data(), want_len) != 0))
        report("payload equals the reference's");
}

// ---------------------------------------------------------------------------
// Decode.
// ---------------------------------------------------------------------------

constexpr uint8_t kFill = 0xA5;

void run_decode(const GeneratedTables &g, ByteSource &ops) {
    const Target t = choose(g, ops);
    Call call{"decode", t.start, t.kind, t.msg_id};
    const uint32_t size = t.found.found ? t.entry->c_struct_size : ops.below(64);
    bool null_struct = false;
    call.c_len = choose_c_len(ops, size, &null_struct);
    const unsigned lead = ops.below(8);

    // The payload: a valid encoding, mutated, or raw bytes.
    std::vector<uint8_t> payload;
    if (t.found.found && !ops.chance(24)) {
        const FuzzMessage fm = as_fuzz_message(g, t);
        std::vector<uint8_t> bytes = make_structure(g, t, ops);
        TailBlock out(full_room(t), 0, 0);
        uint32_t len = 0;
        CheckLog ignored;
        CheckLogScope scope(&ignored);
        if (reference_encode(fm, bytes.data(), out.data(), full_room(t), &len) == ZEL_IDL_OK)
            payload.assign(out.data(), out.data() + len);
    } else {
        payload.resize(ops.below(48));
        for (uint8_t &b : payload) b = ops.byte();
    }
    mutate_payload(payload, ops);
    const bool v6 = ops.chance(64);
    call.room = static_cast<uint32_t>(payload.size());

    TailBlock in(payload.size(), 0, 0);
    if (!payload.empty()) std::memcpy(in.data(), payload.data(), payload.size());
    const uint8_t *msg_buf = payload.empty() && ops.chance(128) ? nullptr : in.data();

    int32_t want = ZEL_IDL_E_NO_MESSAGE;
    CheckLog want_log;
    TailBlock expected(size, 0, 0x3C);
    if (t.found.found) {
        if (size > call.c_len) {
            want = ZEL_IDL_E_NO_ROOM;
        } else {
            const FuzzMessage fm = as_fuzz_message(g, t);
            CheckLogScope scope(&want_log);
            want = reference_decode(fm, msg_buf, static_cast<uint32_t>(payload.size()), expected.data());
        }
    }

    TailBlock c(call.c_len, lead, kFill);
    void *c_struct = null_struct ? nullptr : c.data();
    CheckLog log;
    int32_t status = 0;
    dirty_stack(ops.byte());
    {
        CheckLogScope scope(&log);
        if (v6 && c_struct != nullptr) {
            status = decode_v6(g.service(t.start), t.kind, t.msg_id, msg_buf,
                               static_cast<uint32_t>(payload.size()), c_struct, call.c_len);
        } else {
            status = zel_idl_message_decode(g.service(t.start), t.kind, t.msg_id, msg_buf,
                                            static_cast<uint32_t>(payload.size()), c_struct, call.c_len);
        }
    }

    auto report = [&](const char *property) {
        hex(call.detail, "payload", payload.data(), payload.size());
        Text r = status_line("library", status, 0);
        hex(r, "library structure", c.data(), call.c_len);
        r += status_line("reference", want, 0);
        if (t.found.found && size <= call.c_len) hex(r, "reference structure", expected.data(), size);
        calls(r, "library", log);
        calls(r, "reference", want_log);
        differs(g, call, property, r);
    };
    if (want == kReferenceBroken) report("reference decoder consistent");
    if (status != want) report("decode status equals the reference's");
    if (log != want_log) report("decode value checks equal the reference's");
    if (!c.lead_intact()) report("no write in front of the structure");
    if (status == ZEL_IDL_E_NO_ROOM || !t.found.found) {
        if (!all_equal(c.data(), 0, call.c_len, kFill)) report("a refused structure is untouched");
        return;
    }
    if (!all_equal(c.data(), size, call.c_len, kFill)) report("no write past c_struct_size");
    if (status == ZEL_IDL_OK && size > 0 && std::memcmp(c.data(), expected.data(), size) != 0)
        report("structure equals the reference's");
}

// ---------------------------------------------------------------------------
// Queries and TLV lists.
// ---------------------------------------------------------------------------

void run_queries(const GeneratedTables &g, ByteSource &ops) {
    const Target t = choose(g, ops);
    Call call{"queries", t.start, t.kind, t.msg_id};
    const zel_idl_service_object *s = g.service(t.start);
    const GenService &model = g.services[t.start];
    auto fail = [&](const char *property, int32_t got, uint32_t value, int32_t want, uint32_t want_value) {
        char line[160];
        std::snprintf(line, sizeof line, "library: status %d, answer %u\nmodel: status %d, answer %u\n",
                      static_cast<int>(got), value, static_cast<int>(want), want_value);
        differs(g, call, property, line);
    };

    // Per message.
    uint32_t size = kUntouched;
    int32_t st = zel_idl_get_message_c_struct_len(s, t.kind, t.msg_id, &size);
    int32_t want = t.found.found ? ZEL_IDL_OK : ZEL_IDL_E_NO_MESSAGE;
    uint32_t want_size = t.found.found ? t.entry->c_struct_size : kUntouched;
    if (st != want || size != want_size) fail("c_struct_len equals the model's", st, size, want, want_size);
    uint32_t max_len = kUntouched;
    st = zel_idl_get_max_message_len(s, t.kind, t.msg_id, &max_len);
    const uint32_t want_max = t.found.found ? t.found.max_msg_len : kUntouched;
    if (st != want || max_len != want_max) fail("max_message_len equals the model's", st, max_len, want, want_max);
    if (ops.chance(64)) {
        st = zel_idl_get_message_c_struct_len(s, 3 + ops.below(4), t.msg_id, &size);
        if (st != ZEL_IDL_E_ARGUMENT) fail("kind above 2 refused", st, 0, ZEL_IDL_E_ARGUMENT, 0);
    }
    {
        const zel_idl_type_table_object *holder = nullptr;
        const zel_idl_message_entry *entry = nullptr;
        const int32_t fst = find_msg(s, t.kind, t.msg_id, ops.chance(128) ? nullptr : &holder, &entry);
        if (fst != want) fail("find_msg status equals the model's", fst, 0, want, 0);
        if (fst == ZEL_IDL_OK && (entry != t.entry || (holder != nullptr && holder != t.holder)))
            fail("find_msg finds the model's entry", fst, 0, want, 0);
    }
    // Per chain.
    uint32_t largest = kUntouched;
    st = zel_idl_get_max_c_struct_len(s, &largest);
    const uint32_t want_largest = model_max_c_struct_len(g, t.start);
    if (st != ZEL_IDL_OK || largest != want_largest)
        fail("max_c_struct_len equals the model's", st, largest, ZEL_IDL_OK, want_largest);
    const int32_t next = model_next(g, t.start);
    const zel_idl_service_object *want_next = next >= 0 ? g.service(static_cast<size_t>(next)) : nullptr;
    if (zel_idl_get_inherited_service_object(s) != want_next)
        fail("the inherited service is the model's", 0, 0, 0, 0);
    // The fields.
    struct Field {
        int32_t (*query)(const zel_idl_service_object *, uint32_t *);
        uint32_t value;
        bool new_only;
    };
    const Field fields[] = {{zel_idl_get_idl_version, model.idl_version, false},
                            {zel_idl_get_service_id, model.service_id, false},
                            {zel_idl_get_max_service_len, model.max_service_len, false},
                            {zel_idl_get_idl_minor_version, model.idl_minor_version, true}};
    for (const Field &f : fields) {
        uint32_t out = kUntouched;
        st = f.query(s, &out);
        const bool old = f.new_only && model.revision < 5;
        const int32_t w = old ? ZEL_IDL_E_REVISION_OLD : ZEL_IDL_OK;
        const uint32_t wv = old ? kUntouched : f.value;
        if (st != w || out != wv) fail("field query equals the model's", st, out, w, wv);
    }
}

void run_tlv_list(const GeneratedTables &g, ByteSource &ops) {
    const Target t = choose(g, ops);
    Call call{"tlv-list", t.start, t.kind, t.msg_id};
    const uint8_t *list = t.found.found ? t.entry->tlv_list : nullptr;
    uint32_t type = ops.byte();
    if (ops.chance(16)) type |= (1 + ops.below(0xFFFF)) << 8;
    // Mostly a type the list holds.
    if (t.model != nullptr && !t.model->tlvs.empty() && ops.chance(160))
        type = t.model->tlvs[ops.below(static_cast<uint32_t>(t.model->tlvs.size()))].type;
    uint32_t mode = kUntouched, want_mode = kUntouched;
    const uint8_t *d = zel_idl_decode_find_tlv(list, type, &mode);
    const uint8_t *want = reference_find_tlv(list, type, &want_mode);
    if (d != want || mode != want_mode) {
        char line[160];
        std::snprintf(line, sizeof line, "type %u: library at %td mode %u, reference at %td mode %u\n", type,
                      d ? d - list : -1, mode, want ? want - list : -1, want_mode);
        differs(g, call, "find_tlv equals the reference's", line);
    }
    uint8_t seen[256];
    const bool all_seen = ops.chance(128);
    for (unsigned i = 0; i < 256; ++i) seen[i] = all_seen ? 1 : static_cast<uint8_t>(ops.byte() & 1u);
    if (!all_seen && ops.chance(128)) seen[ops.below(16)] = 0;
    const int32_t st = verify_mandatory(list, seen);
    const int32_t want_st = reference_verify_mandatory(list, seen);
    if (st != want_st) {
        char line[96];
        std::snprintf(line, sizeof line, "library %d, reference %d\n", static_cast<int>(st),
                      static_cast<int>(want_st));
        differs(g, call, "verify_mandatory equals the reference's", line);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ByteSource input(data, size);
    const uint32_t gen_len = input.u16();
    ByteSource gen = input.split(gen_len);
    GeneratedTables g;
    generate_tables(gen, GenerateOptions{}, &g);
    // A crash inside a call prints no tables; replaying the input with
    // ZEL_FUZZ_SHOW_TABLES set shows them first.
    static const bool show = std::getenv("ZEL_FUZZ_SHOW_TABLES") != nullptr;
    if (show) std::fputs(describe_tables(g).c_str(), stderr);
    for (unsigned i = 0; i < kMaxOperations && !input.exhausted(); ++i) {
        switch (input.below(8)) {
            case 0:
            case 1:
            case 2: run_decode(g, input); break;
            case 3:
            case 4:
            case 5: run_encode(g, input); break;
            case 6: run_queries(g, input); break;
            default: run_tlv_list(g, input); break;
        }
    }
    return 0;
}
