// Library cases over a table maker and a series point: encode the point's
// C structure, or decode its payload, checking the result once in prepare.
#pragma once

#include "support/keep.hpp"

#include <string>

#include "shapes/series.hpp"
#include "support/cases.hpp"
#include "support/paged.hpp"

namespace bench {

using TablesMaker = std::unique_ptr<Tables> (*)();

// Encodes one series point through the library and requires exactly the bytes in point_.wire. The
// tables are built in prepare, so constructing the case stores its inputs and nothing more.
class ZelEncodePoint : public Case {
  public:
    ZelEncodePoint(TablesMaker make, series::Point point) : make_(make), point_(std::move(point)) {}
    std::string prepare() override {
        tables_ = make_();
        service_ = tables_->object();
        in_ = PagedBytes(Place::structure, point_.c_struct);
        // The 16 extra bytes give a payload that is a little too long room to finish, so the
        // comparison below can report it.
        out_ = PagedBytes(Place::payload, point_.wire.size() + 16);
        run();
        if (status_ != ZEL_IDL_OK) return "encode failed: " + std::to_string(status_);
        if (out_.prefix(len_) != point_.wire)
            return "payload differs from the expected bytes";
        return {};
    }
    void run() override {
        status_ = zel_idl_message_encode(service_, 0, point_.msg_id, in_.data(),
                                         static_cast<uint32_t>(in_.size()),
                                         out_.data(), static_cast<uint32_t>(out_.size()), &len_);
        keep_value(status_);
    }
    // The expected size, which equals len_ once prepare has passed.
    uint64_t bytes() const override { return point_.wire.size(); }

  private:
    // A plain function pointer, called once per prepare, so that each case owns its tables.
    TablesMaker make_;
    series::Point point_;
    std::unique_ptr<Tables> tables_;
    const zel_idl_service_object *service_ = nullptr;
    PagedBytes in_, out_;
    uint32_t len_ = 0;
    int32_t status_ = 0;
};

// expect is the status the payload must give; on success the structure
// must come out as the point's.
class ZelDecodePoint : public Case {
  public:
    // The expected status defaults to success; the cases for malformed payloads pass the error
    // they want.
    ZelDecodePoint(TablesMaker make, series::Point point, int32_t expect = ZEL_IDL_OK)
        : make_(make), point_(std::move(point)), expect_(expect) {}
    std::string prepare() override {
        tables_ = make_();
        service_ = tables_->object();
        wire_ = PagedBytes(Place::payload, point_.wire);
        // The 0xEE filling shows up in the comparison below wherever the decoder leaves a byte of
        // the structure unwritten.
        out_ = PagedBytes(Place::structure, point_.c_struct.size(), 0xEE);
        run();
        // An unexpected success fails here just as a wrong error does.
        if (status_ != expect_)
            return "decode gave " + std::to_string(status_) + ", not " + std::to_string(expect_);
        // After an expected error the structure's content is left unchecked.
        if (expect_ == ZEL_IDL_OK && out_.all() != point_.c_struct)
            return "decoded structure differs";
        return {};
    }
    void run() override {
        status_ = zel_idl_message_decode(service_, 0, point_.msg_id, wire_.data(),
                                         static_cast<uint32_t>(wire_.size()), out_.data(),
                                         static_cast<uint32_t>(out_.size()));
        keep_value(status_);
    }
    // The whole payload's size, even where decoding is expected to stop at an early TLV.
    uint64_t bytes() const override { return point_.wire.size(); }

  private:
    TablesMaker make_;
    series::Point point_;
    int32_t expect_;
    std::unique_ptr<Tables> tables_;
    const zel_idl_service_object *service_ = nullptr;
    PagedBytes wire_, out_;
    int32_t status_ = 0;
};

}  // namespace bench
