// Message lookup and service queries as the generated model says they must
// come out, for the table-space target: nothing here reads the built
// objects, only the model that generate_tables built them from.
#pragma once

#include <cstdint>

#include "table_generator.hpp"

namespace zel::fuzz {

struct ModelLookup {
    bool found = false;
    uint32_t service = 0;  // the service of the chain that holds the index entry
    uint32_t table = 0;    // the model table that holds the message
    uint32_t number = 0;   // its message number there
    uint16_t max_msg_len = 0;
};

// (kind, msg_id) searched from service `start` down its chain; kind <= 2.
ModelLookup model_find(const GeneratedTables &g, uint32_t start, uint32_t kind, uint32_t msg_id);

// The service after `s` in the chain, or -1.
int32_t model_next(const GeneratedTables &g, uint32_t s);

// The largest c_struct_size over the first msg_counts entries of each
// service's own messages array, along the chain from `start`.
uint32_t model_max_c_struct_len(const GeneratedTables &g, uint32_t start);

}  // namespace zel::fuzz
