// Seeds for zel-inspect's fuzz targets: the payloads of the inspector's
// tests (tests/inspect/payloads/*.hex), as bytes.
//
//   zel_fuzz_make_inspect_corpus OUTPUT_DIR PAYLOAD_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "input.hpp"

namespace fs = std::filesystem;

// Each hex text that parses becomes one binary file in a freshly emptied inspect_dump directory; a
// wrong argument count returns 2 before anything is deleted.
int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR PAYLOAD_DIR\n", argv[0]);
        return 2;
    }
    fs::path dump_dir = fs::path(argv[1]) / "inspect_dump";
    // Emptying the directory first keeps seeds of renamed or deleted payloads from lingering, but
    // also removes whatever else was stored there.
    fs::remove_all(dump_dir);
    fs::create_directories(dump_dir);
    unsigned written = 0;
    // Subdirectories are not searched.
    for (const fs::directory_entry &e : fs::directory_iterator(argv[2])) {
        if (e.path().extension() != ".hex") continue;
        std::ifstream f(e.path(), std::ios::binary);
        std::string text(std::istreambuf_iterator<char>(f), {});
        zel::inspect::Input in = zel::inspect::parse_hex(text);
        if (!in.ok) continue;  // the bad-hex cases of the tests
        // The stem drops the extension, so ping.hex becomes inspect_dump/ping; the temporary
        // stream flushes and closes when the statement ends.
        std::ofstream(dump_dir / e.path().stem(), std::ios::binary)
            .write(reinterpret_cast<const char *>(in.bytes.data()),
                   static_cast<std::streamsize>(in.bytes.size()));
        ++written;
    }
    std::printf("%u inspector payloads written under %s\n", written, argv[1]);
    return 0;
}
