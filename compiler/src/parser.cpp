/*
 * Turns the lexer's token list into an ast::File by recursive descent, with the methods moving one
 * shared position, p_, forward. fail() reports a syntax error and throws Failed; block() catches
 * it around a single statement and top_item() around a whole declaration, and parsing resumes
 * further on, so one run can report several errors. Names are stored as written and not looked up.
 * The tree may lack parts that failed, so the reporter, not the tree, tells whether the text was
 * good.
 */
#include "parser.hpp"

#include "lexer.hpp"

namespace zelc {

namespace {

using Kind = Token::Kind;

struct Failed {};  // a statement could not be parsed; recovery follows

// Needs a token list that closes with an end token, as peek() falls back on the last entry and
// next() never steps past it. References to tokens stay valid across calls because t_ is not
// changed after construction.
class Parser {
public:
    Parser(std::vector<Token> tokens, Reporter &report) : t_(std::move(tokens)), report_(report) {}

    ast::File file(const std::string &path) {
        ast::File f;
        f.path = path;
        while (!at_end()) {
            size_t before = p_;
            if (!top_item(f)) sync_top();
            if (p_ == before) ++p_;  // always move on
        }
        return f;
    }

private:
    std::vector<Token> t_;
    size_t p_ = 0;
    Reporter &report_;

    const Token &peek(size_t k = 0) const {
        size_t i = p_ + k;
        return i < t_.size() ? t_[i] : t_.back();
    }
    bool at_end() const { return peek().kind == Kind::end; }
    bool is_punct(const char *s, size_t k = 0) const {
        return peek(k).kind == Kind::punct && peek(k).text == s;
    }
    // Keywords are plain identifiers to the lexer; only their place makes them special, so a field
    // may be called count or version.
    bool is_word(const char *s, size_t k = 0) const {
        return peek(k).kind == Kind::ident && peek(k).text == s;
    }
    const Token &next() {
        const Token &t = peek();
        if (p_ < t_.size() - 1) ++p_;
        return t;
    }
    static std::string describe(const Token &t) {
        switch (t.kind) {
            case Kind::ident: return "'" + t.text + "'";
            case Kind::number: return "a number";
            case Kind::string: return "a string";
            case Kind::punct: return "'" + t.text + "'";
            case Kind::end: return "the end of the file";
        }
        return "something else";
    }
    [[noreturn]] void fail(const std::string &expected) {
        report_.error(peek().pos, "expected " + expected + ", found " + describe(peek()));
        throw Failed{};
    }
    void expect_punct(const char *s) {
        if (!is_punct(s)) fail(std::string("'") + s + "'");
        next();
    }
    const Token &expect_ident(const char *what) {
        if (peek().kind != Kind::ident) fail(what);
        return next();
    }
    // An identifier's text; its position goes to *pos.
    std::string expect_name(const char *what, SourcePos *pos) {
        const Token &t = expect_ident(what);
        *pos = t.pos;
        return t.text;
    }
    uint64_t expect_number(const char *what, SourcePos *pos = nullptr) {
        if (peek().kind != Kind::number) fail(what);
        const Token &t = next();
        if (pos) *pos = t.pos;
        // Does not throw: a number stood in the right place, so parsing can go on with the largest
        // value.
        if (t.overflow) {
            report_.error(t.pos, "number too large");
            return UINT64_MAX;
        }
        return t.value;
    }

    // Skips to the end of the current statement: past a ';', or up to a '}'.
    void sync_statement() {
        // Counts braces opened during the skip, so that a ';' inside a nested block does not end
        // it. A '}' at depth 0 belongs to the enclosing block and is left for block() to read.
        int depth = 0;
        while (!at_end()) {
            if (is_punct("{")) ++depth;
            if (is_punct("}")) {
                if (depth == 0) return;
                --depth;
            }
            if (is_punct(";") && depth == 0) {
                next();
                return;
            }
            next();
        }
    }
    // The words must match the branches of top_item(): one left out here would be skipped during
    // recovery, and its declaration lost.
    static bool top_keyword(const Token &t) {
        if (t.kind != Kind::ident) return false;
        for (const char *k : {"import", "service", "common", "enum", "struct", "request",
                              "response", "indication"})
            if (t.text == k) return true;
        return false;
    }
    // Skips to the next declaration that starts outside every brace.
    void sync_top() {
        int depth = 0;
        while (!at_end()) {
            if (depth == 0 && top_keyword(peek())) return;
            if (is_punct("{")) ++depth;
            else if (is_punct("}") && depth > 0) --depth;
            next();
        }
    }

    // Parses statements of a braced block until its '}'.
    template <class F>
    void block(F statement) {
        // An error at either brace goes up to top_item() and the whole declaration is dropped; an
        // error inside a statement is caught below and the block goes on.
        expect_punct("{");
        while (!at_end() && !is_punct("}")) {
            size_t before = p_;
            try {
                statement();
            } catch (Failed &) {
                sync_statement();
            }
            if (p_ == before) next();
        }
        expect_punct("}");
    }

    bool top_item(ast::File &f) {
        try {
            const Token &kw = peek();
            if (is_word("import")) {
                next();
                if (peek().kind != Kind::string) fail("a file name in quotes");
                // Recorded before the ';' is checked, so an import without its semicolon is still
                // kept. The position is that of the word import.
                f.imports.push_back({next().text, kw.pos});
                expect_punct(";");
            } else if (is_word("service")) {
                service(f);
            } else if (is_word("common")) {
                next();
                const Token &name = expect_ident("a name");
                // A second common is reported but replaces the first, whereas for services the
                // first one stays.
                if (f.common) report_.error(kw.pos, "a second 'common' declaration");
                f.common = name.text;
                f.common_pos = name.pos;
                expect_punct(";");
            } else if (is_word("enum")) {
                enum_decl(f);
            } else if (is_word("struct")) {
                struct_decl(f);
            } else if (is_word("request") || is_word("response") || is_word("indication")) {
                message(f);
            } else {
                fail("a declaration (import, service, common, enum, struct, request, response, "
                     "indication)");
            }
            return true;
        } catch (Failed &) {
            return false;
        }
    }

    void service(ast::File &f) {
        const Token &kw = next();
        ast::ServiceDecl s;
        s.name = expect_name("the service name", &s.pos);
        expect_punct("=");
        s.id = expect_number("the service id", &s.id_pos);
        if (f.service) report_.error(kw.pos, "a second service in one file");
        bool have_version = false, have_revision = false, have_parent = false, have_prefix = false;
        // Takes the item word if it is next; each item may be given once.
        auto take = [&](const char *word, bool &seen) {
            // Leaves the token unread when the word differs, so the calls below can be tried in
            // turn. A repeated item is reported and its later value kept.
            if (!is_word(word)) return false;
            const Token &t = next();
            if (seen) report_.error(t.pos, "'" + t.text + "' given twice");
            seen = true;
            return true;
        };
        block([&] {
            if (take("version", have_version)) {
                s.version = expect_number("the version", &s.version_pos);
                // The lexer has no decimals: 2.1 arrives as 2, '.' and 1, giving version 2 and
                // minor 1. has_minor keeps a plain 2 apart from 2.0.
                if (is_punct(".")) {
                    next();
                    s.minor = expect_number("the minor version");
                    s.has_minor = true;
                }
            } else if (take("revision", have_revision)) {
                s.revision = expect_number("the table revision", &s.revision_pos);
            } else if (take("parent", have_parent)) {
                s.parent = expect_name("the parent service's name", &s.parent_pos);
            } else if (take("prefix", have_prefix)) {
                s.prefix = expect_name("a C prefix", &s.prefix_pos);
            } else {
                fail("version, revision, parent or prefix");
            }
            expect_punct(";");
        });
        if (!f.service) f.service = std::move(s);
    }

    void enum_decl(ast::File &f) {
        next();
        ast::EnumDecl e;
        e.name = expect_name("the enum's name", &e.pos);
        expect_punct(":");
        e.wire = expect_name("the wire form (u8, i8, u16 or i16)", &e.wire_pos);
        // Does not use block(): one malformed constant throws out of the whole enum, and nothing
        // of it is stored.
        expect_punct("{");
        // The value for a constant without '=': in "a, b = 5, c" the values are 0, 5 and 6. Being
        // 64 bits wide, it does not wrap after 0xFFFFFFFF.
        int64_t next_value = 0;
        while (!at_end() && !is_punct("}")) {
            ast::EnumValueDecl v;
            v.name = expect_name("a constant's name", &v.pos);
            v.value = next_value;
            if (is_punct("=")) {
                next();
                bool negative = false;
                if (is_punct("-")) {
                    next();
                    negative = true;
                }
                SourcePos np;
                uint64_t mag = expect_number("a value", &np);
                // The magnitude is checked before the sign is applied, which allows -2147483648 to
                // 4294967295; the wire form plays no part here. After an error the value becomes 0
                // and numbering goes on from there.
                if (mag > (negative ? 0x80000000ull : 0xFFFFFFFFull)) {
                    report_.error(np, "enum value out of range");
                    mag = 0;
                }
                v.value = negative ? -static_cast<int64_t>(mag) : static_cast<int64_t>(mag);
            }
            next_value = v.value + 1;
            e.values.push_back(v);
            // A comma before the '}' is accepted, as the loop then ends on the brace.
            if (is_punct(",")) next();
            else if (!is_punct("}")) fail("',' or '}'");
        }
        expect_punct("}");
        f.enums.push_back(std::move(e));
    }

    void struct_decl(ast::File &f) {
        next();
        ast::StructDecl s;
        s.name = expect_name("the aggregate's name", &s.pos);
        block([&] {
            ast::MemberDecl m;
            m.pos = peek().pos;
            // Looks three tokens ahead: "count items;" is a split count with target items, while
            // "count items[4];" is a field whose type is called count.
            if (is_word("count") && peek(1).kind == Kind::ident && is_punct(";", 2)) {
                next();
                m.split_count = true;
                const Token &target = next();
                m.target = target.text;
                m.element.name_pos = target.pos;
            } else {
                m.element = element();
            }
            expect_punct(";");
            s.members.push_back(std::move(m));
        });
        f.structs.push_back(std::move(s));
    }

    void message(ast::File &f) {
        const Token &kw = next();
        ast::MessageDecl m;
        // The last case needs no test, as top_item() lets only these three words through.
        m.kind = kw.text == "request" ? 0u : kw.text == "response" ? 1u : 2u;
        m.name = expect_name("the message's name", &m.pos);
        expect_punct("=");
        m.id = expect_number("the message id", &m.id_pos);
        block([&] {
            ast::TlvDecl t;
            t.pos = peek().pos;
            if (is_word("result")) {
                next();
                // "result name;" is short for a TLV of type 2 marked as standard response; no type
                // is parsed, so only the element's name and its position are set.
                t.standard_response = true;
                t.type = 2;
                t.element.name = expect_name("the field's name", &t.element.name_pos);
            } else {
                t.type = expect_number("a TLV type or 'result'");
                expect_punct(":");
                // Looked for before the type, so "1: optional u32 mtu;" gives type 1, optional,
                // with element u32 mtu.
                if (is_word("optional")) {
                    next();
                    t.optional = true;
                }
                t.element = element();
            }
            expect_punct(";");
            m.tlvs.push_back(std::move(t));
        });
        f.messages.push_back(std::move(m));
    }

    ast::TypeRef type() {
        ast::TypeRef r;
        const Token &t = expect_ident("a type");
        r.pos = t.pos;
        static const std::pair<const char *, ast::Prim> prims[] = {
            {"u8", ast::Prim::u8},   {"u16", ast::Prim::u16}, {"u32", ast::Prim::u32},
            {"u64", ast::Prim::u64}, {"i8", ast::Prim::i8},   {"i16", ast::Prim::i16},
            {"i32", ast::Prim::i32}, {"i64", ast::Prim::i64}};
        // Built-in names are tried first: a struct called u8 would parse, but a field naming it
        // gets the primitive.
        for (const auto &[name, prim] : prims) {
            if (t.text == name) {
                r.kind = ast::TypeRef::Kind::prim;
                r.prim = prim;
                return r;
            }
        }
        if (t.text == "string" || t.text == "wstring") {
            r.kind = t.text == "string" ? ast::TypeRef::Kind::string : ast::TypeRef::Kind::wstring;
            expect_punct("<");
            r.bound = expect_number("the largest length", &r.bound_pos);
            expect_punct(">");
            return r;
        }
        // Any other identifier becomes a reference by name, whether or not such a declaration has
        // been seen.
        r.kind = ast::TypeRef::Kind::named;
        r.name = t.text;
        return r;
    }

    // Reads type, name, array part and attributes, leaving the ';' to the caller. "u8 data[..64]
    // count u16" gives a variable array with bound 64 and CountKind::w2; "u8 mac[6]" gives a fixed
    // one with bound 6.
    ast::ElementDecl element() {
        ast::ElementDecl e;
        e.type = type();
        e.name = expect_name("a field name", &e.name_pos);
        if (is_punct("[")) {
            e.array_pos = next().pos;
            e.array = ast::ArrayKind::fixed;
            if (is_punct("..")) {
                next();
                e.array = ast::ArrayKind::variable;
            }
            e.array_bound = expect_number("the array's bound");
            expect_punct("]");
        }
        bool have_count = false, have_check = false;
        // Attributes follow the name in either order. A repeated one is reported and the later
        // value kept; an unknown count width is reported without throwing and leaves e.count as it
        // was.
        while (is_word("count") || is_word("check")) {
            const Token &attr = next();
            if (attr.text == "count") {
                if (have_count) report_.error(attr.pos, "'count' given twice");
                have_count = true;
                e.count_pos = attr.pos;
                const Token &w = expect_ident("u8, u16, u32 or rest");
                if (w.text == "u8") e.count = ast::CountKind::w1;
                else if (w.text == "u16") e.count = ast::CountKind::w2;
                else if (w.text == "u32") e.count = ast::CountKind::w4;
                else if (w.text == "rest") e.count = ast::CountKind::rest;
                else report_.error(w.pos, "a count is u8, u16, u32 or rest, not '" + w.text + "'");
            } else {
                if (have_check) report_.error(attr.pos, "'check' given twice");
                have_check = true;
                e.check = expect_name("the name of a value-check function", &e.check_pos);
            }
        }
        return e;
    }
};

}  // namespace

// The text is lexed to its end before parsing starts, so lexical errors come first in the report.
// The caller has to pass the text to add_source beforehand if errors are to show their lines.
ast::File parse(const std::string &file, const std::string &text, Reporter &report) {
    Parser p(lex(file, text, report), report);
    return p.file(file);
}

}  // namespace zelc
