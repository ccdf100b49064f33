/*
 * Turns a failed decode into a Diagnosis and writes that as text or JSON. diagnose_decode walks
 * the payload's TLVs once, then takes one of three paths: it lists the mandatory TLVs that never
 * came, copies the library's failure record, or decodes ever longer prefixes until one fails with
 * the given status. Field and member names come from the table image, not from the payload. Both
 * output functions work from the finished Diagnosis alone, so a new finding needs a field there
 * and a line in each of them.
 */
#include "diagnosis.hpp"

#include <cstdio>

#include "status.hpp"
#include "tlv_walk.hpp"
#include "zel_idl.h"

#if __has_include("zel_idl_diag.h")
#include "zel_idl_diag.h"
// Decides at compile time whether from_library exists, whether diagnose_decode tries it first, and
// what library_notes_failures answers; the three have to stay under the same switch.
#define ZEL_INSPECT_LIBRARY_DIAG 1
#endif

namespace zel::inspect {

namespace {

std::string hex_type(int type) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%02x", type);
    return buf;
}

// 11, 12 and 13 are tested before the last digit, in every hundred: 1 gives "1st", 21 gives
// "21st", but 11 gives "11th" and 112 gives "112th".
std::string ordinal(size_t n) {
    const char *suffix = (n % 100 >= 11 && n % 100 <= 13) ? "th"
                         : n % 10 == 1                    ? "st"
                         : n % 10 == 2                    ? "nd"
                         : n % 10 == 3                    ? "rd"
                                                          : "th";
    return std::to_string(n) + suffix;
}

// The result points into m.tlvs, so it lives as long as the image does; null means that the
// message does not list the type.
const zelc::Tlv *listed(const zelc::MessageEntry &m, int type) {
    for (const zelc::Tlv &t : m.tlvs)
        if (t.type == type) return &t;
    return nullptr;
}

// Decodes the first `length` bytes as if they were the whole payload. The buffer is shared between
// calls, so it is cleared first and no prefix sees values left by the one before.
int32_t decode_prefix(const LiveTables &tables, const MessageRef &ref, std::span<const uint8_t> payload,
                      size_t length, std::vector<uint8_t> &c) {
    std::fill(c.begin(), c.end(), 0);
    const zel_idl_service_object *service = tables.service(static_cast<uint32_t>(tables.image().root_service));
    return zel_idl_message_decode(service, ref.kind, ref.msg_id, length ? payload.data() : nullptr,
                                  static_cast<uint32_t>(length), c.data(), static_cast<uint32_t>(c.size()));
}

bool is_aggregate_array(const zelc::Element &e) {
    return (e.flags & ZEL_IDL_T_MASK) == ZEL_IDL_T_STRUCT && (e.flags & ZEL_IDL_F_ARRAY) != 0;
}

// Needs tlv_offset and tlv_type set beforehand. The index is found by matching header offsets
// against the walk, and the name stays empty for a type that the message does not list.
void name_tlv(Diagnosis &d, const zelc::MessageEntry &m, const std::vector<TlvAt> &tlvs) {
    for (size_t k = 0; k < tlvs.size(); ++k)
        if (tlvs[k].offset == d.tlv_offset) d.tlv_index = k;
    if (d.tlv_type >= 0)
        if (const zelc::Tlv *l = listed(m, d.tlv_type)) d.tlv_name = l->element.name;
}

#ifdef ZEL_INSPECT_LIBRARY_DIAG
// The library's own record of where the decode failed, when it has one
// for this very failure.
bool from_library(Diagnosis &d, const LiveTables &tables, const MessageRef &ref, std::span<const uint8_t> payload,
                  const std::vector<TlvAt> &tlvs) {
    // Decodes the whole payload a second time, now with a record to fill in.
    const zelc::MessageEntry &m = ref.entry(tables.image());
    std::vector<uint8_t> c(std::max<uint32_t>(m.c_struct.size, 1));
    zel_idl_diag rec{};
    const zel_idl_service_object *service = tables.service(static_cast<uint32_t>(tables.image().root_service));
    int32_t status = zel_idl_message_decode_diag(service, ref.kind, ref.msg_id,
                                                 payload.empty() ? nullptr : payload.data(),
                                                 static_cast<uint32_t>(payload.size()), c.data(),
                                                 static_cast<uint32_t>(c.size()), &rec);
    // A different status, a place outside the TLV-to-element range or a missing offset makes the
    // record useless here. Returning before d is touched lets the prefix search start from a clean
    // Diagnosis.
    if (status != d.status || rec.where < ZEL_IDL_DIAG_TLV || rec.where > ZEL_IDL_DIAG_ELEMENT ||
        rec.tlv_offset == ZEL_IDL_DIAG_NONE)
        return false;
    d.located = true;
    d.tlv_offset = rec.tlv_offset;
    d.tlv_type = rec.tlv_type == ZEL_IDL_DIAG_NONE ? -1 : static_cast<int>(rec.tlv_type);
    name_tlv(d, m, tlvs);
    if (rec.check) d.check = rec.check;
    if (rec.where == ZEL_IDL_DIAG_ELEMENT) {
        if (rec.offset != ZEL_IDL_DIAG_NONE) d.element_offset = rec.offset;
        std::vector<PathStep> steps;
        // depth can exceed the number of levels the record stores, so the loop stops at the
        // array's end and the same comparison below asks member_path for the closing "...".
        for (uint32_t k = 0; k < rec.depth && k < ZEL_IDL_DIAG_MAX_DEPTH; ++k)
            steps.push_back({rec.path[k].member, rec.path[k].item});
        // A path is worth a line only below the TLV's value itself.
        if (!steps.empty())
            d.path = member_path(tables.image(), m, d.tlv_type, steps, rec.depth > ZEL_IDL_DIAG_MAX_DEPTH);
    }
    return true;
}
#endif

}  // namespace

bool library_notes_failures() {
#ifdef ZEL_INSPECT_LIBRARY_DIAG
    return true;
#else
    return false;
#endif
}

// Each step is checked against the tables before it is followed, since the step numbers are used
// as indexes into them.
std::string member_path(const zelc::Image &image, const zelc::MessageEntry &message, int tlv_type,
                        const std::vector<PathStep> &steps, bool deeper) {
    const zelc::Tlv *tlv = listed(message, tlv_type);
    if (!tlv) return "?";
    std::string path = tlv->element.name;
    const zelc::Element *e = &tlv->element;
    for (const PathStep &step : steps) {
        if ((e->flags & ZEL_IDL_T_MASK) != ZEL_IDL_T_STRUCT || e->ref_table >= image.tables.size() ||
            e->ref_type >= image.tables[e->ref_table].types.size())
            return path + ".?";
        // A step's item belongs to the aggregate being left, so the index is added before the
        // member's name. For routes[1].gateway.port the first step carries item 1 and gives
        // "[1].gateway"; the second starts from gateway, which is no array, and adds just ".port".
        if (is_aggregate_array(*e)) path += "[" + std::to_string(step.item) + "]";
        const zelc::TypeEntry &t = image.tables[e->ref_table].types[e->ref_type];
        if (step.member >= t.members.size()) return path + ".?";
        e = &t.members[step.member];
        path += "." + e->name;
    }
    return deeper ? path + "..." : path;
}

Diagnosis diagnose_decode(const LiveTables &tables, const MessageRef &ref, std::span<const uint8_t> payload,
                          int32_t status) {
    Diagnosis d;
    d.status = status;
    const zelc::MessageEntry &m = ref.entry(tables.image());
    std::vector<TlvAt> tlvs = walk_tlvs(payload);

    // The prefix search would mislead for this status: any prefix that ends before a mandatory TLV
    // also lacks it, so an innocent TLV would be blamed. Comparing the message's list with the
    // types that came names all the absent ones instead.
    if (status == ZEL_IDL_E_TLV_MISSING) {
        for (const zelc::Tlv &t : m.tlvs) {
            if (t.optional) continue;
            bool came = false;
            for (const TlvAt &at : tlvs) came = came || at.type == t.type;
            if (!came) d.missing.push_back(hex_type(t.type) + " " + t.element.name);
        }
        return d;
    }

#ifdef ZEL_INSPECT_LIBRARY_DIAG
    if (from_library(d, tables, ref, payload, tlvs)) return d;
#endif
    // At least one byte, so that c.data() points to real storage even for a message whose
    // structure has size 0.
    std::vector<uint8_t> c(std::max<uint32_t>(m.c_struct.size, 1));
    for (size_t k = 0; k < tlvs.size(); ++k) {
        // Prefixes grow by one TLV at a time, and one that succeeds or fails otherwise is passed
        // over. With three TLVs and a bad second one, the first prefix does not give this status,
        // the second does, and the third is never tried. If none matches, located stays false and
        // just the status is reported.
        if (decode_prefix(tables, ref, payload, tlvs[k].end(), c) != status) continue;
        const TlvAt &t = tlvs[k];
        d.located = true;
        d.tlv_offset = t.offset;
        // With -1 the name lookup is skipped, the text form leaves the type out and the JSON form
        // writes null.
        d.tlv_type = t.header_cut ? -1 : t.type;
        name_tlv(d, m, tlvs);
        if (t.header_cut) {
            d.detail = std::to_string(t.value_bytes) + (t.value_bytes == 1 ? " byte" : " bytes") +
                       " left, too few for a 3-byte TLV header";
        } else if (!t.whole()) {
            d.detail = "its length is " + std::to_string(t.length) + ", " + std::to_string(t.value_bytes) +
                       (t.value_bytes == 1 ? " byte follows" : " bytes follow") + " its header";
        } else if (status == ZEL_IDL_E_TLV_REPEATED) {
            // The scan runs from the front, so the offset given is that of the first occurrence.
            for (size_t j = 0; j < k; ++j)
                if (tlvs[j].type == t.type) {
                    d.detail = "the same type came before, at offset " + std::to_string(tlvs[j].offset);
                    break;
                }
        } else if (status == ZEL_IDL_E_TLV_UNKNOWN) {
            d.detail = "the message does not list this type, and types below 16 cannot be skipped";
        } else if (status == ZEL_IDL_E_LENGTH) {
            d.detail = "its value does not fit its element: too few bytes, bytes left over, or a count "
                       "that does not match";
        }
        break;
    }
    return d;
}

// The element offset, path, check and missing lines do not depend on located; each appears when
// its own field is filled.
void print_diagnosis(const Diagnosis &d, std::ostream &out) {
    out << "decode failed: " << status_text(d.status) << ", " << status_meaning(d.status) << '\n';
    if (d.located) {
        out << "  at the " << ordinal(d.tlv_index + 1) << " TLV, offset " << d.tlv_offset;
        if (d.tlv_type >= 0) out << ", type " << hex_type(d.tlv_type);
        if (!d.tlv_name.empty()) out << " (" << d.tlv_name << ")";
        out << '\n';
        if (!d.detail.empty()) out << "  " << d.detail << '\n';
    }
    if (d.element_offset) out << "  element bytes at offset " << *d.element_offset << '\n';
    if (!d.path.empty()) out << "  member " << d.path << '\n';
    if (!d.check.empty()) out << "  check: " << d.check << '\n';
    for (const std::string &m : d.missing) out << "  missing: TLV " << m << '\n';
}

// Facts that are not known get no key, except that type and field inside "tlv" are written as
// null. The index counts from 0 here while the text form counts from 1: index 2 is printed there
// as "3rd".
Json diagnosis_json(const Diagnosis &d) {
    Json j = Json::object();
    j["status"] = status_name(d.status);
    j["code"] = d.status;
    j["meaning"] = status_meaning(d.status);
    if (d.located) {
        Json at = Json::object();
        at["index"] = d.tlv_index;
        at["offset"] = d.tlv_offset;
        at["type"] = d.tlv_type >= 0 ? Json(d.tlv_type) : Json(nullptr);
        at["field"] = d.tlv_name.empty() ? Json(nullptr) : Json(d.tlv_name);
        if (!d.detail.empty()) at["detail"] = d.detail;
        j["tlv"] = at;
    }
    if (d.element_offset) j["element_offset"] = *d.element_offset;
    if (!d.path.empty()) j["path"] = d.path;
    if (!d.check.empty()) j["check"] = d.check;
    if (!d.missing.empty()) j["missing"] = d.missing;
    return j;
}

}  // namespace zel::inspect
