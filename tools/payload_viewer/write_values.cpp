// Values from JSON written into a C structure for the library to encode.
#include "values.hpp"

#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "element_form.hpp"

namespace zel::inspect {

namespace {

using namespace form;

// Checks JSON against the schema's tables and stores it in the C structure in one recursive pass.
// message handles the top level and record a nested aggregate; both pass each field to element,
// which goes on to text or item, and item returns to record for aggregates. The first failure sets
// error and unwinds as false, leaving in the buffer what was stored before it.
class Writer {
public:
    Writer(const Image &image, std::vector<uint8_t> &c) : image_(image), c_(c) {}
    std::string error;

    // base is where this aggregate starts in the buffer; the field offsets in cs count from there.
    bool record(const CStruct &cs, const std::vector<Element> &elements, size_t base, const Json &v,
                const std::string &path) {
        if (!v.is_object()) return fail(path, "an object of fields", v);
        std::vector<std::string> known;
        for (const Element &e : elements) {
            // An element skipped here is also left out of known, so JSON that names it is refused
            // as an unknown field.
            if (!stands_for_a_field(e)) continue;
            known.push_back(e.name);
            auto it = v.find(e.name);
            if (it == v.end() || it->is_null())
                return fail(join(path, e.name), "missing; every member of an aggregate needs a value");
            if (!element(cs, e, base, *it, join(path, e.name))) return false;
        }
        // Runs last, so a missing or bad field is reported before an unknown one.
        return no_strangers(v, known, path);
    }

    bool message(const zelc::MessageEntry &m, const Json &v) {
        if (!v.is_object()) return fail("", "an object of fields", v);
        std::vector<std::string> known;
        for (const zelc::Tlv &t : m.tlvs) {
            const Element &e = t.element;
            known.push_back(e.name);
            auto it = v.find(e.name);
            // Null counts as absent because to_json writes optional TLVs that did not arrive that
            // way, so its output can be fed back in.
            if (it == v.end() || it->is_null()) {
                if (t.optional) continue;  // absent: the valid flag stays 0
                return fail(e.name, "missing; TLV " + hex_type(t.type) + " is mandatory");
            }
            // A negative valid_field means there is no flag to set. The flag is a single byte, set
            // before the value is checked; a bad value then fails the whole write anyway.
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

    // Builds the reason and leaves the path to the overload below. The replace handler keeps dump
    // from throwing on a string that is not valid UTF-8, so the error can still be reported.
    bool fail(const std::string &path, const std::string &wanted, const Json &got) {
        return fail(path, "wanted " + wanted + ", got " + got.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    bool fail(const std::string &path, const std::string &why) {
        error = (path.empty() ? "the message" : path) + ": " + why;
        return false;
    }

    // Without this check a misspelt optional field would be dropped silently and the message sent
    // without it.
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
        // The first test keeps the subtraction from wrapping. Offsets come from the tables and not
        // from the JSON, so a miss is an internal error and throws instead of going through fail.
        if (at > c_.size() || c_.size() - at < n) throw std::logic_error("field outside the structure");
        // Copies the lowest n bytes of v, which on these hosts come first in memory; n may be at
        // most 8.
        std::memcpy(c_.data() + at, &v, n);  // little-endian hosts
    }

    bool element(const CStruct &cs, const Element &e, size_t base, const Json &v, const std::string &path) {
        const CField &f = cs.fields.at(e.field);
        size_t at = base + f.offset;
        // Tested before the array flag, so a text field takes a JSON string and not an array of
        // characters.
        if (is_text(e)) return text(e, at, v, path);
        if (!has(e, ZEL_IDL_F_ARRAY)) return item(e, f, at, v, path);
        if (!v.is_array()) return fail(path, "an array", v);
        bool variable = has(e, ZEL_IDL_F_VARLEN);
        // With a bound of 4, a variable array takes 0 to 4 items and a fixed one exactly 4.
        if (variable ? v.size() > e.bound : v.size() != e.bound)
            return fail(path, (variable ? "at most " : "exactly ") + std::to_string(e.bound) + " items, got " +
                                  std::to_string(v.size()));
        // The count is a separate 4-byte field of the same structure, so its offset is added to
        // base and not to at.
        if (variable && e.length_field >= 0)
            store(base + cs.fields.at(static_cast<size_t>(e.length_field)).offset, v.size(), 4);
        // Items lie stride bytes apart: with 4-byte items, item 2 starts 8 bytes after the array.
        uint32_t stride = item_size(image_, e, f.type);
        for (size_t k = 0; k < v.size(); ++k)
            if (!item(e, f, at + k * stride, v[k], path + "[" + std::to_string(k) + "]")) return false;
        return true;
    }

    bool item(const Element &e, const CField &f, size_t at, const Json &v, const std::string &path) {
        // The item's own address becomes the base for the members of the aggregate.
        if (f.type == CType::aggregate) {
            const zelc::TypeEntry &t = aggregate_of(image_, e);
            return record(t.c_struct, t.members, at, v, path);
        }
        const zelc::Enum *en = enum_of(image_, f);
        int64_t lo;
        uint64_t hi;
        // Takes the range from the C type; for an enum the wire size below replaces it.
        limits(f.type, lo, hi);
        std::string wanted = type_name(f.type);
        if (en) {
            // The wire form keeps 1 or 2 bytes of the value: refuse what it would cut.
            bool u = en->is_unsigned;
            // A signed one-byte enum therefore refuses 200, and an unsigned one refuses -1.
            lo = u ? 0 : en->wire_size == 1 ? -128 : -32768;
            hi = u ? (en->wire_size == 1 ? 0xFFu : 0xFFFFu) : (en->wire_size == 1 ? 127u : 32767u);
            wanted = "a constant of " + en->name + " or a number from " + std::to_string(lo) + " to " + std::to_string(hi);
            // Every string given for an enum ends in this block, as a constant or as an error. Hex
            // strings are therefore accepted only for plain numbers.
            if (v.is_string()) {
                for (const zelc::EnumValue &ev : en->values)
                    if (ev.name == v.get<std::string>()) {
                        // The cast keeps the two's complement bits: a constant of -1 stores four
                        // bytes of ff.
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
        // The unsigned test must come first, since is_number_integer is true for unsigned values
        // too, and those above the int64_t range would not survive the signed branch. A JSON
        // number such as 1.0 matches neither and is refused.
        if (v.is_number_unsigned()) {
            uv = v.get<uint64_t>();
        } else if (v.is_number_integer()) {
            sv = v.get<int64_t>();
            negative = sv < 0;
            // Keeps the bit pattern, from which store takes the low bytes: -2 in a 2-byte field
            // becomes fe ff.
            uv = static_cast<uint64_t>(sv);
        } else if (!v.is_string() || !parse_hex_number(v.get<std::string>(), uv)) {
            return fail(path, en ? wanted : "a " + wanted + " number", v);
        }
        // A negative value is compared only with lo and any other only with hi, so signed and
        // unsigned numbers never meet in one comparison.
        bool fits = negative ? sv >= lo : uv <= hi;
        if (!fits)
            return fail(path, v.dump() + " does not fit " +
                                  (en ? en->name + " (" + std::to_string(lo) + " to " + std::to_string(hi) + ")"
                                      : wanted));
        store(at, uv, item_size(image_, e, f.type));
        return true;
    }

    static bool parse_hex_number(const std::string &s, uint64_t &out) {
        // At most 18 characters means 16 hex digits after the prefix, exactly 64 bits, so the
        // shifts below lose nothing.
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

    // Stores neither a count nor a terminator. What lies behind the text keeps its old content,
    // which is why the buffer has to arrive cleared.
    bool text(const Element &e, size_t at, const Json &v, const std::string &path) {
        if (!v.is_string()) return fail(path, "a string", v);
        const std::string &s = v.get_ref<const std::string &>();
        if (type_code(e) == ZEL_IDL_T_STRING) {
            // With no count stored, a zero inside the text could not be told from the cleared
            // space behind it.
            if (s.find('\0') != std::string::npos) return fail(path, "a text cannot hold a NUL character");
            // The bound counts bytes here, so a two-byte UTF-8 character uses up two.
            if (s.size() > e.bound)
                return fail(path, std::to_string(s.size()) + " bytes, at most " + std::to_string(e.bound));
            for (size_t k = 0; k < s.size(); ++k) store(at + k, static_cast<uint8_t>(s[k]), 1);
            return true;
        }
        std::vector<uint16_t> units;
        for (size_t k = 0; k < s.size();) {
            uint32_t cp = next_code_point(s, k);
            if (cp == 0) return fail(path, "a text cannot hold a NUL character");
            // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            if (cp >= 0x10000) {
                units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                units.push_back(static_cast<uint16_t>(cp));
            }
        }
        // Counted after the conversion, so a surrogate pair takes two of the allowed units.
        if (units.size() > e.bound)
            return fail(path, std::to_string(units.size()) + " 16-bit units, at most " + std::to_string(e.bound));
        for (size_t k = 0; k < units.size(); ++k) store(at + 2 * k, units[k], 2);
        return true;
    }

    // The JSON parser has checked the text is UTF-8.
    static uint32_t next_code_point(const std::string &s, size_t &k) {
        // Decodes one character at k and moves k past it, trusting the lead byte for the length.
        // E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        uint8_t b = static_cast<uint8_t>(s[k]);
        size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        uint32_t cp = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        for (size_t j = 1; j < n && k + j < s.size(); ++j) cp = cp << 6 | (static_cast<uint8_t>(s[k + j]) & 0x3Fu);
        k += n;
        return cp;
    }

    // Both are references to the caller's objects, so a Writer must not outlive them. It does not
    // resize the buffer, which must have its full size beforehand.
    const Image &image_;
    std::vector<uint8_t> &c_;
};

}  // namespace

// error is written only on failure. The contents of c are then incomplete and should not be
// encoded.
bool write_message(const Image &image, const zelc::MessageEntry &message, const Json &fields,
                   std::vector<uint8_t> &c, std::string &error) {
    Writer w(image, c);
    if (w.message(message, fields)) return true;
    error = w.error;
    return false;
}

}  // namespace zel::inspect
