// The shapes' content in the structures protobuf-c generates, and back. The
// peer structures point into a holder that owns the texts and arrays.
#pragma once

#include <protobuf-c/protobuf-c.h>

#include "shapes.pb-c.h"
#include "shapes/shapes.hpp"

namespace bench::protobuf_c {

// Owns what a filled peer message points to.
struct Holder {
    SmallMsg small;
    MediumMsg medium;
    // item_ptrs[i] is set to the address of items[i] in the same holder. A copied Holder would
    // still point into the original until to_peer runs on it again.
    Bench__Item items[kMediumItems];
    Bench__Item *item_ptrs[kMediumItems];
    BulkMsg bulk;
};

// The content comes from fill(), so callers pass none. The message stays usable only while the
// holder lives and its shape is not changed.
void to_peer(Holder *h, Bench__Small *p);
void to_peer(Holder *h, Bench__Medium *p);
void to_peer(Holder *h, Bench__Bulk *p);
void from_peer(const Bench__Small &p, SmallMsg *m);
void from_peer(const Bench__Medium &p, MediumMsg *m);
void from_peer(const Bench__Bulk &p, BulkMsg *m);

// Gives code templated on a shape one set of names for the functions protobuf-c generates per
// message.
template <typename Msg>
struct Peer;
template <>
struct Peer<SmallMsg> {
    using type = Bench__Small;
    static void init(type *p) { bench__small__init(p); }
    // pack is given no buffer size, so out must have room for at least size(p) bytes.
    static size_t pack(const type *p, uint8_t *out) { return bench__small__pack(p, out); }
    static size_t size(const type *p) { return bench__small__get_packed_size(p); }
    // The null allocator selects the library's default one. Malformed input gives a null result,
    // and a non-null result must be released with free().
    static type *unpack(const uint8_t *in, size_t n) { return bench__small__unpack(nullptr, n, in); }
    // Releases the message with everything it points to, so it is meant for results of unpack(),
    // not for messages that to_peer aimed into a Holder.
    static void free(type *p) { bench__small__free_unpacked(p, nullptr); }
};
template <>
struct Peer<MediumMsg> {
    using type = Bench__Medium;
    static void init(type *p) { bench__medium__init(p); }
    static size_t pack(const type *p, uint8_t *out) { return bench__medium__pack(p, out); }
    static size_t size(const type *p) { return bench__medium__get_packed_size(p); }
    static type *unpack(const uint8_t *in, size_t n) { return bench__medium__unpack(nullptr, n, in); }
    static void free(type *p) { bench__medium__free_unpacked(p, nullptr); }
};
template <>
struct Peer<BulkMsg> {
    using type = Bench__Bulk;
    static void init(type *p) { bench__bulk__init(p); }
    static size_t pack(const type *p, uint8_t *out) { return bench__bulk__pack(p, out); }
    static size_t size(const type *p) { return bench__bulk__get_packed_size(p); }
    static type *unpack(const uint8_t *in, size_t n) { return bench__bulk__unpack(nullptr, n, in); }
    static void free(type *p) { bench__bulk__free_unpacked(p, nullptr); }
};

}  // namespace bench::protobuf_c
