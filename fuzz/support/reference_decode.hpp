// A second decoder, kept deliberately plain, for the decode target to hold
// the library's decoder against.
//
// It reads the TLV list and the element descriptors byte by byte with
// walkers of its own, looks every TLV up by a linear walk of the list, and
// takes each element apart in one fixed order: head, valid flag, count, C
// length field, bound test, split count, value-check index, items. Every store
// into the structure and every read from the payload is tested first, with
// positions kept as 64-bit offsets rather than pointers. Nothing is fast and
// nothing is guessed; failures travel back as plain return values.
//
// Where the decoding rules leave a choice open, it makes the library's:
// - the rejected flag starts at 0 for every TLV; a member rejected inside an
//   optional aggregate TLV still clears that TLV's valid flag;
// - a response's TLV of type 2 with an empty value gives the result byte 0,
//   so the mandatory check runs, and nothing past the TLV is read for it;
// - a ZEL_IDL_T_STRUCT array counted from the TLV counts every byte left as
//   one item.
#pragma once

#include <cstdint>

#include "fixture_services.hpp"

namespace zel::fuzz {

// What the reference returns when one of its own invariants breaks (a read
// past the payload that the TLV lengths should have ruled out). No decode
// of the library can give it, so the comparison fails and points here.
inline constexpr int32_t kReferenceBroken = INT32_MIN;

// Decodes payload (payload_len bytes; null only when payload_len is 0) into
// c_struct, which holds exactly m.c_struct_size bytes, the way
// zel_idl_message_decode must for message m with a structure of the right
// size. Returns the status that decode must give: 0, a negative library
// status, or a value check's positive result cut to a signed byte.
// c_struct then holds what the decode must leave there: after a failure,
// everything stored before it.
int32_t reference_decode(const FuzzMessage &m, const uint8_t *payload, uint32_t payload_len,
                         uint8_t *c_struct);

// The two TLV-list walks, as zel_idl_decode_find_tlv and
// zel_idl_decode_verify_mandatory must make them: the descriptor of the
// first entry for tlv_type (storing its tlv_mode) or null; and 0 or
// ZEL_IDL_E_TLV_MISSING for the seen table.
const uint8_t *reference_find_tlv(const uint8_t *tlv_list, uint32_t tlv_type, uint32_t *tlv_mode);
int32_t reference_verify_mandatory(const uint8_t *tlv_list, const uint8_t *seen);

}  // namespace zel::fuzz
