// The library's status codes by name, for people.
#ifndef ZEL_INSPECT_STATUS_HPP
#define ZEL_INSPECT_STATUS_HPP

#include <cstdint>
#include <string>

namespace zel::inspect {

// "E_LENGTH" for -45; "OK" for 0; "value-check status" for a status that
// only a value-check function gives.
const char *status_name(int32_t status);
// What the status means, in a few words.
const char *status_meaning(int32_t status);
// "E_LENGTH (-45)"
std::string status_text(int32_t status);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_STATUS_HPP
