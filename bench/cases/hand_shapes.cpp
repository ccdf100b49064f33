// The hand-written TLV codecs on the three shapes: the limit.
#include "cases/shape_case.hpp"

namespace bench {

namespace {

// Encodes the shape's content with the hand-written codec. There is no payload to compare with
// here, since tlv_payload comes from this same encoder; prepare checks the status alone.
template <typename Msg>
class HandEncode : public Case {
  public:
    std::string prepare() override {
        in_ = content<Msg>();
        out_ = PagedBytes(Place::payload, kWireRoom);
        run();
        return status_ == ZEL_IDL_OK ? std::string() : "encode failed";
    }
    void run() override {
        status_ = hand::encode(*in_, out_.data(), kWireRoom, &len_);
        keep(status_);
    }
    // The length the last run wrote, so it is 0 until prepare has run.
    uint64_t bytes() const override { return len_; }

  private:
    Paged<Msg> in_;
    PagedBytes out_;
    uint32_t len_ = 0;
    int32_t status_ = 0;
};

// Decodes what the hand-written encoder wrote and compares the result with freshly filled content,
// which checks the two directions against each other.
template <typename Msg>
class HandDecode : public Case {
  public:
    std::string prepare() override {
        wire_ = PagedBytes(Place::payload, tlv_payload<Msg>());
        out_ = paged<Msg>();
        run();
        if (status_ != ZEL_IDL_OK) return "decode failed: " + std::to_string(status_);
        return same(*out_, *content<Msg>()) ? std::string() : "decoded content differs";
    }
    void run() override {
        status_ = hand::decode(wire_.data(), static_cast<uint32_t>(wire_.size()), out_.get());
        keep(status_);
    }
    uint64_t bytes() const override { return wire_.size(); }

  private:
    PagedBytes wire_;
    Paged<Msg> out_;
    int32_t status_ = 0;
};

// For SmallMsg this adds shape/S/encode/hand and shape/S/decode/hand.
template <typename Msg>
void add_shape(Registry &r) {
    r.add_case<HandEncode<Msg>>(shape_case_name<Msg>("encode", "hand"));
    r.add_case<HandDecode<Msg>>(shape_case_name<Msg>("decode", "hand"));
}

}  // namespace

void add_hand_shape_cases(Registry &r) {
    add_shape<SmallMsg>(r);
    add_shape<MediumMsg>(r);
    add_shape<BulkMsg>(r);
}

}  // namespace bench
