// Schemas zelc must refuse, each with the message, line and column it
// reports; and the form of the report.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "zelc/front.hpp"

namespace {

// Compiles `text` as main.zel; other files come from `files`.
zelc::Diagnostics compile(const std::string &text, const std::map<std::string, std::string> &files = {}) {
    zelc::FrontOptions options;
    // An empty result tells the compiler that the file does not exist, which the missing-import
    // case relies on. The lambda keeps its own copy of the map.
    options.reader = [files](const std::string &path) -> std::optional<std::string> {
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        return it->second;
    };
    zelc::Diagnostics diags;
    std::optional<zelc::Image> image = zelc::compile_text("main.zel", text, options, diags);
    // Holds for refused and accepted schemas alike: an image comes back exactly when nothing was
    // reported.
    EXPECT_EQ(image.has_value(), diags.empty());
    return diags;
}

struct Bad {
    const char *what;
    const char *schema;  // after the service line
    uint32_t line, column;
    const char *message;  // a part of the message
};

// Line 1 of every schema is the service line; the text starts on line 2.
const char kHead[] = "service s = 1 { }\n";

// Several rows sit just past a limit: 65536 for a message id or an array bound, 256 for an
// optional type or a u8 enum value. Others need arithmetic. 60000 items of u64 take 480000 bytes,
// above 65535. 300 items of a 65535-byte aggregate take 19660500, so the member after them starts
// beyond 16777215, and the error points at that member. A bound of 300 does not fit a u8 count,
// which ends at 255. For duplicates the place is the second use, and the TLV message also names
// the line of the first.
const Bad kBad[] = {
    {"mandatory type above 15", "request r = 1 {\n  16: u8 a;\n}", 3, 3, "mandatory TLV type 16 is above 15"},
    {"optional type above 255", "request r = 1 {\n  256: optional u8 a;\n}", 3, 3, "TLV type 256 is above 255"},
    {"duplicate TLV type", "request r = 1 {\n  1: u8 a;\n  1: u8 b;\n}", 4, 3, "TLV type 1 is already used at line 3"},
    {"duplicate message id", "request r = 1 { 1: u8 a; }\nrequest q = 1 { 1: u8 a; }", 3, 13, "message id 1 is already taken"},
    {"duplicate message name", "request r = 1 { 1: u8 a; }\nrequest r = 2 { 1: u8 a; }", 3, 9, "there is already a request 'r'"},
    {"message id above 16 bits", "indication r = 65536 { 1: u8 a; }", 2, 16, "a message id is 0 to 65535"},
    {"unknown type", "request r = 1 {\n  1: colour c;\n}", 3, 6, "unknown name 'colour'"},
    {"nesting cycle", "struct a { b x; }\nstruct b { a y; }", 3, 12, "contains itself"},
    {"aggregate without members", "struct a { }", 2, 8, "has no members"},
    {"value check on a string", "request r = 1 {\n  1: string<4> t check f;\n}", 3, 24, "a value check needs a plain value"},
    {"value check on an aggregate", "struct p { u8 a; }\nrequest r = 1 {\n  1: p x check f;\n}", 4, 16, "not an aggregate"},
    {"bound above 16 bits", "request r = 1 {\n  1: u8 a[..65536];\n}", 3, 10, "an array's bound is 1 to 65535"},
    {"bound 0", "request r = 1 {\n  1: u8 a[0];\n}", 3, 10, "an array's bound is 1 to 65535"},
    {"count too narrow for the bound", "request r = 1 {\n  1: u8 a[..300] count u8;\n}", 3, 18, "needs a count of u16 or u32"},
    {"count on a fixed array", "request r = 1 {\n  1: u8 a[3] count u16;\n}", 3, 14, "'count' applies to variable arrays"},
    {"count rest not last", "struct p {\n  u8 a[..3] count rest;\n  u8 b;\n}", 3, 6, "must be the last member"},
    {"count rest aggregate in an array", "struct p { u8 a[..3] count rest; }\nrequest r = 1 {\n  1: p x[..2];\n}", 4, 8, "cannot be an array"},
    {"count rest on a string", "request r = 1 {\n  1: string<3> s count rest;\n}", 3, 18, "'count rest' is for variable arrays"},
    {"split count of a fixed array", "struct p {\n  count a;\n  u8 a[3];\n}", 3, 9, "is not a variable array"},
    {"split count after its array", "struct p {\n  u8 a[..3];\n  count a;\n}", 4, 9, "needs a later member 'a'"},
    {"message too long", "request r = 1 {\n  1: u64 a[60000];\n}", 2, 9, "more than the 65535"},
    {"offset beyond three bytes", "struct a { u8 x[65535]; }\nstruct b { a p[300]; u8 z; }", 3, 25, "beyond the 16777215 a descriptor reaches"},
    {"result outside a response", "request r = 1 {\n  result res;\n}", 3, 3, "belongs in a response"},
    {"result beside a TLV of type 2", "response r = 1 {\n  result res;\n  2: u8 x;\n}", 4, 3, "TLV type 2 is the standard response's"},
    {"type 2 in a response", "response r = 1 {\n  2: optional u8 x;\n}", 3, 3, "TLV type 2 is the standard response's"},
    {"field name clash", "request r = 1 {\n  1: u8 a[..2];\n  2: u8 a_len;\n}", 4, 9, "field 'a_len' is already in request 'r'"},
    {"keyword as a name", "request r = 1 {\n  1: u8 int;\n}", 3, 9, "'int' is a C or C++ keyword"},
    {"enum value beyond its wire form", "enum e : u8 { A = 256 }", 2, 15, "does not fit the wire form u8"},
    {"enum wire form", "enum e : u32 { A }", 2, 10, "wire form is u8, i8, u16 or i16"},
    {"text array", "request r = 1 {\n  1: string<3> s[2];\n}", 3, 17, "a text cannot be an array"},
    {"C names that meet", "struct a_req { u8 x; }\nrequest a = 1 { 1: u8 x; }", 3, 9, "the C name 's_a_req' of request 'a' is also that of aggregate 'a_req'"},
    {"a name the tables take", "struct table { u8 x; }", 2, 8, "the C name 's_table' of aggregate 'table'"},
    {"syntax", "request r = 1 {\n  1 u8 a;\n}", 3, 5, "expected ':', found 'u8'"},
    {"stray character", "request r = 1 { 1: u8 a; } $", 2, 28, "unexpected character '$'"},
};

// Compares the first error alone, so a row may cause further ones without failing. The message is
// matched by a part, which leaves its wording free around that part. The trace names the row in a
// failure.
TEST(ZelcErrors, EachBadSchemaIsRefusedAtItsPlace) {
    for (const Bad &b : kBad) {
        SCOPED_TRACE(b.what);
        zelc::Diagnostics d = compile(std::string(kHead) + b.schema);
        // Ends the test before front() would be called on an empty list.
        ASSERT_FALSE(d.errors.empty());
        const zelc::Diagnostic &e = d.errors.front();
        EXPECT_NE(e.message.find(b.message), std::string::npos) << e.message;
        EXPECT_EQ(e.line, b.line) << e.message;
        EXPECT_EQ(e.column, b.column) << e.message;
        EXPECT_EQ(e.file, "main.zel");
    }
}

TEST(ZelcErrors, ServiceRules) {
    struct Case {
        const char *schema;
        std::map<std::string, std::string> files;
        uint32_t line, column;
        const char *message;
    } cases[] = {
        {"service s = 1 { revision 7; }", {}, 1, 26, "the table revision is 1 to 6"},
        {"service s = 1 { revision 4; version 1.1; }", {}, 1, 37, "a minor version needs table revision 5"},
        {"service s = 1 { parent p; }", {}, 1, 24, "unknown name 'p'"},
        {"import \"p.zel\";\nservice s = 1 { revision 4; parent p; }",
         {{"p.zel", "service p = 2 { }"}}, 2, 36, "a parent service needs table revision 5"},
        {"import \"p.zel\";\nservice s = 1 { parent p; }",
         {{"p.zel", "service p = 2 { revision 4; }"}}, 2, 24, "parent 'p' has table revision 4"},
        {"import \"q.zel\";\nservice s = 1 { }", {}, 1, 1, "cannot find imported file 'q.zel'"},
        {"import \"p.zel\";\nservice s = 1 { }",
         {{"p.zel", "import \"main.zel\";\ncommon p;"}, {"main.zel", ""}}, 1, 1, "import cycle"},
        {"struct a { u8 x; }", {}, 1, 1, "declares 'service NAME = ID"},
        {"common c;\nrequest r = 1 { 1: u8 a; }", {}, 2, 9, "a common file holds no messages"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.schema);
        zelc::Diagnostics d = compile(c.schema, c.files);
        ASSERT_FALSE(d.errors.empty());
        const zelc::Diagnostic &e = d.errors.front();
        EXPECT_NE(e.message.find(c.message), std::string::npos) << e.message;
        EXPECT_EQ(e.line, c.line) << e.message;
        EXPECT_EQ(e.column, c.column) << e.message;
    }
}

TEST(ZelcErrors, EveryErrorOfAFileInOneRun) {
    zelc::Diagnostics d = compile(std::string(kHead) +
                                  "request r = 1 {\n"
                                  "  16: u8 a;\n"
                                  "  1 u8 b;\n"
                                  "  2: nothing c;\n"
                                  "}\n"
                                  "struct e { }\n");
    // The lines below index four errors, so a different count must end the test here.
    ASSERT_EQ(d.errors.size(), 4u) << d.format();
    EXPECT_EQ(d.errors[0].line, 4u);  // the syntax error comes first
    EXPECT_EQ(d.errors[1].line, 7u);
    EXPECT_EQ(d.errors[2].line, 3u);
    EXPECT_EQ(d.errors[3].line, 5u);
}

TEST(ZelcErrors, NestingBeyondTheLimitIsRefusedOnce) {
    std::string text = std::string(kHead);
    // s0 holds s1, s1 holds s2 and so on to s300, whose plain member ends the chain. No type
    // contains itself, so depth is the only rule broken. Each aggregate names one declared after
    // it, so the test also needs forward references to resolve.
    for (int i = 0; i < 300; ++i) text += "struct s" + std::to_string(i) + " { s" + std::to_string(i + 1) + " x; }\n";
    text += "struct s300 { u8 x; }\n";
    zelc::Diagnostics d = compile(text);
    ASSERT_FALSE(d.errors.empty());
    EXPECT_NE(d.errors[0].message.find("nested more than 256 deep"), std::string::npos);
    // The counterpart: three levels of nesting are accepted, so the refusal above comes from the
    // depth and not from nesting as such.
    EXPECT_EQ(compile(std::string(kHead) + "struct a { u8 x; }\nstruct b { a y; }\nstruct c { b z; }").errors.size(), 0u);
}

// A tab counts as one column, which puts the type at column 2. The caret line repeats the tab
// instead of using spaces, so the caret stands under the type at any tab width.
TEST(ZelcErrors, ReportShowsTheLineAndACaret) {
    zelc::Diagnostics d = compile(std::string(kHead) + "request r = 1 {\n\t17: u32 counter;\n}\n");
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.format(),
              "main.zel:3:2: error: mandatory TLV type 17 is above 15; make it optional or pick a "
              "type of 0 to 15\n"
              "    \t17: u32 counter;\n"
              "    \t^\n");
}

// Both files have a second line, so the line number alone would not tell them apart; the file name
// shows that the zero bound is reported where it is written and not at the import.
TEST(ZelcErrors, AnImportedFileNamesItsOwnPlace) {
    zelc::Diagnostics d = compile("import \"c.zel\";\nservice s = 1 { }",
                                  {{"c.zel", "common c;\nstruct p { u8 a[0]; }"}});
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0].file, "c.zel");
    EXPECT_EQ(d.errors[0].line, 2u);
}

}  // namespace
