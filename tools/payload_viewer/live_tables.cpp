/*
 * Builds the library's C tables from a schema image, so that messages can be decoded without
 * compiled-in tables. The constructor does it all: type tables first, then the services that point
 * to them. The finished objects hold raw pointers into image_ and the member vectors, so nothing
 * may be resized or changed afterwards.
 */
#include "live_tables.hpp"

namespace zel::inspect {

namespace {

int32_t accept_every_value(void *) { return ZEL_IDL_VC_ACCEPT; }

template <class T>
const T *data_or_null(const std::vector<T> &v) {
    return v.empty() ? nullptr : v.data();
}

}  // namespace

LiveTables::LiveTables(zelc::Image image) : image_(std::move(image)) {
    const size_t n = image_.tables.size();
    // Every vector gets its final size before any address is taken.
    tables_.resize(n);
    types_.resize(n);
    messages_.resize(n);
    refs_.resize(n);
    checks_.resize(n);
    for (size_t t = 0; t < n; ++t) {
        const zelc::Table &src = image_.tables[t];
        for (const zelc::TypeEntry &e : src.types)
            types_[t].push_back({e.c_struct.size, e.elements.data()});
        for (const zelc::MessageEntry &m : src.messages)
            messages_[t].push_back({m.c_struct.size, data_or_null(m.tlv_list)});
        // A referenced table may come later in the list and still be unfilled; its address is
        // already final, which is all that is needed here.
        for (uint32_t r : src.ref_tables) refs_[t].push_back(&tables_.at(r));
        checks_[t].assign(src.value_checks.size(), &accept_every_value);
        // Pointers are taken once the inner vectors are full, because push_back may move their
        // storage.
        tables_[t] = {0,
                      0,
                      data_or_null(types_[t]),
                      data_or_null(messages_[t]),
                      data_or_null(refs_[t]),
                      data_or_null(checks_[t])};
    }

    const size_t s = image_.services.size();
    indexes_.resize(s);
    services_.resize(s);
    for (size_t i = 0; i < s; ++i) {
        const zelc::Service &src = image_.services[i];
        zel_idl_service_object &out = services_[i];
        out.table_revision = src.table_revision;
        out.idl_version = src.idl_version;
        out.service_id = src.service_id;
        out.max_service_len = src.max_service_len;
        for (int k = 0; k < 3; ++k) {
            for (const zelc::IndexEntry &e : src.index[k])
                indexes_[i][k].push_back({e.msg_id, e.msg_ref, e.max_msg_len});
            // Count and pointer are likewise read after the last push_back for this k.
            out.msg_counts[k] = static_cast<uint16_t>(indexes_[i][k].size());
            out.msg_index[k] = data_or_null(indexes_[i][k]);
        }
        out.type_table = &tables_.at(src.table);
        out.idl_minor_version = src.idl_minor_version;
        // A parent may stand after its child, since services_ already has its full size. A
        // negative index means no parent.
        out.parent_service = src.parent >= 0 ? &services_.at(static_cast<size_t>(src.parent)) : nullptr;
    }
}

}  // namespace zel::inspect
