#include <cstdio>
#include <cstdlib>

#include "placement.hpp"

namespace zel::fuzz {

void property_failed(const char *target, const char *property, const char *message) {
    std::fprintf(stderr, "\n==%s== property broken: %s (message %s)\n", target, property, message);
    std::abort();
}

}  // namespace zel::fuzz
