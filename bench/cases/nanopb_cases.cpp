// nanopb on the three shapes: static allocation, the same bounds as ours.
#include "cases/shape_case.hpp"
#include "peers/nanopb_shapes.hpp"

namespace bench {

namespace {

using nanopb::Peer;

// Encodes nanopb's own structure for the shape. The conversion from Msg happens in prepare, so
// run() times the encoder and not the copying between structures.
template <typename Msg>
class NanopbEncode : public Case {
  public:
    std::string prepare() override {
        in_ = paged<typename Peer<Msg>::type>();
        nanopb::to_peer(*content<Msg>(), in_.get());
        out_ = PagedBytes(Place::payload, kWireRoom);
        run();
        return ok_ ? std::string() : "encode failed";
    }
    void run() override {
        // A stream counts the bytes it has written, so each run needs a new one; a reused stream
        // would go on after the previous message.
        pb_ostream_t s = pb_ostream_from_buffer(out_.data(), out_.size());
        ok_ = pb_encode(&s, Peer<Msg>::fields(), in_.get());
        len_ = s.bytes_written;
        keep(ok_);
    }
    uint64_t bytes() const override { return len_; }
    // Hands the encoded message to NanopbDecode; meaningful once prepare has succeeded.
    std::vector<uint8_t> wire() const { return out_.prefix(len_); }

  private:
    Paged<typename Peer<Msg>::type> in_;
    PagedBytes out_;
    size_t len_ = 0;
    bool ok_ = false;
};

// Decodes a payload that a temporary NanopbEncode makes, as the shapes' TLV payload is another
// format. An encoder failure is passed on as this case's own.
template <typename Msg>
class NanopbDecode : public Case {
  public:
    std::string prepare() override {
        NanopbEncode<Msg> enc;
        std::string why = enc.prepare();
        if (!why.empty()) return why;
        wire_ = PagedBytes(Place::payload, enc.wire());
        out_ = paged<typename Peer<Msg>::type>();
        run();
        if (!ok_) return "decode failed";
        // Converted back to Msg so that the check uses the same content as the other codecs'
        // cases; the timed run() leaves this step out.
        auto back = paged<Msg>();
        nanopb::from_peer(*out_, back.get());
        return same(*back, *content<Msg>()) ? std::string() : "decoded content differs";
    }
    void run() override {
        pb_istream_t s = pb_istream_from_buffer(wire_.data(), wire_.size());
        ok_ = pb_decode(&s, Peer<Msg>::fields(), out_.get());
        keep(ok_);
    }
    uint64_t bytes() const override { return wire_.size(); }

  private:
    PagedBytes wire_;
    Paged<typename Peer<Msg>::type> out_;
    bool ok_ = false;
};

template <typename Msg>
void add_shape(Registry &r) {
    r.add_case<NanopbEncode<Msg>>(shape_case_name<Msg>("encode", "nanopb"));
    r.add_case<NanopbDecode<Msg>>(shape_case_name<Msg>("decode", "nanopb"));
}

}  // namespace

void add_nanopb_cases(Registry &r) {
    add_shape<SmallMsg>(r);
    add_shape<MediumMsg>(r);
    add_shape<BulkMsg>(r);
}

}  // namespace bench
