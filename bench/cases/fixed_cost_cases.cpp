// What a call costs before any real work: the smallest message, each
// metadata query, and a decode that fails at its first TLV.
#include "cases/shape_case.hpp"
#include "cases/zel_case.hpp"

namespace bench {

namespace {

// The driver's own cost per run, which instruction counts subtract.
class Empty : public Case {
  public:
    void run() override { clobber_memory(); }
};

// One query against the shape service; F is a captureless lambda, so the
// call inlines into run() and only the library's cost is added.
template <typename F>
class Query : public Case {
  public:
    explicit Query(F f) : f_(f) {}
    std::string prepare() override {
        tables_ = make_shape_service();
        service_ = tables_->object();
        run();
        return status_ == ZEL_IDL_OK ? std::string() : "query failed: " + std::to_string(status_);
    }
    void run() override {
        status_ = f_(service_);
        keep_value(status_);
    }

  private:
    F f_;
    std::unique_ptr<Tables> tables_;
    const zel_idl_service_object *service_ = nullptr;
    int32_t status_ = 0;
};

template <typename F>
void add_query(Registry &r, const char *name, F f) {
    r.add(std::string("query/") + name, [f] { return std::unique_ptr<Case>(new Query<F>(f)); });
}

void add_queries(Registry &r) {
    using S = const zel_idl_service_object *;
    static uint32_t out;  // the answers go somewhere the compiler cannot drop
    add_query(r, "idl_version", [](S s) { return zel_idl_get_idl_version(s, &out); });
    add_query(r, "idl_minor_version", [](S s) { return zel_idl_get_idl_minor_version(s, &out); });
    add_query(r, "service_id", [](S s) { return zel_idl_get_service_id(s, &out); });
    add_query(r, "max_service_len", [](S s) { return zel_idl_get_max_service_len(s, &out); });
    add_query(r, "message_c_struct_len",
              [](S s) { return zel_idl_get_message_c_struct_len(s, 0, kBulkId, &out); });
    add_query(r, "max_message_len",
              [](S s) { return zel_idl_get_max_message_len(s, 0, kBulkId, &out); });
    add_query(r, "max_c_struct_len", [](S s) { return zel_idl_get_max_c_struct_len(s, &out); });
    add_query(r, "inherited_service_object", [](S s) {
        return zel_idl_get_inherited_service_object(s) == nullptr ? ZEL_IDL_OK : 1;
    });
    add_query(r, "encode_resp_tlv", [](S) {
        static uint8_t buf[7];
        return zel_idl_encode_resp_tlv(1, 0x0102, buf, sizeof buf);
    });
}

// S's payload with its first TLV turned into an unlisted type below 16:
// the decoder must give up at once, at no more cost than a success.
series::Point small_rejected_at_first_tlv() {
    series::Point p{kSmallId, series::Bytes(sizeof(SmallMsg)), tlv_payload<SmallMsg>()};
    p.wire[0] = 9;
    return p;
}

}  // namespace

void add_fixed_cost_cases(Registry &r) {
    r.add_case<Empty>("overhead/empty");
    r.add_case<ZelEncodePoint>("call/encode/one_byte_tlv", &series::one_byte_tables,
                               series::one_byte_point());
    r.add_case<ZelDecodePoint>("call/decode/one_byte_tlv", &series::one_byte_tables,
                               series::one_byte_point(), ZEL_IDL_OK);
    add_queries(r);
    r.add_case<ZelDecodePoint>("fail/decode/S_first_tlv_unknown", &make_shape_service,
                               small_rejected_at_first_tlv(), ZEL_IDL_E_TLV_UNKNOWN);
}

}  // namespace bench
