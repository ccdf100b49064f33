// Encoding a C structure and decoding the payload gives back the same
// structure, and encoding that again gives the same bytes. The structures
// are laid out by the compiler, as a generated header would be, and cover
// every element shape: scalars, enums, texts, wide texts, fixed and
// variable arrays with each count form, nested aggregates and split arrays.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

#include "fixtures.hpp"
#include "zel_idl.h"

namespace {

using namespace zel::fx;

// Describes C structures to the library through descriptor lists, then sends filled instances
// through encode, decode and encode again. SetUp registers the nested types first, because later
// descriptors refer to them by the index add_type returned, then adds both messages and takes the
// finished service last. Each test clears a structure, fills it and hands it to expect_round_trip.
// The comparison covers whole structures, so whatever the payload does not carry has to be zero in
// the original.
struct Point {
    int32_t x;
    int32_t y;
};
// Registered twice in SetUp, as label and as note; the two differ only in where the length of text
// comes from.
struct Label {
    uint8_t kind;
    char text[9];  // up to 8 characters
};
struct Shape {
    uint32_t n_points;
    Point points[4];
    Label label;
    uint16_t flags;
};
struct Split {  // the count travels apart from the values, with tag between
    uint32_t n_values;
    uint8_t tag;
    uint16_t values[6];
};
// Each optional member has its valid byte ahead of it, and a variable array its count as well.
// SetUp passes both as distances back from the data, so they must stay in front of it.
struct Request {
    uint32_t id;
    int32_t mode;  // one-byte enum
    uint8_t name_valid;
    char name[17];
    uint8_t shapes_valid;
    uint32_t n_shapes;
    Shape shapes[3];
    uint8_t title_valid;
    // Twelve units at most, plus one for the terminator.
    uint16_t title[13];
    uint8_t stamp_valid;
    uint64_t stamp;
    uint8_t codes_valid;
    uint32_t n_codes;
    int32_t codes[5];  // two-byte enums
    uint8_t split_valid;
    Split split;
    uint8_t blob_valid;
    uint32_t n_blob;
    // 300 elements don't fit a one-byte count, hence ZEL_IDL_F_COUNT16 in the descriptor.
    uint8_t blob[300];
    uint8_t big_valid;
    uint32_t n_big;
    uint32_t big[4];
    uint8_t level_valid;
    int32_t level;  // unsigned two-byte enum
    uint8_t tail_valid;
    uint32_t n_tail;
    uint16_t tail[8];  // counted by the TLV's length
    uint8_t note_valid;
    Label note;  // its text is the last member, counted by the TLV's length
};
struct Response {
    uint16_t result[2];  // the standard response: result, error
    uint8_t extra_valid;
    uint32_t extra;
};

#define AT(type, field) static_cast<uint32_t>(offsetof(type, field))
// The member named first must be declared first, or the unsigned subtraction wraps to a huge
// distance. GAP(Shape, n_points, points) is 4, the size of the count.
#define GAP(type, from, to) (AT(type, to) - AT(type, from))

class RoundTrip : public testing::Test {
  protected:
    void SetUp() override {
        uint32_t point = tt.add_type(sizeof(Point), members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                                                             desc(plain(ZEL_IDL_T_PLAIN_4, 4))}));
        uint32_t label = tt.add_type(sizeof(Label), members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                                             desc(string(AT(Label, text), 8))}));
        uint32_t note = tt.add_type(
            sizeof(Label), members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                                    desc(string(AT(Label, text), 8, ZEL_IDL_F_COUNT_FROM_TLV))}));
        // n_points gets no descriptor of its own; it is reached through its distance from points.
        uint32_t shape = tt.add_type(
            sizeof(Shape),
            members({desc(struct_array(AT(Shape, points), struct_ref(0, point), 4,
                                       GAP(Shape, n_points, points))),
                     desc(structure(AT(Shape, label), struct_ref(0, label))),
                     desc(plain(ZEL_IDL_T_PLAIN_2, AT(Shape, flags)))}));
        // The count takes 4 bytes, tag 1 and alignment 1 more, so values starts at offset 6 and
        // the gap is 6.
        uint32_t split_gap = GAP(Split, n_values, values);
        // The array is listed twice, once for its count and once for its values, with tag between
        // them. Both entries need the same offset, bound and gap, since they describe one array.
        uint32_t split = tt.add_type(
            sizeof(Split),
            members({desc(var_array(ZEL_IDL_T_PLAIN_2, AT(Split, values), 6, split_gap,
                                    ZEL_IDL_F_SPLIT_COUNT)),
                     desc(plain(ZEL_IDL_T_PLAIN_1, AT(Split, tag))),
                     desc(var_array(ZEL_IDL_T_PLAIN_2, AT(Split, values), 6, split_gap,
                                    ZEL_IDL_F_SPLIT_DATA))}));
        Elem level = plain(ZEL_IDL_T_ENUM_2, AT(Request, level));
        // Without this flag the two-byte value 65535 would come back sign-extended, as -1.
        level.flags |= ZEL_IDL_F_UNSIGNED;
        TlvList request;
        // Mandatory entries go before the optional ones, because the mandatory check ends at the
        // first optional entry. The types need not ascend: 0xFE stands before 0x21.
        request.mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, AT(Request, id))))
            .mandatory(2, desc(plain(ZEL_IDL_T_ENUM_1, AT(Request, mode))))
            .optional(0x10, GAP(Request, name_valid, name), desc(string(AT(Request, name), 16)))
            .optional(0x11, GAP(Request, shapes_valid, shapes),
                      desc(struct_array(AT(Request, shapes), struct_ref(0, shape), 3,
                                        GAP(Request, n_shapes, shapes))))
            .optional(0x12, GAP(Request, title_valid, title),
                      desc(wide_string(AT(Request, title), 12)))
            .optional(0x13, GAP(Request, stamp_valid, stamp),
                      desc(plain(ZEL_IDL_T_PLAIN_8, AT(Request, stamp))))
            .optional(0x14, GAP(Request, codes_valid, codes),
                      desc(var_array(ZEL_IDL_T_ENUM_2, AT(Request, codes), 5,
                                     GAP(Request, n_codes, codes))))
            .optional(0x15, GAP(Request, split_valid, split),
                      desc(structure(AT(Request, split), struct_ref(0, split))))
            .optional(0x16, GAP(Request, blob_valid, blob),
                      desc(var_array(ZEL_IDL_T_PLAIN_1, AT(Request, blob), 300,
                                     GAP(Request, n_blob, blob), ZEL_IDL_F_COUNT16)))
            .optional(0x17, GAP(Request, big_valid, big),
                      desc(var_array(ZEL_IDL_T_PLAIN_4, AT(Request, big), 4,
                                     GAP(Request, n_big, big), ZEL_IDL_F_COUNT32)))
            .optional(0x20, GAP(Request, level_valid, level), desc(level))
            .optional(0xFE, GAP(Request, tail_valid, tail),
                      desc(var_array(ZEL_IDL_T_PLAIN_2, AT(Request, tail), 8,
                                     GAP(Request, n_tail, tail), ZEL_IDL_F_COUNT_FROM_TLV)))
            .optional(0x21, GAP(Request, note_valid, note),
                      desc(structure(AT(Request, note), struct_ref(0, note))));
        svc.message(0, 1, 0, tt.add_message(sizeof(Request), request.bytes()), 2048);
        // Shares id 1 with the request, so the kind alone tells the two messages apart in
        // expect_round_trip.
        svc.message(1, 1, 0,
                    tt.add_message(sizeof(Response),
                                   TlvList()
                                       .mandatory(2, desc(fixed_array(ZEL_IDL_T_PLAIN_2, 0, 2)))
                                       .optional(0x10, GAP(Response, extra_valid, extra),
                                                 desc(plain(ZEL_IDL_T_PLAIN_4,
                                                            AT(Response, extra))))
                                       .bytes()));
        service = svc.object();
    }

    // Encodes, decodes into a structure full of junk, compares, encodes again.
    template <typename T>
    void expect_round_trip(const T &original, uint32_t kind) {
        std::vector<uint8_t> wire(4096);
        uint32_t len = 0;
        // A failed ASSERT leaves only this helper; the calling test goes on with its next case.
        ASSERT_EQ(zel_idl_message_encode(service, kind, 1, &original, sizeof original, wire.data(),
                                         static_cast<uint32_t>(wire.size()), &len),
                  0);
        wire.resize(len);
        T decoded;
        // Junk in place of zeros shows that decoding itself clears padding, absent members and
        // unused array elements.
        std::memset(&decoded, 0x5C, sizeof decoded);
        ASSERT_EQ(zel_idl_message_decode(service, kind, 1, wire.data(), len, &decoded,
                                         sizeof decoded),
                  0);
        const auto *a = reinterpret_cast<const uint8_t *>(&decoded);
        const auto *b = reinterpret_cast<const uint8_t *>(&original);
        EXPECT_EQ(std::vector<uint8_t>(a, a + sizeof decoded), std::vector<uint8_t>(b, b + sizeof original));
        std::vector<uint8_t> again(4096);
        uint32_t again_len = 0;
        ASSERT_EQ(zel_idl_message_encode(service, kind, 1, &decoded, sizeof decoded, again.data(),
                                         static_cast<uint32_t>(again.size()), &again_len),
                  0);
        // Cutting both buffers to their reported lengths makes the comparison cover the length as
        // well as the bytes.
        again.resize(again_len);
        EXPECT_EQ(again, wire);
    }

    TypeTable tt;
    Service svc{6, tt};
    const zel_idl_service_object *service = nullptr;
};

// Structures start cleared, padding and unused tails included, so that a
// decoded structure can be compared byte for byte.
Request cleared_request() {
    Request r;
    // memset reaches the padding too, which initialising the members need not do.
    std::memset(&r, 0, sizeof r);
    return r;
}

// Expects a cleared structure: terminators and unused elements are never written here. scale
// changes only the x coordinates and the blob, whose bytes wrap at 256: with scale 3, blob[100] is
// 300 - 256 = 44.
void fill_everything(Request &r, uint32_t scale) {
    r.id = 0xDEADBEEF;
    r.mode = -7;
    r.name_valid = 1;
    std::memcpy(r.name, "sixteen-chars-ok", 16);
    r.shapes_valid = 1;
    r.n_shapes = 3;
    for (uint32_t s = 0; s < 3; ++s) {
        Shape &sh = r.shapes[s];
        // The shapes get 4, 3 and 2 points, so one is at the bound and two leave elements that
        // must stay zero.
        sh.n_points = 4 - s;
        for (uint32_t p = 0; p < sh.n_points; ++p) sh.points[p] = {-static_cast<int32_t>(p * scale), 7};
        sh.label.kind = static_cast<uint8_t>(s);
        // An empty text, one of middle length and one at the bound of 8.
        static const char *const texts[] = {"", "label", "8 chars!"};
        std::memcpy(sh.label.text, texts[s], std::strlen(texts[s]));
        sh.flags = static_cast<uint16_t>(0xF00F + s);
    }
    r.title_valid = 1;
    for (uint16_t i = 0; i < 12; ++i) r.title[i] = static_cast<uint16_t>(0x3040 + i);
    r.stamp_valid = 1;
    r.stamp = 0x0123456789ABCDEFull;
    r.codes_valid = 1;
    r.n_codes = 5;
    // Both ends of the signed two-byte range, to check the sign extension into the four-byte
    // members.
    int32_t codes[5] = {-32768, -1, 0, 1, 32767};
    std::memcpy(r.codes, codes, sizeof codes);
    r.split_valid = 1;
    r.split.n_values = 6;
    r.split.tag = 0x7E;
    for (uint16_t i = 0; i < 6; ++i) r.split.values[i] = static_cast<uint16_t>(i * 1000);
    r.blob_valid = 1;
    r.n_blob = 300;
    for (uint32_t i = 0; i < 300; ++i) r.blob[i] = static_cast<uint8_t>(i * scale);
    r.big_valid = 1;
    r.n_big = 4;
    for (uint32_t i = 0; i < 4; ++i) r.big[i] = 0xFFFFFFF0u + i;
    r.level_valid = 1;
    r.level = 65535;
    r.tail_valid = 1;
    r.n_tail = 8;
    for (uint16_t i = 0; i < 8; ++i) r.tail[i] = static_cast<uint16_t>(0xA000 + i);
    r.note_valid = 1;
    r.note.kind = 9;
    // Seven characters where eight would fit, so the length has to be worked out from the TLV and
    // can't be taken from the bound.
    std::memcpy(r.note.text, "the end", 7);
}

TEST_F(RoundTrip, Requests) {
    struct {
        const char *name;
        std::function<void(Request &)> fill;
    } cases[] = {
        {"mandatory_only", [](Request &r) { r.id = 1; r.mode = 127; }},
        {"everything_at_its_bound", [](Request &r) { fill_everything(r, 3); }},
        {"optional_present_but_empty",
         [](Request &r) {
             // The valid bytes are set while counts and texts stay zero, so presence must survive
             // without any content. stamp and level are left out because a scalar has no empty
             // form.
             r.mode = -128;
             r.name_valid = r.shapes_valid = r.title_valid = r.codes_valid = 1;
             r.split_valid = r.blob_valid = r.big_valid = r.tail_valid = r.note_valid = 1;
         }},
        {"some_present",
         [](Request &r) {
             fill_everything(r, 1);
             // An absent member is not sent, so its old data has to be zeroed as well or the
             // comparison with the decoded structure would fail.
             r.name_valid = r.split_valid = r.tail_valid = 0;
             std::memset(r.name, 0, sizeof r.name);
             std::memset(&r.split, 0, sizeof r.split);
             r.n_tail = 0;
             std::memset(r.tail, 0, sizeof r.tail);
             r.n_shapes = 1;
             // Clears shapes[1] and shapes[2], which lie beyond the new count of 1.
             std::memset(&r.shapes[1], 0, 2 * sizeof(Shape));
             r.n_blob = 1;
             std::memset(r.blob + 1, 0, 299);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Request r = cleared_request();
        c.fill(r);
        expect_round_trip(r, 0);
    }
}

TEST_F(RoundTrip, Responses) {
    // A non-zero result is plain data to the decoder: it still returns 0 and still delivers the
    // optional member.
    for (uint16_t result : {0, 1}) {
        Response r;
        // Three padding bytes follow extra_valid, and the byte comparison includes them.
        std::memset(&r, 0, sizeof r);
        r.result[0] = result;
        r.result[1] = 0x0203;
        r.extra_valid = 1;
        r.extra = 42;
        expect_round_trip(r, 1);
    }
}

}  // namespace
