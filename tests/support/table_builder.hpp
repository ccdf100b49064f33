// Tables for tests of the table verifier: a service whose own type table
// holds its messages and types, a second table (`common`) in slot 1, and
// the bounds a generator emits for both. Tests add what they need, break
// one thing, and verify.
//
//   zel::fx::Tables t;
//   t.message(8, TlvList().mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 6))).bytes());
//   zel_idl_verify_report r;
//   EXPECT_EQ(t.verify(&r), ZEL_IDL_E_TBL_EXTENT);
//
// sound_tables() fills one with a message of every element form, each at
// its tightest sound layout, for tests that change one byte of a sound
// whole.
#pragma once

#include <cstdint>
#include <vector>

#include "fixtures.hpp"
#include "zel_idl_verify.h"

namespace zel::fx {

class Tables {
  public:
    Tables();
    Tables(const Tables &) = delete;
    Tables &operator=(const Tables &) = delete;

    TypeTable own;
    TypeTable common;  // slot 1 of own's ref_tables
    Service service{6, own};
    // A second service, for tests of the chain: service.parent(&parent).
    TypeTable parent_table;
    Service parent{6, parent_table, 2};
    // Written into the service object by object(); large enough by default.
    uint32_t max_service_len = 0xFFFFFFFFu;
    // Run on the service object once object() has built it, to break what
    // object() itself writes.
    void (*patch)(zel_idl_service_object *) = nullptr;

    // Adds a message held by `own` and indexes it as (kind, id); its
    // max_msg_len defaults to the largest the field holds.
    uint32_t message(uint32_t c_struct_size, Bytes tlv_list, uint32_t kind = 0, uint16_t id = 1,
                     uint16_t max_msg_len = 0xFFFF);

    zel_idl_service_object *object();
    // The bounds of own and common.
    const std::vector<zel_idl_table_bounds> &bounds();

    int32_t verify(zel_idl_verify_report *report);
    int32_t verify_without_bounds(zel_idl_verify_report *report);

  private:
    std::vector<zel_idl_table_bounds> bounds_;
};

// Message (0, 1) of `t`: every element form, laid out soundly. Returns its
// C structure size; the largest encoding is sound_max_len().
uint32_t sound_tables(Tables &t);
uint32_t sound_max_len();

}  // namespace zel::fx
