/*
 * Writes a failure report to stderr and aborts; a status mismatch is first formatted as message
 * text and leaves by the same path.
 */
#include <cstdio>
#include <cstdlib>

#include "placement.hpp"

namespace zel::fuzz {

void property_failed(const char *target, const char *property, const char *message) {
    std::fprintf(stderr, "\n==%s== property broken: %s (message %s)\n", target, property, message);
    std::abort();
}

void status_differs(const char *target, const char *property, const char *message_name,
                    int32_t status, int32_t expected) {
    char what[96];
    // A long name is cut to fit, losing the statuses first.
    std::snprintf(what, sizeof what, "%s: library %d, reference %d", message_name,
                  static_cast<int>(status), static_cast<int>(expected));
    property_failed(target, property, what);
}

}  // namespace zel::fuzz
