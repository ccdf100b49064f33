// The library on the three shapes.
#include "cases/shape_case.hpp"

namespace bench {

namespace {

// Encodes a shape through the library and requires the same bytes as the hand-written encoder, so
// the times of the two cases stand for equal work.
template <typename Msg>
class ZelEncode : public Case {
  public:
    std::string prepare() override {
        tables_ = make_shape_service();
        // service_ is taken from tables_, so tables_ stays a member and lives as long as the runs
        // that use the pointer.
        service_ = tables_->object();
        in_ = content<Msg>();
        out_ = PagedBytes(Place::payload, kWireRoom);
        run();
        if (status_ != ZEL_IDL_OK) return "encode failed: " + std::to_string(status_);
        // prefix(len_) drops the unused rest of the kWireRoom bytes, so a difference in length
        // counts as a difference too.
        if (out_.prefix(len_) != tlv_payload<Msg>())
            return "payload differs from the hand-written encoder's";
        return {};
    }
    void run() override {
        status_ = zel_idl_message_encode(service_, 0, Shape<Msg>::id, in_.get(), sizeof(Msg),
                                         out_.data(), kWireRoom, &len_);
        keep(status_);
    }
    uint64_t bytes() const override { return len_; }

  private:
    std::unique_ptr<Tables> tables_;
    const zel_idl_service_object *service_ = nullptr;
    Paged<Msg> in_;
    PagedBytes out_;
    uint32_t len_ = 0;
    int32_t status_ = 0;
};

// Decodes the payload of the hand-written encoder, not one of the library's own, so an error
// shared by the library's two directions cannot hide itself.
template <typename Msg>
class ZelDecode : public Case {
  public:
    std::string prepare() override {
        tables_ = make_shape_service();
        service_ = tables_->object();
        wire_ = PagedBytes(Place::payload, tlv_payload<Msg>());
        out_ = paged<Msg>();
        run();
        if (status_ != ZEL_IDL_OK) return "decode failed: " + std::to_string(status_);
        // The comparison is with newly filled content; the structure that was encoded is gone by
        // now.
        if (!same(*out_, *content<Msg>())) return "decoded content differs";
        return {};
    }
    void run() override {
        status_ = zel_idl_message_decode(service_, 0, Shape<Msg>::id, wire_.data(),
                                         static_cast<uint32_t>(wire_.size()), out_.get(),
                                         sizeof(Msg));
        keep(status_);
    }
    uint64_t bytes() const override { return wire_.size(); }

  private:
    std::unique_ptr<Tables> tables_;
    const zel_idl_service_object *service_ = nullptr;
    PagedBytes wire_;
    Paged<Msg> out_;
    int32_t status_ = 0;
};

// For BulkMsg this adds shape/B/encode/zel and shape/B/decode/zel, next to the hand-written cases
// of the same shape.
template <typename Msg>
void add_shape(Registry &r) {
    r.add_case<ZelEncode<Msg>>(shape_case_name<Msg>("encode", "zel"));
    r.add_case<ZelDecode<Msg>>(shape_case_name<Msg>("decode", "zel"));
}

}  // namespace

void add_zel_shape_cases(Registry &r) {
    add_shape<SmallMsg>(r);
    add_shape<MediumMsg>(r);
    add_shape<BulkMsg>(r);
}

}  // namespace bench
