/*
 * Looks up entries in a message's TLV list and checks that its mandatory types were seen. Lookup
 * walks from the first entry and stops at a match or at the entry marked last, so a list needs
 * that mark. The exported C functions wrap the C++ ones; the verifying one runs the check under a
 * frame of its own and hands an abort on to the caller's.
 */
#include "schema/tlv_list.hpp"

#include "schema/error_frame.hpp"

namespace zel {

const uint8_t *find_tlv_entry_from(const uint8_t *entry, uint32_t tlv_type) {
    for (const uint8_t *p = entry;;) {
        TlvEntry e = read_tlv_entry(p);
        if (e.type == tlv_type) return p;  // compared in full: 0x110 matches nothing
        // Tested after the match, so the last entry can still be found, and before the step, which
        // would leave the list.
        if (is_last_entry(e)) return nullptr;
        p = step_to_next_tlv_entry(e);
    }
}

const uint8_t *find_tlv(const uint8_t *tlv_list, uint32_t tlv_type, uint32_t *tlv_mode) {
    if (tlv_list == nullptr) return nullptr;
    const uint8_t *entry = find_tlv_entry_from(tlv_list, tlv_type);
    if (entry == nullptr) return nullptr;
    TlvEntry e = read_tlv_entry(entry);
    *tlv_mode = e.mode;
    return e.descriptor;
}

void verify_mandatory(const uint8_t *tlv_list, const uint8_t *seen, zel::Frame *frame) {
    verify_mandatory_from(tlv_list, [seen](uint32_t type) { return seen[type] != 0; }, frame);
}

}  // namespace zel

extern "C" ZEL_IDL_API const uint8_t *zel_idl_decode_find_tlv(const uint8_t *tlv_list,
                                                              uint32_t tlv_type,
                                                              uint32_t *tlv_mode) {
    return zel::find_tlv(tlv_list, tlv_type, tlv_mode);
}

namespace {

ZEL_UNDER_FRAME void verify_for_outside(const uint8_t *tlv_list, const uint8_t *seen,
                                        zel::Frame *frame) {
    zel::verify_mandatory(tlv_list, seen, frame);
}

}  // namespace

extern "C" ZEL_IDL_API void zel_idl_decode_verify_mandatory(const uint8_t *tlv_list,
                                                            const uint8_t *seen,
                                                            zel_idl_error_frame *outside) {
    zel::Frame frame;
    // Set up before the check runs, as an abort inside it comes back here with its code in
    // frame.status.
    if (ZEL_FRAME_ABORTED(&frame)) zel::forward_abort(outside, frame.status);
    verify_for_outside(tlv_list, seen, &frame);
}
