// zel-inspect's dump on hostile bytes, in process.
//
// Properties, beyond "no sanitizer report, no exception and no hang":
// - the walk either reads the input exactly as whole TLVs, or stops at a
//   TLV that starts inside the input and runs past its end;
// - the command (`zel-inspect dump`, the bytes on standard input) exits 0
//   exactly when the walk found no break and 1 otherwise, with the reason
//   on standard error;
// - the bytes written out as hex read back as the same bytes, and the same
//   bytes given as hex text (`dump --hex`) give the same dump;
// - the bytes taken as hex text either parse or exit 1 with a message.
#include <sstream>
#include <string>
#include <vector>

#include "payload_viewer/cli.hpp"
#include "payload_viewer/dump.hpp"
#include "payload_viewer/input.hpp"
#include "placement.hpp"
#include "payload_viewer/text.hpp"

namespace {

using zel::fuzz::property_failed;
namespace inspect = zel::inspect;

struct Ran {
    int status;
    std::string out, err;
};

Ran run(std::vector<std::string> args, const std::string &in) {
    std::istringstream input(in);
    std::ostringstream out, err;
    args.insert(args.begin(), "zel-inspect");
    int status = inspect::run(args, input, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    std::ostringstream shown;
    inspect::DumpSummary s = inspect::dump_payload(bytes, shown);

    size_t at = 0, whole = 0;
    while (size - at >= 3 && size - at - 3 >= (data[at + 1] | size_t{data[at + 2]} << 8)) {
        at += 3 + (data[at + 1] | size_t{data[at + 2]} << 8);
        ++whole;
    }
    if (s.tlv_count != whole) property_failed("viewer_dump", "counts the whole TLVs", "dump");
    if (s.broken != (at != size)) property_failed("viewer_dump", "breaks only where the input ends early", "dump");
    if (s.broken && s.break_offset != at) property_failed("viewer_dump", "breaks at the TLV that runs past the end", "dump");

    std::string raw(reinterpret_cast<const char *>(data), size);
    Ran binary = run({"dump"}, raw);
    if (binary.status != (s.broken ? 1 : 0) || binary.out != shown.str())
        property_failed("viewer_dump", "the command shows what the walk shows", "dump");
    if (s.broken != !binary.err.empty())
        property_failed("viewer_dump", "a break, and only a break, is reported on stderr", "dump");

    std::string hex = inspect::hex_bytes(bytes);
    inspect::Input back = inspect::parse_hex(hex);
    if (!back.ok || back.bytes != std::vector<uint8_t>(data, data + size))
        property_failed("viewer_dump", "hex output reads back as the same bytes", "hex");
    if (run({"dump", "--hex"}, hex).out != shown.str())
        property_failed("viewer_dump", "hex input dumps as its bytes do", "hex");

    inspect::Input as_hex = inspect::parse_hex(raw);
    if (!as_hex.ok && (as_hex.status != inspect::kExitBadData || as_hex.error.empty()))
        property_failed("viewer_dump", "bad hex text is refused with status 1 and a message", "hex");
    return 0;
}
