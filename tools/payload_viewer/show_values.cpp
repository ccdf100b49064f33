// Values shown as indented text or as JSON.
#include "values.hpp"

#include <cstdio>

#include "text.hpp"

namespace zel::inspect {

namespace {

// is_signed decides which of the two members is read; the other is ignored.
std::string number_text(const Value &v) { return v.is_signed ? std::to_string(v.i) : std::to_string(v.u); }

// One line's worth: a scalar, a text, or a list of scalars.
bool fits_a_line(const Value &v) {
    // A record needs a line for each field, even when it has only one.
    if (v.kind == Value::Kind::record) return false;
    if (v.kind != Value::Kind::list) return true;
    // An empty list passes and shows as "[]". A list that holds another list fails, even if the
    // inner one would fit, so its items get lines of their own.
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
            // raw is kept for 8-bit texts only, so a wide text is quoted from its UTF-8 form, with
            // the same u prefix that as_text gives.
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
        // print_value does not come here with a record, since fits_a_line refuses records and
        // lists that contain them.
        case Value::Kind::record: return "{...}";
    }
    return "";
}

// Calls itself for list items and print_text for records, two spaces deeper each time. A list of
// two records at indent 0 prints "name: 2 items", then "[0]:" at indent 2 and that record's fields
// at indent 4.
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

Json to_json(const Value &v) {
    switch (v.kind) {
        case Value::Kind::absent: return nullptr;
        case Value::Kind::number: return v.is_signed ? Json(v.i) : Json(v.u);
        case Value::Kind::enumerated:
            // An enum value without a name falls back to its number, a form that Writer::item also
            // accepts.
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
            // Json is the ordered variant, so the fields keep the record's order instead of being
            // sorted by key.
            for (size_t k = 0; k < v.items.size(); ++k) o[v.names[k]] = to_json(v.items[k]);
            return o;
        }
    }
    return nullptr;
}

void print_text(const Value &record, std::ostream &out, int indent) {
    for (size_t k = 0; k < record.items.size(); ++k) {
        std::string label = record.names[k];
        // Only a message's record carries TLV types. For a nested record the list is empty and the
        // label stays the plain field name.
        if (k < record.tlv_types.size()) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02x ", record.tlv_types[k]);
            label = buf + label;
        }
        print_value(label, record.items[k], out, indent);
    }
}

}  // namespace zel::inspect
