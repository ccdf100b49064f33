/*
 * Instantiates one check function per width and behaviour, and lists them all in a table that is
 * built on first use. The table is indexed by width and behaviour, or searched by function
 * pointer. When a check function is called it copies the item, works out its answer from the first
 * byte or the fixed behaviour, may rewrite the item, and then reports the call to the log its
 * thread has installed. CheckLogScope sets that thread-local pointer, so a scope must be open on
 * the calling thread for anything to be recorded.
 */
#include "check_functions.hpp"

#include <cstring>

namespace zel::fuzz {

namespace {

// Not owned. While it is null the check functions still answer and replace as usual, but leave no
// record.
thread_local CheckLog *installed_log = nullptr;

constexpr unsigned width_bytes(CheckWidth w) {
    switch (w) {
        case CheckWidth::Plain1: return 1;
        case CheckWidth::Plain2: return 2;
        case CheckWidth::Plain4: return 4;
        case CheckWidth::Plain8: return 8;
        case CheckWidth::Enum: return 4;
    }
    return 8;
}

// The Sparse answers: the fixtures' magic first bytes.
int32_t sparse_answer(uint8_t b0) {
    switch (b0) {
        case 0xA1: return ZEL_IDL_VC_REPLACED;
        case 0xA2: return ZEL_IDL_VC_REJECT;
        case 0xA3: return 5;
        case 0xA4: return 200;
        case 0xA5: return 256;
        case 0xA6: return -3;
        case 0xA7: return 127;
        default: return ZEL_IDL_VC_ACCEPT;
    }
}

// The Dense answers, by the first byte's low four bits.
int32_t dense_answer(uint8_t b0) {
    // Half of the entries accept. For example, a first byte of 0x3A gives index 10 and so the
    // answer -3.
    static const int32_t answers[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                        ZEL_IDL_VC_REPLACED, ZEL_IDL_VC_REJECT, -3, 5, 127, 200,
                                        256, -7};
    return answers[b0 & 0x0F];
}

// The log's bookkeeping, once per checked item: without the address
// sanitizer's instrumentation, whose use-after-return frames cost more than
// the call itself under qemu-arm. The check functions keep theirs, so that
// their reads of the library's buffer stay checked; they keep nothing in
// memory of their own, so that they need no such frame.
#if defined(__clang__) || defined(__GNUC__)
#define ZEL_HARNESS_CODE __attribute__((no_sanitize_address))
#else
#define ZEL_HARNESS_CODE
#endif

// Width and behaviour are template parameters because the callback has no argument to carry them.
// Each instantiation has its own address, which find_check_function relies on.
template <CheckWidth W, CheckBehaviour B>
int32_t check(void *value) {
    constexpr unsigned n = width_bytes(W);
    auto *b = static_cast<uint8_t *>(value);
    uint64_t item = 0;
    // Copied before any replacement, so the log shows the bytes as they were handed in. The bytes
    // of item past n stay zero.
    std::memcpy(&item, b, n);
    bool tail_zero = true;
    if (W != CheckWidth::Enum) {
        // Reads up to b[7], so even a one-byte plain item needs a buffer of 8 readable bytes. Enum
        // items skip this and report true.
        for (unsigned i = n; i < 8; ++i) tail_zero = tail_zero && b[i] == 0;
    }
    int32_t r = ZEL_IDL_VC_ACCEPT;
    switch (B) {
        case CheckBehaviour::Accept: r = ZEL_IDL_VC_ACCEPT; break;
        case CheckBehaviour::Sparse: r = sparse_answer(b[0]); break;
        case CheckBehaviour::Dense: r = dense_answer(b[0]); break;
        case CheckBehaviour::Reject: r = ZEL_IDL_VC_REJECT; break;
        case CheckBehaviour::Replace: r = ZEL_IDL_VC_REPLACED; break;
    }
    // A replacement changes only the item's own bytes.
    if (r == ZEL_IDL_VC_REPLACED) {
        // A first byte of 0xA1 becomes 0xFB, for instance. Applying the xor twice restores the
        // item.
        for (unsigned i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(b[i] ^ 0x5A);
    }
    // Must equal the function's index in the table: Plain4 with Dense is 2 * 5 + 2 = 12.
    const uint8_t id = static_cast<uint8_t>(static_cast<unsigned>(W) * kCheckBehaviours +
                                            static_cast<unsigned>(B));
    const bool aligned = reinterpret_cast<uintptr_t>(value) % 8 == 0;
    if (installed_log != nullptr) installed_log->add(id, item, aligned, tail_zero, r);
    return r;
}

// The rows must follow the order of CheckBehaviour, and the uses below the order of CheckWidth,
// because lookups compute the index from the enum values.
#define ZEL_CHECKS_OF(W, wname)                                                        \
    {check<CheckWidth::W, CheckBehaviour::Accept>, CheckWidth::W, CheckBehaviour::Accept, \
     0, wname "/accept"},                                                                 \
    {check<CheckWidth::W, CheckBehaviour::Sparse>, CheckWidth::W, CheckBehaviour::Sparse, \
     0, wname "/sparse"},                                                                 \
    {check<CheckWidth::W, CheckBehaviour::Dense>, CheckWidth::W, CheckBehaviour::Dense,   \
     0, wname "/dense"},                                                                  \
    {check<CheckWidth::W, CheckBehaviour::Reject>, CheckWidth::W, CheckBehaviour::Reject, \
     0, wname "/reject"},                                                                 \
    {check<CheckWidth::W, CheckBehaviour::Replace>, CheckWidth::W,                        \
     CheckBehaviour::Replace, 0, wname "/replace"}

struct Table {
    CheckFunction all[kCheckWidths * kCheckBehaviours];
    Table()
        : all{ZEL_CHECKS_OF(Plain1, "p1"), ZEL_CHECKS_OF(Plain2, "p2"), ZEL_CHECKS_OF(Plain4, "p4"),
              ZEL_CHECKS_OF(Plain8, "p8"), ZEL_CHECKS_OF(Enum, "enum")} {
        // Replaces the placeholder 0 in each row with its position, the same number check() logs.
        for (unsigned i = 0; i < kCheckWidths * kCheckBehaviours; ++i)
            all[i].id = static_cast<uint8_t>(i);
    }
};

#undef ZEL_CHECKS_OF

const Table &table() {
    // Initialised once even if threads race, and never changed afterwards, so pointers to its
    // entries stay valid until the program's static objects are destroyed.
    static const Table t;
    return t;
}

}  // namespace

const CheckFunction *check_functions() { return table().all; }

// There is no range check: both arguments must be declared enumerators.
const CheckFunction &check_function(CheckWidth width, CheckBehaviour behaviour) {
    return table().all[static_cast<unsigned>(width) * kCheckBehaviours +
                       static_cast<unsigned>(behaviour)];
}

const CheckFunction *find_check_function(zel_idl_value_check_fn fn) {
    for (const CheckFunction &f : table().all) {
        if (f.fn == fn) return &f;
    }
    return nullptr;
}

unsigned item_bytes(CheckWidth width) { return width_bytes(width); }

bool CheckCall::operator==(const CheckCall &o) const {
    return id == o.id && std::memcmp(value, o.value, sizeof value) == 0 && aligned == o.aligned &&
           tail_zero == o.tail_zero && result == o.result;
}

ZEL_HARNESS_CODE void CheckLog::add(uint8_t id, uint64_t item, bool aligned, bool tail_zero,
                                    int32_t result) {
    CheckCall call{};
    call.id = id;
    std::memcpy(call.value, &item, sizeof call.value);  // little-endian hosts
    call.aligned = aligned;
    call.tail_zero = tail_zero;
    call.result = result;
    // Calls after the first kKept leave their trace only in the digest and the count.
    if (kept_.size() < kKept) kept_.push_back(call);
    // FNV-1a over every field of every call.
    auto mix = [this](uint64_t v) { digest_ = (digest_ ^ v) * 0x100000001B3u; };
    // Seeded at the first call, so two logs without calls compare equal with a digest of 0.
    if (count_ == 0) digest_ = 0xCBF29CE484222325u;
    mix(id);
    mix(item);
    mix(aligned);
    mix(tail_zero);
    // The cast stops sign extension to 64 bits: -3 is mixed in as 0xFFFFFFFD.
    mix(static_cast<uint32_t>(result));
    ++count_;
}

// Scopes may nest if they end in reverse order on the same thread. The log must outlive the scope.
CheckLogScope::CheckLogScope(CheckLog *log) : previous_(installed_log) { installed_log = log; }
CheckLogScope::~CheckLogScope() { installed_log = previous_; }

}  // namespace zel::fuzz
