// The zel-inspect command line: parses the arguments and runs a command.
// Everything goes through the streams given, so tests run commands in
// process exactly as the program does.
#ifndef ZEL_INSPECT_CLI_HPP
#define ZEL_INSPECT_CLI_HPP

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace zel::inspect {

// args[0] is the program name. Returns the exit status: 0 ok, 1 a broken
// payload or bad values, 2 a usage error (arguments, files, schema).
int run(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
        std::ostream &err);

}  // namespace zel::inspect

#endif  // ZEL_INSPECT_CLI_HPP
