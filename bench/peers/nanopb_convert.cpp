/*
 * Copies the three shapes into nanopb's statically sized structures and back. Texts and arrays lie
 * inside those structures, so nothing here allocates or keeps a pointer to its source. Each
 * from_peer clears its target before filling it, so whatever the message did not carry reads as
 * zero when same() compares the result.
 */
#include <cstring>

#include "peers/nanopb_shapes.hpp"

namespace bench::nanopb {

namespace {

struct Optionals {
    bool *has[kMediumOptionals];
    uint32_t *value[kMediumOptionals];
};

template <typename P>
Optionals optionals(P *p) {
    // The initialiser order is the mapping: has[3] and value[3] must both name o3, because the
    // loops pair them with opt[3] by index alone.
    return Optionals{{&p->has_o0, &p->has_o1, &p->has_o2, &p->has_o3, &p->has_o4, &p->has_o5,
                      &p->has_o6, &p->has_o7, &p->has_o8, &p->has_o9},
                     {&p->o0, &p->o1, &p->o2, &p->o3, &p->o4, &p->o5, &p->o6, &p->o7, &p->o8,
                      &p->o9}};
}

}  // namespace

void to_peer(const SmallMsg &m, bench_Small *p) {
    *p = bench_Small_init_zero;
    p->u8 = m.u8;
    p->u16 = m.u16;
    p->u32 = m.u32;
    p->u64 = m.u64;
    std::strcpy(p->text, m.text);
    p->has_opt = m.opt_valid != 0;
    p->opt = m.opt;
}

void from_peer(const bench_Small &p, SmallMsg *m) {
    std::memset(m, 0, sizeof *m);
    // The peer's field is wider than the C one, so the cast keeps the low byte: 0x1A5 would arrive
    // as 0xA5.
    m->u8 = static_cast<uint8_t>(p.u8);
    m->u16 = static_cast<uint16_t>(p.u16);
    m->u32 = p.u32;
    m->u64 = p.u64;
    std::strcpy(m->text, p.text);
    m->opt_valid = p.has_opt ? 1 : 0;
    m->opt = p.opt;
}

void to_peer(const MediumMsg &m, bench_Medium *p) {
    *p = bench_Medium_init_zero;
    p->items_count = static_cast<pb_size_t>(m.item_count);
    for (uint32_t i = 0; i < m.item_count; ++i) {
        p->items[i].id = m.items[i].id;
        p->items[i].flags = m.items[i].flags;
        p->items[i].kind = m.items[i].kind;
        std::strcpy(p->items[i].label, m.items[i].label);
    }
    Optionals o = optionals(p);
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        *o.has[i] = m.opt[i].valid != 0;
        *o.value[i] = m.opt[i].value;
    }
}

void from_peer(const bench_Medium &p, MediumMsg *m) {
    std::memset(m, 0, sizeof *m);
    // The count is stored as received while the loop stops at kMediumItems, so same() still sees a
    // count that differs.
    m->item_count = p.items_count;
    for (uint32_t i = 0; i < p.items_count && i < kMediumItems; ++i) {
        m->items[i].id = p.items[i].id;
        m->items[i].flags = static_cast<uint16_t>(p.items[i].flags);
        m->items[i].kind = static_cast<uint8_t>(p.items[i].kind);
        std::strcpy(m->items[i].label, p.items[i].label);
    }
    // optionals() yields non-const pointers for both directions; here they are only read through.
    Optionals o = optionals(const_cast<bench_Medium *>(&p));
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        m->opt[i].valid = *o.has[i] ? 1 : 0;
        m->opt[i].value = *o.value[i];
    }
}

// Sets the two counts and the counted elements; array contents beyond the counts stay as they
// were.
void to_peer(const BulkMsg &m, bench_Bulk *p) {
    p->data.size = static_cast<pb_size_t>(m.byte_count);
    std::memcpy(p->data.bytes, m.bytes, m.byte_count);
    p->words_count = static_cast<pb_size_t>(m.word_count);
    std::memcpy(p->words, m.words, 4 * m.word_count);
}

void from_peer(const bench_Bulk &p, BulkMsg *m) {
    std::memset(m, 0, sizeof *m);
    m->byte_count = p.data.size;
    std::memcpy(m->bytes, p.data.bytes, p.data.size);
    m->word_count = p.words_count;
    std::memcpy(m->words, p.words, 4 * p.words_count);
}

}  // namespace bench::nanopb
