// The inheritance link: checks in their order, the one write into the
// tables, and the refusals that keep every chain finite.
#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using namespace zel::fx;

class Inherit : public testing::Test {
  protected:
    Inherit() {
        c.object();
        b.object();
        a.object();
    }
    TypeTable tt;
    Service a{6, tt, 1}, b{6, tt, 2}, c{6, tt, 3};
};

struct OrderCase {
    const char *what;
    uint32_t service_revision, parent_revision;
    bool parent_has_parent;
    int32_t expected;
};

class InheritOrder : public Inherit, public testing::WithParamInterface<OrderCase> {};

TEST_P(InheritOrder, FirstFailingCheckDecidesAndNothingIsWritten) {
    const OrderCase &k = GetParam();
    zel_idl_service_object *service = a.object(), *parent = b.object();
    service->table_revision = k.service_revision;
    parent->table_revision = k.parent_revision;
    if (k.parent_has_parent) parent->parent_service = c.object();
    const zel_idl_service_object *before = service->parent_service;

    EXPECT_EQ(zel_idl_inherit_service_object(service, parent), k.expected);
    EXPECT_EQ(service->parent_service, k.expected == ZEL_IDL_OK ? parent : before);
    EXPECT_EQ(parent->parent_service, k.parent_has_parent ? c.object() : nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, InheritOrder,
    testing::Values(
        OrderCase{"revisions_5_and_6", 5, 6, false, ZEL_IDL_OK},
        OrderCase{"revisions_6_and_5", 6, 5, false, ZEL_IDL_OK},
        // The lower bound is tested first, so revision 0 is "too old".
        OrderCase{"service_revision_0", 0, 6, false, ZEL_IDL_E_REVISION_OLD},
        OrderCase{"service_revision_4", 4, 6, false, ZEL_IDL_E_REVISION_OLD},
        OrderCase{"parent_revision_4", 6, 4, false, ZEL_IDL_E_REVISION_OLD},
        OrderCase{"parent_old_before_service_new", 7, 0, false, ZEL_IDL_E_REVISION_OLD},
        OrderCase{"service_old_before_parents_parent", 4, 6, true, ZEL_IDL_E_REVISION_OLD},
        // A parent with a parent of its own is refused before upper bounds.
        OrderCase{"parents_parent", 6, 6, true, ZEL_IDL_E_ARGUMENT},
        OrderCase{"parents_parent_before_parent_revision_7", 6, 7, true, ZEL_IDL_E_ARGUMENT},
        OrderCase{"parents_parent_before_service_revision_7", 7, 6, true, ZEL_IDL_E_ARGUMENT},
        OrderCase{"service_revision_7", 7, 6, false, ZEL_IDL_E_REVISION},
        OrderCase{"service_before_parent_revision_7", 7, 7, false, ZEL_IDL_E_REVISION},
        OrderCase{"parent_revision_7", 6, 7, false, ZEL_IDL_E_REVISION}),
    [](const auto &info) { return std::string(info.param.what); });

TEST_F(Inherit, NullPointersAreRefused) {
    EXPECT_EQ(zel_idl_inherit_service_object(nullptr, b.object()), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(zel_idl_inherit_service_object(a.object(), nullptr), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(a.object()->parent_service, nullptr);
}

TEST_F(Inherit, NewParentReplacesTheOldOne) {
    zel_idl_service_object *sa = a.object();
    ASSERT_EQ(zel_idl_inherit_service_object(sa, c.object()), ZEL_IDL_OK);
    EXPECT_EQ(zel_idl_inherit_service_object(sa, b.object()), ZEL_IDL_OK);
    EXPECT_EQ(sa->parent_service, b.object());
}

TEST_F(Inherit, ChainIsBuiltFromTheChildEndOnly) {
    zel_idl_service_object *sa = a.object(), *sb = b.object(), *sc = c.object();
    // Top link first: then the middle service has a parent and is refused.
    ASSERT_EQ(zel_idl_inherit_service_object(sb, sc), ZEL_IDL_OK);
    EXPECT_EQ(zel_idl_inherit_service_object(sa, sb), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(sa->parent_service, nullptr);
    // No sequence of calls closes a loop through two services.
    EXPECT_EQ(zel_idl_inherit_service_object(sc, sb), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(sc->parent_service, nullptr);
}

// A service named as its own parent would make every walk of its chain
// endless. It is refused only where every other check passes, so calls
// that fail an earlier check keep that check's status.
TEST_F(Inherit, ServiceAsItsOwnParentIsRefused) {
    struct Case {
        uint32_t revision;
        bool has_parent;
        int32_t expected;
    } cases[] = {
        {5, false, ZEL_IDL_E_ARGUMENT},
        {6, false, ZEL_IDL_E_ARGUMENT},
        {4, false, ZEL_IDL_E_REVISION_OLD},
        {7, false, ZEL_IDL_E_REVISION},
        {6, true, ZEL_IDL_E_ARGUMENT},  // its own parent has a parent
    };
    for (const Case &k : cases) {
        zel_idl_service_object *sa = a.object();
        sa->table_revision = k.revision;
        sa->parent_service = k.has_parent ? c.object() : nullptr;
        const zel_idl_service_object *before = sa->parent_service;
        EXPECT_EQ(zel_idl_inherit_service_object(sa, sa), k.expected) << k.revision;
        EXPECT_EQ(sa->parent_service, before) << k.revision;
    }
}

}  // namespace
