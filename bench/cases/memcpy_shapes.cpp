// The floor: one block copy of the payload's bytes, and, on its own, the
// clearing of the C structure that every decoder here does first.
#include <cstring>

#include "cases/shape_case.hpp"

namespace bench {

namespace {

class Memcpy : public Case {
  public:
    explicit Memcpy(size_t n) : src_(Place::payload, n, 0x5A), dst_(Place::structure, n) {}
    void run() override {
        std::memcpy(dst_.data(), src_.data(), src_.size());
        clobber_memory();
    }
    uint64_t bytes() const override { return src_.size(); }

  private:
    PagedBytes src_, dst_;
};

class Clear : public Case {
  public:
    explicit Clear(size_t n) : dst_(Place::structure, n) {}
    void run() override {
        std::memset(dst_.data(), 0, dst_.size());
        clobber_memory();
    }
    uint64_t bytes() const override { return dst_.size(); }

  private:
    PagedBytes dst_;
};

template <typename Msg>
void add_shape(Registry &r) {
    std::string base = std::string("shape/") + Shape<Msg>::name;
    r.add_case<Memcpy>(base + "/memcpy", tlv_payload<Msg>().size());
    r.add_case<Clear>(base + "/clear", sizeof(Msg));
}

}  // namespace

void add_memcpy_cases(Registry &r) {
    add_shape<SmallMsg>(r);
    add_shape<MediumMsg>(r);
    add_shape<BulkMsg>(r);
}

}  // namespace bench
