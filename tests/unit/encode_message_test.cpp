// zel_idl_message_encode: argument checks and their order, the framing loop,
// payload bytes, buffer edges, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "fixtures.hpp"

namespace {

using namespace zel::fx;

constexpr uint8_t kGuard = 0xA5;
constexpr size_t kGuardLen = 16;
constexpr uint32_t kUnset = 0xDEADBEEF;

Bytes le(uint64_t v, unsigned width) {
    Bytes out;
    for (unsigned i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// Message ids of the fixture, all of kind 0.
enum : uint16_t {
    kU32 = 1,           // mandatory 1: u32 at 0
    kPair = 2,          // mandatory 1: u8 at 0; optional 0x10: u16 at 2, flag at 1
    kNoList = 3,        // c_struct_size 8, null TLV list
    kNoStruct = 4,      // c_struct_size 0, a mandatory TLV listed
    kAllOptional = 5,   // optional 0x20: u8 at 1, flag at 0; optional 0x21: u8 at 3, flag at 2
    kNoFlag = 6,        // optional 0x30 with flag distance 0: u8 at 0
    kEmptyLast = 7,     // mandatory 1: u8 at 0; mandatory 2: string(4) at 1
    kFull16 = 8,        // mandatory 1: 65535 u8 items, a value the length field just holds
    kOver16 = 9,        // mandatory 1: 8192 u64 items, one byte more than it holds
    kAfterLast = 10,    // mandatory 1: u8 at 0, then bytes after the last entry
    kGap = 11,          // optional 0x10: u8 at 1, flag at 0; optional 0x11: u8 at 3, flag at 2
    kOtherTable = 12,   // held by the table in slot 1: a struct whose type is in that table
    kDeepFailure = 13,  // mandatory 1: u8 at 0; mandatory 2: a struct whose array is over bound
    kBytes16 = 14,      // mandatory 1: up to 65535 u8 items at 4, count16, C length field at 0
    kWords16 = 15,      // mandatory 1: up to 20000 u32 items at 4, count16, C length field at 0
    kEveryReading = 16,  // mandatory 1: u8 at 0; then an optional TLV of each descriptor reading
};

// kEveryReading's optional TLVs, one of each way a descriptor is read, in
// list order: a plain scalar at a one-byte offset, a short text, a scalar at
// a two-byte offset and a descriptor read in full. Each valid flag lies just
// before its field but the array's, which lies seven bytes before it.
constexpr uint32_t kEveryReadingSize = 260;
struct EveryReading {
    bool u16_at_2 = false;     // flag at 1, TLV 0x10
    bool text_at_5 = false;    // bound 3, flag at 4, TLV 0x11
    bool u32_at_256 = false;   // flag at 255, TLV 0x13
    bool array_at_16 = false;  // u8 items, bound 2, C length field at 12, flag at 9, TLV 0x12
};

// The main table holds most messages; the one in slot 1 holds kOtherTable,
// whose struct reference (slot 0) must resolve to that table itself: its
// type 0 is one byte, where the main table's type 0 is four.
struct Fixture {
    TypeTable main;
    TypeTable other;
    Service svc{6, main};

    Fixture() {
        main.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0))}));
        main.add_type(8, members({desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 2, 4))}));
        other.add_type(1, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0))}));
        main.set_ref(1, other);

        add(kU32, 4, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0))).bytes());
        add(kPair, 4,
            TlvList()
                .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                .optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 2)))
                .bytes());
        add(kNoList, 8, {});
        add(kNoStruct, 0, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0))).bytes());
        add(kAllOptional, 4,
            TlvList()
                .optional(0x20, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 1)))
                .optional(0x21, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 3)))
                .bytes());
        add(kNoFlag, 1, TlvList().optional(0x30, 0, desc(plain(ZEL_IDL_T_PLAIN_1, 0))).bytes());
        add(kEmptyLast, 6,
            TlvList()
                .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                .mandatory(2, desc(string(1, 4)))
                .bytes());
        add(kFull16, 65535,
            TlvList().mandatory(1, desc(fixed_array(ZEL_IDL_T_PLAIN_1, 0, 65535))).bytes());
        add(kOver16, 65536,
            TlvList().mandatory(1, desc(fixed_array(ZEL_IDL_T_PLAIN_8, 0, 8192))).bytes());
        // Were the entry after the last one read, a third TLV would appear.
        add(kAfterLast, 4,
            cat({TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0))).bytes(),
                 {0x03, ZEL_IDL_T_PLAIN_1, 0x01}}));
        add(kGap, 4,
            TlvList()
                .optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 1)))
                .optional(0x11, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 3)))
                .bytes());
        uint32_t in_other = other.add_message(
            1, TlvList().mandatory(1, desc(structure(0, struct_ref(0, 0)))).bytes());
        svc.message(0, kOtherTable, 1, in_other);
        add(kDeepFailure, 12,
            TlvList()
                .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                .mandatory(2, desc(structure(4, struct_ref(0, 1))))
                .bytes());
        add(kBytes16, 4 + 65535,
            TlvList()
                .mandatory(1, desc(var_array(ZEL_IDL_T_PLAIN_1, 4, 65535, 4, ZEL_IDL_F_COUNT16)))
                .bytes());
        add(kWords16, 4 + 4 * 20000,
            TlvList()
                .mandatory(1, desc(var_array(ZEL_IDL_T_PLAIN_4, 4, 20000, 4, ZEL_IDL_F_COUNT16)))
                .bytes());
        add(kEveryReading, kEveryReadingSize,
            TlvList()
                .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                .optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_2, 2)))
                .optional(0x11, 1, desc(string(5, 3)))
                .optional(0x13, 1, desc(plain(ZEL_IDL_T_PLAIN_4, 256)))
                .optional(0x12, 7, desc(var_array(ZEL_IDL_T_PLAIN_1, 16, 2, 4)))
                .bytes());
        other.object();
        svc.object();
    }

    void add(uint16_t id, uint32_t c_size, Bytes list) {
        svc.message(0, id, 0, main.add_message(c_size, std::move(list)));
    }
};

struct Encoded {
    int32_t status;
    uint32_t msg_len;
    Bytes out;  // the first msg_buf_len bytes of the buffer
};

// Encodes into a buffer of buf_len bytes followed by guard bytes. On every
// path the guard stays untouched; on failure msg_len is not written.
Encoded encode(const zel_idl_service_object *svc, uint32_t id, const Bytes &c, uint32_t buf_len,
               uint32_t kind = 0) {
    std::vector<uint8_t> buf(buf_len + kGuardLen, kGuard);
    Encoded r{0, kUnset, {}};
    r.status = zel_idl_message_encode(svc, kind, id, c.empty() ? nullptr : c.data(),
                                      static_cast<uint32_t>(c.size()), buf.data(), buf_len,
                                      &r.msg_len);
    for (size_t i = buf_len; i < buf.size(); ++i) {
        EXPECT_EQ(buf[i], kGuard) << "guard byte " << i - buf_len << " overwritten";
    }
    if (r.status != ZEL_IDL_OK) {
        EXPECT_EQ(r.msg_len, kUnset) << "msg_len written on failure";
    }
    r.out.assign(buf.begin(), buf.begin() + buf_len);
    return r;
}

Bytes payload(const Encoded &r) { return Bytes(r.out.begin(), r.out.begin() + r.msg_len); }

// kEveryReading's structure with the flags of `sent` raised. The fields of
// an absent TLV hold what could not be sent (a text without its NUL, a count
// above its bound), so only a TLV whose flag is tested first leaves them
// unread.
Bytes every_reading_struct(const EveryReading &sent) {
    Bytes c(kEveryReadingSize, 0);
    c[0] = 0x07;
    c[1] = sent.u16_at_2, c[2] = 0x34, c[3] = 0x12;
    c[4] = sent.text_at_5;
    const char *text = sent.text_at_5 ? "ab" : "abcd";
    for (size_t i = 0; text[i] != 0; ++i) c[5 + i] = static_cast<uint8_t>(text[i]);
    c[9] = sent.array_at_16;
    c[12] = sent.array_at_16 ? 2 : 9;
    c[16] = 0xA1, c[17] = 0xA2;
    c[255] = sent.u32_at_256, c[256] = 0x01, c[257] = 0x02, c[258] = 0x03, c[259] = 0x04;
    return c;
}

Bytes every_reading_payload(const EveryReading &sent) {
    Bytes p = {0x01, 0x01, 0x00, 0x07};
    if (sent.u16_at_2) p = cat({p, {0x10, 0x02, 0x00, 0x34, 0x12}});
    if (sent.text_at_5) p = cat({p, {0x11, 0x02, 0x00, 'a', 'b'}});
    if (sent.u32_at_256) p = cat({p, {0x13, 0x04, 0x00, 0x01, 0x02, 0x03, 0x04}});
    if (sent.array_at_16) p = cat({p, {0x12, 0x03, 0x00, 0x02, 0xA1, 0xA2}});
    return p;
}

// ---------------------------------------------------------------------------

struct PayloadCase {
    const char *name;
    uint16_t id;
    Bytes c_struct;
    Bytes payload;
};

PayloadCase every_reading(const char *name, const EveryReading &sent) {
    return PayloadCase{name, kEveryReading, every_reading_struct(sent), every_reading_payload(sent)};
}

class Payload : public testing::TestWithParam<PayloadCase> {};

TEST_P(Payload, IsExactAndFitsItsOwnLengthButNotOneByteLess) {
    const PayloadCase &c = GetParam();
    Fixture f;
    const uint32_t len = static_cast<uint32_t>(c.payload.size());

    Encoded roomy = encode(f.svc.object(), c.id, c.c_struct, len + 32);
    ASSERT_EQ(roomy.status, ZEL_IDL_OK);
    EXPECT_EQ(roomy.msg_len, len);
    EXPECT_EQ(payload(roomy), c.payload);
    EXPECT_EQ(Bytes(roomy.out.begin() + len, roomy.out.end()), Bytes(32, kGuard))
        << "bytes after the payload written";

    Encoded exact = encode(f.svc.object(), c.id, c.c_struct, len);
    ASSERT_EQ(exact.status, ZEL_IDL_OK);
    EXPECT_EQ(exact.out, c.payload);
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, Payload,
    testing::Values(
        PayloadCase{"u32_300", kU32, le(300, 4), {0x01, 0x04, 0x00, 0x2C, 0x01, 0x00, 0x00}},
        PayloadCase{"optional_present", kPair, {0x05, 0x01, 0x02, 0x01},
                    {0x01, 0x01, 0x00, 0x05, 0x10, 0x02, 0x00, 0x02, 0x01}},
        PayloadCase{"optional_absent", kPair, {0x05, 0x00, 0x02, 0x01}, {0x01, 0x01, 0x00, 0x05}},
        PayloadCase{"flag_distance_0_always_sent", kNoFlag, {0x09}, {0x30, 0x01, 0x00, 0x09}},
        PayloadCase{"empty_last_value", kEmptyLast, {0x07, 0, 0, 0, 0, 0},
                    {0x01, 0x01, 0x00, 0x07, 0x02, 0x00, 0x00}},
        PayloadCase{"entries_after_last_not_read", kAfterLast, {0x07, 0x08, 0, 0},
                    {0x01, 0x01, 0x00, 0x07}},
        PayloadCase{"absent_leaves_no_gap", kGap, {0x00, 0x0A, 0x01, 0x0B},
                    {0x11, 0x01, 0x00, 0x0B}},
        PayloadCase{"struct_resolves_in_table_holding_message", kOtherTable, {0x42},
                    {0x01, 0x01, 0x00, 0x42}},
        every_reading("every_reading_absent", {}),
        every_reading("every_reading_sent", {true, true, true, true}),
        every_reading("every_reading_first_and_third_sent", {true, false, true, false}),
        every_reading("every_reading_second_and_fourth_sent", {false, true, false, true})),
    [](const auto &info) { return std::string(info.param.name); });

struct ShortCase {
    const char *name;
    uint16_t id;
    Bytes c_struct;
    uint32_t payload_len;
    int32_t status;  // with one byte less than the payload
};

class OneByteShort : public testing::TestWithParam<ShortCase> {};

TEST_P(OneByteShort, FailsWithNoRoomForHeaderOrValue) {
    const ShortCase &c = GetParam();
    Fixture f;
    EXPECT_EQ(encode(f.svc.object(), c.id, c.c_struct, c.payload_len - 1).status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, OneByteShort,
    testing::Values(ShortCase{"value_short", kU32, le(300, 4), 7, ZEL_IDL_E_LENGTH},
                    ShortCase{"second_value_short", kPair, {5, 1, 2, 1}, 9, ZEL_IDL_E_LENGTH},
                    ShortCase{"optional_absent", kPair, {5, 0, 2, 1}, 4, ZEL_IDL_E_LENGTH},
                    ShortCase{"last_header_short", kEmptyLast, {7, 0, 0, 0, 0, 0}, 7,
                              ZEL_IDL_E_NO_ROOM}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Arguments, checked in order: null pointers and kind, then the revision,
// then the lookup, then the C structure's size.

struct ArgCase {
    const char *name;
    bool null_service;
    uint32_t revision;
    uint32_t kind;
    uint32_t msg_id;
    bool null_c;
    uint32_t c_len;
    bool null_buf;
    uint32_t buf_len;
    bool null_msg_len;
    int32_t status;
};

class Arguments : public testing::TestWithParam<ArgCase> {};

TEST_P(Arguments, AreCheckedInOrder) {
    const ArgCase &c = GetParam();
    Fixture f;
    zel_idl_service_object *svc = f.svc.object();
    svc->table_revision = c.revision;
    std::vector<uint8_t> cs(c.c_len + 1, 0);
    std::vector<uint8_t> buf(c.buf_len + kGuardLen, kGuard);
    uint32_t msg_len = kUnset;
    int32_t status = zel_idl_message_encode(
        c.null_service ? nullptr : svc, c.kind, c.msg_id, c.null_c ? nullptr : cs.data(), c.c_len,
        c.null_buf ? nullptr : buf.data(), c.buf_len, c.null_msg_len ? nullptr : &msg_len);
    EXPECT_EQ(status, c.status);
    if (status != ZEL_IDL_OK) {
        EXPECT_EQ(msg_len, kUnset);
        EXPECT_EQ(buf, std::vector<uint8_t>(buf.size(), kGuard));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, Arguments,
    testing::Values(
        //      name                    nullsvc rev kind id  nullc clen nullbuf blen nulllen status
        ArgCase{"valid", false, 6, 0, kU32, false, 4, false, 16, false, ZEL_IDL_OK},
        ArgCase{"revision_1", false, 1, 0, kU32, false, 4, false, 16, false, ZEL_IDL_OK},
        ArgCase{"null_service", true, 0, 0, kU32, false, 4, false, 16, false, ZEL_IDL_E_ARGUMENT},
        ArgCase{"kind_3_before_revision", false, 0, 3, kU32, false, 4, false, 16, false,
                ZEL_IDL_E_ARGUMENT},
        ArgCase{"null_c_struct_with_length", false, 0, 0, kU32, true, 4, false, 16, false,
                ZEL_IDL_E_ARGUMENT},
        ArgCase{"null_buffer_with_length", false, 0, 0, kU32, false, 4, true, 16, false,
                ZEL_IDL_E_ARGUMENT},
        ArgCase{"null_msg_len", false, 0, 0, kU32, false, 4, false, 16, true,
                ZEL_IDL_E_ARGUMENT},
        ArgCase{"revision_0", false, 0, 0, kU32, false, 4, false, 16, false, ZEL_IDL_E_REVISION},
        ArgCase{"revision_7_before_lookup", false, 7, 0, 999, false, 4, false, 16, false,
                ZEL_IDL_E_REVISION},
        ArgCase{"unknown_id", false, 6, 0, 999, false, 4, false, 16, false, ZEL_IDL_E_NO_MESSAGE},
        ArgCase{"id_above_16_bits", false, 6, 0, 0x10000 + kU32, false, 4, false, 16, false,
                ZEL_IDL_E_NO_MESSAGE},
        ArgCase{"unknown_id_before_c_size", false, 6, 0, 999, true, 0, false, 16, false,
                ZEL_IDL_E_NO_MESSAGE},
        ArgCase{"c_struct_too_small", false, 6, 0, kU32, false, 3, false, 16, false,
                ZEL_IDL_E_NO_ROOM},
        ArgCase{"null_c_struct_length_0", false, 6, 0, kU32, true, 0, false, 16, false,
                ZEL_IDL_E_NO_ROOM},
        ArgCase{"c_struct_larger_than_needed", false, 6, 0, kU32, false, 100, false, 16, false,
                ZEL_IDL_OK}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// An empty output buffer: only a message with nothing to send succeeds.

struct EmptyBufferCase {
    const char *name;
    uint16_t id;
    Bytes c_struct;
    int32_t status;
};

class EmptyBuffer : public testing::TestWithParam<EmptyBufferCase> {};

TEST_P(EmptyBuffer, IsNoShortcutToSuccess) {
    const EmptyBufferCase &c = GetParam();
    Fixture f;
    uint8_t byte = kGuard;
    for (uint8_t *buf : {static_cast<uint8_t *>(nullptr), &byte}) {
        uint32_t msg_len = kUnset;
        EXPECT_EQ(zel_idl_message_encode(f.svc.object(), 0, c.id, c.c_struct.data(),
                                         static_cast<uint32_t>(c.c_struct.size()), buf, 0,
                                         &msg_len),
                  c.status);
        EXPECT_EQ(msg_len, c.status == ZEL_IDL_OK ? 0u : kUnset);
        EXPECT_EQ(byte, kGuard);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Encoder, EmptyBuffer,
    testing::Values(EmptyBufferCase{"mandatory_tlv", kU32, le(300, 4), ZEL_IDL_E_NO_ROOM},
                    EmptyBufferCase{"present_optional", kAllOptional, {1, 5, 0, 0},
                                    ZEL_IDL_E_NO_ROOM},
                    EmptyBufferCase{"null_tlv_list", kNoList, Bytes(8, 1), ZEL_IDL_OK},
                    EmptyBufferCase{"every_optional_absent", kAllOptional, {0, 5, 0, 6},
                                    ZEL_IDL_OK},
                    EmptyBufferCase{"c_struct_size_0", kNoStruct, {}, ZEL_IDL_OK}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------

TEST(MessageEncode, ValueLengthMustFitSixteenBits) {
    Fixture f;
    Bytes full(65535, 0x11);
    Encoded ok = encode(f.svc.object(), kFull16, full, 65538);
    ASSERT_EQ(ok.status, ZEL_IDL_OK);
    EXPECT_EQ(ok.msg_len, 65538u);
    EXPECT_EQ(Bytes(ok.out.begin(), ok.out.begin() + 3), (Bytes{0x01, 0xFF, 0xFF}));

    Bytes over(65536, 0x22);
    EXPECT_EQ(encode(f.svc.object(), kOver16, over, 70000).status, ZEL_IDL_E_LENGTH);

    // A variable array's prefix counts in the value: 2 bytes of it and
    // 65533 items just fit, one item or one u32 more does not.
    struct {
        uint16_t id;
        uint32_t c_size, count;
        int32_t status;
        uint32_t msg_len;
    } arrays[] = {{kBytes16, 4 + 65535, 65533, ZEL_IDL_OK, 3 + 65535},
                  {kBytes16, 4 + 65535, 65534, ZEL_IDL_E_LENGTH, 0},
                  {kWords16, 4 + 4 * 20000, 16383, ZEL_IDL_OK, 3 + 2 + 4 * 16383},
                  {kWords16, 4 + 4 * 20000, 16384, ZEL_IDL_E_LENGTH, 0}};
    for (const auto &a : arrays) {
        SCOPED_TRACE("message " + std::to_string(a.id) + ", count " + std::to_string(a.count));
        Bytes c = cat({le(a.count, 4), Bytes(a.c_size - 4, 0x33)});
        Encoded r = encode(f.svc.object(), a.id, c, 90000);
        EXPECT_EQ(r.status, a.status);
        if (a.status != ZEL_IDL_OK) continue;
        EXPECT_EQ(r.msg_len, a.msg_len);
        EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + 5),
                  cat({{0x01}, le(a.msg_len - 3, 2), le(a.count, 2)}));
    }
}

// A failure deep in a later TLV leaves the earlier TLVs and the failing one's
// header reservation as they were; the status says the payload is unusable.
TEST(MessageEncode, FailureKeepsWhatWasWrittenAndNothingMore) {
    Fixture f;
    Bytes c = cat({{0x07, 0, 0, 0}, le(3, 4), {0xAA, 0xBB, 0, 0}});
    Encoded r = encode(f.svc.object(), kDeepFailure, c, 32);
    EXPECT_EQ(r.status, ZEL_IDL_E_TOO_MANY);
    EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + 4), (Bytes{0x01, 0x01, 0x00, 0x07}));
    EXPECT_EQ(Bytes(r.out.begin() + 4, r.out.end()), Bytes(28, kGuard));
}

// A TLV whose value does not fit fails with its header only reserved: the
// bytes where the header would go keep what the caller had there.
TEST(MessageEncode, ValueWithoutRoomLeavesItsHeaderUnwritten) {
    Fixture f;
    Encoded r = encode(f.svc.object(), kPair, {0x05, 0x01, 0x02, 0x01}, 8);
    EXPECT_EQ(r.status, ZEL_IDL_E_LENGTH);
    EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + 4), (Bytes{0x01, 0x01, 0x00, 0x05}));
    EXPECT_EQ(Bytes(r.out.begin() + 4, r.out.end()), Bytes(4, kGuard));
}

// Each call's frame is its own: a failing encoder on one thread does not
// disturb a succeeding one on another using the same tables.
TEST(MessageEncode, ConcurrentCallsKeepTheirOwnStatus) {
    Fixture f;
    const zel_idl_service_object *svc = f.svc.object();
    int32_t good = 1, bad = 1;
    bool good_bytes = true;
    auto run_good = [&] {
        for (int i = 0; i < 2000 && good_bytes; ++i) {
            uint8_t buf[16];
            uint32_t len = 0;
            const uint8_t c[4] = {0x2C, 0x01, 0, 0};
            good = zel_idl_message_encode(svc, 0, kU32, c, 4, buf, sizeof buf, &len);
            good_bytes = good == ZEL_IDL_OK && len == 7 && buf[3] == 0x2C && buf[4] == 0x01;
        }
    };
    auto run_bad = [&] {
        for (int i = 0; i < 2000 && bad != ZEL_IDL_OK; ++i) {
            uint8_t buf[16];
            uint32_t len = 0;
            const uint8_t c[12] = {7, 0, 0, 0, 3, 0, 0, 0};
            bad = zel_idl_message_encode(svc, 0, kDeepFailure, c, 12, buf, sizeof buf, &len);
            if (bad != ZEL_IDL_E_TOO_MANY) break;
        }
    };
    std::thread a(run_good), b(run_bad);
    a.join();
    b.join();
    EXPECT_TRUE(good_bytes);
    EXPECT_EQ(good, ZEL_IDL_OK);
    EXPECT_EQ(bad, ZEL_IDL_E_TOO_MANY);
}

}  // namespace
