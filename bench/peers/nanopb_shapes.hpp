// The shapes' content in the structures nanopb generates (static
// allocation, bounds from shapes.options), and back.
#pragma once

#include <pb_decode.h>
#include <pb_encode.h>

#include "shapes.pb.h"
#include "shapes/shapes.hpp"

namespace bench::nanopb {

// The caller owns both sides, and the content is copied, so neither structure depends on the other
// afterwards.
void to_peer(const SmallMsg &m, bench_Small *p);
void to_peer(const MediumMsg &m, bench_Medium *p);
void to_peer(const BulkMsg &m, bench_Bulk *p);
void from_peer(const bench_Small &p, SmallMsg *m);
void from_peer(const bench_Medium &p, MediumMsg *m);
void from_peer(const bench_Bulk &p, BulkMsg *m);

// Lets code templated on a shape find its nanopb type and field descriptor. The primary template
// has no definition, so a shape without a specialisation fails to compile.
template <typename Msg>
struct Peer;
template <>
struct Peer<SmallMsg> {
    using type = bench_Small;
    static const pb_msgdesc_t *fields() { return bench_Small_fields; }
};
template <>
struct Peer<MediumMsg> {
    using type = bench_Medium;
    static const pb_msgdesc_t *fields() { return bench_Medium_fields; }
};
template <>
struct Peer<BulkMsg> {
    using type = bench_Bulk;
    static const pb_msgdesc_t *fields() { return bench_Bulk_fields; }
};

}  // namespace bench::nanopb
