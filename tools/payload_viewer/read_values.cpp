// Values read from a C structure the library decoded.
#include "values.hpp"

#include <cstring>
#include <stdexcept>

#include "element_form.hpp"
#include "text.hpp"

namespace zel::inspect {

namespace {

using namespace form;

// Rebuilds a tree of Values from the raw bytes of a C structure, guided by the image's
// descriptors. record, element and item call each other for nested aggregates, passing down the
// absolute offset at which the nested structure starts. The image and the bytes are borrowed and
// must outlive the Reader.
class Reader {
public:
    Reader(const Image &image, std::span<const uint8_t> c) : image_(image), c_(c) {}

    // names and items grow together, so names[k] belongs to items[k].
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

    // Text is tested before the array flag, so an element with both is read as one string. A
    // varying count is loaded from its own 4-byte field in the same structure; otherwise the
    // descriptor's bound is the count.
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
        // Items lie stride bytes apart: three u16 items at offset 8 are read at 8, 10 and 12.
        for (uint32_t k = 0; k < count; ++k) list.items.push_back(item(e, f, at + size_t{k} * stride));
        return list;
    }

private:
    uint64_t load(size_t at, size_t n) {
        // Subtracting avoids the overflow that at + n could run into. n must not exceed 8, the
        // size of v; bytes not copied stay zero.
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
            // Moves the value's sign bit to the top and shifts back to extend it. An i8 holding
            // 0xFE is shifted by 56 both ways and becomes -2.
            int shift = 64 - 8 * static_cast<int>(size);
            v.i = static_cast<int64_t>(bits << shift) >> shift;
        } else {
            v.u = bits;
        }
        if (const zelc::Enum *en = enum_of(image_, f)) {
            v.kind = Value::Kind::enumerated;
            // A number without a matching name keeps its value and an empty text; where several
            // names share a value, the last one listed wins. A negative enum value is barred from
            // the unsigned comparison, as the cast would turn it into a huge number.
            for (const zelc::EnumValue &ev : en->values)
                if ((v.is_signed && ev.value == v.i) || (!v.is_signed && ev.value >= 0 &&
                                                          static_cast<uint64_t>(ev.value) == v.u))
                    v.text = ev.name;
        }
        return v;
    }

    // Ends at the first zero or after f.items units, so a field filled to the brim needs no
    // terminator. A byte string keeps its exact bytes in raw; a wide one is converted to UTF-8 and
    // leaves raw empty.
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
                // Joins a surrogate pair into one code point, and ++k skips the second half. D83D
                // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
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

}  // namespace

// Expects c to cover the message's whole C structure.
Value read_message(const Image &image, const zelc::MessageEntry &message, std::span<const uint8_t> c) {
    Reader reader(image, c);
    Value r;
    r.kind = Value::Kind::record;
    for (const zelc::Tlv &t : message.tlvs) {
        r.names.push_back(t.element.name);
        r.tlv_types.push_back(t.type);
        // A TLV counts as absent only if it is optional, has a valid field and the byte at that
        // field's offset is zero.
        bool present = !t.optional || t.valid_field < 0 ||
                       c[message.c_struct.fields.at(static_cast<size_t>(t.valid_field)).offset] != 0;
        // An absent TLV still gets an empty Value, which keeps names, tlv_types and items in step.
        r.items.push_back(present ? reader.element(message.c_struct, t.element, 0) : Value{});
    }
    return r;
}

}  // namespace zel::inspect
