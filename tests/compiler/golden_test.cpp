// The text zelc writes for a small schema, byte for byte. After a deliberate
// change of the output, regenerate the expected files with
//   zelc --names -o tests/compiler/golden tests/compiler/golden/tiny.zel
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "zelc/c_backend.hpp"
#include "zelc/front.hpp"

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

TEST(ZelcGolden, TinySchema) {
    const std::string dir = ZELC_TEST_DIR "/golden/";
    zelc::Diagnostics diags;
    std::optional<zelc::Image> image = zelc::compile_file(dir + "tiny.zel", {}, diags);
    ASSERT_TRUE(image) << diags.format();
    zelc::COptions options;
    options.names = true;
    zelc::COutput out = zelc::emit_c(*image, options);
    EXPECT_EQ(out.header_name, "tiny.zel.h");
    EXPECT_EQ(out.header, slurp(dir + "tiny.zel.h"));
    EXPECT_EQ(out.source, slurp(dir + "tiny.zel.c"));
}

}  // namespace
