// The table image of a schema made real: the zel_idl_* service objects,
// type table objects, message and type entries, descriptors and TLV lists
// the library reads, built in memory at run time instead of compiled in.
#ifndef ZEL_INSPECT_LIVE_TABLES_HPP
#define ZEL_INSPECT_LIVE_TABLES_HPP

#include <array>
#include <vector>

#include "zel_idl.h"
#include "zelc/image.hpp"

namespace zel::inspect {

// Owns a copy of the image and every table built from it; the tables point
// into its own storage, so it stays where it was made (no copy, no move).
//
// Value checks are functions of the program that compiles the tables in;
// here every value-check slot holds a function that accepts every value.
class LiveTables {
public:
    explicit LiveTables(zelc::Image image);
    LiveTables(const LiveTables &) = delete;
    LiveTables &operator=(const LiveTables &) = delete;

    const zelc::Image &image() const { return image_; }
    // Image::services[index], with its parent linked when it has one.
    const zel_idl_service_object *service(uint32_t index) const { return &services_.at(index); }
    // Image::tables[index].
    const zel_idl_type_table_object *table(uint32_t index) const { return &tables_.at(index); }

private:
    zelc::Image image_;
    std::vector<zel_idl_type_table_object> tables_;
    std::vector<std::vector<zel_idl_type_entry>> types_;
    std::vector<std::vector<zel_idl_message_entry>> messages_;
    std::vector<std::vector<const zel_idl_type_table_object *>> refs_;
    std::vector<std::vector<zel_idl_value_check_fn>> checks_;
    std::vector<std::array<std::vector<zel_idl_msg_index_entry>, 3>> indexes_;
    std::vector<zel_idl_service_object> services_;
};

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_LIVE_TABLES_HPP
