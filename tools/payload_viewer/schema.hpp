// A schema file compiled at run time, its tables made real, and the
// messages of its service found by kind and name.
#ifndef ZEL_INSPECT_SCHEMA_HPP
#define ZEL_INSPECT_SCHEMA_HPP

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live_tables.hpp"
#include "zelc/image.hpp"

namespace zel::inspect {

// Compiles the schema at path (imports searched beside it, then in
// import_dirs). On errors returns null and puts the compiler's report in
// errors.
std::unique_ptr<LiveTables> load_schema(const std::string &path,
                                        const std::vector<std::string> &import_dirs,
                                        std::string &errors);

// One message of the schema's service or of a service it inherits from.
struct MessageRef {
    uint32_t kind = 0;
    uint16_t msg_id = 0;
    uint32_t service = 0;   // Image::services index of the service that defines it
    uint32_t table = 0;     // Image::tables index of the table that holds it
    uint32_t message = 0;   // index into that table's messages
    uint16_t max_msg_len = 0;

    const zelc::MessageEntry &entry(const zelc::Image &image) const {
        return image.tables[table].messages[message];
    }
};

// "request", "response", "indication" (or req, resp, ind, or 0, 1, 2).
std::optional<uint32_t> parse_kind(const std::string &text);
const char *kind_name(uint32_t kind);

// KIND:NAME, NAME a message name or id (decimal or 0x hex), looked up in
// the root service and then up its chain of parents, as the library does.
// On failure returns nothing and says why in error (listing the messages of
// that kind).
std::optional<MessageRef> find_message(const zelc::Image &image, const std::string &selector,
                                       std::string &error);

// "set_config request (kind 0, id 0x0001)"
std::string describe(const zelc::Image &image, const MessageRef &ref);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_SCHEMA_HPP
