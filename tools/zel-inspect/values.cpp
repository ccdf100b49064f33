#include "values.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>

#include "text.hpp"
#include "zel_idl.h"

namespace zel::inspect {

namespace {

using zelc::CField;
using zelc::CStruct;
using zelc::CType;
using zelc::Element;
using zelc::Image;

// ------------------------------------------------------------------------
// What an element is
// ------------------------------------------------------------------------

bool has(const Element &e, uint32_t flag) { return (e.flags & flag) != 0; }
uint32_t type_code(const Element &e) { return e.flags & ZEL_IDL_T_MASK; }
bool is_text(const Element &e) { return type_code(e) == ZEL_IDL_T_STRING || has(e, ZEL_IDL_F_WIDE_STRING); }

// The count element of an array whose count travels apart names the same
// field as the data element after it; the data element stands for both.
bool stands_for_a_field(const Element &e) { return !has(e, ZEL_IDL_F_SPLIT_COUNT); }

const zelc::TypeEntry &aggregate_of(const Image &image, const Element &e) {
    return image.tables.at(e.ref_table).types.at(e.ref_type);
}

const zelc::Enum *enum_of(const Image &image, const CField &f) {
    if (f.enum_table < 0 || f.enum_index < 0) return nullptr;
    return &image.tables.at(static_cast<size_t>(f.enum_table)).enums.at(static_cast<size_t>(f.enum_index));
}

uint32_t item_size(const Image &image, const Element &e, CType t) {
    switch (t) {
        case CType::u8: case CType::i8: case CType::character: return 1;
        case CType::u16: case CType::i16: case CType::wide_unit: return 2;
        case CType::u32: case CType::i32: case CType::enum_signed: case CType::enum_unsigned: return 4;
        case CType::u64: case CType::i64: return 8;
        case CType::aggregate: return aggregate_of(image, e).c_struct.size;
    }
    return 1;
}

bool signed_type(CType t) {
    return t == CType::i8 || t == CType::i16 || t == CType::i32 || t == CType::i64 || t == CType::enum_signed;
}

// Bounds of a C type, as the C field holds it.
void limits(CType t, int64_t &lo, uint64_t &hi) {
    switch (t) {
        case CType::u8: lo = 0; hi = 0xFF; return;
        case CType::u16: lo = 0; hi = 0xFFFF; return;
        case CType::u32: case CType::enum_unsigned: lo = 0; hi = 0xFFFFFFFFu; return;
        case CType::u64: lo = 0; hi = std::numeric_limits<uint64_t>::max(); return;
        case CType::i8: lo = -128; hi = 127; return;
        case CType::i16: lo = -32768; hi = 32767; return;
        case CType::i32: case CType::enum_signed: lo = INT32_MIN; hi = INT32_MAX; return;
        case CType::i64: lo = INT64_MIN; hi = INT64_MAX; return;
        default: lo = 0; hi = 0; return;
    }
}

const char *type_name(CType t) {
    switch (t) {
        case CType::u8: return "u8";
        case CType::u16: return "u16";
        case CType::u32: return "u32";
        case CType::u64: return "u64";
        case CType::i8: return "i8";
        case CType::i16: return "i16";
        case CType::i32: return "i32";
        case CType::i64: return "i64";
        default: return "number";
    }
}

// ------------------------------------------------------------------------
// Reading a decoded structure
// ------------------------------------------------------------------------

class Reader {
public:
    Reader(const Image &image, std::span<const uint8_t> c) : image_(image), c_(c) {}

    Value record(const CStruct &cs, const std::vector<Element> &elements, size_t base) {
        Value r;
        r.kind = Value::Kind::record;
        for (const Element &e : elements) {
            if (!stands_for_a_field(e)) continue;
            r.names.push_back(e.name);
            r.items.push_back(element(cs, e, base));
        }
        return r;
    }

    Value element(const CStruct &cs, const Element &e, size_t base) {
        const CField &f = cs.fields.at(e.field);
        size_t at = base + f.offset;
        if (is_text(e)) return text(e, f, at);
        if (!has(e, ZEL_IDL_F_ARRAY)) return item(e, f, at);
        uint32_t count = e.bound;
        if (has(e, ZEL_IDL_F_VARLEN) && e.length_field >= 0)
            count = static_cast<uint32_t>(load(base + cs.fields.at(static_cast<size_t>(e.length_field)).offset, 4));
        if (count > f.items) count = f.items;  // never more than the field holds
        Value list;
        list.kind = Value::Kind::list;
        uint32_t stride = item_size(image_, e, f.type);
        for (uint32_t k = 0; k < count; ++k) list.items.push_back(item(e, f, at + size_t{k} * stride));
        return list;
    }

private:
    uint64_t load(size_t at, size_t n) {
        if (at > c_.size() || c_.size() - at < n) throw std::logic_error("field outside the structure");
        uint64_t v = 0;
        std::memcpy(&v, c_.data() + at, n);  // little-endian hosts
        return v;
    }

    Value item(const Element &e, const CField &f, size_t at) {
        Value v;
        if (f.type == CType::aggregate) {
            const zelc::TypeEntry &t = aggregate_of(image_, e);
            return record(t.c_struct, t.members, at);
        }
        uint32_t size = item_size(image_, e, f.type);
        uint64_t bits = load(at, size);
        v.kind = Value::Kind::number;
        v.is_signed = signed_type(f.type);
        if (v.is_signed) {
            int shift = 64 - 8 * static_cast<int>(size);
            v.i = static_cast<int64_t>(bits << shift) >> shift;
        } else {
            v.u = bits;
        }
        if (const zelc::Enum *en = enum_of(image_, f)) {
            v.kind = Value::Kind::enumerated;
            for (const zelc::EnumValue &ev : en->values)
                if ((v.is_signed && ev.value == v.i) || (!v.is_signed && ev.value >= 0 &&
                                                          static_cast<uint64_t>(ev.value) == v.u))
                    v.text = ev.name;
        }
        return v;
    }

    Value text(const Element &e, const CField &f, size_t at) {
        Value v;
        v.kind = Value::Kind::text;
        if (type_code(e) == ZEL_IDL_T_STRING) {
            for (uint32_t k = 0; k < f.items; ++k) {
                uint8_t ch = static_cast<uint8_t>(load(at + k, 1));
                if (ch == 0) break;
                v.raw.push_back(ch);
            }
            v.text.assign(v.raw.begin(), v.raw.end());
            return v;
        }
        v.wide = true;
        std::vector<uint16_t> units;
        for (uint32_t k = 0; k < f.items; ++k) {
            uint16_t u = static_cast<uint16_t>(load(at + 2 * size_t{k}, 2));
            if (u == 0) break;
            units.push_back(u);
        }
        for (size_t k = 0; k < units.size(); ++k) {
            uint32_t cp = units[k];
            if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < units.size() && units[k + 1] >= 0xDC00 &&
                units[k + 1] < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (units[k + 1] - 0xDC00u);
                ++k;
            } else if (cp >= 0xD800 && cp < 0xE000) {
                cp = 0xFFFD;  // a lone surrogate
            }
            append_utf8(v.text, cp);
        }
        return v;
    }

    const Image &image_;
    std::span<const uint8_t> c_;
};

// ------------------------------------------------------------------------
// Writing a structure to encode
// ------------------------------------------------------------------------

class Writer {
public:
    Writer(const Image &image, std::vector<uint8_t> &c) : image_(image), c_(c) {}
    std::string error;

    bool record(const CStruct &cs, const std::vector<Element> &elements, size_t base, const Json &v,
                const std::string &path) {
        if (!v.is_object()) return fail(path, "an object of fields", v);
        std::vector<std::string> known;
        for (const Element &e : elements) {
            if (!stands_for_a_field(e)) continue;
            known.push_back(e.name);
            auto it = v.find(e.name);
            if (it == v.end() || it->is_null())
                return fail(join(path, e.name), "missing; every member of an aggregate needs a value");
            if (!element(cs, e, base, *it, join(path, e.name))) return false;
        }
        return no_strangers(v, known, path);
    }

    bool message(const zelc::MessageEntry &m, const Json &v) {
        if (!v.is_object()) return fail("", "an object of fields", v);
        std::vector<std::string> known;
        for (const zelc::Tlv &t : m.tlvs) {
            const Element &e = t.element;
            known.push_back(e.name);
            auto it = v.find(e.name);
            if (it == v.end() || it->is_null()) {
                if (t.optional) continue;  // absent: the valid flag stays 0
                return fail(e.name, "missing; TLV " + hex_type(t.type) + " is mandatory");
            }
            if (t.optional && t.valid_field >= 0) store(m.c_struct.fields.at(static_cast<size_t>(t.valid_field)).offset, 1, 1);
            if (!element(m.c_struct, e, 0, *it, e.name)) return false;
        }
        return no_strangers(v, known, "");
    }

private:
    static std::string join(const std::string &path, const std::string &name) {
        return path.empty() ? name : path + "." + name;
    }
    static std::string hex_type(uint8_t t) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02x", t);
        return buf;
    }

    bool fail(const std::string &path, const std::string &wanted, const Json &got) {
        return fail(path, "wanted " + wanted + ", got " + got.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    bool fail(const std::string &path, const std::string &why) {
        error = (path.empty() ? "the message" : path) + ": " + why;
        return false;
    }

    bool no_strangers(const Json &v, const std::vector<std::string> &known, const std::string &path) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            bool found = false;
            for (const std::string &k : known) found = found || k == it.key();
            if (!found) {
                std::string list;
                for (const std::string &k : known) list += (list.empty() ? "" : ", ") + k;
                return fail(join(path, it.key()), "no such field; the fields are " + list);
            }
        }
        return true;
    }

    void store(size_t at, uint64_t v, size_t n) {
        if (at > c_.size() || c_.size() - at < n) throw std::logic_error("field outside the structure");
        std::memcpy(c_.data() + at, &v, n);  // little-endian hosts
    }

    bool element(const CStruct &cs, const Element &e, size_t base, const Json &v, const std::string &path) {
        const CField &f = cs.fields.at(e.field);
        size_t at = base + f.offset;
        if (is_text(e)) return text(e, at, v, path);
        if (!has(e, ZEL_IDL_F_ARRAY)) return item(e, f, at, v, path);
        if (!v.is_array()) return fail(path, "an array", v);
        bool variable = has(e, ZEL_IDL_F_VARLEN);
        if (variable ? v.size() > e.bound : v.size() != e.bound)
            return fail(path, (variable ? "at most " : "exactly ") + std::to_string(e.bound) + " items, got " +
                                  std::to_string(v.size()));
        if (variable && e.length_field >= 0)
            store(base + cs.fields.at(static_cast<size_t>(e.length_field)).offset, v.size(), 4);
        uint32_t stride = item_size(image_, e, f.type);
        for (size_t k = 0; k < v.size(); ++k)
            if (!item(e, f, at + k * stride, v[k], path + "[" + std::to_string(k) + "]")) return false;
        return true;
    }

    bool item(const Element &e, const CField &f, size_t at, const Json &v, const std::string &path) {
        if (f.type == CType::aggregate) {
            const zelc::TypeEntry &t = aggregate_of(image_, e);
            return record(t.c_struct, t.members, at, v, path);
        }
        const zelc::Enum *en = enum_of(image_, f);
        int64_t lo;
        uint64_t hi;
        limits(f.type, lo, hi);
        std::string wanted = type_name(f.type);
        if (en) {
            // The wire form keeps 1 or 2 bytes of the value: refuse what it would cut.
            bool u = en->is_unsigned;
            lo = u ? 0 : en->wire_size == 1 ? -128 : -32768;
            hi = u ? (en->wire_size == 1 ? 0xFFu : 0xFFFFu) : (en->wire_size == 1 ? 127u : 32767u);
            wanted = "a constant of " + en->name + " or a number from " + std::to_string(lo) + " to " + std::to_string(hi);
            if (v.is_string()) {
                for (const zelc::EnumValue &ev : en->values)
                    if (ev.name == v.get<std::string>()) {
                        store(at, static_cast<uint64_t>(ev.value), 4);
                        return true;
                    }
                std::string names;
                for (const zelc::EnumValue &ev : en->values) names += (names.empty() ? "" : ", ") + ev.name;
                return fail(path, v.dump() + " is no constant of " + en->name + " (" + names + ")");
            }
        }
        int64_t sv = 0;
        uint64_t uv = 0;
        bool negative = false;
        if (v.is_number_unsigned()) {
            uv = v.get<uint64_t>();
        } else if (v.is_number_integer()) {
            sv = v.get<int64_t>();
            negative = sv < 0;
            uv = static_cast<uint64_t>(sv);
        } else if (!v.is_string() || !parse_hex_number(v.get<std::string>(), uv)) {
            return fail(path, en ? wanted : "a " + wanted + " number", v);
        }
        bool fits = negative ? sv >= lo : uv <= hi;
        if (!fits)
            return fail(path, v.dump() + " does not fit " +
                                  (en ? en->name + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")"
                                      : wanted));
        store(at, uv, item_size(image_, e, f.type));
        return true;
    }

    static bool parse_hex_number(const std::string &s, uint64_t &out) {
        if (s.size() < 3 || s.size() > 18 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
        out = 0;
        for (size_t k = 2; k < s.size(); ++k) {
            char c = s[k];
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (d < 0) return false;
            out = out << 4 | static_cast<uint64_t>(d);
        }
        return true;
    }

    bool text(const Element &e, size_t at, const Json &v, const std::string &path) {
        if (!v.is_string()) return fail(path, "a string", v);
        const std::string &s = v.get_ref<const std::string &>();
        if (type_code(e) == ZEL_IDL_T_STRING) {
            if (s.find('\0') != std::string::npos) return fail(path, "a text cannot hold a NUL character");
            if (s.size() > e.bound)
                return fail(path, std::to_string(s.size()) + " bytes, at most " + std::to_string(e.bound));
            for (size_t k = 0; k < s.size(); ++k) store(at + k, static_cast<uint8_t>(s[k]), 1);
            return true;
        }
        std::vector<uint16_t> units;
        for (size_t k = 0; k < s.size();) {
            uint32_t cp = next_code_point(s, k);
            if (cp == 0) return fail(path, "a text cannot hold a NUL character");
            if (cp >= 0x10000) {
                units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<uint16_t>(cp));
            }
        }
        if (units.size() > e.bound)
            return fail(path, std::to_string(units.size()) + " 16-bit units, at most " + std::to_string(e.bound));
        for (size_t k = 0; k < units.size(); ++k) store(at + 2 * k, units[k], 2);
        return true;
    }

    // The JSON parser has checked the text is UTF-8.
    static uint32_t next_code_point(const std::string &s, size_t &k) {
        uint8_t b = static_cast<uint8_t>(s[k]);
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        for (size_t j = 1; j < n && k + j < s.size(); ++j) cp = cp << 6 | (static_cast<uint8_t>(s[k + j]) & 0x3Fu);
        k += n;
        return cp;
    }

    const Image &image_;
    std::vector<uint8_t> &c_;
};

// ------------------------------------------------------------------------
// Showing values
// ------------------------------------------------------------------------

std::string number_text(const Value &v) { return v.is_signed ? std::to_string(v.i) : std::to_string(v.u); }

// One line's worth: a scalar, a text, or a list of scalars.
bool fits_a_line(const Value &v) {
    if (v.kind == Value::Kind::record) return false;
    if (v.kind != Value::Kind::list) return true;
    for (const Value &i : v.items)
        if (!fits_a_line(i) || i.kind == Value::Kind::list) return false;
    return true;
}

std::string inline_text(const Value &v) {
    switch (v.kind) {
        case Value::Kind::absent: return "absent";
        case Value::Kind::number: return number_text(v);
        case Value::Kind::enumerated:
            return v.text.empty() ? number_text(v) + " (no constant)" : v.text + " (" + number_text(v) + ")";
        case Value::Kind::text: {
            if (v.wide) {
                std::vector<uint8_t> b(v.text.begin(), v.text.end());
                return "u" + quoted(b);
            }
            return quoted(v.raw);
        }
        case Value::Kind::list: {
            std::string s = "[";
            for (size_t k = 0; k < v.items.size(); ++k) s += (k ? ", " : "") + inline_text(v.items[k]);
            return s + "]";
        }
        case Value::Kind::record: return "{...}";
    }
    return "";
}

void print_value(const std::string &label, const Value &v, std::ostream &out, int indent) {
    std::string pad(static_cast<size_t>(indent), ' ');
    if (fits_a_line(v)) {
        out << pad << label << ": " << inline_text(v) << '\n';
        return;
    }
    if (v.kind == Value::Kind::record) {
        out << pad << label << ":\n";
        print_text(v, out, indent + 2);
        return;
    }
    out << pad << label << ": " << v.items.size() << (v.items.size() == 1 ? " item\n" : " items\n");
    for (size_t k = 0; k < v.items.size(); ++k) print_value("[" + std::to_string(k) + "]", v.items[k], out, indent + 2);
}

}  // namespace

Value read_message(const Image &image, const zelc::MessageEntry &message, std::span<const uint8_t> c) {
    Reader reader(image, c);
    Value r;
    r.kind = Value::Kind::record;
    for (const zelc::Tlv &t : message.tlvs) {
        r.names.push_back(t.element.name);
        r.tlv_types.push_back(t.type);
        bool present = !t.optional || t.valid_field < 0 ||
                       c[message.c_struct.fields.at(static_cast<size_t>(t.valid_field)).offset] != 0;
        r.items.push_back(present ? reader.element(message.c_struct, t.element, 0) : Value{});
    }
    return r;
}

bool write_message(const Image &image, const zelc::MessageEntry &message, const Json &fields,
                   std::vector<uint8_t> &c, std::string &error) {
    Writer w(image, c);
    if (w.message(message, fields)) return true;
    error = w.error;
    return false;
}

Json to_json(const Value &v) {
    switch (v.kind) {
        case Value::Kind::absent: return nullptr;
        case Value::Kind::number: return v.is_signed ? Json(v.i) : Json(v.u);
        case Value::Kind::enumerated:
            if (!v.text.empty()) return v.text;
            return v.is_signed ? Json(v.i) : Json(v.u);
        case Value::Kind::text: return v.text;
        case Value::Kind::list: {
            Json a = Json::array();
            for (const Value &i : v.items) a.push_back(to_json(i));
            return a;
        }
        case Value::Kind::record: {
            Json o = Json::object();
            for (size_t k = 0; k < v.items.size(); ++k) o[v.names[k]] = to_json(v.items[k]);
            return o;
        }
    }
    return nullptr;
}

void print_text(const Value &record, std::ostream &out, int indent) {
    for (size_t k = 0; k < record.items.size(); ++k) {
        std::string label = record.names[k];
        if (k < record.tlv_types.size()) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02x ", record.tlv_types[k]);
            label = buf + label;
        }
        print_value(label, record.items[k], out, indent);
    }
}

}  // namespace zel::inspect
