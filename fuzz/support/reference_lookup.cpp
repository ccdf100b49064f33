/*
 * Answers lookups by walking a service chain in the generated model: both searches step with
 * model_next until it gives -1, so they need a chain that ends.
 */
#include "reference_lookup.hpp"

#include <algorithm>

namespace zel::fuzz {

int32_t model_next(const GeneratedTables &g, uint32_t s) {
    const GenService &svc = g.services[s];
    // A service below revision 5 is built without a parent field, so the chain ends there whatever
    // the model's parent says.
    if (svc.revision < 5) return -1;
    return svc.parent;
}

ModelLookup model_find(const GeneratedTables &g, uint32_t start, uint32_t kind, uint32_t msg_id) {
    ModelLookup r;
    for (int32_t s = static_cast<int32_t>(start); s >= 0; s = model_next(g, static_cast<uint32_t>(s))) {
        const GenService &svc = g.services[static_cast<size_t>(s)];
        for (const GenIndexEntry &e : svc.index[kind]) {
            if (e.msg_id != msg_id) continue;
            r.found = true;
            r.service = static_cast<uint32_t>(s);
            // The upper four bits of msg_ref pick a slot of the own table's refs, the lower twelve
            // the message number: 0x2005 is slot 2, message 5.
            r.table = g.tables[svc.own_table].refs[e.msg_ref >> 12];
            r.number = e.msg_ref & 0x0FFFu;
            r.max_msg_len = e.max_msg_len;
            return r;
        }
    }
    return r;
}

uint32_t model_max_c_struct_len(const GeneratedTables &g, uint32_t start) {
    uint32_t best = 0;
    for (int32_t s = static_cast<int32_t>(start); s >= 0; s = model_next(g, static_cast<uint32_t>(s))) {
        const GenService &svc = g.services[static_cast<size_t>(s)];
        const size_t n = svc.index[0].size() + svc.index[1].size() + svc.index[2].size();
        const GenTable &own = g.tables[svc.own_table];
        for (size_t i = 0; i < n; ++i) best = std::max(best, own.messages[i].c_struct_size);
    }
    return best;
}

}  // namespace zel::fuzz
