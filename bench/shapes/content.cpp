/*
 * Produces the fixed content of the three shapes and compares two instances of a shape. The fill
 * functions clear the structure and then write values computed from the index, so repeated calls
 * give identical content. The same functions check a decoded structure against such a filled one,
 * including parts that are marked absent or lie beyond a count.
 */
#include <cstring>

#include "shapes/shapes.hpp"

namespace bench {

// Sixteen characters and the terminator; fill() copies all 17 bytes.
const char kSmallText[17] = "sixteen-chars-ok";

namespace {

const char kLabels[kMediumItems][16] = {
    "label-item-00", "label-item-01", "label-item-02", "label-item-03",
    "label-item-04", "label-item-05", "label-item-06", "label-item-07",
};

}  // namespace

// The upper half depends on the index, so swapped optionals show up: index 0 gives 0x11234 and
// index 2 gives 0x31234.
uint32_t medium_opt_value(uint32_t i) { return 0x10000u * (i + 1) + 0x1234u; }

const char *medium_label(uint32_t i) { return kLabels[i]; }

void fill(SmallMsg *m) {
    std::memset(m, 0, sizeof *m);
    m->u8 = 0xA5;
    m->u16 = 0xBEEF;
    m->u32 = 0x12345678u;
    m->u64 = 0x0123456789ABCDEFull;
    m->opt_valid = 1;
    m->opt = 4242;
    std::memcpy(m->text, kSmallText, sizeof kSmallText);
}

void fill(MediumMsg *m) {
    std::memset(m, 0, sizeof *m);
    m->item_count = kMediumItems;
    for (uint32_t i = 0; i < kMediumItems; ++i) {
        m->items[i].id = 1000 + i;
        m->items[i].flags = static_cast<uint16_t>(0x0101u * i);
        m->items[i].kind = static_cast<uint8_t>(i % 3);
        std::strcpy(m->items[i].label, kLabels[i]);
    }
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        m->opt[i].valid = medium_opt_sent(i) ? 1 : 0;
        // An unsent optional has value 0, which is also what a decoder into cleared memory leaves
        // there.
        m->opt[i].value = medium_opt_sent(i) ? medium_opt_value(i) : 0;
    }
}

void fill(BulkMsg *m) {
    std::memset(m, 0, sizeof *m);
    m->byte_count = kBulkBytes;
    // The cast wraps modulo 256: index 36 gives 255 and index 37 gives 6.
    for (uint32_t i = 0; i < kBulkBytes; ++i) m->bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    m->word_count = kBulkWords;
    // Unsigned multiplication wraps modulo 2^32, so index 2 gives 1013904226.
    for (uint32_t i = 0; i < kBulkWords; ++i) m->words[i] = i * 2654435761u;
}

// Field by field: padding bytes of the structures are not content.
bool same(const SmallMsg &a, const SmallMsg &b) {
    return a.u8 == b.u8 && a.u16 == b.u16 && a.u32 == b.u32 && a.u64 == b.u64 &&
           a.opt_valid == b.opt_valid && a.opt == b.opt && std::strcmp(a.text, b.text) == 0;
}

bool same(const MediumMsg &a, const MediumMsg &b) {
    // The bound is checked before the loop, since a decoded count may exceed the array.
    if (a.item_count != b.item_count || a.item_count > kMediumItems) return false;
    for (uint32_t i = 0; i < a.item_count; ++i) {
        const MediumItem &x = a.items[i];
        const MediumItem &y = b.items[i];
        if (x.id != y.id || x.flags != y.flags || x.kind != y.kind ||
            std::strcmp(x.label, y.label) != 0)
            return false;
    }
    for (uint32_t i = 0; i < kMediumOptionals; ++i) {
        // Values are compared even when the flag is 0.
        if (a.opt[i].valid != b.opt[i].valid || a.opt[i].value != b.opt[i].value) return false;
    }
    return true;
}

bool same(const BulkMsg &a, const BulkMsg &b) {
    // The whole arrays are compared, so bytes past the counts must match too.
    return a.byte_count == b.byte_count && a.word_count == b.word_count &&
           std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0 &&
           std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

}  // namespace bench
