// Holds the table generator to its own promises, over a fixed series of
// pseudo-random inputs (run as the test fuzz_tables_generator):
// - with keep_rules on, every field, valid flag and C length field lies
//   inside its structure, no two of them share a byte (the two halves of a
//   split array share their C length field by design), texts are strings or
//   wide strings with ARRAY and VARLEN, and every structure filled by
//   fill_structure encodes with the reference encoder without a read
//   outside it, into no more room than the message's max_msg_len;
// - with keep_rules off, building the tables reads nothing outside the
//   generator's own storage (the sanitizers watch).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "reference_decode.hpp"
#include "reference_encode.hpp"
#include "table_generator.hpp"
#include "table_inputs.hpp"

namespace {

using namespace zel::fuzz;

struct Bytes {
    uint64_t from, to;
    const char *what;
};

int failures = 0;

void fail(const GeneratedTables &g, const char *what) {
    std::fprintf(stderr, "table generator: %s\n%s\n", what, describe_tables(g).c_str());
    ++failures;
}

// The bytes one element stores into, at `base` in a structure [lo, hi).
bool layout(const GeneratedTables &g, const GenElement &e, uint64_t base, uint64_t lo, uint64_t hi,
            unsigned flag_distance, std::vector<Bytes> &out) {
    const uint64_t field = base + e.offset;
    if (e.type == ZEL_IDL_T_STRING && e.form != Form::String) return false;
    if (e.form == Form::Wide && e.type != ZEL_IDL_T_PLAIN_2) return false;
    if (field < lo || field + e.field_size > hi) return false;
    if (e.has_length_field()) {
        if (field < lo + e.len_dist) return false;
        if (e.form != Form::SplitData) out.push_back({field - e.len_dist, field - e.len_dist + 4, "count"});
    }
    if (flag_distance > 0) {
        if (field < lo + flag_distance) return false;
        out.push_back({field - flag_distance, field - flag_distance + 1, "valid flag"});
    }
    if (e.form == Form::SplitData) return true;  // its count half holds the bytes
    if (e.type == ZEL_IDL_T_STRUCT && e.form != Form::SplitCount) {
        const GenType &t = g.tables[e.target_table].types[e.target_type];
        if (t.c_size < t.layout_size) return false;
        const uint32_t items = e.form == Form::Scalar ? 1 : e.bound;
        // The first items show the layout; the rest repeat it.
        for (uint32_t i = 0; i < items && i < 3; ++i) {
            const uint64_t item = field + uint64_t{i} * t.c_size;
            for (const GenElement &m : t.members)
                if (!layout(g, m, item, item, item + t.c_size, 0, out)) return false;
        }
    } else if (e.field_size > 0) {
        out.push_back({field, field + e.field_size, "field"});
    }
    return true;
}

void check_message(const GeneratedTables &g, size_t table, size_t number, std::mt19937 &rng) {
    const GenMessage &m = g.tables[table].messages[number];
    if (m.filler) return;
    if (m.c_struct_size < m.layout_size) return fail(g, "c_struct_size below the layout");
    std::vector<Bytes> stores;
    for (const GenTlv &tlv : m.tlvs) {
        if (!layout(g, tlv.value, 0, 0, m.c_struct_size, tlv.optional ? tlv.flag_distance : 0, stores))
            return fail(g, "an element outside its structure or of a form no table holds");
    }
    std::sort(stores.begin(), stores.end(), [](const Bytes &a, const Bytes &b) { return a.from < b.from; });
    for (size_t i = 1; i < stores.size(); ++i) {
        if (stores[i].from < stores[i - 1].to) return fail(g, "two stores share a byte");
    }
    const zel_idl_type_table_object *holder = g.table(table);
    const FuzzMessage fm{"generated", g.service(0), 0, 0, m.c_struct_size,
                         holder->messages[number].tlv_list, holder, true, false};
    for (int round = 0; round < 3; ++round) {
        std::vector<uint8_t> choices(48);
        for (uint8_t &b : choices) b = static_cast<uint8_t>(rng() % (round == 0 ? 16 : 256));
        ByteSource s(choices.data(), choices.size());
        std::vector<uint8_t> c(m.c_struct_size + 1);
        fill_structure(g, m, s, c.data());
        std::vector<uint8_t> out(m.max_wire + 1);
        uint32_t len = 0;
        // A read outside the structure aborts inside the reference.
        if (reference_encode(fm, c.data(), out.data(), m.max_wire, &len) == ZEL_IDL_OK) {
            if (len > m.max_wire) return fail(g, "a payload longer than max_msg_len");
            std::vector<uint8_t> back(m.c_struct_size + 1);
            if (reference_decode(fm, out.data(), len, back.data()) == kReferenceBroken)
                return fail(g, "the reference decoder broke on an encoding");
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    const unsigned inputs = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1000;
    std::mt19937 rng(0x6E7AB1Eu);
    for (unsigned n = 0; n < inputs; ++n) {
        std::vector<uint8_t> in(rng() % 3000);
        for (uint8_t &b : in) b = static_cast<uint8_t>(rng());
        // Every other input mostly small choices, for small tables.
        if (n % 2) {
            for (uint8_t &b : in) b = rng() % 3 ? b % 8 : b;
        }
        {
            ByteSource src(in.data(), in.size());
            GeneratedTables g;
            generate_tables(src, GenerateOptions{}, &g);
            for (size_t t = 0; t < g.tables.size(); ++t)
                for (size_t k = 0; k < g.tables[t].messages.size(); ++k) check_message(g, t, k, rng);
        }
        {
            ByteSource src(in.data(), in.size());
            GeneratedTables g;
            GenerateOptions broken;
            broken.keep_rules = false;
            generate_tables(src, broken, &g);
            (void)describe_tables(g);
            (void)g.counts();
        }
        if (failures > 0) return 1;
    }
    std::printf("table generator: %u inputs, every table as promised\n", inputs);
    return 0;
}
