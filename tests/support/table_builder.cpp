#include "table_builder.hpp"

namespace zel::fx {

Tables::Tables() { own.set_ref(1, common); }

uint32_t Tables::message(uint32_t c_struct_size, Bytes tlv_list, uint32_t kind, uint16_t id,
                         uint16_t max_msg_len) {
    const uint32_t n = own.add_message(c_struct_size, std::move(tlv_list));
    service.message(kind, id, 0, n, max_msg_len);
    return n;
}

zel_idl_service_object *Tables::object() {
    common.object();
    parent.object()->max_service_len = 0xFFFFFFFFu;
    zel_idl_service_object *s = service.object();
    s->max_service_len = max_service_len;
    if (patch != nullptr) patch(s);
    return s;
}

const std::vector<zel_idl_table_bounds> &Tables::bounds() {
    bounds_ = {own.bounds(), common.bounds()};
    return bounds_;
}

int32_t Tables::verify(zel_idl_verify_report *report) {
    zel_idl_service_object *s = object();
    const std::vector<zel_idl_table_bounds> &b = bounds();
    return zel_idl_verify_service(s, b.data(), static_cast<uint32_t>(b.size()), report);
}

int32_t Tables::verify_without_bounds(zel_idl_verify_report *report) {
    return zel_idl_verify_service(object(), nullptr, 0, report);
}

namespace {

int32_t accept_all(void *) { return ZEL_IDL_VC_ACCEPT; }

}  // namespace

// The C structure of the sound message:
//    0 u32 id                      TLV 1, mandatory
//    4 i32 mode                    TLV 2, enum on 1 byte, value check 0
//    8 char name[16]               TLV 3, string of up to 15
//   24 u8  pair_valid              TLV 0x10, optional: a pair (common type 0)
//   26 pair { u16 a; u16 b[3]; } (8 bytes)
//   34 u8  label_valid             TLV 0x11, optional wide string of up to 7
//   36 u16 label[8]
//   52 u32 items_len               TLV 4 count, TLV 5 data: split across TLVs
//   56 u32 items[4]
//   72 u32 recs_len                TLV 6: up to 2 recs (own type 0)
//   76 rec { u8 tag; u8 pad; u16 v; u32 n; u16 w[2]; } recs[2] (12 bytes each)
//  100 tail { u32 k; u32 bytes_len; u8 bytes[8]; } (16 bytes)
//                                  TLV 7: tail (own type 1), its last member
//                                  takes its count from the TLV's length
//  116 end
uint32_t sound_tables(Tables &t) {
    const uint32_t check = t.own.add_value_check(accept_all);
    const uint32_t pair = t.common.add_type(
        8, members({desc(plain(ZEL_IDL_T_PLAIN_2, 0)),
                    desc(fixed_array(ZEL_IDL_T_PLAIN_2, 2, 3))}));
    // rec: w's count is split within the aggregate: its length field is n.
    const uint32_t rec = t.own.add_type(
        12, members({desc(plain(ZEL_IDL_T_PLAIN_1, 0)),
                     desc(plain(ZEL_IDL_T_PLAIN_2, 2)),
                     desc(var_array(ZEL_IDL_T_PLAIN_2, 8, 2, 4, ZEL_IDL_F_SPLIT_COUNT)),
                     desc(var_array(ZEL_IDL_T_PLAIN_2, 8, 2, 4, ZEL_IDL_F_SPLIT_DATA))}));
    const uint32_t tail = t.own.add_type(
        16, members({desc(plain(ZEL_IDL_T_PLAIN_4, 0)),
                     desc(var_array(ZEL_IDL_T_PLAIN_1, 8, 8, 4, ZEL_IDL_F_COUNT_FROM_TLV))}));
    Elem mode = plain(ZEL_IDL_T_ENUM_1, 4);
    mode.value_check = check;
    Elem recs = struct_array(76, struct_ref(0, rec), 2, 4);
    t.message(116, TlvList()
                       .mandatory(1, desc(plain(ZEL_IDL_T_PLAIN_4, 0)))
                       .mandatory(2, desc(mode))
                       .mandatory(3, desc(string(8, 15)))
                       .mandatory(4, desc(var_array(ZEL_IDL_T_PLAIN_4, 56, 4, 4,
                                                    ZEL_IDL_F_SPLIT_COUNT)))
                       .mandatory(5, desc(var_array(ZEL_IDL_T_PLAIN_4, 56, 4, 4,
                                                    ZEL_IDL_F_SPLIT_DATA)))
                       .mandatory(6, desc(recs))
                       .mandatory(7, desc(structure(100, struct_ref(0, tail))))
                       .optional(0x10, 2, desc(structure(26, struct_ref(1, pair))))
                       .optional(0x11, 2, desc(wide_string(36, 7)))
                       .bytes());
    return 116;
}

// 3 + 4, 3 + 1, 3 + 15, 3 + 1 (count), 3 + 16 (data), 3 + 1 + 2 x (1 + 2 + 1 + 4),
// 3 + 4 + 8, 3 + 8, 3 + 1 + 14.
uint32_t sound_max_len() { return 7 + 4 + 18 + 4 + 19 + 20 + 15 + 11 + 18; }

}  // namespace zel::fx
