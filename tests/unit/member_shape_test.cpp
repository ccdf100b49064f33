// Arrays of aggregates whose member list has a shape the walkers read once
// for all items (scalars back to back, a short text, or both), next to
// lists that only look as if they might: each must encode and decode
// exactly as the diagnosing calls, which take every member one by one, do.
// Random structures, buffer lengths and payloads; then the failures at an
// item in the middle of the array, one case each.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "zel_idl.h"
#include "zel_idl_diag.h"

namespace {

using namespace zel::fx;

struct Item {
    uint32_t id;
    uint16_t flags;
    uint8_t kind;
    char label[6];  // up to 5 characters
};
constexpr uint32_t kItems = 6;
struct Msg {
    uint32_t n_items;
    Item items[kItems];
};

#define AT(type, field) static_cast<uint32_t>(offsetof(type, field))

struct List {
    const char *name;
    std::vector<Bytes> members;
    // A text without VARLEN (which the verifier refuses) travels without its
    // prefix and is decoded as its bound of characters: only the safety of
    // decoding it is tested.
    bool round_trips = true;
};

Bytes id() { return desc(plain(ZEL_IDL_T_PLAIN_4, AT(Item, id))); }
Bytes flags() { return desc(plain(ZEL_IDL_T_PLAIN_2, AT(Item, flags))); }
Bytes kind() { return desc(plain(ZEL_IDL_T_PLAIN_1, AT(Item, kind))); }
Bytes label() { return desc(string(AT(Item, label), 5)); }

const List kLists[] = {
    {"scalars then a text", {id(), flags(), kind(), label()}},
    {"scalars", {id(), flags(), kind()}},
    {"a text", {label()}},
    {"one scalar", {flags()}},
    {"scalars then a fixed text", {id(), flags(), kind(), desc(fixed_text(AT(Item, label), 5))}, false},
    {"scalars with a gap", {id(), kind()}},
    {"a text then a scalar", {label(), id()}},
    {"scalars, a text, a scalar", {id(), flags(), label(), kind()}},
};

// Message 1 of each list's service holds the whole structure; message 2
// stops 3 bytes into item 4, so that the decoder's place test fails there,
// or wherever the test says.
constexpr uint16_t kWhole = 1, kCut = 2;
constexpr uint32_t kCutSize = AT(Msg, items) + 4 * sizeof(Item) + 3;

struct Tables {
    TypeTable tt;
    Service svc{6, tt};
    const zel_idl_service_object *service = nullptr;

    explicit Tables(const List &list, uint32_t cut_size = kCutSize) {
        Bytes elements;
        for (const Bytes &m : list.members) elements.insert(elements.end(), m.begin(), m.end());
        elements.push_back(ZEL_IDL_END_OF_STRUCT);
        const uint32_t item = tt.add_type(sizeof(Item), elements);
        const Bytes tlvs = TlvList()
                               .mandatory(1, desc(struct_array(AT(Msg, items), struct_ref(0, item),
                                                               kItems, AT(Msg, items))))
                               .bytes();
        svc.message(0, kWhole, 0, tt.add_message(sizeof(Msg), tlvs), 512);
        svc.message(0, kCut, 0, tt.add_message(cut_size, tlvs), 512);
        service = svc.object();
    }
};

Msg random_message(std::mt19937 &rng, uint32_t n) {
    Msg m;
    std::memset(&m, 0, sizeof m);
    m.n_items = n;
    for (Item &it : m.items) {
        it.id = static_cast<uint32_t>(rng());
        it.flags = static_cast<uint16_t>(rng());
        it.kind = static_cast<uint8_t>(rng());
        const uint32_t chars = rng() % 12 == 0 ? 6 : rng() % 6;  // 6 leaves no NUL
        std::memset(it.label, 'a' + static_cast<int>(rng() % 26), chars);
    }
    return m;
}

class MemberShape : public testing::TestWithParam<List> {
  protected:
    Tables t{GetParam()};
};

// Structures of every count, texts now and then over their bound, buffers
// of every length up to the payload's: the statuses agree, and so do the
// payloads on success; the payload decodes back to a structure that
// encodes to it again, alike by both decoders.
TEST_P(MemberShape, EncodesAndDecodesAsMemberByMember) {
    std::mt19937 rng(20270104);
    for (int round = 0; round < 400; ++round) {
        const Msg m = random_message(rng, rng() % (kItems + 1));
        std::vector<uint8_t> full(512);
        uint32_t full_len = 0;
        zel_idl_diag d;
        const int32_t status =
            zel_idl_message_encode(t.service, 0, kWhole, &m, sizeof m, full.data(), 512, &full_len);
        ASSERT_EQ(zel_idl_message_encode_diag(t.service, 0, kWhole, &m, sizeof m, full.data(), 512,
                                              &full_len, &d),
                  status);
        for (uint32_t len = 0; len <= (status == ZEL_IDL_OK ? full_len : 40); ++len) {
            std::vector<uint8_t> a(len + 1, 0xA5), b(len + 1, 0x5A);
            uint32_t a_len = 0, b_len = 0;
            const int32_t plain =
                zel_idl_message_encode(t.service, 0, kWhole, &m, sizeof m, a.data(), len, &a_len);
            ASSERT_EQ(zel_idl_message_encode_diag(t.service, 0, kWhole, &m, sizeof m, b.data(), len,
                                                  &b_len, &d),
                      plain)
                << "round " << round << ", buffer " << len;
            if (status == ZEL_IDL_OK) {
                ASSERT_EQ(plain == ZEL_IDL_OK, len == full_len) << "round " << round;
            }
            ASSERT_EQ(a[len], 0xA5) << "a byte past the buffer was written";
            if (plain == ZEL_IDL_OK) {
                ASSERT_EQ(a_len, full_len);
                ASSERT_EQ(std::memcmp(a.data(), b.data(), len), 0) << "round " << round;
            }
        }
        if (status != ZEL_IDL_OK || !GetParam().round_trips) continue;
        Msg x, y;
        std::memset(&x, 0x5C, sizeof x);
        std::memset(&y, 0x5C, sizeof y);
        ASSERT_EQ(zel_idl_message_decode(t.service, 0, kWhole, full.data(), full_len, &x, sizeof x),
                  ZEL_IDL_OK);
        ASSERT_EQ(zel_idl_message_decode_diag(t.service, 0, kWhole, full.data(), full_len, &y,
                                              sizeof y, &d),
                  ZEL_IDL_OK);
        ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << "round " << round;
        std::vector<uint8_t> again(512);
        uint32_t again_len = 0;
        ASSERT_EQ(zel_idl_message_encode(t.service, 0, kWhole, &x, sizeof x, again.data(), 512,
                                         &again_len),
                  ZEL_IDL_OK);
        ASSERT_EQ(again_len, full_len);
        ASSERT_EQ(std::memcmp(again.data(), full.data(), full_len), 0) << "round " << round;
    }
}

// Good payloads with a byte changed (a count, a length prefix, a character)
// or their value cut short, the TLV's length set to fit: the statuses agree,
// and the structures on success, into the whole structure and the cut one.
TEST_P(MemberShape, DecodesChangedPayloadsAsMemberByMember) {
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        Msg m = random_message(rng, rng() % (kItems + 1));
        for (Item &it : m.items) it.label[5] = 0;
        std::vector<uint8_t> p(512);
        uint32_t len = 0;
        ASSERT_EQ(zel_idl_message_encode(t.service, 0, kWhole, &m, sizeof m, p.data(), 512, &len),
                  ZEL_IDL_OK);
        p.resize(len);
        if (!GetParam().round_trips) p.resize(3 + rng() % 64, static_cast<uint8_t>(rng()));
        const uint32_t value_len = len - 3;
        if (rng() % 3 == 0) {
            p.resize(3 + rng() % (value_len + 1));
        } else if (value_len != 0) {
            const uint32_t at = 3 + rng() % value_len;
            p[at] = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % 8);
        }
        const uint32_t cut_len = static_cast<uint32_t>(p.size()) - 3;
        p[1] = static_cast<uint8_t>(cut_len), p[2] = static_cast<uint8_t>(cut_len >> 8);
        for (uint16_t msg : {kWhole, kCut}) {
            const uint32_t c_len = msg == kWhole ? sizeof(Msg) : kCutSize;
            Msg x, y;
            std::memset(&x, 0x5C, sizeof x);
            std::memset(&y, 0x5C, sizeof y);
            zel_idl_diag d;
            const int32_t plain = zel_idl_message_decode(
                t.service, 0, msg, p.data(), static_cast<uint32_t>(p.size()), &x, c_len);
            ASSERT_EQ(zel_idl_message_decode_diag(t.service, 0, msg, p.data(),
                                                  static_cast<uint32_t>(p.size()), &y, c_len, &d),
                      plain)
                << "round " << round << ", message " << msg;
            if (plain == ZEL_IDL_OK) {
                ASSERT_EQ(std::memcmp(&x, &y, c_len), 0) << "round " << round;
            }
            const uint8_t *tail = reinterpret_cast<const uint8_t *>(&x) + c_len;
            for (size_t i = 0; i < sizeof x - c_len; ++i) {
                ASSERT_EQ(tail[i], 0x5C) << "a byte past the structure was written";
            }
        }
    }
}

// Structures that end anywhere from inside the next-to-last item to past
// the last, around the place where the last item holds the list's largest
// stores: a walk that proves every place once must decode exactly as the
// one that tests each store, write nothing past the structure, and succeed
// wherever the whole last item fits.
TEST_P(MemberShape, DecodesIntoStructuresEndingInTheLastItems) {
    std::mt19937 rng(31);
    const uint32_t label_end = AT(Item, label) + sizeof(Item::label);
    for (uint32_t c_len = AT(Msg, items) + (kItems - 2) * sizeof(Item) + 5; c_len <= sizeof(Msg);
         ++c_len) {
        Tables cut{GetParam(), c_len};
        for (int round = 0; round < 12; ++round) {
            Msg m = random_message(rng, kItems);
            for (Item &it : m.items) it.label[5] = 0;
            // The last item's text full, short or empty.
            const uint32_t chars = round % 3 == 0 ? 5 : static_cast<uint32_t>(round % 3 - 1) * 2;
            std::memset(m.items[kItems - 1].label, 0, sizeof(Item::label));
            std::memset(m.items[kItems - 1].label, 'q', chars);
            std::vector<uint8_t> p(512);
            uint32_t len = 0;
            ASSERT_EQ(
                zel_idl_message_encode(cut.service, 0, kWhole, &m, sizeof m, p.data(), 512, &len),
                ZEL_IDL_OK);
            Msg x, y;
            std::memset(&x, 0x5C, sizeof x);
            std::memset(&y, 0x5C, sizeof y);
            zel_idl_diag d;
            const int32_t plain =
                zel_idl_message_decode(cut.service, 0, kCut, p.data(), len, &x, c_len);
            ASSERT_EQ(
                zel_idl_message_decode_diag(cut.service, 0, kCut, p.data(), len, &y, c_len, &d),
                plain)
                << "structure of " << c_len << " bytes, round " << round;
            const uint8_t *tail = reinterpret_cast<const uint8_t *>(&x) + c_len;
            for (size_t i = 0; i < sizeof x - c_len; ++i) {
                ASSERT_EQ(tail[i], 0x5C) << "a byte past the structure was written";
            }
            // Every member lies inside the structure when the last item's
            // furthest store does; a text that is sent stores its NUL. (A
            // fixed text's payload does not decode back.)
            if (GetParam().round_trips &&
                c_len >= AT(Msg, items) + (kItems - 1) * sizeof(Item) + label_end) {
                ASSERT_EQ(plain, ZEL_IDL_OK) << "structure of " << c_len << " bytes";
            }
            if (plain == ZEL_IDL_OK) {
                ASSERT_EQ(std::memcmp(&x, &y, c_len), 0) << "structure of " << c_len << " bytes";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, MemberShape, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<List> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c != 0; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// Item 3 of five breaks a rule; every earlier item is fine. Lists that read
// as scalars then a text.
TEST(MemberShapeFailure, AtAnItemInTheMiddle) {
    Tables t{kLists[0]};
    Msg m;
    std::memset(&m, 0, sizeof m);
    m.n_items = 5;
    for (Item &it : m.items) std::memcpy(it.label, "abc", 3);
    std::vector<uint8_t> p(512);
    uint32_t len = 0;
    ASSERT_EQ(zel_idl_message_encode(t.service, 0, kWhole, &m, sizeof m, p.data(), 512, &len),
              ZEL_IDL_OK);
    const uint32_t item_wire = 7 + 1 + 3;  // the scalars, the prefix, the characters
    ASSERT_EQ(len, 3 + 1 + 5 * item_wire);

    // A text without its NUL.
    Msg over = m;
    std::memset(over.items[3].label, 'z', sizeof over.items[3].label);
    EXPECT_EQ(zel_idl_message_encode(t.service, 0, kWhole, &over, sizeof over, p.data(), 512, &len),
              ZEL_IDL_E_TOO_MANY);
    // Room that ends inside item 3's text.
    const uint32_t short_len = 3 + 1 + 3 * item_wire + 9;
    EXPECT_EQ(
        zel_idl_message_encode(t.service, 0, kWhole, &m, sizeof m, p.data(), short_len, &len),
        ZEL_IDL_E_LENGTH);

    ASSERT_EQ(zel_idl_message_encode(t.service, 0, kWhole, &m, sizeof m, p.data(), 512, &len),
              ZEL_IDL_OK);
    p.resize(len);
    Msg x;
    // Item 3's length prefix above the text's bound.
    Bytes prefix = p;
    prefix[4 + 3 * item_wire + 7] = 6;
    EXPECT_EQ(zel_idl_message_decode(t.service, 0, kWhole, prefix.data(), len, &x, sizeof x),
              ZEL_IDL_E_TOO_MANY);
    // A value that ends inside item 3's scalars.
    Bytes cut(p.begin(), p.begin() + 4 + 3 * item_wire + 2);
    cut[1] = static_cast<uint8_t>(cut.size() - 3), cut[2] = 0;
    EXPECT_EQ(zel_idl_message_decode(t.service, 0, kWhole, cut.data(),
                                     static_cast<uint32_t>(cut.size()), &x, sizeof x),
              ZEL_IDL_E_LENGTH);
    // A structure that ends inside item 4: items 0 to 3 are decoded first.
    std::memset(&x, 0x5C, sizeof x);
    EXPECT_EQ(zel_idl_message_decode(t.service, 0, kCut, p.data(), len, &x, kCutSize),
              ZEL_IDL_E_LENGTH);
    EXPECT_STREQ(x.items[3].label, "abc");
}

// Runs of every size the short copy has a path for and past them, texts
// of bounds on both sides of each edge of the straight NUL search, alone
// and together: each list encodes as the diagnosing call does, into
// buffers of every length up to room for every item at its largest, and
// decodes back alike by both decoders. A walk of many items with room for
// its largest items writes without testing the room, its copies and
// search chosen once for the walk; one byte less and it tests as it goes.
struct SizedList {
    uint32_t run;   // bytes of back-to-back scalars, 0 for none
    int32_t bound;  // the text's bound, -1 for no text
};

const SizedList kSizedLists[] = {
    {1, -1},  {2, -1},  {3, -1},  {4, -1},  {5, -1},  {7, -1},  {8, -1},  {9, -1},
    {15, -1}, {16, -1}, {17, -1}, {24, -1}, {0, 0},   {0, 2},   {0, 3},   {0, 4},
    {0, 6},   {0, 7},   {0, 8},   {0, 11},  {0, 12},  {0, 15},  {0, 16},  {0, 31},
    {0, 40},  {1, 15},  {2, 2},   {3, 7},   {4, 3},   {5, 31},  {7, 15},  {8, 6},
    {9, 16},  {16, 12}, {17, 15}, {24, 8},
};

TEST(MemberShapeSizes, EveryRunAndBoundAsMemberByMember) {
    constexpr uint32_t kCount = 6;
    std::mt19937 rng(4096);
    for (const SizedList &c : kSizedLists) {
        const uint32_t text_size = c.bound < 0 ? 0 : static_cast<uint32_t>(c.bound) + 1;
        const uint32_t stride = c.run + text_size;
        Bytes elements;
        for (uint32_t at = 0, left = c.run; left != 0;) {
            const uint32_t type = left >= 8 ? 3 : left >= 4 ? 2 : left >= 2 ? 1 : 0;
            const Bytes d = desc(plain(ZEL_IDL_T_PLAIN_1 + type, at));
            elements.insert(elements.end(), d.begin(), d.end());
            at += 1u << type, left -= 1u << type;
        }
        if (c.bound >= 0) {
            const Bytes d = desc(string(c.run, static_cast<uint32_t>(c.bound)));
            elements.insert(elements.end(), d.begin(), d.end());
        }
        elements.push_back(ZEL_IDL_END_OF_STRUCT);
        TypeTable tt;
        const uint32_t item = tt.add_type(stride, elements);
        const uint32_t c_size = 4 + kCount * stride;
        Service svc{6, tt};
        const Bytes array = desc(struct_array(4, struct_ref(0, item), kCount, 4));
        svc.message(0, 1, 0, tt.add_message(c_size, TlvList().mandatory(1, array).bytes()));
        const zel_idl_service_object *service = svc.object();
        const uint32_t largest = c.run + (c.bound < 0 ? 0 : 1 + static_cast<uint32_t>(c.bound));
        const std::string name = "run " + std::to_string(c.run) + ", bound " +
                                 std::to_string(c.bound);
        for (int round = 0; round < 40; ++round) {
            Bytes m(c_size, 0);
            const uint32_t n = round < 4 ? kCount : 4 + rng() % (kCount - 3);
            std::memcpy(m.data(), &n, 4);
            for (uint32_t i = 0; i < kCount; ++i) {
                uint8_t *it = m.data() + 4 + i * stride;
                for (uint32_t b = 0; b < c.run; ++b) it[b] = static_cast<uint8_t>(rng());
                if (c.bound < 0) continue;
                // Every text at its bound in the first rounds; now and then
                // one with no NUL.
                const uint32_t chars = round < 4 ? text_size - 1
                                       : rng() % 16 == 0 ? text_size
                                                         : rng() % text_size;
                std::memset(it + c.run, 'a' + static_cast<int>(rng() % 26), chars);
            }
            const uint32_t most = 3 + 1 + n * largest;
            std::vector<uint8_t> full(most + 1);
            uint32_t full_len = 0;
            zel_idl_diag d;
            const int32_t status =
                zel_idl_message_encode(service, 0, 1, m.data(), c_size, full.data(), most,
                                       &full_len);
            // Texts at their bound in the first rounds: every item at its
            // largest, which fills the room exactly.
            if (round < 4) {
                ASSERT_EQ(status, ZEL_IDL_OK) << name;
                ASSERT_EQ(full_len, most) << name;
            }
            for (uint32_t len = 0; len <= most; ++len) {
                std::vector<uint8_t> a(len + 1, 0xA5), b(len + 1, 0x5A);
                uint32_t a_len = 0, b_len = 0;
                const int32_t plain =
                    zel_idl_message_encode(service, 0, 1, m.data(), c_size, a.data(), len, &a_len);
                ASSERT_EQ(zel_idl_message_encode_diag(service, 0, 1, m.data(), c_size, b.data(),
                                                      len, &b_len, &d),
                          plain)
                    << name << ", round " << round << ", buffer " << len;
                ASSERT_EQ(a[len], 0xA5) << name << ": a byte past the buffer was written";
                if (status == ZEL_IDL_OK) {
                    ASSERT_EQ(plain == ZEL_IDL_OK, len >= full_len) << name << ", buffer " << len;
                }
                if (plain == ZEL_IDL_OK) {
                    ASSERT_EQ(a_len, full_len) << name;
                    ASSERT_EQ(std::memcmp(a.data(), b.data(), a_len), 0) << name;
                    ASSERT_EQ(std::memcmp(a.data(), full.data(), a_len), 0) << name;
                }
            }
            if (status != ZEL_IDL_OK) continue;
            Bytes x(c_size, 0x5C), y(c_size, 0x5C);
            ASSERT_EQ(
                zel_idl_message_decode(service, 0, 1, full.data(), full_len, x.data(), c_size),
                ZEL_IDL_OK)
                << name;
            ASSERT_EQ(zel_idl_message_decode_diag(service, 0, 1, full.data(), full_len, y.data(),
                                                  c_size, &d),
                      ZEL_IDL_OK)
                << name;
            ASSERT_EQ(x, y) << name;
            std::vector<uint8_t> again(most + 1);
            uint32_t again_len = 0;
            ASSERT_EQ(zel_idl_message_encode(service, 0, 1, x.data(), c_size, again.data(), most,
                                             &again_len),
                      ZEL_IDL_OK)
                << name;
            ASSERT_EQ(again_len, full_len) << name;
            ASSERT_EQ(std::memcmp(again.data(), full.data(), full_len), 0) << name;
        }
    }
}

int32_t refuse_zero(void *value) {
    uint16_t v;
    std::memcpy(&v, value, sizeof v);
    return v == 0 ? ZEL_IDL_VC_REJECT : ZEL_IDL_VC_ACCEPT;
}

// A list that starts as a shape does but holds a value-checked member: a
// value rejected in item 3 of an optional TLV's five still drops its flag.
TEST(MemberShapeFailure, RejectedValueInALookalikeListDropsTheFlag) {
    struct Checked {
        uint32_t id;
        uint16_t flags;
    };
    struct Opt {
        uint8_t valid;
        uint32_t n;
        Checked items[5];
    };
    TypeTable tt;
    Elem checked = plain(ZEL_IDL_T_PLAIN_2, AT(Checked, flags));
    checked.value_check = tt.add_value_check(refuse_zero);
    const uint32_t item = tt.add_type(
        sizeof(Checked), members({desc(plain(ZEL_IDL_T_PLAIN_4, AT(Checked, id))), desc(checked)}));
    Service svc{6, tt};
    svc.message(0, 1, 0,
                tt.add_message(sizeof(Opt),
                               TlvList()
                                   .optional(1, AT(Opt, items) - AT(Opt, valid),
                                             desc(struct_array(AT(Opt, items), struct_ref(0, item),
                                                               5, AT(Opt, items) - AT(Opt, n))))
                                   .bytes()));
    Opt o{};
    o.valid = 1;
    o.n = 5;
    for (Checked &c : o.items) c = {7, 1};
    o.items[3].flags = 0;
    std::vector<uint8_t> p(64);
    uint32_t len = 0;
    // The encoder refuses the value itself.
    ASSERT_EQ(zel_idl_message_encode(svc.object(), 0, 1, &o, sizeof o, p.data(), 64, &len),
              ZEL_IDL_E_VALUE_CHECK);
    o.items[3].flags = 1;
    ASSERT_EQ(zel_idl_message_encode(svc.object(), 0, 1, &o, sizeof o, p.data(), 64, &len),
              ZEL_IDL_OK);
    p[4 + 3 * 6 + 4] = 0;  // item 3's flags, after the header and the count
    Opt x;
    std::memset(&x, 0x5C, sizeof x);
    ASSERT_EQ(zel_idl_message_decode(svc.object(), 0, 1, p.data(), len, &x, sizeof x), ZEL_IDL_OK);
    EXPECT_EQ(x.valid, 0);
    EXPECT_EQ(x.n, 5u);
}

}  // namespace
