// Generated services run through the library: the tables compiled from the
// generated C hold exactly the bytes and numbers of the compiler's image
// (so its layout model agrees with this target's C compiler), every message
// encodes and decodes back to the structure it came from, a structure filled
// to its bounds encodes to the largest length the tables report, and the
// queries answer what the schema says. The example's generated tables give
// the same bytes as the hand-written ones they replace.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device.zel.h"
#include "example_service.h"
#include "forms.zel.h"
#include "forms_base.zel.h"
#include "zel_idl_verify.h"
#include "zelc/front.hpp"

// Compiles the two test schemas in process and holds the resulting images against the C objects
// linked into this program. The images drive the checks: image_of supplies them, expect_service
// and expect_table walk them beside the generated objects, and fill uses their field lists to
// write structures whose C types it never names. Filled structures then pass through encode and
// decode, compared byte for byte, so they must start zeroed. The counter declared here is defined
// outside this file and only ever grows, so a test must take its value before a call and look at
// the difference.
extern "C" uint32_t forms_check_calls;

namespace {

// A failed compile is recorded with its diagnostics, but the test goes on with an empty image,
// because a fatal gtest assertion cannot be used in a function that returns a value. Callers that
// index the image by position first assert the counts they rely on.
zelc::Image image_of(const std::string &path) {
    zelc::Diagnostics diags;
    std::optional<zelc::Image> image = zelc::compile_file(path, {}, diags);
    EXPECT_TRUE(image) << diags.format();
    return image ? std::move(*image) : zelc::Image{};
}

zelc::Image forms_image() { return image_of(ZELC_TEST_DIR "/forms.zel"); }
zelc::Image example_image() { return image_of(ZELC_EXAMPLES_DIR "/device.zel"); }

// Finds a table by its prefix, for one that is not reached through a service. The pointer leads
// into the image's own vector, so it is valid only while that image lives unchanged; no match
// gives null.
const zelc::Table *table_named(const zelc::Image &im, const std::string &prefix) {
    for (const zelc::Table &t : im.tables)
        if (t.prefix == prefix) return &t;
    return nullptr;
}

// The loops take their counts and byte lengths from the image, since the generated object is read
// here through plain pointers that carry no length. A fatal mismatch leaves only this function,
// and the caller carries on with its next check.
void expect_table(const zelc::Table &t, const zel_idl_type_table_object *obj) {
    SCOPED_TRACE(t.file);
    for (size_t i = 0; i < t.types.size(); ++i) {
        SCOPED_TRACE(t.types[i].name);
        EXPECT_EQ(obj->types[i].c_size, t.types[i].c_struct.size);
        ASSERT_EQ(std::memcmp(obj->types[i].elements, t.types[i].elements.data(), t.types[i].elements.size()), 0);
    }
    for (size_t i = 0; i < t.messages.size(); ++i) {
        SCOPED_TRACE(t.messages[i].name);
        EXPECT_EQ(obj->messages[i].c_struct_size, t.messages[i].c_struct.size);
        // A message without TLVs must have a null list in the generated table, not a pointer to an
        // empty array.
        if (t.messages[i].tlv_list.empty()) {
            EXPECT_EQ(obj->messages[i].tlv_list, nullptr);
        } else {
            ASSERT_EQ(std::memcmp(obj->messages[i].tlv_list, t.messages[i].tlv_list.data(),
                                  t.messages[i].tlv_list.size()), 0);
        }
    }
}

// Compares the service's header numbers, then its message index, then the type table it points to.
// The index is compared position by position, so the order of the entries counts as well as their
// content.
void expect_service(const zelc::Image &im, const zelc::Service &s, const zel_idl_service_object *obj) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(obj->table_revision, s.table_revision);
    EXPECT_EQ(obj->service_id, s.service_id);
    EXPECT_EQ(obj->idl_version, s.idl_version);
    EXPECT_EQ(obj->max_service_len, s.max_service_len);
    // The minor version is compared only from table revision 5 on; for a lower revision the field
    // is left unread.
    if (s.table_revision >= 5) {
        EXPECT_EQ(obj->idl_minor_version, s.idl_minor_version);
    }
    for (int k = 0; k < 3; ++k) {
        // This must be fatal: the loop below indexes the generated array by the image's count, and
        // a shorter array would be read past its end.
        ASSERT_EQ(obj->msg_counts[k], s.index[k].size());
        for (size_t i = 0; i < s.index[k].size(); ++i) {
            EXPECT_EQ(obj->msg_index[k][i].msg_id, s.index[k][i].msg_id);
            EXPECT_EQ(obj->msg_index[k][i].msg_ref, s.index[k][i].msg_ref);
            EXPECT_EQ(obj->msg_index[k][i].max_msg_len, s.index[k][i].max_msg_len);
        }
    }
    // s.table is a position in the image's table list, which is why the whole image is passed
    // along with the service.
    expect_table(im.tables[s.table], obj->type_table);
}

TEST(GeneratedTables, HoldTheImageOfTheSchema) {
    zelc::Image forms = forms_image();
    // The parent service comes before its child in the image, so index 0 is the base and index 1
    // the service that extends it. The count is asserted because both positions are used below.
    ASSERT_EQ(forms.services.size(), 2u);
    expect_service(forms, forms.services[0], &forms_base_service);
    expect_service(forms, forms.services[1], &forms_service);
    zelc::Image ex = example_image();
    ASSERT_EQ(ex.services.size(), 2u);
    expect_service(ex, ex.services[0], &example_base_service);
    expect_service(ex, ex.services[1], &example_service);
    // The common table belongs to neither comparison above, so it is looked up by prefix and
    // checked on its own.
    expect_table(*table_named(ex, "example_common"), &example_common_table);
    EXPECT_EQ(forms_service.parent_service, &forms_base_service);
}

// Every generated service keeps every rule the tables keep, with the counts
// of its table-bounds arrays.
void expect_verified(const zel_idl_service_object *service, std::vector<zel_idl_table_bounds> bounds) {
    // The report is filled by the verifier and printed only when the status is not OK; its fields
    // then locate the entry that broke a rule.
    zel_idl_verify_report report;
    int32_t status = zel_idl_verify_service(service, bounds.data(), static_cast<uint32_t>(bounds.size()), &report);
    EXPECT_EQ(status, ZEL_IDL_OK) << report.text << " kind " << report.kind << " id " << report.msg_id << " tlv "
                                  << report.tlv_type << " byte " << report.byte_offset << " found " << report.found
                                  << " needed " << report.needed;
}

TEST(GeneratedTables, PassTheTableVerifier) {
    // With exactly one entry in the array, element 0 is all that forms contributes, and the lists
    // below can be put together by hand.
    ASSERT_EQ(forms_table_bounds_count, 1u);
    // A child is verified with its parent's bounds beside its own, while the parent alone needs
    // just its own entry. The example adds a third entry for the common table.
    expect_verified(&forms_service, {forms_table_bounds[0], forms_base_table_bounds[0]});
    expect_verified(&forms_base_service, {forms_base_table_bounds[0]});
    expect_verified(&example_service,
                    {example_table_bounds[0], example_base_table_bounds[0], example_common_table_bounds[0]});
    expect_verified(&example_base_service, {example_base_table_bounds[0]});
    // The bounds are the counts of the image.
    zelc::Image im = forms_image();
    const zelc::Table &t = im.tables[im.root_table];
    EXPECT_EQ(forms_table_bounds[0].table, &forms_table);
    EXPECT_EQ(forms_table_bounds[0].type_count, t.types.size());
    EXPECT_EQ(forms_table_bounds[0].message_count, t.messages.size());
    EXPECT_EQ(forms_table_bounds[0].ref_table_count, t.ref_tables.size());
    EXPECT_EQ(forms_table_bounds[0].value_check_count, t.value_checks.size());
    // The lengths of the TLV lists are kept one per message, in the order of the image's messages,
    // so both sides share the index i.
    for (size_t i = 0; i < t.messages.size(); ++i)
        EXPECT_EQ(forms_table_bounds[0].message_tlv_list_len[i], t.messages[i].tlv_list.size());
}

// Fills a structure to its bounds: every valid flag set, every count at its
// bound, every text full, values patterned (enums take one of their values).
void fill(const zelc::Image &im, const zelc::CStruct &cs, uint8_t *base, uint32_t &seed) {
    for (size_t i = 0; i < cs.fields.size(); ++i) {
        const zelc::CField &f = cs.fields[i];
        uint8_t *p = base + f.offset;
        switch (f.role) {
            case zelc::FieldRole::valid_flag: *p = 1; break;
            // Padding is not written and keeps what the caller put there, so the caller has to
            // zero the structure for whole-structure comparisons to be meaningful.
            case zelc::FieldRole::padding: break;
            case zelc::FieldRole::length: {
                // The bound is taken from the next field: a length field stands directly before
                // the array it counts. A length field as the last entry would index past the list.
                uint32_t n = cs.fields[i + 1].items;
                std::memcpy(p, &n, 4);
                break;
            }
            case zelc::FieldRole::value:
                switch (f.type) {
                    case zelc::CType::enum_signed:
                    case zelc::CType::enum_unsigned: {
                        const zelc::Enum &e = im.tables[static_cast<size_t>(f.enum_table)]
                                                  .enums[static_cast<size_t>(f.enum_index)];
                        for (uint32_t k = 0; k < f.items; ++k) {
                            // Cycles through the declared values: with three values, seeds 1, 2, 3
                            // pick positions 1, 2, 0. An enum takes four bytes in the structure
                            // even where its encoded form is shorter.
                            int32_t v = static_cast<int32_t>(e.values[seed++ % e.values.size()].value);
                            std::memcpy(p + 4 * k, &v, 4);
                        }
                        break;
                    }
                    case zelc::CType::character:
                        // Stops one short of the end, so the last position keeps the caller's zero
                        // as terminator. Seed 1 gives 'b', and seed 26 wraps round to 'a'.
                        for (uint32_t k = 0; k + 1 < f.items; ++k) p[k] = static_cast<uint8_t>('a' + seed++ % 26);
                        break;
                    case zelc::CType::wide_unit:
                        for (uint32_t k = 0; k + 1 < f.items; ++k) {
                            // The remainder is taken before the addition, so units run from 0x100
                            // to 0x70FF: never zero, which would end the text early, and below the
                            // surrogates that start at 0xD800.
                            uint16_t u = static_cast<uint16_t>(0x100 + seed++ % 0x7000);
                            std::memcpy(p + 2 * k, &u, 2);
                        }
                        break;
                    case zelc::CType::aggregate: {
                        const zelc::CStruct &sub = im.tables[f.aggregate_table].types[f.aggregate_type].c_struct;
                        // Each element starts sub.size bytes after the one before, the stride of a
                        // C array of that structure.
                        for (uint32_t k = 0; k < f.items; ++k) fill(im, sub, p + k * sub.size, seed);
                        break;
                    }
                    default:
                        // Numbers are filled as raw bytes without regard to their type; seed 1
                        // gives 48, seed 2 gives 85. A field with a value check may therefore
                        // receive something the check refuses, and the caller must then patch it.
                        for (uint32_t k = 0; k < f.size; ++k) p[k] = static_cast<uint8_t>(seed++ * 37 + 11);
                }
                break;
        }
    }
}

TEST(GeneratedTables, EveryFormRoundTripsAtItsLargest) {
    zelc::Image im = forms_image();
    const zelc::Table &t = im.tables[im.root_table];
    std::vector<uint8_t> payload(70000);
    for (const zelc::MessageEntry &m : t.messages) {
        SCOPED_TRACE(m.name + " kind " + std::to_string(m.kind));
        // The two buffers start out different on purpose. A byte that decode leaves unwritten
        // stays 0xA5 in back and fails the comparison with the zeroed and filled original, padding
        // included.
        std::vector<uint8_t> sent(m.c_struct.size, 0), back(m.c_struct.size, 0xA5);
        uint32_t seed = 1;
        fill(im, m.c_struct, sent.data(), seed);
        uint32_t len = 0, calls = forms_check_calls;
        ASSERT_EQ(zel_idl_message_encode(&forms_service, m.kind, m.msg_id, sent.data(), m.c_struct.size,
                                         payload.data(), static_cast<uint32_t>(payload.size()), &len),
                  ZEL_IDL_OK);
        // Equality holds only if fill sets every optional flag and raises every count and text to
        // its bound. A field role that fill does not know would show up here as a shorter length.
        EXPECT_EQ(len, m.max_msg_len);
        uint32_t max_len = 0, c_len = 0;
        ASSERT_EQ(zel_idl_get_max_message_len(&forms_service, m.kind, m.msg_id, &max_len), ZEL_IDL_OK);
        EXPECT_EQ(max_len, m.max_msg_len);
        ASSERT_EQ(zel_idl_get_message_c_struct_len(&forms_service, m.kind, m.msg_id, &c_len), ZEL_IDL_OK);
        EXPECT_EQ(c_len, m.c_struct.size);
        // Decode gets the encoded length, not the size of the buffer, so the unused rest of
        // payload is not taken for TLVs.
        ASSERT_EQ(zel_idl_message_decode(&forms_service, m.kind, m.msg_id, payload.data(), len, back.data(),
                                         m.c_struct.size),
                  ZEL_IDL_OK);
        EXPECT_EQ(std::memcmp(sent.data(), back.data(), sent.size()), 0);
        if (m.name == "scalars" && m.kind == 0) {
            EXPECT_EQ(forms_check_calls - calls, 6u);  // 3 checks, both ways
        }
    }
}

TEST(GeneratedTables, OptionalTlvsLeftOutAndQueriesFollowTheSchema) {
    forms_scalars_req req;
    // Zeroing clears the valid flags, and that is what leaves the optional TLVs out of the
    // encoding.
    std::memset(&req, 0, sizeof req);
    req.a = 5;
    req.s = FORMS_SMALL_NEG;
    req.c8 = FORMS_BASE_COLOUR_BLUE;
    uint8_t buf[128];
    uint32_t len = 0;
    ASSERT_EQ(zel_idl_message_encode(&forms_service, FORMS_KIND_REQUEST, FORMS_SCALARS_REQ, &req, sizeof req, buf,
                                     sizeof buf, &len),
              ZEL_IDL_OK);
    // A TLV costs a three-byte header plus its value, so the two left out save 7 and 4 bytes, 11
    // in all.
    EXPECT_EQ(len, FORMS_SCALARS_REQ_MAX_LEN - (3 + 4) - (3 + 1));  // both optional TLVs left out
    forms_scalars_req back;
    ASSERT_EQ(zel_idl_message_decode(&forms_service, FORMS_KIND_REQUEST, FORMS_SCALARS_REQ, buf, len, &back,
                                     sizeof back),
              ZEL_IDL_OK);
    EXPECT_EQ(back.s, -128);        // a signed 1-byte enum widens with its sign
    EXPECT_EQ(back.c8, 255u);       // an unsigned one without
    // back was not initialised, so the zero here is one that decode wrote for the absent TLV.
    EXPECT_EQ(back.top_valid, 0u);

    uint32_t v = 0;
    EXPECT_EQ(zel_idl_get_service_id(&forms_service, &v), ZEL_IDL_OK);
    EXPECT_EQ(v, FORMS_SERVICE_ID);
    EXPECT_EQ(zel_idl_get_idl_minor_version(&forms_service, &v), ZEL_IDL_OK);
    EXPECT_EQ(v, 7u);
    EXPECT_EQ(zel_idl_get_max_service_len(&forms_service, &v), ZEL_IDL_OK);
    EXPECT_EQ(v, FORMS_MAX_SERVICE_LEN);
    // The far request is the largest message of the service on the wire, and, by the check below,
    // the largest as a C structure too.
    EXPECT_EQ(FORMS_MAX_SERVICE_LEN, FORMS_FAR_REQ_MAX_LEN);
    EXPECT_EQ(zel_idl_get_max_c_struct_len(&forms_service, &v), ZEL_IDL_OK);
    EXPECT_EQ(v, sizeof(forms_far_req));
    // The parent's messages through the child.
    EXPECT_EQ(zel_idl_get_message_c_struct_len(&forms_service, FORMS_KIND_RESPONSE, FORMS_BASE_PING_RESP, &v),
              ZEL_IDL_OK);
    EXPECT_EQ(v, sizeof(forms_base_ping_resp));
    // A response whose result is not 0 needs none of its other mandatory TLVs.
    uint8_t failed[7];
    ASSERT_EQ(zel_idl_encode_resp_tlv(1, 9, failed, sizeof failed), ZEL_IDL_OK);
    forms_scalars_resp resp;
    EXPECT_EQ(zel_idl_message_decode(&forms_service, FORMS_KIND_RESPONSE, FORMS_SCALARS_RESP, failed,
                                     sizeof failed, &resp, sizeof resp),
              ZEL_IDL_OK);
    EXPECT_EQ(resp.resp.result, 1u);
    EXPECT_EQ(resp.resp.error, 9u);
}

// The hand-written example tables are the oracle: the same structure
// encodes to the same bytes through both, and decodes to the same structure.
template <class Hand, class Gen>
void expect_same(const zelc::Image &im, uint32_t kind, uint32_t hand_id, uint32_t gen_id,
                 void (*patch)(Gen *) = nullptr) {
    // Equal sizes let the structures be copied and compared whole. Size alone does not prove that
    // the members sit at the same offsets; the equal encodings below test that.
    static_assert(sizeof(Hand) == sizeof(Gen), "the generated structure keeps the hand-written layout");
    const zelc::Table &t = im.tables[im.root_table];
    const zelc::MessageEntry *m = nullptr;
    for (const zelc::MessageEntry &e : t.messages)
        if (e.kind == kind && e.msg_id == gen_id) m = &e;
    ASSERT_NE(m, nullptr);
    SCOPED_TRACE(m->name);
    Gen gen;
    // fill skips padding and text terminators, so they have to be zero before it runs.
    std::memset(&gen, 0, sizeof gen);
    uint32_t seed = 3;
    fill(im, m->c_struct, reinterpret_cast<uint8_t *>(&gen), seed);
    // The patch comes after the fill, which would overwrite it, and before the copy, so that both
    // structures carry the patched values.
    if (patch) patch(&gen);
    Hand hand;
    std::memcpy(&hand, &gen, sizeof hand);
    uint8_t a[512], b[512];
    uint32_t alen = 0, blen = 0;
    ASSERT_EQ(zel_idl_message_encode(&zel_example_device_service, kind, hand_id, &hand, sizeof hand, a, sizeof a,
                                     &alen),
              ZEL_IDL_OK);
    ASSERT_EQ(zel_idl_message_encode(&example_service, kind, gen_id, &gen, sizeof gen, b, sizeof b, &blen),
              ZEL_IDL_OK);
    ASSERT_EQ(alen, blen);
    EXPECT_EQ(std::memcmp(a, b, alen), 0);
    Hand hand_back;
    Gen gen_back;
    // Both decoders read the hand-written tables' bytes into structures that were not initialised.
    // The comparison below can hold only if each decoder writes the whole structure, padding
    // included.
    ASSERT_EQ(zel_idl_message_decode(&zel_example_device_service, kind, hand_id, a, alen, &hand_back,
                                     sizeof hand_back),
              ZEL_IDL_OK);
    ASSERT_EQ(zel_idl_message_decode(&example_service, kind, gen_id, a, alen, &gen_back, sizeof gen_back),
              ZEL_IDL_OK);
    EXPECT_EQ(std::memcmp(&hand_back, &gen_back, sizeof gen_back), 0);
    uint32_t hand_max = 0, gen_max = 0;
    zel_idl_get_max_message_len(&zel_example_device_service, kind, hand_id, &hand_max);
    zel_idl_get_max_message_len(&example_service, kind, gen_id, &gen_max);
    EXPECT_EQ(hand_max, gen_max);
}

TEST(GeneratedTables, ExampleMatchesTheHandWrittenOracle) {
    zelc::Image im = example_image();
    // The kind is passed once and used for both services, while each has its own message id. The
    // lambda captures nothing, so it converts to the plain function pointer that expect_same
    // takes.
    expect_same<zel_example_set_config_req, example_set_config_req>(
        im, EXAMPLE_KIND_REQUEST, ZEL_EXAMPLE_SET_CONFIG, EXAMPLE_SET_CONFIG_REQ, [](example_set_config_req *r) {
            r->mode = EXAMPLE_MODE_ACTIVE;  // what the value checks accept
            r->timeout_ms = 2500;
            for (example_route &route : r->routes) route.gateway.port = 53;
        });
    expect_same<zel_example_get_config_req, example_get_config_req>(im, EXAMPLE_KIND_REQUEST, ZEL_EXAMPLE_GET_CONFIG,
                                                                    EXAMPLE_GET_CONFIG_REQ);
    expect_same<zel_example_set_config_resp, example_set_config_resp>(im, EXAMPLE_KIND_RESPONSE,
                                                                      ZEL_EXAMPLE_SET_CONFIG, EXAMPLE_SET_CONFIG_RESP);
    expect_same<zel_example_get_config_resp, example_get_config_resp>(im, EXAMPLE_KIND_RESPONSE,
                                                                      ZEL_EXAMPLE_GET_CONFIG, EXAMPLE_GET_CONFIG_RESP);
    expect_same<zel_example_link_state_ind, example_link_state_ind>(im, EXAMPLE_KIND_INDICATION,
                                                                    ZEL_EXAMPLE_LINK_STATE, EXAMPLE_LINK_STATE_IND);
    uint32_t hand = 0, gen = 0;
    zel_idl_get_max_service_len(&zel_example_device_service, &hand);
    zel_idl_get_max_service_len(&example_service, &gen);
    EXPECT_EQ(hand, gen);
}

}  // namespace
