// Seeds for zel-inspect's fuzz targets, from the payloads of the
// inspector's tests (tests/payload_viewer/payloads/*.hex): as they are for
// viewer_dump, and behind each message selector byte of the example
// schema for viewer_decode.
//
//   zel_fuzz_make_viewer_corpus OUTPUT_DIR PAYLOAD_DIR SCHEMA
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "payload_viewer/input.hpp"
#include "payload_viewer/schema.hpp"

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR PAYLOAD_DIR SCHEMA\n", argv[0]);
        return 2;
    }
    std::string errors;
    auto tables = zel::inspect::load_schema(argv[3], {}, errors);
    if (!tables) {
        std::fprintf(stderr, "%s", errors.c_str());
        return 1;
    }
    // The decode target's selector counts the messages of the service chain.
    unsigned messages = 0;
    const zelc::Image &image = tables->image();
    for (int32_t s = image.root_service; s >= 0; s = image.services[static_cast<size_t>(s)].parent)
        for (const auto &index : image.services[static_cast<size_t>(s)].index) messages += static_cast<unsigned>(index.size());

    fs::path dump_dir = fs::path(argv[1]) / "viewer_dump";
    fs::path decode_dir = fs::path(argv[1]) / "viewer_decode";
    for (const fs::path &d : {dump_dir, decode_dir}) {
        fs::remove_all(d);
        fs::create_directories(d);
    }
    unsigned written = 0;
    for (const fs::directory_entry &e : fs::directory_iterator(argv[2])) {
        if (e.path().extension() != ".hex") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(f), {});
        zel::inspect::Input in = zel::inspect::parse_hex(text);
        if (!in.ok) continue;  // the bad-hex cases of the tests
        write_file(dump_dir / e.path().stem(), in.bytes);
        for (unsigned m = 0; m < messages; ++m) {
            std::vector<uint8_t> seed{static_cast<uint8_t>(m)};
            seed.insert(seed.end(), in.bytes.begin(), in.bytes.end());
            write_file(decode_dir / (e.path().stem().string() + "-" + std::to_string(m)), seed);
        }
        ++written;
    }
    std::printf("%u inspector payloads written under %s, for %u messages\n", written, argv[1], messages);
    return 0;
}
