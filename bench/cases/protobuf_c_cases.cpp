// protobuf-c on the three shapes, used the usual way: pack into a buffer
// sized beforehand; unpack with the default allocator, then free.
#include "cases/shape_case.hpp"
#include "peers/protobuf_c_shapes.hpp"

namespace bench {

namespace {

using protobuf_c::Peer;

// Packs a protobuf-c message that to_peer sets up once in prepare; run() then times the packing
// alone.
template <typename Msg>
class PbcEncode : public Case {
  public:
    std::string prepare() override {
        holder_ = paged<protobuf_c::Holder>();
        protobuf_c::to_peer(holder_.get(), &msg_);
        // The pack call takes no buffer size, so the message has to be measured before the first
        // run; one of exactly kWireRoom bytes still fits.
        if (Peer<Msg>::size(&msg_) > kWireRoom) return "message too large";
        out_ = PagedBytes(Place::payload, kWireRoom);
        run();
        return len_ != 0 ? std::string() : "encode failed";
    }
    void run() override {
        len_ = Peer<Msg>::pack(&msg_, out_.data());
        keep_value(len_);
        // Pack returns a length only, so the compiler must also be told that the bytes in out_ are
        // read.
        clobber_memory();
    }
    uint64_t bytes() const override { return len_; }
    std::vector<uint8_t> wire() const { return out_.prefix(len_); }

  private:
    // Kept beside msg_ for the life of the case, because msg_ is set up from it.
    Paged<protobuf_c::Holder> holder_;
    typename Peer<Msg>::type msg_;
    PagedBytes out_;
    size_t len_ = 0;
};

// Unpacks the bytes of a temporary PbcEncode. The timed run includes both the allocation and the
// release of the message, the cost a user of the default allocator pays.
template <typename Msg>
class PbcDecode : public Case {
  public:
    std::string prepare() override {
        PbcEncode<Msg> enc;
        std::string why = enc.prepare();
        if (!why.empty()) return why;
        wire_ = PagedBytes(Place::payload, enc.wire());
        // Done here and not through run(), which frees its message before anything could be
        // compared.
        auto *m = Peer<Msg>::unpack(wire_.data(), wire_.size());
        if (m == nullptr) return "decode failed";
        auto back = paged<Msg>();
        protobuf_c::from_peer(*m, back.get());
        Peer<Msg>::free(m);
        return same(*back, *content<Msg>()) ? std::string() : "decoded content differs";
    }
    void run() override {
        auto *m = Peer<Msg>::unpack(wire_.data(), wire_.size());
        keep_value(m);
        Peer<Msg>::free(m);
    }
    uint64_t bytes() const override { return wire_.size(); }

  private:
    PagedBytes wire_;
};

template <typename Msg>
void add_shape(Registry &r) {
    r.add_case<PbcEncode<Msg>>(shape_case_name<Msg>("encode", "protobuf-c"));
    r.add_case<PbcDecode<Msg>>(shape_case_name<Msg>("decode", "protobuf-c"));
}

}  // namespace

void add_protobuf_c_cases(Registry &r) {
    add_shape<SmallMsg>(r);
    add_shape<MediumMsg>(r);
    add_shape<BulkMsg>(r);
}

}  // namespace bench
