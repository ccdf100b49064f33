// zel-inspect: shows what a payload holds, with or without its schema.
#include <iostream>

#include "cli.hpp"

int main(int argc, char **argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    return zel::inspect::run(args, std::cin, std::cout, std::cerr);
}
