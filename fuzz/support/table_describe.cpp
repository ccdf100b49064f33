// describe_tables: the generated model as readable text, for a broken
// property's report.
#include <cstdio>
#include <string>

#include "check_functions.hpp"
#include "table_generator.hpp"

namespace zel::fuzz {

namespace {

// The mask keeps the index inside the eight names, whatever t holds.
const char *type_name(uint32_t t) {
    static const char *names[] = {"plain1", "plain2", "plain4", "plain8",
                                  "enum1",  "enum2",  "string", "struct"};
    return names[t & 7];
}

// Formats through a 256-byte buffer, so a longer piece is cut off. Callers therefore add lists of
// unknown length one item at a time.
void add(std::string &out, const char *fmt, auto... args) {
    char line[256];
    std::snprintf(line, sizeof line, fmt, args...);
    out += line;
}

// Writes one element on one line, ending with the descriptor's bytes. Widths are shown only where
// they differ from the usual one byte.
void element(std::string &out, const GeneratedTables &g, const GenElement &e) {
    add(out, "%s %s", type_name(e.type), form_name(e.form));
    if (e.is_unsigned) out += " unsigned";
    if (e.text_from_tlv) out += " from-tlv";
    add(out, " @%u", e.offset);
    if (e.offset_width != 1 || e.both_offset_flags)
        add(out, "(%u-byte%s)", e.offset_width, e.both_offset_flags ? ", both flags" : "");
    if (e.is_array()) {
        add(out, " bound %u", e.bound);
        if (e.count_width != 1) add(out, "(%u-byte)", e.count_width);
    }
    if (e.has_length_field()) add(out, " count at -%u", e.len_dist);
    if (e.checked) {
        add(out, " check #%u", e.check_index);
    }
    if (e.type == ZEL_IDL_T_STRUCT) {
        // The type number includes the target table's filler types, so it matches the numbers of
        // the "type" lines below and the index the descriptor carries.
        add(out, " -> slot %u: T%u type %u", e.ref_slot, e.target_table,
            e.target_type + (e.target_table < g.tables.size() ? g.tables[e.target_table].type_base : 0));
        // A spelled index of 0 or more replaces the computed one in the descriptor, so both are
        // shown.
        if (e.spelled_type_index >= 0) add(out, " (spelled %d)", e.spelled_type_index);
    }
    add(out, " [c %u, wire <= %u] flags 0x%06x:", e.field_size, e.max_wire, e.flags());
    const uint32_t base =
        e.target_table < g.tables.size() ? g.tables[e.target_table].type_base : 0;
    // These come from the same encode_descriptor call that build makes, so the report shows the
    // bytes the built table holds.
    for (uint8_t b : encode_descriptor(e, base)) add(out, " %02x", b);
    out += "\n";
}

}  // namespace

std::string describe_tables(const GeneratedTables &g) {
    std::string out;
    if (g.broken != 0) add(out, "rules broken: 0x%05x\n", g.broken);
    for (size_t i = 0; i < g.services.size(); ++i) {
        const GenService &s = g.services[i];
        add(out, "service S%zu: revision %u, service id %u, idl %u.%u, max len %u, own table T%u",
            i, s.revision, s.service_id, s.idl_version, s.idl_minor_version, s.max_service_len,
            s.own_table);
        if (s.parent >= 0) add(out, ", parent S%d", s.parent);
        out += "\n";
        for (uint32_t kind = 0; kind < 3; ++kind) {
            for (const GenIndexEntry &e : s.index[kind]) {
                const uint32_t slot = e.msg_ref >> 12;
                const GenTable &own = g.tables[s.own_table];
                add(out, "  kind %u id %u -> slot %u", kind, e.msg_id, slot);
                // A broken msg_ref can name slot 15 in a table with fewer slots; the guard keeps
                // the report from reading past refs.
                if (slot < own.refs.size()) add(out, " (T%u)", own.refs[slot]);
                add(out, " message %u, max_msg_len %u\n", e.msg_ref & 0xFFFu, e.max_msg_len);
            }
        }
    }
    for (size_t t = 0; t < g.tables.size(); ++t) {
        const GenTable &tab = g.tables[t];
        add(out, "table T%zu: ref_tables [", t);
        for (size_t k = 0; k < tab.refs.size(); ++k) add(out, "%sT%u", k ? " " : "", tab.refs[k]);
        out += "]";
        if (tab.type_base) add(out, ", %u filler types first", tab.type_base);
        out += "\n  value_checks:";
        for (size_t k = 0; k < tab.checks.size(); ++k) {
            // Long paddings are shown by their size only.
            if (tab.checks.size() > 24 && k >= 8 && k + 8 < tab.checks.size()) {
                // With 30 checks, numbers 0 to 7 are listed, then "...(14)..." stands for 8 to 21,
                // then 22 to 29 follow. The note is written once, at k equal to 8.
                if (k == 8) add(out, " ...(%zu)...", tab.checks.size() - 16);
                continue;
            }
            // The remainder keeps the id within widths times behaviours, the range the generator
            // draws ids from.
            add(out, " #%zu %s", k, check_functions()[tab.checks[k] % (kCheckWidths * kCheckBehaviours)].name);
        }
        out += "\n";
        for (size_t k = 0; k < tab.types.size(); ++k) {
            const GenType &ty = tab.types[k];
            add(out, "  type %zu: c_size %u (layout %u), wire <= %u%s\n", tab.type_base + k,
                ty.c_size, ty.layout_size, ty.max_wire, ty.tail ? ", tail" : "");
            for (const GenElement &e : ty.members) {
                out += "    ";
                element(out, g, e);
            }
        }
        size_t fillers = 0;
        for (size_t k = 0; k < tab.messages.size(); ++k) {
            const GenMessage &m = tab.messages[k];
            // Fillers are only counted, but k still steps over them, so the message numbers
            // printed agree with those in the index lines.
            if (m.filler) {
                ++fillers;
                continue;
            }
            add(out, "  message %zu: c_struct_size %u (layout %u), wire <= %u%s%s\n", k,
                m.c_struct_size, m.layout_size, m.max_wire, m.tlvs.empty() ? ", no TLV list" : "",
                m.missing_last ? ", no last mark" : "");
            for (const GenTlv &tlv : m.tlvs) {
                if (tlv.optional) {
                    // The distance is counted backwards from the value's field to its valid flag;
                    // 0 is what the generator stores when it placed no flag.
                    add(out, "    optional %u (flag -%u): ", tlv.type, tlv.flag_distance);
                } else {
                    add(out, "    mandatory %u: ", tlv.type);
                }
                element(out, g, tlv.value);
            }
        }
        if (fillers) add(out, "  (%zu filler messages)\n", fillers);
    }
    return out;
}

}  // namespace zel::fuzz
