/*
 * Builds protobuf-c messages that borrow from a Holder, and copies unpacked messages back into
 * plain C structures. Each to_peer first fills the holder's shape, then initialises the message,
 * and last sets its fields and pointers into the holder. Each from_peer copies texts and arrays
 * out, so its result outlives the message it came from.
 */
#include <cstring>

#include "peers/protobuf_c_shapes.hpp"

namespace bench::protobuf_c {

namespace {

// Gives the individually named optional members an index, so that loops can match them with
// opt[i]. The pointers are valid only while the message passed to optionals() exists.
struct Optionals {
    protobuf_c_boolean *has[kMediumOptionals];
    uint32_t *value[kMediumOptionals];
};

template <typename P>
Optionals optionals(P *p) {
    return Optionals{{&p->has_o0, &p->has_o1, &p->has_o2, &p->has_o3, &p->has_o4, &p->has_o5,
                      &p->has_o6, &p->has_o7, &p->has_o8, &p->has_o9},
                     {&p->o0, &p->o1, &p->o2, &p->o3, &p->o4, &p->o5, &p->o6, &p->o7, &p->o8,
                      &p->o9}};
}

}  // namespace

void to_peer(Holder *h, Bench__Small *p) {
    fill(&h->small);
    // init overwrites the whole message with its defaults, so it has to come before the
    // assignments.
    bench__small__init(p);
    p->u8 = h->small.u8;
    p->u16 = h->small.u16;
    p->u32 = h->small.u32;
    p->u64 = h->small.u64;
    p->text = h->small.text;
    p->has_opt = h->small.opt_valid != 0;
    p->opt = h->small.opt;
}

void from_peer(const Bench__Small &p, SmallMsg *m) {
    std::memset(m, 0, sizeof *m);
    m->u8 = static_cast<uint8_t>(p.u8);
    m->u16 = static_cast<uint16_t>(p.u16);
    m->u32 = p.u32;
    m->u64 = p.u64;
    // Copying at most 32 characters into the 33-byte text leaves the last byte at the zero memset
    // wrote, so the text is terminated even when the source is longer.
    if (p.text != nullptr) std::strncpy(m->text, p.text, sizeof m->text - 1);
    m->opt_valid = p.has_opt ? 1 : 0;
    m->opt = p.opt;
}

void to_peer(Holder *h, Bench__Medium *p) {
    fill(&h->medium);
    bench__medium__init(p);
    for (uint32_t i = 0; i < h->medium.item_count; ++i) {
        // protobuf-c represents a repeated message as an array of pointers. The elements therefore
        // live in items, and item_ptrs holds their addresses for p->items.
        Bench__Item *it = &h->items[i];
        bench__item__init(it);
        it->id = h->medium.items[i].id;
        it->flags = h->medium.items[i].flags;
        it->kind = h->medium.items[i].kind;
        it->label = h->medium.items[i].label;
        h->item_ptrs[i] = it;
    }
    p->n_items = h->medium.item_count;
    p->items = h->item_ptrs;
    Optionals o = optionals(p);
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        *o.has[i] = h->medium.opt[i].valid != 0;
        *o.value[i] = h->medium.opt[i].value;
    }
}

void from_peer(const Bench__Medium &p, MediumMsg *m) {
    std::memset(m, 0, sizeof *m);
    // A count above kMediumItems is kept although only that many items are copied, and same()
    // rejects it.
    m->item_count = static_cast<uint32_t>(p.n_items);
    for (size_t i = 0; i < p.n_items && i < kMediumItems; ++i) {
        m->items[i].id = p.items[i]->id;
        m->items[i].flags = static_cast<uint16_t>(p.items[i]->flags);
        m->items[i].kind = static_cast<uint8_t>(p.items[i]->kind);
        std::strncpy(m->items[i].label, p.items[i]->label, sizeof m->items[i].label - 1);
    }
    Optionals o = optionals(const_cast<Bench__Medium *>(&p));
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        m->opt[i].valid = *o.has[i] ? 1 : 0;
        m->opt[i].value = *o.value[i];
    }
}

void to_peer(Holder *h, Bench__Bulk *p) {
    fill(&h->bulk);
    bench__bulk__init(p);
    p->data.len = h->bulk.byte_count;
    p->data.data = h->bulk.bytes;
    p->n_words = h->bulk.word_count;
    p->words = h->bulk.words;
}

void from_peer(const Bench__Bulk &p, BulkMsg *m) {
    std::memset(m, 0, sizeof *m);
    m->byte_count = static_cast<uint32_t>(p.data.len);
    // An oversized array is not copied at all: the target stays zero while its count shows the
    // received length. The words below are treated alike.
    if (p.data.len <= kBulkBytes) std::memcpy(m->bytes, p.data.data, p.data.len);
    m->word_count = static_cast<uint32_t>(p.n_words);
    if (p.n_words <= kBulkWords) std::memcpy(m->words, p.words, 4 * p.n_words);
}

}  // namespace bench::protobuf_c
