// Writes the seed corpora of the five fuzz targets under the directory given:
// decode/, roundtrip/, encode/, query/ and tables/. Every payload comes from
// the library's own encoder, run over sample structures of the fixture
// messages; the table-space seeds are generator and operation bytes of a
// fixed pseudo-random sequence, short and long.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fixture_services.hpp"
#include "input_shape.hpp"
#include "samples.hpp"

namespace {

using namespace zel::fuzz;
using Bytes = std::vector<uint8_t>;

void write_file(const std::filesystem::path &path, const Bytes &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

const FuzzMessage *address(const FuzzMessage &m) { return &m; }
const FuzzMessage *address(const FuzzMessage *m) { return m; }

template <class T>
uint8_t selector(const std::vector<T> &all, const FuzzMessage &m) {
    for (size_t i = 0; i < all.size(); ++i) {
        if (address(all[i]) == &m) return static_cast<uint8_t>(i);
    }
    std::abort();
}

Bytes prefixed(std::initializer_list<uint8_t> head, const Bytes &tail) {
    Bytes out(head);
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

void write_message_seeds(const std::filesystem::path &dir, const FuzzMessage &m, unsigned &written) {
    for (unsigned v = 0; v < kSampleVariants; ++v) {
        Bytes payload;
        if (!encode_sample(m, v, &payload)) {
            // Fields of a too small message overlap, so some samples break
            // their own counts; every sample of a sound message must encode.
            if (!m.conforming) continue;
            std::fprintf(stderr, "the encoder refused sample %u of %s\n", v, m.name);
            std::exit(1);
        }
        std::string stem = std::string(m.name) + "-v" + std::to_string(v);
        uint8_t d = selector(fuzz_messages(), m);
        write_file(dir / "decode" / stem, prefixed({d, shape_byte(v, false, false)}, payload));
        if (v == 1) {
            write_file(dir / "decode" / (stem + "-slack"), prefixed({d, shape_byte(0, true, false)}, payload));
            write_file(dir / "decode" / (stem + "-short"), prefixed({d, shape_byte(0, false, true)}, payload));
        }
        if (m.round_trip) {
            uint8_t r = selector(round_trip_messages(), m);
            write_file(dir / "roundtrip" / stem, prefixed({r, shape_byte(v, false, false)}, payload));
        }
        if (m.conforming) {
            Bytes window = sample_window(m, v);
            Bytes c_struct(window.begin() + kSamplePad, window.end() - kSamplePad);
            uint8_t e = selector(conforming_messages(), m);
            // Odd variants get exactly the room the payload needs.
            uint32_t room = v % 2 ? static_cast<uint32_t>(payload.size()) : 0xFFFFu;
            write_file(dir / "encode" / stem,
                       prefixed({e, shape_byte(v, false, false), static_cast<uint8_t>(room),
                                 static_cast<uint8_t>(room >> 8)},
                                c_struct));
        }
        written++;
    }
}

// One program per operation of the query target, then one with them all.
void write_query_seeds(const std::filesystem::path &dir) {
    const std::vector<Bytes> programs = {
        {0, 0, 5},                     // child revision 5
        {1, 3, 0},                     // spare inherits from child
        {2, 1, 0, 0},                  // minor version of the child
        {3, 0, 0, 0x10, 0, 0},         // message (0, 0x10) of the child
        {3, 0, 0, 0x50, 0, 0},         // found in the parent
        {3, 0, 0, 0x01, 0, 0},         // found in the old service
        {4, 0, 0},                     // largest structure of the chain
        {5, 0, 1, 0},                  // TLV 1 of a message
        {6, 1, 0, 2, 1, 9, 1},         // response TLV
    };
    Bytes all;
    for (size_t i = 0; i < programs.size(); ++i) {
        write_file(dir / "query" / ("op-" + std::to_string(i)), programs[i]);
        all.insert(all.end(), programs[i].begin(), programs[i].end());
    }
    write_file(dir / "query" / "all-ops", all);
}

// Inputs of the table-space target: [generator length, 2 bytes] [generator
// bytes] [operations]. Short generator parts build small tables, long ones
// whole services; each comes with a few operation programs.
void write_table_seeds(const std::filesystem::path &dir) {
    std::mt19937 rng(0x7AB1E5u);
    for (uint32_t gen_len : {0u, 8u, 24u, 64u, 160u, 400u, 1000u}) {
        for (uint32_t ops_len : {16u, 96u, 400u}) {
            Bytes in{static_cast<uint8_t>(gen_len), static_cast<uint8_t>(gen_len >> 8)};
            for (uint32_t i = 0; i < gen_len + ops_len; ++i) in.push_back(static_cast<uint8_t>(rng()));
            write_file(dir / "tables" / ("gen" + std::to_string(gen_len) + "-ops" + std::to_string(ops_len)), in);
        }
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir(argv[1]);
    for (const char *sub : {"decode", "roundtrip", "encode", "query", "tables"}) {
        std::filesystem::remove_all(dir / sub);
        std::filesystem::create_directories(dir / sub);
    }
    unsigned written = 0;
    for (const FuzzMessage &m : fuzz_messages()) write_message_seeds(dir, m, written);
    write_query_seeds(dir);
    write_table_seeds(dir);
    std::printf("%u sample payloads written under %s\n", written, dir.c_str());
    return 0;
}
