// Worst-case stack of an encode and a decode, measured by painting.
//
// Each call runs on a thread whose stack is a buffer of ours, painted with
// a known byte beforehand; afterwards the deepest byte that no longer holds
// the paint tells how far the stack grew. The same thread running an empty
// call gives the base (thread start-up, and the TLS that the C library puts
// at the top of a caller-supplied stack), which is taken off.
//
//   stack_probe          prints: what depth encode_bytes decode_bytes
#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "shapes/series.hpp"
#include "shapes/shapes.hpp"

namespace {

constexpr size_t kStackSize = 256 * 1024;
constexpr uint8_t kPaint = 0xA5;
alignas(64) uint8_t g_stack[kStackSize];

struct Job {
    void (*fn)(void *);
    void *arg;
};

void *thread_main(void *p) {
    Job *job = static_cast<Job *>(p);
    job->fn(job->arg);
    return nullptr;
}

size_t stack_used_by(void (*fn)(void *), void *arg) {
    std::memset(g_stack, kPaint, sizeof g_stack);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, g_stack, sizeof g_stack);
    Job job{fn, arg};
    pthread_t t;
    if (pthread_create(&t, &attr, thread_main, &job) != 0) return 0;
    pthread_join(t, nullptr);
    pthread_attr_destroy(&attr);
    size_t low = 0;
    while (low < sizeof g_stack && g_stack[low] == kPaint) ++low;
    return sizeof g_stack - low;
}

[[gnu::noinline]] void nothing(void *) { asm volatile("" ::: "memory"); }

struct Call {
    const zel_idl_service_object *service;
    uint32_t msg_id;
    std::vector<uint8_t> c_struct;
    std::vector<uint8_t> wire;
    std::vector<uint8_t> out;
    int32_t status;
};

void encode(void *p) {
    Call *c = static_cast<Call *>(p);
    uint32_t len = 0;
    c->status = zel_idl_message_encode(c->service, 0, c->msg_id, c->c_struct.data(),
                                       static_cast<uint32_t>(c->c_struct.size()), c->out.data(),
                                       static_cast<uint32_t>(c->out.size()), &len);
}

void decode(void *p) {
    Call *c = static_cast<Call *>(p);
    c->status = zel_idl_message_decode(c->service, 0, c->msg_id, c->wire.data(),
                                       static_cast<uint32_t>(c->wire.size()), c->out.data(),
                                       static_cast<uint32_t>(c->out.size()));
}

// Prints one line: encode and decode stack of a message, above the base.
// Each call runs once on this thread first, so that nothing done only on a
// first call (binding a symbol, say) is counted.
bool measure(const char *what, unsigned depth, Call call, size_t base) {
    call.out.assign(call.wire.size() + call.c_struct.size() + 64, 0);
    encode(&call);
    size_t enc = stack_used_by(encode, &call);
    int32_t enc_status = call.status;
    call.out.assign(call.c_struct.size(), 0);
    decode(&call);
    size_t dec = stack_used_by(decode, &call);
    if (enc_status != ZEL_IDL_OK || call.status != ZEL_IDL_OK) {
        std::printf("%s %u failed: encode %d decode %d\n", what, depth, enc_status, call.status);
        return false;
    }
    std::printf("%s %u %zu %zu\n", what, depth, enc - base, dec - base);
    return true;
}

// The same TLVs, last first: a payload against list order, which the decoder
// looks up through its second, indexed loop.
std::vector<uint8_t> reversed_tlvs(const std::vector<uint8_t> &wire) {
    std::vector<std::vector<uint8_t>> tlvs;
    for (size_t at = 0; at + 3 <= wire.size();) {
        size_t len = 3 + (wire[at + 1] | (wire[at + 2] << 8));
        tlvs.emplace_back(wire.begin() + static_cast<long>(at), wire.begin() + static_cast<long>(at + len));
        at += len;
    }
    std::vector<uint8_t> out;
    for (auto t = tlvs.rbegin(); t != tlvs.rend(); ++t) out.insert(out.end(), t->begin(), t->end());
    return out;
}

template <typename Msg>
bool measure_shape(const char *name, uint32_t id, size_t base, bool reversed = false) {
    auto tables = bench::make_shape_service();
    Msg m;
    bench::fill(&m);
    Call call{tables->object(), id, {}, {}, {}, 0};
    call.c_struct.assign(reinterpret_cast<uint8_t *>(&m), reinterpret_cast<uint8_t *>(&m) + sizeof m);
    call.wire.resize(16384);
    uint32_t len = 0;
    if (zel_idl_message_encode(call.service, 0, id, &m, sizeof m, call.wire.data(), 16384, &len) != 0)
        return false;
    call.wire.resize(len);
    if (reversed) call.wire = reversed_tlvs(call.wire);
    return measure(name, 0, std::move(call), base);
}

}  // namespace

int main() {
    size_t base = stack_used_by(nothing, nullptr);
    bool ok = true;
    auto tables = bench::series::depth_tables();
    for (uint32_t d = 1; d <= bench::series::kMaxDepth; ++d) {
        bench::series::Point p = bench::series::depth_point(d);
        ok &= measure("depth", d, Call{tables->object(), d, p.c_struct, p.wire, {}, 0}, base);
    }
    ok &= measure_shape<bench::SmallMsg>("S", bench::kSmallId, base);
    ok &= measure_shape<bench::MediumMsg>("M", bench::kMediumId, base);
    ok &= measure_shape<bench::BulkMsg>("B", bench::kBulkId, base);
    ok &= measure_shape<bench::SmallMsg>("S_reversed", bench::kSmallId, base, true);
    ok &= measure_shape<bench::MediumMsg>("M_reversed", bench::kMediumId, base, true);
    return ok ? 0 : 1;
}
