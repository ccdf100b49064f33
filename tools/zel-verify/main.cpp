// zel-verify: checks the description tables in a shared object.
//
//   zel-verify LIB.so SYMBOL [BOUNDS_SYMBOL COUNT_SYMBOL]
//
// SYMBOL names a zel_idl_service_object; BOUNDS_SYMBOL and COUNT_SYMBOL
// name the zel_idl_table_bounds array and its uint32_t count that the
// schema compiler emits beside the tables (NAME_table_bounds and
// NAME_table_bounds_count). Without them the counts the tables do not hold
// go unchecked (see zel_idl_verify.h).
//
// Exit status: 0 the tables keep every rule, 1 they break one (the report
// says which and where), 2 a usage error or an object or symbol not found.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "zel_idl_verify.h"

namespace {

constexpr int kSound = 0;
constexpr int kBroken = 1;
constexpr int kUsage = 2;

const char *status_name(int32_t status) {
    switch (status) {
#define NAME(s) \
    case s: return #s;
        NAME(ZEL_IDL_E_ARGUMENT)
        NAME(ZEL_IDL_E_TBL_REVISION)
        NAME(ZEL_IDL_E_TBL_MISSING)
        NAME(ZEL_IDL_E_TBL_ID_ORDER)
        NAME(ZEL_IDL_E_TBL_SLOT)
        NAME(ZEL_IDL_E_TBL_MESSAGE_NUMBER)
        NAME(ZEL_IDL_E_TBL_MESSAGE_COUNT)
        NAME(ZEL_IDL_E_TBL_MAX_MSG_LEN)
        NAME(ZEL_IDL_E_TBL_MAX_SERVICE_LEN)
        NAME(ZEL_IDL_E_TBL_CHAIN_CYCLE)
        NAME(ZEL_IDL_E_TBL_LIST_HEADER)
        NAME(ZEL_IDL_E_TBL_LIST_ORDER)
        NAME(ZEL_IDL_E_TBL_TLV_TWICE)
        NAME(ZEL_IDL_E_TBL_LIST_END)
        NAME(ZEL_IDL_E_TBL_LIST_LENGTH)
        NAME(ZEL_IDL_E_TBL_TLV_TOO_LONG)
        NAME(ZEL_IDL_E_TBL_FLAGS)
        NAME(ZEL_IDL_E_TBL_TRUNCATED)
        NAME(ZEL_IDL_E_TBL_MARKER)
        NAME(ZEL_IDL_E_TBL_VALUE_CHECK)
        NAME(ZEL_IDL_E_TBL_TYPE_INDEX)
        NAME(ZEL_IDL_E_TBL_SPLIT)
        NAME(ZEL_IDL_E_TBL_COUNT_FROM_TLV)
        NAME(ZEL_IDL_E_TBL_TYPE_CYCLE)
        NAME(ZEL_IDL_E_TBL_NESTING)
        NAME(ZEL_IDL_E_TBL_EXTENT)
        NAME(ZEL_IDL_E_TBL_OVERLAP)
        NAME(ZEL_IDL_E_TBL_EMPTY_TYPE)
        NAME(ZEL_IDL_E_TBL_WORK)
#undef NAME
        default: return "?";
    }
}

// The symbol an address of the loaded object starts, when it has one of
// its own, else the address.
std::string name_of(const void *p) {
    char buf[64];
    Dl_info info{};
    if (p != nullptr && dladdr(p, &info) != 0 && info.dli_sname != nullptr && info.dli_saddr == p)
        return info.dli_sname;
    std::snprintf(buf, sizeof buf, "%p", p);
    return buf;
}

void print_report(const zel_idl_verify_report &r) {
    std::printf("broken: %s (%" PRId32 "): %s\n", status_name(r.status), r.status, r.text);
    std::printf("  service   %s, chain depth %" PRIu32 "\n", name_of(r.service).c_str(),
                r.chain_depth);
    if (r.kind != ZEL_IDL_VERIFY_NONE) {
        std::printf("  message   kind %" PRIu32, r.kind);
        if (r.msg_id != ZEL_IDL_VERIFY_NONE) std::printf(", id 0x%04" PRIx32, r.msg_id);
        if (r.index_position != ZEL_IDL_VERIFY_NONE)
            std::printf(", index entry %" PRIu32, r.index_position);
        std::printf("\n");
    }
    if (r.tlv_entry != ZEL_IDL_VERIFY_NONE) {
        std::printf("  TLV       entry %" PRIu32, r.tlv_entry);
        if (r.tlv_type != ZEL_IDL_VERIFY_NONE) std::printf(", type 0x%02" PRIx32, r.tlv_type);
        std::printf("\n");
    }
    if (r.path_len != 0) {
        std::printf("  member    ");
        for (uint32_t i = 0; i < r.path_len; ++i) std::printf(i ? ".%" PRIu32 : "%" PRIu32, r.path[i]);
        std::printf(" (member ordinals, outermost aggregate first)\n");
    }
    if (r.byte_offset != ZEL_IDL_VERIFY_NONE) {
        if (r.type_index == ZEL_IDL_VERIFY_NONE) {
            std::printf("  list      the message's TLV list (type table %s)\n",
                        name_of(r.table).c_str());
        } else {
            std::printf("  list      member list of type %" PRIu32 " of type table %s\n",
                        r.type_index, name_of(r.table).c_str());
        }
        std::printf("  byte      %" PRIu32 " from the start of that list\n", r.byte_offset);
    }
    if (r.found != ZEL_IDL_VERIFY_NONE || r.needed != ZEL_IDL_VERIFY_NONE) {
        std::printf("  values    found %" PRIu32, r.found);
        if (r.needed != ZEL_IDL_VERIFY_NONE) std::printf(", needed %" PRIu32, r.needed);
        std::printf("\n");
    }
}

int usage() {
    std::fprintf(stderr, "usage: zel-verify LIB.so SYMBOL [BOUNDS_SYMBOL COUNT_SYMBOL]\n");
    return kUsage;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3 && argc != 5) return usage();
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        std::fprintf(stderr, "zel-verify: %s\n", dlerror());
        return kUsage;
    }
    auto find = [&](const char *symbol) -> void * {
        dlerror();
        void *p = dlsym(lib, symbol);
        if (p == nullptr) std::fprintf(stderr, "zel-verify: no symbol %s in %s\n", symbol, argv[1]);
        return p;
    };
    const auto *service = static_cast<const zel_idl_service_object *>(find(argv[2]));
    if (service == nullptr) return kUsage;
    const zel_idl_table_bounds *bounds = nullptr;
    uint32_t bounds_count = 0;
    if (argc == 5) {
        bounds = static_cast<const zel_idl_table_bounds *>(find(argv[3]));
        const auto *count = static_cast<const uint32_t *>(find(argv[4]));
        if (bounds == nullptr || count == nullptr) return kUsage;
        bounds_count = *count;
    }
    zel_idl_verify_report report;
    const int32_t status = zel_idl_verify_service(service, bounds, bounds_count, &report);
    std::printf("%s %s%s: ", argv[1], argv[2], argc == 5 ? " (with bounds)" : " (no bounds)");
    if (status == ZEL_IDL_OK) {
        std::printf("sound\n");
        return kSound;
    }
    print_report(report);
    return kBroken;
}
