// zel-inspect's decode on hostile payloads, against tables built at run
// time from the example schema (examples/device.zel), in process.
//
//   input: [message] payload...   (message: which of the schema's messages,
//                                  modulo their number)
//
// Properties, beyond "no sanitizer report, no exception and no hang":
// - the command exits 0 exactly when the library decodes the payload, and
//   1 otherwise, with the status on standard error; the JSON form agrees;
// - a failure other than a missing mandatory TLV is located at a TLV of
//   the payload, and it is the first whose prefix fails so: the payload cut
//   before that TLV does not fail with that status;
// - decoded values that are all text-clean (UTF-8) survive a round trip:
//   JSON -> structure -> payload -> structure -> JSON gives the same JSON.
#include <sstream>
#include <string>
#include <vector>

#include "payload_viewer/commands.hpp"
#include "payload_viewer/diagnosis.hpp"
#include "placement.hpp"
#include "payload_viewer/schema.hpp"
#include "payload_viewer/tlv_walk.hpp"
#include "payload_viewer/values.hpp"
#include "zel_idl.h"

namespace {

using zel::fuzz::property_failed;
namespace inspect = zel::inspect;

struct Schema {
    std::unique_ptr<inspect::LiveTables> tables;
    std::vector<inspect::MessageRef> messages;
};

const Schema &schema() {
    static const Schema s = [] {
        Schema x;
        std::string errors;
        x.tables = inspect::load_schema(ZEL_INSPECT_FUZZ_SCHEMA, {}, errors);
        if (!x.tables) property_failed("viewer_decode", "the example schema compiles", errors.c_str());
        const zelc::Image &image = x.tables->image();
        for (int32_t sv = image.root_service; sv >= 0; sv = image.services[static_cast<size_t>(sv)].parent)
            for (uint32_t k = 0; k < 3; ++k)
                for (const zelc::IndexEntry &e : image.services[static_cast<size_t>(sv)].index[k]) {
                    std::string error;
                    auto ref = inspect::find_message(image, std::to_string(k) + ":" + std::to_string(e.msg_id), error);
                    if (ref) x.messages.push_back(*ref);
                }
        return x;
    }();
    return s;
}

int32_t library_decode(const inspect::MessageRef &ref, std::span<const uint8_t> p, std::vector<uint8_t> &c) {
    const inspect::LiveTables &t = *schema().tables;
    std::fill(c.begin(), c.end(), 0);
    return zel_idl_message_decode(t.service(static_cast<uint32_t>(t.image().root_service)), ref.kind, ref.msg_id,
                                  p.empty() ? nullptr : p.data(), static_cast<uint32_t>(p.size()), c.data(),
                                  static_cast<uint32_t>(c.size()));
}

bool text_clean(const inspect::Json &j) {
    try {
        (void)j.dump();  // throws on a text that is not UTF-8
        return true;
    } catch (const inspect::Json::type_error &) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const Schema &s = schema();
    const inspect::MessageRef &ref = s.messages[data[0] % s.messages.size()];
    std::span<const uint8_t> payload(data + 1, size - 1);
    const zelc::Image &image = s.tables->image();
    const zelc::MessageEntry &m = ref.entry(image);
    std::vector<uint8_t> c(std::max<uint32_t>(m.c_struct.size, 1));
    int32_t status = library_decode(ref, payload, c);

    std::ostringstream out, err, jout, jerr;
    int exit_status = inspect::decode_command(*s.tables, ref, payload, false, out, err);
    int json_status = inspect::decode_command(*s.tables, ref, payload, true, jout, jerr);
    if (exit_status != (status == ZEL_IDL_OK ? 0 : 1) || json_status != exit_status)
        property_failed("viewer_decode", "exits 0 exactly when the library decodes", m.name.c_str());
    if ((status != ZEL_IDL_OK) != !err.str().empty())
        property_failed("viewer_decode", "a failure, and only a failure, is reported on stderr", m.name.c_str());

    if (status != ZEL_IDL_OK) {
        inspect::Diagnosis d = inspect::diagnose_decode(*s.tables, ref, payload, status);
        if (status != ZEL_IDL_E_TLV_MISSING) {
            if (!d.located || d.tlv_offset >= payload.size())
                property_failed("viewer_decode", "a failure is located at a TLV of the payload", m.name.c_str());
            if (library_decode(ref, payload.first(d.tlv_offset), c) == status)
                property_failed("viewer_decode", "the located TLV is the first that fails", m.name.c_str());
        } else if (d.missing.empty()) {
            property_failed("viewer_decode", "a missing mandatory TLV is named", m.name.c_str());
        }
        return 0;
    }

    inspect::Json first = inspect::to_json(inspect::read_message(image, m, c));
    if (!text_clean(first)) return 0;
    std::ostringstream encoded, encode_err;
    if (inspect::encode_command(*s.tables, ref, first.dump(), false, encoded, encode_err) != 0)
        property_failed("viewer_decode", "decoded values encode again", encode_err.str().c_str());
    std::string p2 = encoded.str();
    std::span<const uint8_t> again(reinterpret_cast<const uint8_t *>(p2.data()), p2.size());
    if (library_decode(ref, again, c) != ZEL_IDL_OK)
        property_failed("viewer_decode", "the payload encoded from decoded values decodes", m.name.c_str());
    if (inspect::to_json(inspect::read_message(image, m, c)) != first)
        property_failed("viewer_decode", "values survive JSON -> payload -> JSON", m.name.c_str());
    return 0;
}
