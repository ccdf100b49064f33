// Prints a table image as C: the header with the structures and constants,
// the source with the tables, every offset from offsetof and every number
// the descriptors encode held by a compile-time assertion.
#include "zelc/c_backend.hpp"

#include <cstdio>
#include <functional>
#include <set>

#include "descriptor.hpp"

namespace zelc {

namespace {

std::string upper(const std::string &s) {
    std::string r;
    for (char c : s) {
        if (c >= 'a' && c <= 'z') r += static_cast<char>(c - 'a' + 'A');
        else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) r += c;
        else r += '_';
    }
    return r;
}

std::string hex(uint32_t v, int digits = 2) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
    return buf;
}

std::string num(uint64_t v) { return std::to_string(v) + "u"; }

const char *kind_suffix(uint32_t kind) { return kind == 0 ? "REQ" : kind == 1 ? "RESP" : "IND"; }
const char *kind_word(uint32_t kind) { return kind == 0 ? "request" : kind == 1 ? "response" : "indication"; }

std::string base_name(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Emitter {
public:
    Emitter(const Image &image, const COptions &options)
        : im_(image), opt_(options), t_(image.tables[image.root_table]),
          svc_(image.root_service >= 0 ? &image.services[static_cast<size_t>(image.root_service)] : nullptr),
          P_(upper(t_.prefix) + "_") {}

    COutput run() {
        COutput out;
        out.header_name = t_.stem + ".zel.h";
        out.source_name = t_.stem + ".zel.c";
        out.header = header();
        out.source = source();
        return out;
    }

private:
    const Image &im_;
    const COptions &opt_;
    const Table &t_;
    const Service *svc_;
    std::string P_;
    std::string src_;
    uint32_t asserts_ = 0;

    // ------------------------------------------------------------------
    // Header
    // ------------------------------------------------------------------
    std::string c_type(const CField &f) const {
        switch (f.type) {
            case CType::u8: return "uint8_t";
            case CType::u16: return "uint16_t";
            case CType::u32: return "uint32_t";
            case CType::u64: return "uint64_t";
            case CType::i8: return "int8_t";
            case CType::i16: return "int16_t";
            case CType::i32: return "int32_t";
            case CType::i64: return "int64_t";
            case CType::enum_signed: return "int32_t";
            case CType::enum_unsigned: return "uint32_t";
            case CType::character: return "char";
            case CType::wide_unit: return "uint16_t";
            case CType::aggregate:
                return im_.tables[f.aggregate_table].types[f.aggregate_type].c_struct.c_name;
        }
        return "uint8_t";
    }

    std::string field_comment(const CField &f) const {
        if (f.role == FieldRole::valid_flag) return "non-zero: the TLV is present";
        if (f.role == FieldRole::length) return "items in " + f.name.substr(0, f.name.size() - 4);
        if (f.role == FieldRole::padding) return "no TLVs";
        if (f.enum_table >= 0)
            return im_.tables[static_cast<size_t>(f.enum_table)].enums[static_cast<size_t>(f.enum_index)].c_name;
        if (f.type == CType::character) return "up to " + std::to_string(f.items - 1) + " characters and a NUL";
        if (f.type == CType::wide_unit) return "up to " + std::to_string(f.items - 1) + " units and a 0";
        return "";
    }

    void print_struct(std::string &h, const CStruct &cs, const std::vector<std::string> &notes) {
        h += "typedef struct " + cs.c_name + " {\n";
        for (size_t i = 0; i < cs.fields.size(); ++i) {
            const CField &f = cs.fields[i];
            std::string decl = "    " + c_type(f) + " " + f.name;
            if (f.is_array) decl += "[" + std::to_string(f.items) + "]";
            decl += ";";
            std::string note = i < notes.size() && !notes[i].empty() ? notes[i] : field_comment(f);
            if (!note.empty()) {
                if (decl.size() < 44) decl.resize(44, ' ');
                else decl += " ";
                decl += "/* " + note + " */";
            }
            h += decl + "\n";
        }
        h += "} " + cs.c_name + ";\n\n";
    }

    // Aggregates in an order where each comes after those it holds.
    std::vector<uint32_t> type_order() const {
        std::vector<uint32_t> order;
        std::vector<uint8_t> done(t_.types.size(), 0);
        std::function<void(uint32_t)> visit = [&](uint32_t i) {
            if (done[i]) return;
            done[i] = 1;
            for (const CField &f : t_.types[i].c_struct.fields)
                if (f.type == CType::aggregate && f.aggregate_table == im_.root_table) visit(f.aggregate_type);
            order.push_back(i);
        };
        for (uint32_t i = 0; i < t_.types.size(); ++i) visit(i);
        return order;
    }

    std::string guard() const { return "ZELC_" + upper(t_.stem) + "_ZEL_H"; }

    std::string header() {
        std::string h;
        h += "/* " + t_.stem + ".zel.h - generated by zelc from " + base_name(t_.file) +
             "; do not edit. */\n";
        h += "#ifndef " + guard() + "\n#define " + guard() + "\n\n";
        h += "#include <stdint.h>\n\n#include \"zel_idl.h\"\n";
        if (opt_.table_bounds) h += "#include \"zel_idl_verify.h\"\n";
        if (opt_.names) h += "#include \"zel_idl_names.h\"\n";
        std::set<uint32_t> included;
        for (uint32_t slot = 1; slot < t_.ref_tables.size(); ++slot) included.insert(t_.ref_tables[slot]);
        if (svc_ && svc_->parent >= 0) included.insert(im_.services[static_cast<size_t>(svc_->parent)].table);
        for (uint32_t other : included) h += "#include \"" + im_.tables[other].stem + ".zel.h\"\n";
        h += "\n#ifdef __cplusplus\nextern \"C\" {\n#endif\n\n";
        if (svc_) {
            h += "/* Service " + svc_->name + ". */\n";
            h += "#define " + P_ + "SERVICE_ID " + hex(svc_->service_id, 4) + "u\n";
            h += "#define " + P_ + "MAX_SERVICE_LEN " + num(svc_->max_service_len) +
                 " /* the largest encoded message */\n";
            h += "#define " + P_ + "KIND_REQUEST 0u\n#define " + P_ + "KIND_RESPONSE 1u\n#define " + P_ +
                 "KIND_INDICATION 2u\n\n";
        }
        for (const Enum &e : t_.enums) {
            h += "/* " + std::to_string(e.wire_size) + " byte" + (e.wire_size > 1 ? "s" : "") +
                 " on the wire, widened " + (e.is_unsigned ? "without" : "with") + " sign. */\n";
            h += "typedef enum " + e.c_name + " {\n";
            for (size_t i = 0; i < e.values.size(); ++i)
                h += "    " + e.values[i].c_name + " = " + std::to_string(e.values[i].value) +
                     (i + 1 < e.values.size() ? ",\n" : "\n");
            h += "} " + e.c_name + ";\n\n";
        }
        for (uint32_t i : type_order()) print_struct(h, t_.types[i].c_struct, {});
        for (const MessageEntry &m : t_.messages) {
            std::string id = P_ + upper(m.name) + "_" + kind_suffix(m.kind);
            h += "/* " + std::string(kind_word(m.kind)) + " " + m.name + " */\n";
            h += "#define " + id + " " + hex(m.msg_id, 4) + "u\n";
            h += "#define " + id + "_MAX_LEN " + num(m.max_msg_len) + "\n";
            std::vector<std::string> notes(m.c_struct.fields.size());
            for (const Tlv &t : m.tlvs) {
                std::string n = "TLV " + hex(t.type) + (t.optional ? ", optional" : "");
                if (t.standard_response) n += ", the standard response";
                std::string extra = field_comment(m.c_struct.fields[t.element.field]);
                if (!extra.empty()) n += "; " + extra;
                notes[t.element.field] = n;
            }
            print_struct(h, m.c_struct, notes);
        }
        if (!t_.value_checks.empty()) {
            h += "/* Value checks, to be defined by the program: each receives one item in an\n"
                 " * 8-byte buffer and returns ZEL_IDL_VC_ACCEPT, ZEL_IDL_VC_REPLACED,\n"
                 " * ZEL_IDL_VC_REJECT or a positive status. */\n";
            for (const std::string &fn : t_.value_checks) h += "int32_t " + fn + "(void *value);\n";
            h += "\n";
        }
        h += "/* The type table object of " + base_name(t_.file) + ". */\n";
        h += "extern const zel_idl_type_table_object " + t_.prefix + "_table;\n";
        if (svc_) {
            if (svc_->writable())
                h += "/* Writable: linked to its parent " +
                     im_.services[static_cast<size_t>(svc_->parent)].c_name +
                     "; zel_idl_inherit_service_object may link it again. */\n"
                     "extern zel_idl_service_object " + svc_->c_name + ";\n";
            else
                h += "extern const zel_idl_service_object " + svc_->c_name + ";\n";
        }
        if (opt_.table_bounds)
            h += "extern const zel_idl_table_bounds " + t_.prefix + "_table_bounds[];\n"
                 "extern const uint32_t " + t_.prefix + "_table_bounds_count;\n";
        if (opt_.names) {
            h += "extern const zel_idl_table_names " + t_.prefix + "_names;\n";
            if (!t_.enums.empty()) h += "extern const zel_idl_enum_names " + t_.prefix + "_enum_names[];\n";
        }
        h += "\n#ifdef __cplusplus\n}\n#endif\n\n#endif /* " + guard() + " */\n";
        return h;
    }

    // ------------------------------------------------------------------
    // Source
    // ------------------------------------------------------------------
    void assert_that(const std::string &cond) {
        src_ += "ZELC_ASSERT(" + std::to_string(asserts_++) + ", " + cond + ");\n";
    }

    static std::string off(const std::string &s, const std::string &field) {
        return "offsetof(" + s + ", " + field + ")";
    }

    std::string bytes_of(const std::string &expr, uint32_t width) const {
        static const char *b[] = {"ZELC_B0", "ZELC_B1", "ZELC_B2"};
        std::string r;
        for (uint32_t i = 0; i < width; ++i) r += std::string(i ? ", " : "") + b[i] + "(" + expr + ")";
        return r;
    }

    std::string numeric(uint32_t v, uint32_t width) const {
        std::string r;
        for (uint32_t i = 0; i < width; ++i) r += (i ? ", " : "") + hex((v >> (8 * i)) & 0xFF);
        return r;
    }

    std::string describe(const Element &e, const CStruct &cs) const {
        const CField &f = cs.fields[e.field];
        uint32_t type = e.flags & flag::type_mask;
        std::string d;
        if (e.flags & flag::split_count) d = "count of ";
        if (e.flags & flag::wide) d += "wide string<" + std::to_string(e.bound) + ">";
        else if (type == flag::string) d += "string<" + std::to_string(e.bound) + ">";
        else {
            d += c_type(f);
            if (e.flags & flag::array)
                d += std::string("[") + ((e.flags & flag::varlen) ? ".." : "") + std::to_string(e.bound) + "]";
        }
        if (e.flags & flag::from_tlv) d += ", count from the TLV's length";
        if (e.flags & flag::split_data) d += ", items apart from their count";
        if (e.flags & flag::value_check) d += ", checked by " + t_.value_checks[e.value_check];
        return d;
    }

    // One descriptor, as an initializer list, with its assertions printed first.
    std::string descriptor(const Element &e, const CStruct &cs) {
        const std::string &s = cs.c_name;
        const CField &f = cs.fields[e.field];
        std::string r;
        for (const Piece &p : descriptor_pieces(e)) {
            if (!r.empty()) r += ", ";
            switch (p.kind) {
                case Piece::Kind::flags:
                    r += numeric(p.value, p.width);
                    break;
                case Piece::Kind::offset: {
                    static const char *limit[] = {"", "0xFFu", "0xFFFFu", "0xFFFFFFu"};
                    assert_that(off(s, f.name) + " <= " + limit[p.width]);
                    r += bytes_of(off(s, f.name), p.width);
                    break;
                }
                case Piece::Kind::bound: {
                    uint32_t items = e.bound + ((e.flags & (flag::wide)) ||
                                                        (e.flags & flag::type_mask) == flag::string
                                                    ? 1
                                                    : 0);
                    assert_that("ZELC_ITEMS(" + s + ", " + f.name + ") == " + num(items));
                    r += numeric(p.value, p.width == 4 ? 2 : p.width);
                    if (p.width == 4) r += ", 0x00, 0x00";
                    break;
                }
                case Piece::Kind::length_distance: {
                    const std::string &len = cs.fields[static_cast<size_t>(e.length_field)].name;
                    std::string dist = off(s, f.name) + " - " + off(s, len);
                    assert_that(off(s, f.name) + " > " + off(s, len) + " && " + dist + " <= 255u");
                    assert_that("sizeof(((" + s + " *)0)->" + len + ") == 4u");
                    r += "ZELC_B0(" + dist + ")";
                    break;
                }
                case Piece::Kind::value_check:
                case Piece::Kind::struct_ref:
                    r += numeric(p.value, p.width);
                    break;
            }
        }
        return r;
    }

    std::string source() {
        src_.clear();
        std::string &c = src_;
        c += "/* " + t_.stem + ".zel.c - generated by zelc from " + base_name(t_.file) +
             "; do not edit. */\n";
        c += "#include \"" + t_.stem + ".zel.h\"\n\n#include <stddef.h>\n\n";
        c += "/* A compile-time check C99 understands: the build fails where a C compiler lays\n"
             " * a structure out in a way these tables cannot describe. */\n";
        c += "#define ZELC_ASSERT(n, cond) typedef char " + t_.prefix + "_layout_check_##n[(cond) ? 1 : -1]\n";
        c += "#define ZELC_ITEMS(type, field) (sizeof(((type *)0)->field) / sizeof(((type *)0)->field[0]))\n";
        c += "#define ZELC_B0(v) ((uint8_t)((v) & 0xFFu))\n";
        c += "#define ZELC_B1(v) ((uint8_t)(((v) >> 8) & 0xFFu))\n";
        c += "#define ZELC_B2(v) ((uint8_t)(((v) >> 16) & 0xFFu))\n\n";
        const std::string &p = t_.prefix;
        // Aggregates.
        for (size_t i = 0; i < t_.types.size(); ++i) {
            const TypeEntry &te = t_.types[i];
            c += "/* Aggregate " + te.name + ", type " + std::to_string(i) + ". */\n";
            std::string body;
            for (const Element &e : te.members) {
                std::string d = descriptor(e, te.c_struct);
                body += "    /* " + e.name + ": " + describe(e, te.c_struct) + " */\n    " + d + ",\n";
            }
            c += "static const uint8_t " + te.c_struct.c_name + "_members[] = {\n" + body +
                 "    ZEL_IDL_END_OF_STRUCT,\n};\n\n";
        }
        if (!t_.types.empty()) {
            c += "static const zel_idl_type_entry " + p + "_types[] = {\n";
            for (const TypeEntry &te : t_.types)
                c += "    {sizeof(" + te.c_struct.c_name + "), " + te.c_struct.c_name + "_members},\n";
            c += "};\n\n";
        }
        // Messages.
        for (const MessageEntry &m : t_.messages) {
            if (m.tlvs.empty()) continue;
            const std::string &s = m.c_struct.c_name;
            c += "/* " + std::string(kind_word(m.kind)) + " " + m.name + " */\n";
            std::string body;
            for (size_t n = 0; n < m.tlvs.size(); ++n) {
                const Tlv &t = m.tlvs[n];
                bool last = n + 1 == m.tlvs.size();
                std::string head;
                if (t.optional) {
                    const std::string &valid = m.c_struct.fields[static_cast<size_t>(t.valid_field)].name;
                    const std::string &field = m.c_struct.fields[t.element.field].name;
                    std::string dist = off(s, field) + " - " + off(s, valid);
                    assert_that(off(s, field) + " > " + off(s, valid) + " && " + dist + " <= 15u");
                    head = std::string("(uint8_t)(") + (last ? "ZEL_IDL_TLV_LAST | " : "") +
                           "ZEL_IDL_TLV_OPTIONAL | (" + dist + ")), " + hex(t.type);
                } else {
                    head = (last ? "ZEL_IDL_TLV_LAST | " : "") + hex(t.type);
                }
                std::string d = descriptor(t.element, m.c_struct);
                std::string what = t.standard_response ? std::string("the standard response")
                                                       : describe(t.element, m.c_struct);
                body += "    /* TLV " + hex(t.type) + " " + t.element.name + (t.optional ? ", optional" : "") +
                        ": " + what + " */\n    " + head + ", " + d + ",\n";
            }
            c += "static const uint8_t " + s + "_tlvs[] = {\n" + body + "};\n\n";
        }
        if (!t_.messages.empty()) {
            c += "/* Requests, then responses, then indications. */\n";
            c += "static const zel_idl_message_entry " + p + "_messages[] = {\n";
            for (const MessageEntry &m : t_.messages)
                c += "    {sizeof(" + m.c_struct.c_name + "), " +
                     (m.tlvs.empty() ? std::string("NULL") : m.c_struct.c_name + "_tlvs") + "},\n";
            c += "};\n\n";
        }
        // References and checks.
        c += "/* By slot: the tables that struct references of this file name. */\n";
        c += "static const zel_idl_type_table_object *const " + p + "_ref_tables[] = {\n";
        for (uint32_t slot : t_.ref_tables) c += "    &" + im_.tables[slot].prefix + "_table,\n";
        c += "};\n\n";
        if (!t_.value_checks.empty()) {
            c += "static const zel_idl_value_check_fn " + p + "_value_checks[] = {\n";
            for (const std::string &fn : t_.value_checks) c += "    " + fn + ",\n";
            c += "};\n\n";
        }
        c += "const zel_idl_type_table_object " + p + "_table = {\n    0u, 0u,\n";
        c += "    " + (t_.types.empty() ? std::string("NULL") : p + "_types") + ",\n";
        c += "    " + (t_.messages.empty() ? std::string("NULL") : p + "_messages") + ",\n";
        c += "    " + p + "_ref_tables,\n";
        c += "    " + (t_.value_checks.empty() ? std::string("NULL") : p + "_value_checks") + ",\n};\n\n";
        if (svc_) service(c);
        if (opt_.table_bounds) bounds(c);
        if (opt_.names) names(c);
        return c;
    }

    void service(std::string &c) {
        const std::string &p = t_.prefix;
        static const char *group[] = {"requests", "responses", "indications"};
        for (uint32_t k = 0; k < 3; ++k) {
            if (svc_->index[k].empty()) continue;
            c += "/* " + std::string(group[k]) + ", by id; msg_ref: slot 0, message number */\n";
            c += "static const zel_idl_msg_index_entry " + p + "_" + group[k] + "[] = {\n";
            for (const IndexEntry &e : svc_->index[k]) {
                const MessageEntry &m = t_.messages[e.message];
                std::string id = P_ + upper(m.name) + "_" + kind_suffix(m.kind);
                c += "    {" + id + ", " + hex(e.msg_ref, 4) + "u, " + id + "_MAX_LEN},\n";
            }
            c += "};\n\n";
        }
        c += std::string(svc_->writable() ? "" : "const ") + "zel_idl_service_object " + svc_->c_name + " = {\n";
        c += "    " + num(svc_->table_revision) + ", /* table_revision */\n";
        c += "    " + num(svc_->idl_version) + ", /* idl_version */\n";
        c += "    " + P_ + "SERVICE_ID,\n";
        c += "    " + P_ + "MAX_SERVICE_LEN,\n";
        c += "    {" + num(svc_->index[0].size()) + ", " + num(svc_->index[1].size()) + ", " +
             num(svc_->index[2].size()) + "},\n    {";
        for (uint32_t k = 0; k < 3; ++k)
            c += (k ? ", " : "") + (svc_->index[k].empty() ? std::string("NULL") : p + "_" + group[k]);
        c += "},\n    &" + p + "_table,\n";
        c += "    " + num(svc_->idl_minor_version) + ", /* idl_minor_version */\n";
        c += "    " + (svc_->parent >= 0 ? "&" + im_.services[static_cast<size_t>(svc_->parent)].c_name
                                         : std::string("NULL")) +
             ", /* parent_service */\n};\n\n";
    }

    void bounds(std::string &c) {
        const std::string &p = t_.prefix;
        c += "/* Counts the tables do not record, for the table verifier. */\n";
        if (!t_.types.empty()) {
            c += "static const uint32_t " + p + "_type_elements_len[] = {\n";
            for (const TypeEntry &te : t_.types) c += "    sizeof " + te.c_struct.c_name + "_members,\n";
            c += "};\n";
        }
        if (!t_.messages.empty()) {
            c += "static const uint32_t " + p + "_message_tlv_list_len[] = {\n";
            for (const MessageEntry &m : t_.messages)
                c += "    " + (m.tlvs.empty() ? std::string("0u") : "sizeof " + m.c_struct.c_name + "_tlvs") + ",\n";
            c += "};\n";
        }
        c += "const zel_idl_table_bounds " + p + "_table_bounds[] = {\n";
        c += "    {&" + p + "_table, " + num(t_.types.size()) + ", " + num(t_.messages.size()) + ", " +
             num(t_.ref_tables.size()) + ", " + num(t_.value_checks.size()) + ",\n     " +
             (t_.types.empty() ? std::string("NULL") : p + "_type_elements_len") + ", " +
             (t_.messages.empty() ? std::string("NULL") : p + "_message_tlv_list_len") + "},\n};\n";
        c += "const uint32_t " + p + "_table_bounds_count = 1u;\n\n";
    }

    static std::string quoted(const std::string &s) { return "\"" + s + "\""; }

    std::string enum_ref(int32_t table, int32_t index) const {
        if (table < 0) return "NULL";
        const Table &et = im_.tables[static_cast<size_t>(table)];
        return "&" + et.prefix + "_enum_names[" + std::to_string(index) + "]";
    }

    void names(std::string &c) {
        const std::string &p = t_.prefix;
        c += "/* Names, for tools. */\n";
        for (size_t i = 0; i < t_.enums.size(); ++i) {
            const Enum &e = t_.enums[i];
            c += "static const zel_idl_enum_value_name " + e.c_name + "_value_names[] = {\n";
            for (const EnumValue &v : e.values)
                c += "    {" + std::to_string(v.value) + ", " + quoted(v.name) + "},\n";
            c += "};\n";
        }
        if (!t_.enums.empty()) {
            c += "const zel_idl_enum_names " + p + "_enum_names[] = {\n";
            for (const Enum &e : t_.enums)
                c += "    {" + quoted(e.name) + ", " + num(e.wire_size) + ", " + (e.is_unsigned ? "1u" : "0u") +
                     ", " + num(e.values.size()) + ", " + e.c_name + "_value_names},\n";
            c += "};\n";
        }
        auto element_names = [&](const std::vector<Element> &els, const std::string &array) {
            c += "static const zel_idl_element_name " + array + "[] = {\n";
            for (const Element &e : els)
                c += "    {" + quoted(e.name) + ", " + enum_ref(e.enum_table, e.enum_index) + "},\n";
            c += "};\n";
        };
        for (const TypeEntry &te : t_.types) element_names(te.members, te.c_struct.c_name + "_member_names");
        if (!t_.types.empty()) {
            c += "static const zel_idl_type_names " + p + "_type_names[] = {\n";
            for (const TypeEntry &te : t_.types)
                c += "    {" + quoted(te.name) + ", " + num(te.members.size()) + ", " + te.c_struct.c_name +
                     "_member_names},\n";
            c += "};\n";
        }
        for (const MessageEntry &m : t_.messages) {
            if (m.tlvs.empty()) continue;
            c += "static const zel_idl_tlv_name " + m.c_struct.c_name + "_tlv_names[] = {\n";
            for (const Tlv &t : m.tlvs)
                c += "    {" + num(t.type) + ", {" + quoted(t.element.name) + ", " +
                     enum_ref(t.element.enum_table, t.element.enum_index) + "}},\n";
            c += "};\n";
        }
        if (!t_.messages.empty()) {
            c += "static const zel_idl_message_names " + p + "_message_names[] = {\n";
            for (const MessageEntry &m : t_.messages)
                c += "    {" + num(m.kind) + ", " + num(m.msg_id) + ", " + quoted(m.name) + ", " +
                     num(m.tlvs.size()) + ", " +
                     (m.tlvs.empty() ? std::string("NULL") : m.c_struct.c_name + "_tlv_names") + "},\n";
            c += "};\n";
        }
        if (!t_.value_checks.empty()) {
            c += "static const char *const " + p + "_value_check_names[] = {\n";
            for (const std::string &fn : t_.value_checks) c += "    " + quoted(fn) + ",\n";
            c += "};\n";
        }
        c += "const zel_idl_table_names " + p + "_names = {\n";
        c += "    &" + p + "_table,\n";
        c += "    " + (svc_ ? "&" + svc_->c_name : std::string("NULL")) + ",\n";
        c += "    " + quoted(svc_ ? svc_->name : t_.prefix) + ",\n";
        c += "    " + num(t_.types.size()) + ", " + (t_.types.empty() ? std::string("NULL") : p + "_type_names") + ",\n";
        c += "    " + num(t_.messages.size()) + ", " +
             (t_.messages.empty() ? std::string("NULL") : p + "_message_names") + ",\n";
        c += "    " + num(t_.ref_tables.size()) + ",\n";
        c += "    " + num(t_.value_checks.size()) + ", " +
             (t_.value_checks.empty() ? std::string("NULL") : p + "_value_check_names") + ",\n";
        c += "    " + num(t_.enums.size()) + ", " + (t_.enums.empty() ? std::string("NULL") : p + "_enum_names") +
             ",\n};\n";
    }
};

}  // namespace

COutput emit_c(const Image &image, const COptions &options) {
    Emitter e(image, options);
    return e.run();
}

}  // namespace zelc
