// zelc/c_backend.hpp - prints a table image as one C header and one C
// source for the root schema.
#ifndef ZELC_C_BACKEND_HPP
#define ZELC_C_BACKEND_HPP

#include <string>

#include "zelc/image.hpp"

namespace zelc {

struct COptions {
    bool names = false;         // also the names table (zel_idl_names.h)
    bool table_bounds = true;   // the table-bounds array (zel_idl_verify.h)
};

struct COutput {
    std::string header_name;    // STEM.zel.h
    std::string source_name;    // STEM.zel.c
    std::string header;
    std::string source;
};

COutput emit_c(const Image &image, const COptions &options);

}  // namespace zelc

#endif  // ZELC_C_BACKEND_HPP
