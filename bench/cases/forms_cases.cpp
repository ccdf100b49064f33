// The forms benchmark's cases (forms/forms.hpp): for every form, as a TLV's
// value and as an aggregate's member, the library and the hand-written
// codec, encoding and decoding, at 1 and kMany elements:
//   forms/<form>/<tlv|member>/<encode|decode>/<zel|hand>/<n>
// Each checks once that its result is the other codec's.
#include <string>

#include "forms/forms.hpp"
#include "support/cases.hpp"
#include "support/keep.hpp"
#include "support/paged.hpp"

namespace bench {

namespace {

using forms::Form;
using forms::Where;

// Plain values, copied into each case. The form pointer comes from forms::all_forms(), whose
// entries are static, so it stays valid however late a case is built.
struct Setup {
    const Form *form;
    Where where;
    uint32_t n;
};

// What both codecs' cases share: the tables, the C content and its payload
// as the hand-written encoder writes it.
class FormCase : public Case {
  protected:
    explicit FormCase(Setup s) : s_(s) {}
    std::string prepare_common() {
        tables_ = forms::make_tables(*s_.form, s_.where, s_.n);
        service_ = tables_->object();
        content_ = forms::c_content(*s_.form, s_.where, s_.n);
        // Twice the structure plus 64 bytes leaves space for headers and prefixes; if that were
        // still too little, the encoder's status would become the error text below.
        Bytes buf(content_.size() * 2 + 64);
        uint32_t len = 0;
        const int32_t r = forms::hand_encode(*s_.form, s_.where, s_.n, content_.data(),
                                             buf.data(), static_cast<uint32_t>(buf.size()), &len);
        if (r != ZEL_IDL_OK) return "hand-written encoder failed: " + std::to_string(r);
        // Cut to the bytes written, because the cases compare against wire_ as a whole and size
        // their buffers by it.
        wire_.assign(buf.begin(), buf.begin() + len);
        return {};
    }
    using Bytes = forms::Bytes;
    Setup s_;
    std::unique_ptr<Tables> tables_;
    const zel_idl_service_object *service_ = nullptr;
    Bytes content_, wire_;
};

// Encodes content_ with the codec that kHand selects. The choice is made at compile time, so the
// timed run() holds one call and no branch on the codec.
template <bool kHand>
class FormEncode : public FormCase {
  public:
    explicit FormEncode(Setup s) : FormCase(s) {}
    std::string prepare() override {
        std::string e = prepare_common();
        if (!e.empty()) return e;
        in_ = PagedBytes(Place::structure, content_);
        // With 16 spare bytes an output slightly longer than wire_ can still finish, and is then
        // reported as a difference and not as a lack of room.
        out_ = PagedBytes(Place::payload, wire_.size() + 16);
        run();
        if (status_ != ZEL_IDL_OK) return "encode failed: " + std::to_string(status_);
        // For the library this compares two codecs; for the hand-written one it shows that a
        // second run gives the same bytes.
        if (out_.prefix(len_) != wire_) return "payloads differ";
        return {};
    }
    void run() override {
        if constexpr (kHand) {
            status_ = forms::hand_encode(*s_.form, s_.where, s_.n, in_.data(), out_.data(),
                                         static_cast<uint32_t>(out_.size()), &len_);
        } else {
            // The 0 and 1 match the numbers under which forms::make_tables registers its one
            // message.
            status_ = zel_idl_message_encode(service_, 0, 1, in_.data(),
                                             static_cast<uint32_t>(in_.size()), out_.data(),
                                             static_cast<uint32_t>(out_.size()), &len_);
        }
        keep_value(status_);
    }

  private:
    PagedBytes in_, out_;
    uint32_t len_ = 0;
    int32_t status_ = 0;
};

// Decodes wire_ back into a C structure. Both codecs start from the hand-written encoder's
// payload, so their times compare on equal input.
template <bool kHand>
class FormDecode : public FormCase {
  public:
    explicit FormDecode(Setup s) : FormCase(s) {}
    std::string prepare() override {
        std::string e = prepare_common();
        if (!e.empty()) return e;
        wire_paged_ = PagedBytes(Place::payload, wire_);
        // Filled with 0xEE so that a byte the decoder leaves untouched, even an unused one that is
        // 0 in content_, makes the comparison below fail.
        out_ = PagedBytes(Place::structure, content_.size(), 0xEE);
        run();
        if (status_ != ZEL_IDL_OK) return "decode failed: " + std::to_string(status_);
        if (out_.all() != content_) return "decoded structure differs";
        return {};
    }
    void run() override {
        if constexpr (kHand) {
            status_ = forms::hand_decode(*s_.form, s_.where, s_.n, wire_paged_.data(),
                                         static_cast<uint32_t>(wire_paged_.size()), out_.data(),
                                         static_cast<uint32_t>(out_.size()));
        } else {
            status_ = zel_idl_message_decode(service_, 0, 1, wire_paged_.data(),
                                             static_cast<uint32_t>(wire_paged_.size()),
                                             out_.data(), static_cast<uint32_t>(out_.size()));
        }
        keep_value(status_);
    }

  private:
    PagedBytes wire_paged_, out_;
    int32_t status_ = 0;
};

// The lambda holds its own copy of s, as the caller's Setup lives for one loop pass; each call
// builds a fresh case.
template <typename C>
void add_one(Registry &r, const std::string &name, Setup s) {
    r.add(name, [s] { return std::unique_ptr<Case>(new C(s)); });
}

}  // namespace

// Of the 21 forms 18 exist in both places and 3 in one, which makes 39 pairs; with two element
// counts and four codec cases each, 312 cases are added.
void add_forms_cases(Registry &r) {
    for (const Form *f : forms::all_forms()) {
        for (Where where : {Where::tlv, Where::member}) {
            // Skips a place the form cannot take: split_u8 has no TLV version, absent_optional_u32
            // no member version.
            if (where == Where::tlv ? !f->as_tlv : !f->as_member) continue;
            const std::string base = std::string("forms/") + f->name +
                                     (where == Where::tlv ? "/tlv/" : "/member/");
            for (uint32_t n : {1u, forms::kMany}) {
                const Setup s{f, where, n};
                const std::string tail = "/" + std::to_string(n);
                add_one<FormEncode<false>>(r, base + "encode/zel" + tail, s);
                add_one<FormEncode<true>>(r, base + "encode/hand" + tail, s);
                add_one<FormDecode<false>>(r, base + "decode/zel" + tail, s);
                add_one<FormDecode<true>>(r, base + "decode/hand" + tail, s);
            }
        }
    }
}

}  // namespace bench
