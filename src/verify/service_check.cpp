// The exported verifier: the service chain, then each service object of it
// (revision, message indexes, slots and message numbers, the largest
// lengths), and through them every TLV list and aggregate they reach.
#include "context.hpp"
#include "schema/lookup.hpp"
#include "schema/revision.hpp"
#include "tlv_list_check.hpp"

namespace zel::verify {

namespace {

constexpr uint32_t kKinds = 3;

// Report values are passed as 32 bits: a plain cast would show a size of 0x100000005 as 5, so it
// is shown as 0xFFFFFFFF.
uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

// The length of the chain from service up to its last service, or, when
// the parent links come back to a service, the position of the service
// whose link closes the loop (Brent's cycle finding: two cursors, no
// storage, steps bounded by the chain's length).
struct ChainShape {
    bool loops;
    uint32_t length;  // services in the chain (no loop), else the closing position
};

// Needs a non-null service. With A linking to B, B to C and C back to B, the search ends with
// lambda 2 and then mu 1, so the result is position 2, which is C.
ChainShape chain_shape(const zel_idl_service_object *service) {
    uint32_t power = 1;
    uint32_t lambda = 1;
    const zel_idl_service_object *tortoise = service;
    const zel_idl_service_object *hare = next_service(service);
    uint32_t steps = 1;
    while (hare != nullptr && hare != tortoise) {
        // The tortoise jumps to the hare each time lambda reaches the next power of two. Lambda
        // restarts at 0 there, so when the two meet it holds the exact length of the loop.
        if (power == lambda) {
            tortoise = hare;
            power *= 2;
            lambda = 0;
        }
        hare = next_service(hare);
        ++lambda;
        ++steps;
    }
    if (hare == nullptr) return ChainShape{false, steps};
    // A loop of lambda services; find where it starts (mu), then the last
    // service before it comes round again is at mu + lambda - 1.
    const zel_idl_service_object *a = service;
    // With b a full loop ahead of a, the two cursors first meet on the service where the loop
    // starts.
    const zel_idl_service_object *b = service;
    for (uint32_t i = 0; i < lambda; ++i) b = next_service(b);
    uint32_t mu = 0;
    while (a != b) {
        a = next_service(a);
        b = next_service(b);
        ++mu;
    }
    return ChainShape{true, mu + lambda - 1};
}

int32_t check_index_entry(Context &c, const zel_idl_service_object *s,
                          const zel_idl_msg_index_entry &e, uint64_t *max_wire) {
    const zel_idl_type_table_object *own = s->type_table;
    // The bits from 12 up choose the slot and the low 12 bits the message: 0x2005 is slot 2,
    // message 5.
    const uint32_t slot = static_cast<uint32_t>(e.msg_ref) >> 12;
    const uint32_t number = e.msg_ref & 0x0FFFu;
    const zel_idl_table_bounds *ob = find_bounds(c, own);
    if (ob != nullptr && slot >= ob->ref_table_count)
        return fail(c, ZEL_IDL_E_TBL_SLOT, nullptr, 0, slot, ob->ref_table_count);
    const zel_idl_type_table_object *holder = own->ref_tables[slot];
    if (holder == nullptr) return fail(c, ZEL_IDL_E_TBL_SLOT, nullptr, 0, slot);
    if (holder->messages == nullptr) return fail(c, ZEL_IDL_E_TBL_MISSING, nullptr, 0);
    const zel_idl_table_bounds *hb = find_bounds(c, holder);
    if (hb != nullptr && number >= hb->message_count)
        return fail(c, ZEL_IDL_E_TBL_MESSAGE_NUMBER, nullptr, 0, number, hb->message_count);
    int32_t st = check_message(c, holder, number, max_wire);
    if (st != ZEL_IDL_OK) return st;
    // Drops any TLV position left by the message check, since a short max_msg_len concerns the
    // message as a whole.
    at_tlv(c, kNone, kNone);
    if (e.max_msg_len < *max_wire)
        return fail(c, ZEL_IDL_E_TBL_MAX_MSG_LEN, nullptr, 0, e.max_msg_len, clamp32(*max_wire));
    return ZEL_IDL_OK;
}

int32_t check_service(Context &c, const zel_idl_service_object *s) {
    if (!revision_supported(s->table_revision))
        return fail(c, ZEL_IDL_E_TBL_REVISION, nullptr, 0, s->table_revision);
    uint32_t counted = 0;
    // This pass covers every kind before any message is followed, so the later loop can index each
    // array whose count is not 0. Equal ids fail as well as descending ones.
    for (uint32_t k = 0; k < kKinds; ++k) {
        const uint32_t n = s->msg_counts[k];
        counted += n;
        if (n == 0) continue;
        at_message(c, k, kNone, kNone);
        if (s->msg_index[k] == nullptr) return fail(c, ZEL_IDL_E_TBL_MISSING, nullptr, 0);
        for (uint32_t i = 1; i < n; ++i) {
            if (s->msg_index[k][i].msg_id <= s->msg_index[k][i - 1].msg_id) {
                at_message(c, k, s->msg_index[k][i].msg_id, i);
                return fail(c, ZEL_IDL_E_TBL_ID_ORDER, nullptr, 0, s->msg_index[k][i].msg_id,
                            s->msg_index[k][i - 1].msg_id);
            }
        }
    }
    at_message(c, kNone, kNone, kNone);
    // A service without messages of its own needs no type table, so it passes before those
    // pointers are tested.
    if (counted == 0) return ZEL_IDL_OK;
    const zel_idl_type_table_object *own = s->type_table;
    if (own == nullptr || own->ref_tables == nullptr || own->messages == nullptr)
        return fail(c, ZEL_IDL_E_TBL_MISSING, nullptr, 0);
    // The service's own messages array must hold the sum of the counts of all kinds; this can be
    // tested only where its length was given.
    if (const zel_idl_table_bounds *b = find_bounds(c, own); b != nullptr && b->message_count < counted)
        return fail(c, ZEL_IDL_E_TBL_MESSAGE_COUNT, nullptr, 0, b->message_count, counted);
    uint64_t largest = 0;
    for (uint32_t k = 0; k < kKinds; ++k) {
        for (uint32_t i = 0; i < s->msg_counts[k]; ++i) {
            const zel_idl_msg_index_entry &e = s->msg_index[k][i];
            at_message(c, k, e.msg_id, i);
            uint64_t max_wire = 0;
            const int32_t st = check_index_entry(c, s, e, &max_wire);
            if (st != ZEL_IDL_OK) return st;
            if (max_wire > largest) largest = max_wire;
        }
    }
    at_message(c, kNone, kNone, kNone);
    // Only this service's own messages count towards the limit, as verify checks each parent in
    // its own turn. The report gets the declared length as found and the computed one as needed.
    if (s->max_service_len < largest)
        return fail(c, ZEL_IDL_E_TBL_MAX_SERVICE_LEN, nullptr, 0, s->max_service_len,
                    clamp32(largest));
    return ZEL_IDL_OK;
}

int32_t verify(Context &c, const zel_idl_service_object *service) {
    const ChainShape shape = chain_shape(service);
    // The chain has to be known to end first, because the loop below runs until next_service gives
    // null.
    if (shape.loops) {
        const zel_idl_service_object *s = service;
        for (uint32_t i = 0; i < shape.length; ++i) s = next_service(s);
        at_service(c, s, shape.length);
        return fail(c, ZEL_IDL_E_TBL_CHAIN_CYCLE, nullptr, 0);
    }
    uint32_t depth = 0;
    for (const zel_idl_service_object *s = service; s != nullptr; s = next_service(s), ++depth) {
        at_service(c, s, depth);
        const int32_t st = check_service(c, s);
        if (st != ZEL_IDL_OK) return st;
    }
    // Success is reported at the first service, not at the last one the loop visited.
    at_service(c, service, 0);
    return fail(c, ZEL_IDL_OK, nullptr, 0);
}

}  // namespace

}  // namespace zel::verify

extern "C" ZEL_IDL_API int32_t zel_idl_verify_service(const zel_idl_service_object *service,
                                                      const zel_idl_table_bounds *bounds,
                                                      uint32_t bounds_count,
                                                      zel_idl_verify_report *report) {
    using namespace zel::verify;
    // Takes the report when the caller wants none, so fail can write through c.report without a
    // null test.
    zel_idl_verify_report scratch;
    Context c;
    c.bounds = bounds;
    c.bounds_count = bounds_count;
    c.report = report != nullptr ? report : &scratch;
    c.memo.clear();
    at_service(c, service, 0);
    if (service == nullptr || (bounds == nullptr && bounds_count != 0)) {
        c.bounds_count = 0;
        return fail(c, ZEL_IDL_E_ARGUMENT, nullptr, 0);
    }
    return verify(c, service);
}
