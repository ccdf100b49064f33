// Failure locations: zel_idl_message_decode_diag and zel_idl_message_encode_diag
// return what the plain calls return and, on failure, name the TLV, the
// offsets, the member path and the check. One case per failure class, with
// a path through an array of aggregates inside an array of aggregates; then
// random payloads and structures, on which the diagnosing call must always
// agree with the plain one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "fixtures.hpp"
#include "zel_idl.h"
#include "zel_idl_diag.h"

namespace {

using namespace zel::fx;

// Builds small type tables and messages by hand, runs the plain and the diagnosing call on the
// same input, and compares status and failure record with values worked out in advance. The
// fixture registers five messages over Msg and Tiny, with value checks that refuse chosen numbers.
// Small byte helpers assemble payloads, and full_message is the C structure that encodes to kHead
// followed by shapes_value, so decode and encode cases share one set of offsets. Expect holds the
// record a failure should leave, and expect_record compares it field by field. Two seeded random
// tests then check agreement between the calls on inputs without a hand-written answer. The
// counter behind flaky_check is global and has to be reset before use, while a changed table
// revision lasts only as long as its test's own fixture.
struct Point {
    int32_t x;
    int32_t y;
};
// n_points is not a member of its own in the type table; it is reached as the count of points. The
// table's member 0 is therefore points and member 1 is name, which is how the expected paths
// number them.
struct Shape {
    uint32_t n_points;
    Point points[3];
    char name[5];  // up to 4 characters
};
struct Msg {
    uint32_t id;
    int32_t mode;  // one-byte enum, value-checked: 99 fails with 7 (decode) or -51 (encode)
    uint8_t shapes_valid;
    uint32_t n_shapes;
    Shape shapes[2];
    uint8_t tags_valid;
    uint32_t n_tags;
    uint16_t tags[3];  // value-checked: 0xBAD fails with 9 (decode) or -51 (encode)
};
struct Tiny {  // a message whose descriptor places a field past its C size
    uint16_t half;
};

#define AT(type, field) static_cast<uint32_t>(offsetof(type, field))
// Distance from a count or a valid flag forward to the field it governs, the form in which the
// descriptors locate both. The count or flag must come before the field, or the unsigned
// subtraction wraps. For n_points and points in Shape it is 4 - 0 = 4.
#define GAP(type, from, to) (AT(type, to) - AT(type, from))

constexpr uint32_t kNone = ZEL_IDL_DIAG_NONE;
constexpr uint16_t kMsg = 1, kTiny = 2, kFlagOutside = 3, kFlaky = 4, kFlagPastEnd = 5;

// Reads four bytes because the value is checked in its C form, an int32_t, although it takes one
// byte on the wire. memcpy avoids assuming anything about the type or alignment behind the
// pointer.
int32_t check_mode(void *value) {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    return v == 99 ? 7 : 0;
}

int32_t check_tag(void *value) {
    uint16_t v;
    std::memcpy(&v, value, sizeof v);
    return v == 0xBAD ? 9 : 0;
}

// Fails the first time it sees 99 and accepts it afterwards: a check that
// does not answer alike when the input is walked again.
int flaky_calls = 0;
// The counter moves only when the value is 99, since && stops at the first false operand. The
// first 99 after a reset gives 7 and each later one gives 0.
int32_t flaky_check(void *value) {
    int32_t v;
    std::memcpy(&v, value, sizeof v);
    return v == 99 && flaky_calls++ == 0 ? 7 : 0;
}

class Diag : public testing::Test {
  protected:
    // Types are added before what refers to them: shape needs the index returned for point, and
    // the message list needs the one for shape. The service object is fetched last, once the five
    // messages are registered.
    void SetUp() override {
        uint32_t point = tt.add_type(sizeof(Point), members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                                             desc(plain(ZEL_IDL_T_PLAIN_4, 4))}));
        uint32_t shape = tt.add_type(
            sizeof(Shape), members({desc(struct_array(AT(Shape, points), struct_ref(0, point), 3,
                                                      GAP(Shape, n_points, points))),
                                    desc(string(AT(Shape, name), 4))}));
        Elem mode = plain(ZEL_IDL_T_ENUM_1, AT(Msg, mode));
        mode.value_check = tt.add_value_check(check_mode);
        // Copied while it already carries check_mode, then given its own check, so the two
        // descriptors differ in nothing else.
        Elem flaky = mode;
        flaky.value_check = tt.add_value_check(flaky_check);
        Elem tags = var_array(ZEL_IDL_T_PLAIN_2, AT(Msg, tags), 3, GAP(Msg, n_tags, tags));
        tags.value_check = tt.add_value_check(check_tag);
        TlvList list;
        list.mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, AT(Msg, id))))
            .mandatory(2, desc(mode))
            .optional(0x10, GAP(Msg, shapes_valid, shapes),
                      desc(struct_array(AT(Msg, shapes), struct_ref(0, shape), 2,
                                        GAP(Msg, n_shapes, shapes))))
            .optional(0x11, GAP(Msg, tags_valid, tags), desc(tags));
        svc.message(0, kMsg, 0, tt.add_message(sizeof(Msg), list.bytes()), 512);
        // A four-byte item at offset 0 of a two-byte structure, so decoding TLV 1 has to be
        // refused even when the payload itself is well formed.
        svc.message(0, kTiny, 0,
                    tt.add_message(sizeof(Tiny),
                                   TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0))).bytes()));
        // The flag is found by going back 1 from the field at offset 0, which puts it before the
        // structure begins. The field itself fits, so only the flag can cause the failure.
        svc.message(0, kFlagOutside, 0,
                    tt.add_message(sizeof(Tiny), TlvList()
                                                     .optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_1, 0)))
                                                     .bytes()));
        svc.message(0, kFlaky, 0, tt.add_message(sizeof(Msg), TlvList().mandatory(2, desc(flaky)).bytes()));
        // The flag one byte past the structure's end, its field two.
        svc.message(0, kFlagPastEnd, 0,
                    tt.add_message(sizeof(Tiny),
                                   TlvList()
                                       .optional(0x10, 1, desc(plain(ZEL_IDL_T_PLAIN_1, sizeof(Tiny) + 1)))
                                       .bytes()));
        service = svc.object();
    }

    // Must stay declared before svc, whose initializer uses it: members are initialized in
    // declaration order.
    TypeTable tt;
    Service svc{6, tt};
    // Kept non-const so that tests can change table_revision. Each test gets a new fixture, so
    // such a change does not reach the next one.
    zel_idl_service_object *service = nullptr;
};

// One type byte, then the value's length in two bytes, low byte first. The 40 bytes of
// shapes_value under type 0x10 get the header 10 28 00. The length is taken from the value as
// passed, so a wrong length has to be written out by hand, as one decode case does.
Bytes tlv(uint32_t type, const Bytes &value) {
    return cat({{static_cast<uint8_t>(type), static_cast<uint8_t>(value.size()),
                 static_cast<uint8_t>(value.size() >> 8)},
                value});
}
// Converts to unsigned first so that the shifts are well defined for negative numbers too.
// 0x01020304 becomes 04 03 02 01.
Bytes le32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
            static_cast<uint8_t>(u >> 24)};
}
Bytes point(int32_t x, int32_t y) { return cat({le32(x), le32(y)}); }
Bytes zeros(size_t n) { return Bytes(n, 0); }

// TLV 1 (7 bytes) and TLV 2 (4 bytes): anything after them starts at 11.
const Bytes kHead = cat({tlv(1, le32(0x01020304)), tlv(2, {5})});
// Shapes: two items, the second with three points; `cut` bytes are taken
// off the end (offsets within the value: item 1 at 12, its third point's
// y at 33).
Bytes shapes_value(size_t cut = 0) {
    // Offsets: outer count at 0; item 0 has its count at 1, its point at 2 and its text at 10;
    // item 1 has its count at 12, points at 13, 21 and 29, and its text at 37. The total is 40
    // bytes. Expected offsets in both case tables are built from these, so a change here moves
    // them.
    Bytes v = cat({{2}, {1}, point(1, 2), {1, 'a'}, {3}, point(3, 4), point(5, 6), point(7, 8),
                   {2, 'b', 'c'}});
    // cut may be at most 40, or the subtraction wraps. With 5 taken off, 35 bytes remain, which
    // leaves two of the four bytes of the y at 33.
    v.resize(v.size() - cut);
    return v;
}
// 11 bytes of kHead plus the 3-byte header of the TLV after it.
const uint32_t kValueAt = 14;  // value of the TLV after kHead

using Path = std::vector<std::pair<uint32_t, uint32_t>>;  // (member, item), outermost first

// Filled by position in the case tables, so the order of the fields matters. Parts that do not
// apply to a failure are kNone, and item comes last with that default so that only value-check
// cases need to give it.
struct Expect {
    int32_t status;
    uint32_t where;
    uint32_t tlv_type;
    // Where the TLV's header starts in the payload.
    uint32_t tlv_offset;
    // Counted from the start of the payload, not of the TLV value: a bad count at the start of the
    // value after kHead is at 14, not 0.
    uint32_t offset;
    // Each level pairs the item of an aggregate array with the member inside that item. {0, 1},
    // {1, 2} reads as item 1 of shapes, member 0 (points), then item 2 of points, member 1 (y).
    Path path;
    const char *check;
    uint32_t item = kNone;  // the item a value check failed
};

// For failures only, since it demands a check text and success leaves that pointer null. A fatal
// assertion here returns from this helper alone; the calling test goes on with its next statement.
void expect_record(const zel_idl_diag &d, const Expect &e) {
    EXPECT_EQ(d.status, e.status);
    EXPECT_EQ(d.where, e.where);
    EXPECT_EQ(d.tlv_type, e.tlv_type);
    EXPECT_EQ(d.tlv_offset, e.tlv_offset);
    EXPECT_EQ(d.offset, e.offset);
    EXPECT_EQ(d.item, e.item);
    // Fatal, because the loop below indexes the record's path by the expected size.
    ASSERT_EQ(d.depth, e.path.size());
    for (size_t i = 0; i < e.path.size(); ++i) {
        EXPECT_EQ(d.path[i].member, e.path[i].first) << "level " << i;
        EXPECT_EQ(d.path[i].item, e.path[i].second) << "level " << i;
    }
    ASSERT_NE(d.check, nullptr);
    EXPECT_STREQ(d.check, e.check);
}

struct DecodeCase {
    const char *name;
    Bytes payload;
    Expect expect;
    uint16_t msg_id = kMsg;
    // The size the call is told, not the size of the buffer: the test passes a full Msg each time,
    // even when this says sizeof(Tiny) or one byte less than Msg.
    uint32_t c_len = sizeof(Msg);
};

TEST_F(Diag, DecodeNamesEachFailure) {
    const uint32_t items_at = kValueAt;
    // Offsets follow from the layout: the y cut short in the second shape is at 14 + 33 = 47, and
    // the five-byte value of TLV 1 has its unread byte at 3 + 4 = 7. For a refused array item,
    // offset stays at the start of the element, here the count at 14, and item tells which one it
    // was. On decode the status is the check's own, 7 or 9. A missing TLV has a type but no
    // offset, and stray bytes have an offset but no type.
    const DecodeCase cases[] = {
        {"structure too small", kHead,
         {ZEL_IDL_E_NO_ROOM, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
          "C structure is smaller than the message's"},
         kMsg, sizeof(Msg) - 1},
        {"count above bound, top level", cat({kHead, tlv(0x11, cat({{4}, zeros(8)}))}),
         {ZEL_IDL_E_TOO_MANY, ZEL_IDL_DIAG_ELEMENT, 0x11, 11, items_at, {}, "count is above its bound"}},
        {"count above bound, nested",
         cat({kHead, tlv(0x10, cat({{1}, {4}, point(0, 0), point(0, 0), point(0, 0), point(0, 0)}))}),
         {ZEL_IDL_E_TOO_MANY, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, items_at + 1, {{0, 0}},
          "count is above its bound"}},
        {"repeated TLV", cat({kHead, tlv(1, le32(9))}),
         {ZEL_IDL_E_TLV_REPEATED, ZEL_IDL_DIAG_TLV, 1, 11, kNone, {}, "TLV type arrived before"}},
        {"length prefix past the value", cat({kHead, tlv(0x11, {})}),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x11, 11, items_at,
          {}, "length prefix runs past the TLV value"}},
        {"items past the value, two aggregates deep", cat({kHead, tlv(0x10, shapes_value(5))}),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, items_at + 33, {{0, 1}, {1, 2}},
          "items run past the TLV value"}},
        {"text past the value", cat({kHead, tlv(0x10, cat({{1}, {0}, {3, 'a'}}))}),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, items_at + 2, {{1, 0}},
          "text runs past the TLV value"}},
        {"value not consumed", tlv(1, cat({le32(1), {0}})),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 1, 0, 7, {},
          "TLV value has bytes its element leaves unread"}},
        {"TLV length past the payload", Bytes{1, 10, 0, 1, 2, 3, 4},
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_TLV, 1, 0, kNone, {}, "TLV length runs past the payload"}},
        {"stray bytes after the last TLV", cat({kHead, {0x20, 0}}),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_TLV, kNone, 11, kNone, {},
          "one or two bytes left are too few for a TLV header"}},
        {"field outside the structure", tlv(1, le32(1)),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 1, 0, 3, {}, "items lie outside the C structure"},
         kTiny, sizeof(Tiny)},
        {"valid flag outside the structure", tlv(0x10, {1}),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 0, 3, {},
          "valid flag lies outside the C structure"},
         kFlagOutside, sizeof(Tiny)},
        {"valid flag past the structure's end", tlv(0x10, {1}),
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 0, 3, {},
          "valid flag lies outside the C structure"},
         kFlagPastEnd, sizeof(Tiny)},
        {"missing mandatory TLV", tlv(1, le32(1)),
         {ZEL_IDL_E_TLV_MISSING, ZEL_IDL_DIAG_TLV, 2, kNone, kNone, {},
          "mandatory TLV did not arrive"}},
        {"unknown low type", cat({tlv(1, le32(1)), tlv(5, {}), tlv(2, {0})}),
         {ZEL_IDL_E_TLV_UNKNOWN, ZEL_IDL_DIAG_TLV, 5, 7, kNone, {},
          "TLV type below 16 is not in the message's list"}},
        {"value check status", cat({tlv(1, le32(1)), tlv(2, {99})}),
         {7, ZEL_IDL_DIAG_ELEMENT, 2, 7, 10, {}, "a value check failed an item", 0}},
        {"value check status, item of an array", cat({kHead, tlv(0x11, {3, 1, 0, 0xAD, 0x0B, 3, 0})}),
         {9, ZEL_IDL_DIAG_ELEMENT, 0x11, 11, items_at, {}, "a value check failed an item", 1}},
        {"no message", kHead,
         {ZEL_IDL_E_NO_MESSAGE, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
          "no service of the chain holds the message"},
         99},
    };
    for (const DecodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        Msg out;
        const uint32_t len = static_cast<uint32_t>(c.payload.size());
        const int32_t plain =
            zel_idl_message_decode(service, 0, c.msg_id, c.payload.data(), len, &out, c.c_len);
        zel_idl_diag d;
        // Fills the record with a pattern so that a field the call does not write shows up as a
        // mismatch instead of passing by luck.
        std::memset(&d, 0xA5, sizeof d);
        const int32_t status = zel_idl_message_decode_diag(service, 0, c.msg_id, c.payload.data(),
                                                           len, &out, c.c_len, &d);
        EXPECT_EQ(status, plain);
        expect_record(d, c.expect);
    }
}

TEST_F(Diag, DecodeArgumentsAndRevision) {
    zel_idl_diag d;
    // With no service there is no table to consult, yet the record must still be filled.
    EXPECT_EQ(zel_idl_message_decode_diag(nullptr, 0, kMsg, nullptr, 0, nullptr, 0, &d),
              ZEL_IDL_E_ARGUMENT);
    expect_record(d, {ZEL_IDL_E_ARGUMENT, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
                      "null pointer where a length needs one, or kind above 2"});
    Msg m;
    // Any revision the library does not read would do. The payload is a good one, so the revision
    // alone explains the failure.
    service->table_revision = 9;
    EXPECT_EQ(zel_idl_message_decode_diag(service, 0, kMsg, kHead.data(),
                                          static_cast<uint32_t>(kHead.size()), &m, sizeof m, &d),
              ZEL_IDL_E_REVISION);
    expect_record(d, {ZEL_IDL_E_REVISION, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
                      "table revision is not one this library reads"});
}

TEST_F(Diag, SuccessClearsTheRecordAndANullRecordIsThePlainCall) {
    const Bytes payload = cat({kHead, tlv(0x10, shapes_value())});
    Msg m;
    zel_idl_diag d;
    std::memset(&d, 0xA5, sizeof d);
    ASSERT_EQ(zel_idl_message_decode_diag(service, 0, kMsg, payload.data(),
                                          static_cast<uint32_t>(payload.size()), &m, sizeof m, &d),
              ZEL_IDL_OK);
    EXPECT_EQ(d.status, ZEL_IDL_OK);
    EXPECT_EQ(d.where, ZEL_IDL_DIAG_OK);
    EXPECT_EQ(d.tlv_type, kNone);
    EXPECT_EQ(d.depth, 0u);
    EXPECT_EQ(d.check, nullptr);
    // The last number in the last nested array, reached only if the counts and texts before it
    // were taken at their right lengths.
    EXPECT_EQ(m.shapes[1].points[2].y, 8);
    // Five bytes hold the header of TLV 1 and two of its four value bytes. With no record to fill,
    // the call must still return the failure.
    EXPECT_EQ(zel_idl_message_decode_diag(service, 0, kMsg, payload.data(), 5, &m, sizeof m, nullptr),
              ZEL_IDL_E_LENGTH);
}

// A value check that answers otherwise the second time: the record keeps
// the call's status and says the place is unknown.
TEST_F(Diag, AFailureThatDoesNotRecurIsReportedAsUnknown) {
    const Bytes payload = tlv(2, {99});
    Msg m;
    zel_idl_diag d;
    // The counter is global; left above 0 by an earlier run in the same process, it would make the
    // check accept 99 at once and the call would not fail.
    flaky_calls = 0;
    EXPECT_EQ(zel_idl_message_decode_diag(service, 0, kFlaky, payload.data(),
                                          static_cast<uint32_t>(payload.size()), &m, sizeof m, &d),
              7);
    EXPECT_EQ(d.status, 7);
    EXPECT_EQ(d.where, ZEL_IDL_DIAG_UNKNOWN);
    EXPECT_EQ(d.tlv_type, kNone);
    ASSERT_NE(d.check, nullptr);
}

// Aggregates nested past the levels the record stores: depth counts them
// all, the stored levels are the outermost, and nothing is written past
// the record's path.
TEST(DiagDepth, LevelsPastTheRecordAreCountedNotStored) {
    constexpr uint32_t kLevels = ZEL_IDL_DIAG_MAX_DEPTH + 3;
    TypeTable tt;
    // Type 0 is a u32; each type after it is one member of the type before.
    uint32_t inner = tt.add_type(4, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0))}));
    // Starts at 1 because the innermost type already exists, giving kLevels aggregates in all.
    // Each is 4 bytes with its one member at offset 0, so each adds one level to the path.
    for (uint32_t i = 1; i < kLevels; ++i)
        inner = tt.add_type(4, members({desc(structure(0, struct_ref(0, inner)))}));
    Service svc{6, tt};
    svc.message(0, 1, 0,
                tt.add_message(4, TlvList().mandatory(1, desc(structure(0, struct_ref(0, inner)))).bytes()));
    const Bytes payload = tlv(1, {1, 2, 3});  // one byte short of the u32
    uint32_t out = 0;
    zel_idl_diag d;
    ASSERT_EQ(zel_idl_message_decode_diag(svc.object(), 0, 1, payload.data(),
                                          static_cast<uint32_t>(payload.size()), &out, sizeof out, &d),
              ZEL_IDL_E_LENGTH);
    EXPECT_EQ(d.depth, kLevels);
    // Bounded by the stored levels, not by d.depth, which is three more here and would index past
    // the array.
    for (uint32_t i = 0; i < ZEL_IDL_DIAG_MAX_DEPTH; ++i) {
        EXPECT_EQ(d.path[i].member, 0u);
        EXPECT_EQ(d.path[i].item, 0u);
    }
    EXPECT_STREQ(d.check, "items run past the TLV value");
}

// The C side of kHead followed by TLV 0x10 with shapes_value(); the three have to change together,
// since the encode tests compare against those bytes and offsets.
Msg full_message() {
    Msg m;
    // Clears the valid flag of tags, so TLV 0x11 is left out unless a test turns it on, and gives
    // unused points and padding a known value.
    std::memset(&m, 0, sizeof m);
    m.id = 0x01020304;
    m.mode = 5;
    m.shapes_valid = 1;
    m.n_shapes = 2;
    m.shapes[0].n_points = 1;
    m.shapes[0].points[0] = {1, 2};
    std::memcpy(m.shapes[0].name, "a", 2);
    m.shapes[1].n_points = 3;
    m.shapes[1].points[0] = {3, 4};
    m.shapes[1].points[1] = {5, 6};
    m.shapes[1].points[2] = {7, 8};
    std::memcpy(m.shapes[1].name, "bc", 3);
    return m;
}

struct EncodeCase {
    const char *name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(Msg &);
    uint32_t buf_len;
    Expect expect;
    uint32_t c_len = sizeof(Msg);
};

TEST_F(Diag, EncodeNamesEachFailure) {
    // The whole payload is kHead then TLV 0x10 holding shapes_value().
    const uint32_t whole = static_cast<uint32_t>(kHead.size() + 3 + shapes_value().size());
    // Room is chosen to run out at one exact place. With 14 + 35 = 49 bytes, the y at 47 would
    // need to reach 51; with 14, the header fits and the count does not; with 53, the last text
    // starts at 51 and needs 3 bytes. The roomy cases use 200, so the data is at fault there.
    // Unlike decode, a refused value gives ZEL_IDL_E_VALUE_CHECK whatever the check returned.
    const EncodeCase cases[] = {
        {"no room for a header", [](Msg &) {}, 2,
         {ZEL_IDL_E_NO_ROOM, ZEL_IDL_DIAG_TLV, 1, 0, kNone, {}, "no room for the TLV header"}},
        {"no room for the items, two aggregates deep", [](Msg &) {}, kValueAt + 35,
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, kValueAt + 33, {{0, 1}, {1, 2}},
          "no room for the items"}},
        {"no room for a prefix", [](Msg &) {}, kValueAt,
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, kValueAt, {},
          "no room for the length prefix"}},
        {"no room for a text", [](Msg &) {}, whole - 1,
         {ZEL_IDL_E_LENGTH, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, whole - 3, {{1, 1}},
          "no room for the text"}},
        {"count above bound, nested", [](Msg &m) { m.shapes[1].n_points = 4; }, 200,
         {ZEL_IDL_E_TOO_MANY, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, kValueAt + 12, {{0, 1}},
          "count is above its bound"}},
        {"text above bound", [](Msg &m) { std::memcpy(m.shapes[0].name, "abcde", 5); }, 200,
         {ZEL_IDL_E_TOO_MANY, ZEL_IDL_DIAG_ELEMENT, 0x10, 11, kValueAt + 10, {{1, 0}},
          "text is longer than its bound"}},
        {"value check refused", [](Msg &m) { m.mode = 99; }, 200,
         {ZEL_IDL_E_VALUE_CHECK, ZEL_IDL_DIAG_ELEMENT, 2, 7, 10, {},
          "a value check refused an item", 0}},
        {"value check refused, item of an array",
         [](Msg &m) {
             // Without the flag the optional TLV is not written and the bad tag would go
             // unnoticed.
             m.tags_valid = 1;
             m.n_tags = 3;
             m.tags[2] = 0xBAD;
         },
         200,
         {ZEL_IDL_E_VALUE_CHECK, ZEL_IDL_DIAG_ELEMENT, 0x11, whole, whole + 3, {},
          "a value check refused an item", 2}},
        {"structure too small", [](Msg &) {}, 200,
         {ZEL_IDL_E_NO_ROOM, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
          "C structure is smaller than the message's"},
         sizeof(Msg) - 1},
    };
    for (const EncodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case so that one change does not carry over into the next.
        Msg m = full_message();
        c.change(m);
        // Exactly as large as the room announced to the call, so a write past that room falls
        // outside the vector.
        std::vector<uint8_t> out(c.buf_len);
        // A marker unlike a real result: after a failure the diagnosing call must have left the
        // caller's length as it was.
        uint32_t plain_len = 77, diag_len = 77;
        const int32_t plain =
            zel_idl_message_encode(service, 0, kMsg, &m, c.c_len, out.data(), c.buf_len, &plain_len);
        zel_idl_diag d;
        const int32_t status = zel_idl_message_encode_diag(service, 0, kMsg, &m, c.c_len, out.data(),
                                                           c.buf_len, &diag_len, &d);
        EXPECT_EQ(status, plain);
        EXPECT_EQ(diag_len, 77u);
        expect_record(d, c.expect);
    }
}

TEST_F(Diag, EncodeArgumentsMessageAndSuccess) {
    Msg m = full_message();
    uint8_t out[128];
    uint32_t len = 0;
    zel_idl_diag d;
    EXPECT_EQ(zel_idl_message_encode_diag(service, 0, kMsg, &m, sizeof m, out, sizeof out, nullptr,
                                          &d),
              ZEL_IDL_E_ARGUMENT);
    expect_record(d, {ZEL_IDL_E_ARGUMENT, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
                      "payload length's destination is null"});
    EXPECT_EQ(zel_idl_message_encode_diag(service, 3, kMsg, &m, sizeof m, out, sizeof out, &len, &d),
              ZEL_IDL_E_ARGUMENT);
    expect_record(d, {ZEL_IDL_E_ARGUMENT, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
                      "service is null or kind is above 2"});
    EXPECT_EQ(zel_idl_message_encode_diag(service, 0, 99, &m, sizeof m, out, sizeof out, &len, &d),
              ZEL_IDL_E_NO_MESSAGE);
    expect_record(d, {ZEL_IDL_E_NO_MESSAGE, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
                      "no service of the chain holds the message"});
    ASSERT_EQ(zel_idl_message_encode_diag(service, 0, kMsg, &m, sizeof m, out, sizeof out, &len, &d),
              ZEL_IDL_OK);
    EXPECT_EQ(d.where, ZEL_IDL_DIAG_OK);
    EXPECT_EQ(d.check, nullptr);
    const Bytes expected = cat({kHead, tlv(0x10, shapes_value())});
    EXPECT_EQ(Bytes(out, out + len), expected);
    // Done last, because after it each call on this service fails with the revision error.
    service->table_revision = 0;
    EXPECT_EQ(zel_idl_message_encode_diag(service, 0, kMsg, &m, sizeof m, out, sizeof out, &len, &d),
              ZEL_IDL_E_REVISION);
    expect_record(d, {ZEL_IDL_E_REVISION, ZEL_IDL_DIAG_CALL, kNone, kNone, kNone, {},
                      "table revision is not one this library reads"});
}

// Random payloads, built from the message's own TLVs and from noise, whole
// or cut short: the diagnosing call always returns the plain call's status,
// decodes the same structure when it succeeds, and places every failure.
// (After a failure the failing TLV's fields may differ: the second walk
// takes a run of scalar members one by one.)
TEST_F(Diag, DecodeAgreesWithThePlainCallOnRandomPayloads) {
    std::mt19937 rng(20270103);
    // Gives 0 to n - 1. n must not be 0, which is why the callers below test for an empty vector
    // first or add to its size.
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    // TLVs whose lengths fit their values, the values whole, changed,
    // cut or lengthened; now and then noise, or the payload cut short.
    struct Piece {
        uint32_t type;
        Bytes value;
    };
    // Two pieces are meant to fail on their own: 99 is refused by the mode's check, and type 5 is
    // below 16 and not in the list. Types 1 and 2 become repeats when the payload already starts
    // with kHead.
    const Piece pieces[] = {{1, le32(7)},          {2, {5}},   {2, {99}}, {0x10, shapes_value()},
                            {0x11, {2, 1, 0, 2, 0}}, {0x20, {1}}, {5, {}}};
    for (int round = 0; round < 3000; ++round) {
        Bytes payload;
        // Three payloads in four start with both mandatory TLVs, so that many get past the
        // missing-TLV failure and reach the optional ones.
        if (pick(4) != 0) payload = kHead;
        for (uint32_t n = pick(4); n != 0; --n) {
            if (pick(8) == 0) {
                Bytes noise(pick(8));
                for (uint8_t &b : noise) b = static_cast<uint8_t>(pick(256));
                payload = cat({payload, noise});
                continue;
            }
            // The argument must equal the number of entries in pieces.
            const Piece &piece = pieces[pick(7)];
            Bytes v = piece.value;
            if (!v.empty() && pick(2) == 0) {
                // Two changes in three write a number from 0 to 5, close to the bounds of the
                // counts and texts, where a random byte would mostly be far too large.
                v[pick(static_cast<uint32_t>(v.size()))] = static_cast<uint8_t>(pick(3) == 0 ? pick(256) : pick(6));
            }
            // Gives 0 to size + 2 bytes, new ones being zero. The header is made afterwards and so
            // agrees with the new length.
            if (pick(3) == 0) v.resize(pick(static_cast<uint32_t>(v.size() + 3)));
            payload = cat({payload, tlv(piece.type, v)});
        }
        // Cuts the finished payload, leaving 0 to size - 1 bytes, so here a TLV's length can run
        // past the end.
        if (!payload.empty() && pick(10) == 0) payload.resize(pick(static_cast<uint32_t>(payload.size())));
        const uint32_t len = static_cast<uint32_t>(payload.size());
        Msg a, b;
        // Both structures start with the same bytes, so what decoding leaves untouched, such as
        // padding or absent optional fields, compares equal in the memcmp below.
        std::memset(&a, 0x5C, sizeof a);
        std::memset(&b, 0x5C, sizeof b);
        const int32_t plain = zel_idl_message_decode(service, 0, kMsg, payload.data(), len, &a, sizeof a);
        zel_idl_diag d;
        const int32_t status =
            zel_idl_message_decode_diag(service, 0, kMsg, payload.data(), len, &b, sizeof b, &d);
        ASSERT_EQ(status, plain) << "round " << round;
        ASSERT_EQ(d.status, plain);
        if (plain == ZEL_IDL_OK) {
            ASSERT_EQ(d.where, ZEL_IDL_DIAG_OK);
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "round " << round;
        } else {
            ASSERT_NE(d.where, ZEL_IDL_DIAG_UNKNOWN) << "round " << round;
            ASSERT_NE(d.check, nullptr);
            if (d.tlv_offset != kNone) {
                // Strictly less, since a TLV that is named has at least one byte in the payload.
                ASSERT_LT(d.tlv_offset, len);
            }
            if (d.offset != kNone) {
                // May equal len: an empty value at the very end fails at the place where its first
                // byte would have been.
                ASSERT_LE(d.offset, len);
            }
        }
    }
}

TEST_F(Diag, EncodeAgreesWithThePlainCallOnRandomStructures) {
    std::mt19937 rng(31);
    auto pick = [&rng](uint32_t n) { return static_cast<uint32_t>(rng() % n); };
    for (int round = 0; round < 3000; ++round) {
        Msg m = full_message();
        m.mode = pick(8) == 0 ? 99 : 5;
        m.shapes_valid = static_cast<uint8_t>(pick(4) != 0);
        // 0 to 3 against a bound of 2, so the count is sometimes one too many. n_points and n_tags
        // below go to 4 against 3 in the same way.
        m.n_shapes = pick(4);
        for (Shape &s : m.shapes) {
            s.n_points = pick(5);
            const uint32_t chars = pick(6);  // 5 leaves no NUL within the field
            std::memset(s.name, 0, sizeof s.name);
            std::memset(s.name, 'x', chars);
        }
        m.tags_valid = static_cast<uint8_t>(pick(2));
        m.n_tags = pick(5);
        // Up to 89 bytes. The largest legal payload is 11 + (3 + 1 + 2 * 30) + (3 + 1 + 6) = 85,
        // so even that one sometimes fits, while small rooms fail at many different places.
        const uint32_t buf_len = pick(90);
        // The extra byte keeps data() a real pointer when buf_len is 0; an empty vector may return
        // null.
        std::vector<uint8_t> out(buf_len + 1);
        uint32_t len = 0;
        const int32_t plain = zel_idl_message_encode(service, 0, kMsg, &m, sizeof m, out.data(),
                                                     buf_len, &len);
        zel_idl_diag d;
        const int32_t status = zel_idl_message_encode_diag(service, 0, kMsg, &m, sizeof m, out.data(),
                                                           buf_len, &len, &d);
        ASSERT_EQ(status, plain) << "round " << round;
        if (plain == ZEL_IDL_OK) {
            ASSERT_EQ(d.where, ZEL_IDL_DIAG_OK);
        } else {
            ASSERT_NE(d.where, ZEL_IDL_DIAG_UNKNOWN) << "round " << round;
            ASSERT_NE(d.check, nullptr);
            if (d.offset != kNone) {
                // May equal buf_len, when the room ends just where the next item would start.
                ASSERT_LE(d.offset, buf_len);
            }
        }
    }
}

}  // namespace
