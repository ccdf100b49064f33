// The frame of a walk that diagnoses a failure.
//
// A failed encode or decode is walked a second time by the same walkers,
// instantiated with this frame in place of the library's own. Its hooks
// keep what the walk passes (the TLV and its header's offset, the element
// and its first byte, the aggregate items and members it is inside) and
// the text of the check that ends it, so that after the jump back the
// owner can tell where the failure lies. The plain frame's hooks are empty.
#pragma once

#include <cstdint>

#include "schema/error_frame.hpp"
#include "zel_idl_diag.h"

namespace zel {

struct DiagFrame : Frame {
    // The payload (decode) or the output (encode) the offsets count from.
    const uint8_t *base = nullptr;
    uint32_t base_len = 0;

    uint32_t where = ZEL_IDL_DIAG_CALL;
    uint32_t tlv_type = ZEL_IDL_DIAG_NONE;
    uint32_t tlv_offset = ZEL_IDL_DIAG_NONE;
    uint32_t offset = ZEL_IDL_DIAG_NONE;
    uint32_t item = ZEL_IDL_DIAG_NONE;
    uint32_t depth = 0;
    zel_idl_diag_step path[ZEL_IDL_DIAG_MAX_DEPTH] = {};
    const char *check = nullptr;

    [[noreturn]] void fail(int32_t status, const char *failed_check) {
        check = failed_check;
        zel::fail(this, status);
    }

    // A TLV whose header starts with bytes_left bytes of the payload or the
    // output left; its type is not known until its header is read.
    void at_tlv(uint32_t bytes_left) {
        where = ZEL_IDL_DIAG_TLV;
        tlv_offset = base_len - bytes_left;
        tlv_type = ZEL_IDL_DIAG_NONE;
        offset = ZEL_IDL_DIAG_NONE;
        item = ZEL_IDL_DIAG_NONE;
        depth = 0;
    }
    void at_tlv_type(uint32_t type) { tlv_type = type; }

    // An element of the current TLV's value, whose bytes start at `bytes`
    // (decode) or with room bytes of the output left (encode).
    void at_element(const uint8_t *bytes) {
        where = ZEL_IDL_DIAG_ELEMENT;
        offset = static_cast<uint32_t>(bytes - base);
        item = ZEL_IDL_DIAG_NONE;
    }
    void at_output(uint32_t room) {
        where = ZEL_IDL_DIAG_ELEMENT;
        offset = base_len - room;
        item = ZEL_IDL_DIAG_NONE;
    }
    // The item of the current element whose value is being checked.
    void at_checked_item(uint32_t i) { item = i; }
    void past_checked_items() { item = ZEL_IDL_DIAG_NONE; }

    void enter_aggregate() {
        if (depth < ZEL_IDL_DIAG_MAX_DEPTH) path[depth] = zel_idl_diag_step{ZEL_IDL_DIAG_NONE, 0};
        ++depth;
    }
    void at_item(uint32_t item) {
        if (depth <= ZEL_IDL_DIAG_MAX_DEPTH) path[depth - 1] = zel_idl_diag_step{ZEL_IDL_DIAG_NONE, item};
    }
    // The next member of the current item; the first after at_item is 0.
    void at_member() {
        if (depth <= ZEL_IDL_DIAG_MAX_DEPTH) ++path[depth - 1].member;
    }
    void leave_aggregate() { --depth; }

    // A mandatory TLV that did not arrive is named by its type alone.
    void at_missing_tlv(uint32_t type) {
        where = ZEL_IDL_DIAG_TLV;
        tlv_type = type;
        tlv_offset = ZEL_IDL_DIAG_NONE;
        offset = ZEL_IDL_DIAG_NONE;
        item = ZEL_IDL_DIAG_NONE;
        depth = 0;
    }

    static constexpr bool kDiagnoses = true;
};

// The walks of a failed call once more, the arguments checked as the
// plain entries check them, failing through frame (message_decode.cpp,
// message_encode.cpp).
void diagnose_decode(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                     const uint8_t *msg_buf, uint32_t msg_buf_len, void *c_struct,
                     uint32_t c_struct_len, DiagFrame *frame);
uint32_t diagnose_encode(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id,
                         const void *c_struct, uint32_t c_struct_len, uint8_t *msg_buf,
                         uint32_t msg_buf_len, DiagFrame *frame);

}  // namespace zel
