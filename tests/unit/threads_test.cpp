// Many threads encode, decode and look up with the same tables at once,
// some of them failing on every call. Each frame lives on its own thread's
// stack and the library keeps nothing between calls, so every thread must
// get its own status and its own output, whatever the others do. Built with
// ThreadSanitizer this also shows that nothing shared is ever written.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "fixtures.hpp"

namespace {

using namespace zel::fx;

constexpr uint32_t kKind = 0;
constexpr uint32_t kMsgId = 1;
constexpr uint32_t kBound = 8;
constexpr int kRounds = 300;

// The message: a u32 tag in mandatory TLV 1, carrying a value check, and a
// variable u8 array in mandatory TLV 2 whose count lies in `count`.
struct Sample {
    uint32_t tag;
    uint32_t count;
    uint8_t items[kBound];
};

// Tags from kStatusTagBase on make the check fail with a status of their
// own, so each thread that decodes one expects a status no other expects.
constexpr uint32_t kStatusTagBase = 0xC0DE0000;

int32_t tag_check(void *value) {
    uint64_t v;
    std::memcpy(&v, value, sizeof v);
    return v >= kStatusTagBase ? static_cast<int32_t>(v - kStatusTagBase) : ZEL_IDL_VC_ACCEPT;
}

class Tables {
  public:
    Tables() : svc_(6, tt_) {
        Elem tag = plain(ZEL_IDL_T_PLAIN_4, offsetof(Sample, tag));
        tag.value_check = tt_.add_value_check(tag_check);
        Elem items = var_array(ZEL_IDL_T_PLAIN_1, offsetof(Sample, items), kBound,
                               offsetof(Sample, items) - offsetof(Sample, count));
        uint32_t msg = tt_.add_message(
            sizeof(Sample), TlvList().mandatory(1, desc(tag)).mandatory(2, desc(items)).bytes());
        svc_.message(kKind, kMsgId, 0, msg, 64);
        tt_.object();
        service_ = svc_.object();
    }
    const zel_idl_service_object *service() const { return service_; }

  private:
    TypeTable tt_;
    Service svc_;
    const zel_idl_service_object *service_ = nullptr;
};

// Each thread's own input, different from every other thread's.
Sample sample_for(uint32_t thread, uint32_t count) {
    Sample s{};
    s.tag = 0x00A00000u + thread;
    s.count = count;
    for (uint32_t i = 0; i < count && i < kBound; ++i) s.items[i] = uint8_t(thread * 16 + i);
    return s;
}

// The payload of a sample: TLV 1 with the tag, TLV 2 with a one-byte count
// prefix and the items.
Bytes wire_of(const Sample &s) {
    Bytes out = {1, 4, 0};
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(s.tag >> (8 * i)));
    out.push_back(2);
    out.push_back(uint8_t(1 + s.count));
    out.push_back(0);
    out.push_back(uint8_t(s.count));
    out.insert(out.end(), s.items, s.items + s.count);
    return out;
}

// One round of one kind of work; returns true when status and output are
// what this thread alone should see.
using Round = bool (*)(const zel_idl_service_object *svc, uint32_t thread);

bool encode_ok(const zel_idl_service_object *svc, uint32_t thread) {
    Sample s = sample_for(thread, 1 + thread % kBound);
    uint8_t buf[64];
    uint32_t len = 0;
    int32_t st = zel_idl_message_encode(svc, kKind, kMsgId, &s, sizeof s, buf, sizeof buf, &len);
    Bytes want = wire_of(s);
    return st == ZEL_IDL_OK && Bytes(buf, buf + len) == want;
}

bool encode_too_many(const zel_idl_service_object *svc, uint32_t thread) {
    Sample s = sample_for(thread, kBound + 1);
    uint8_t buf[64];
    uint32_t len = 0xDEAD;
    int32_t st = zel_idl_message_encode(svc, kKind, kMsgId, &s, sizeof s, buf, sizeof buf, &len);
    return st == ZEL_IDL_E_TOO_MANY && len == 0xDEAD;
}

bool decode_ok(const zel_idl_service_object *svc, uint32_t thread) {
    Sample want = sample_for(thread, 1 + thread % kBound);
    Bytes wire = wire_of(want);
    Sample got;
    std::memset(&got, 0xEE, sizeof got);
    int32_t st = zel_idl_message_decode(svc, kKind, kMsgId, wire.data(), uint32_t(wire.size()),
                                        &got, sizeof got);
    return st == ZEL_IDL_OK && std::memcmp(&got, &want, sizeof got) == 0;
}

bool decode_own_check_status(const zel_idl_service_object *svc, uint32_t thread) {
    Sample s = sample_for(thread, 2);
    s.tag = kStatusTagBase + 10 + thread;
    Bytes wire = wire_of(s);
    Sample got;
    int32_t st = zel_idl_message_decode(svc, kKind, kMsgId, wire.data(), uint32_t(wire.size()),
                                        &got, sizeof got);
    return st == int32_t(10 + thread);
}

bool decode_truncated(const zel_idl_service_object *svc, uint32_t thread) {
    Bytes wire = wire_of(sample_for(thread, 3));
    Sample got;
    int32_t st = zel_idl_message_decode(svc, kKind, kMsgId, wire.data(),
                                        uint32_t(wire.size() - 1), &got, sizeof got);
    return st == ZEL_IDL_E_LENGTH;
}

bool decode_missing_tlv(const zel_idl_service_object *svc, uint32_t thread) {
    Bytes wire = wire_of(sample_for(thread, 3));
    Bytes only_items(wire.begin() + 7, wire.end());
    Sample got;
    int32_t st = zel_idl_message_decode(svc, kKind, kMsgId, only_items.data(),
                                        uint32_t(only_items.size()), &got, sizeof got);
    return st == ZEL_IDL_E_TLV_MISSING;
}

// The caller's own frame, set up on this thread's stack.
int32_t find(const zel_idl_service_object *svc, uint32_t msg_id) {
    zel_idl_error_frame frame;
    if (ZEL_IDL_ABORTED(&frame)) return ZEL_IDL_FRAME_STATUS(&frame);
    zel_idl_find_msg(svc, kKind, msg_id, &frame, nullptr);
    return ZEL_IDL_OK;
}

bool find_with_own_frame(const zel_idl_service_object *svc, uint32_t thread) {
    return find(svc, kMsgId) == ZEL_IDL_OK && find(svc, 100 + thread) == ZEL_IDL_E_NO_MESSAGE;
}

struct Role {
    const char *name;
    Round round;
};

const Role kRoles[] = {
    {"encode_ok", encode_ok},
    {"encode_too_many", encode_too_many},
    {"decode_ok", decode_ok},
    {"decode_own_check_status", decode_own_check_status},
    {"decode_truncated", decode_truncated},
    {"decode_missing_tlv", decode_missing_tlv},
    {"find_with_own_frame", find_with_own_frame},
};

struct ThreadResult {
    const char *role = nullptr;
    int bad_rounds = 0;
};

TEST(Threads, EachThreadGetsItsOwnStatusAndOutput) {
    Tables tables;
    const zel_idl_service_object *svc = tables.service();
    constexpr uint32_t kPerRole = 2;
    constexpr uint32_t kThreads = kPerRole * (sizeof kRoles / sizeof kRoles[0]);

    std::vector<ThreadResult> results(kThreads);
    std::atomic<uint32_t> ready{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const Role &role = kRoles[t % (sizeof kRoles / sizeof kRoles[0])];
            results[t].role = role.name;
            // Start together, so that the calls overlap.
            ready.fetch_add(1);
            while (ready.load() < kThreads) std::this_thread::yield();
            for (int r = 0; r < kRounds; ++r)
                if (!role.round(svc, t)) ++results[t].bad_rounds;
        });
    }
    for (std::thread &th : threads) th.join();

    for (uint32_t t = 0; t < kThreads; ++t)
        EXPECT_EQ(results[t].bad_rounds, 0) << "thread " << t << " (" << results[t].role << ")";
}

}  // namespace
