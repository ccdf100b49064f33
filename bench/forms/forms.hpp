// The forms benchmark: every element form the descriptors can express, as
// a TLV's value and as an aggregate's member, each with a hand-written
// equivalent that knows the layout and needs no tables.
//
// A form lives in a slot of kSlot bytes of the C structure (for the wide
// offsets, a pad further on). As a TLV's value, a message holds n TLVs of
// types 1 to n, TLV i's element in slot i. As a member, a message holds one
// TLV (type 1) whose value is a fixed array of n aggregates, each having
// the form as its members, item i in slot i. The marginal cost of a form
// is the count at n = kMany less the count at n = 1, divided by
// kMany - 1.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "shapes/shapes.hpp"

namespace bench::forms {

using Bytes = std::vector<uint8_t>;

inline constexpr uint32_t kSlot = 16;
inline constexpr uint32_t kMany = 9;

enum class Where { tlv, member };

// One form: its name, where it may stand, and what its wire, C content
// and hand-written codec are.
struct Form {
    const char *name;
    bool as_tlv;
    bool as_member;
    uint32_t pad;  // bytes before the first slot: the wide offsets
};

const std::vector<const Form *> &all_forms();

// Tables of the message for form f at `where` with n elements; message id 1.
std::unique_ptr<Tables> make_tables(const Form &f, Where where, uint32_t n);

// The C structure's size and content, and the payload that belongs to them.
Bytes c_content(const Form &f, Where where, uint32_t n);

// The hand-written encoder and decoder of the same message: status 0 or a
// failure, as the library would report one.
int32_t hand_encode(const Form &f, Where where, uint32_t n, const uint8_t *c, uint8_t *out,
                    uint32_t room, uint32_t *len);
int32_t hand_decode(const Form &f, Where where, uint32_t n, const uint8_t *in, uint32_t len,
                    uint8_t *c, uint32_t c_len);

}  // namespace bench::forms
