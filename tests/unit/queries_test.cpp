// Metadata queries: the field readers and the three queries that walk the
// service chain, each with its checks in order.
#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace {

using namespace zel::fx;

// Exercises the queries that read metadata from a service object: four that return one field, two
// that look a message up by kind and id, and one that takes a maximum over the chain. Fixtures
// assemble type tables and services, and the tests then overwrite table_revision or the index
// directly in the object that object() returns. Each query reports through a status and an out
// pointer. Out variables start as kUntouched, so a write by a failing call shows up as a changed
// value.
constexpr uint32_t kUntouched = 0xA5A5A5A5u;

// ---------------------------------------------------------------------------
// Field readers.

using FieldReader = int32_t (*)(const zel_idl_service_object *, uint32_t *);

// A new reader needs one more row in the instantiation below and, if it reads another field, a
// value for that field in the fixture's constructor.
struct FieldCase {
    const char *name;
    FieldReader read;
    uint32_t expected;    // the value stored in the service below
    bool needs_rev5;      // the minor version exists from revision 5 on
};

class FieldReaders : public testing::TestWithParam<FieldCase> {
  protected:
    // The four values differ from one another, so a reader that returns a neighbouring field
    // fails.
    FieldReaders() {
        zel_idl_service_object *s = svc.object();
        s->idl_version = 0x01020304;
        s->service_id = 0x42;
        s->max_service_len = 1500;
        s->idl_minor_version = 9;
    }
    // Relies on object() handing back the same object on each call, with the constructor's values
    // still in it. The revision set here stays until the next call changes it.
    int32_t read_at(uint32_t revision, uint32_t *out) {
        svc.object()->table_revision = revision;
        return GetParam().read(svc.object(), out);
    }
    TypeTable tt;
    // Declared after tt because it is constructed from it, and members are initialised in
    // declaration order.
    Service svc{6, tt};
};

TEST_P(FieldReaders, StoreTheFieldForEveryRevisionThatHasIt) {
    const FieldCase &c = GetParam();
    for (uint32_t revision = 1; revision <= 6; ++revision) {
        uint32_t out = kUntouched;
        int32_t status = read_at(revision, &out);
        // The minor version fails at revision 4 and reads 9 at revision 5; the other three fields
        // are already readable at revision 1.
        if (c.needs_rev5 && revision <= 4) {
            EXPECT_EQ(status, ZEL_IDL_E_REVISION_OLD) << "revision " << revision;
            EXPECT_EQ(out, kUntouched);
        } else {
            EXPECT_EQ(status, ZEL_IDL_OK) << "revision " << revision;
            EXPECT_EQ(out, c.expected) << "revision " << revision;
        }
    }
}

TEST_P(FieldReaders, RevisionOutsideOneToSixComesBeforeTheMinorVersionTest) {
    // Revision 0 is also below 5, so getting ZEL_IDL_E_REVISION from the minor version reader, and
    // not ZEL_IDL_E_REVISION_OLD, shows that the range is tested first.
    for (uint32_t revision : {0u, 7u, 0xFFFFFFFFu}) {
        uint32_t out = kUntouched;
        EXPECT_EQ(read_at(revision, &out), ZEL_IDL_E_REVISION) << "revision " << revision;
        EXPECT_EQ(out, kUntouched);
    }
}

TEST_P(FieldReaders, NullPointersComeFirst) {
    uint32_t out = kUntouched;
    EXPECT_EQ(GetParam().read(nullptr, &out), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(out, kUntouched);
    // Revision 0 is an error of its own, so ZEL_IDL_E_ARGUMENT below shows that the null out
    // pointer is noticed before the revision.
    svc.object()->table_revision = 0;
    EXPECT_EQ(GetParam().read(svc.object(), nullptr), ZEL_IDL_E_ARGUMENT);
}

INSTANTIATE_TEST_SUITE_P(
    Queries, FieldReaders,
    testing::Values(FieldCase{"idl_version", zel_idl_get_idl_version, 0x01020304, false},
                    FieldCase{"service_id", zel_idl_get_service_id, 0x42, false},
                    FieldCase{"max_service_len", zel_idl_get_max_service_len, 1500, false},
                    FieldCase{"idl_minor_version", zel_idl_get_idl_minor_version, 9, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Queries that name one message.

using MessageQuery = int32_t (*)(const zel_idl_service_object *, uint32_t, uint32_t,
                                 uint32_t *);

// A child with messages (kind 0, id 3) and (kind 1, id 3), a parent with
// (kind 0, id 3) and (kind 0, id 9). Child entries have C sizes 10 and 11
// and max lengths 110 and 111; the parent's 20, 21 and 120, 121.
class MessageQueries : public testing::Test {
  protected:
    MessageQueries() {
        child_tt.add_message(10, {});
        child_tt.add_message(11, {});
        parent_tt.add_message(20, {});
        parent_tt.add_message(21, {});
        // After kind and id come the type table slot, the message's position in that table and its
        // maximum length.
        child.message(0, 3, 0, 0, 110).message(1, 3, 0, 1, 111).parent(&parent);
        parent.message(0, 3, 0, 0, 120).message(0, 9, 0, 1, 121);
        parent.object();
        svc = child.object();
    }
    TypeTable child_tt, parent_tt;
    Service child{6, child_tt, 1};
    Service parent{6, parent_tt, 2};
    zel_idl_service_object *svc = nullptr;
};

TEST_F(MessageQueries, AnswersComeFromTheFirstServiceOfTheChainThatHoldsTheId) {
    struct Case {
        uint32_t kind, id, c_size, max_len;
    } cases[] = {
        {0, 3, 10, 110},  // held by both: the child's
        {1, 3, 11, 111},  // same id, another kind
        {0, 9, 21, 121},  // held only by the parent
    };
    // For kind 0, id 9 the size must come from the table of the service that holds the entry:
    // position 1 is 21 in the parent's table but 11 in the child's.
    for (const Case &c : cases) {
        uint32_t c_size = kUntouched, max_len = kUntouched;
        EXPECT_EQ(zel_idl_get_message_c_struct_len(svc, c.kind, c.id, &c_size), ZEL_IDL_OK);
        EXPECT_EQ(zel_idl_get_max_message_len(svc, c.kind, c.id, &max_len), ZEL_IDL_OK);
        EXPECT_EQ(c_size, c.c_size) << c.kind << "/" << c.id;
        EXPECT_EQ(max_len, c.max_len) << c.kind << "/" << c.id;
    }
}

struct MessageQueryCase {
    const char *name;
    MessageQuery query;
};

// MessageQueries already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class MessageQueryChecks : public MessageQueries,
                           public testing::WithParamInterface<MessageQueryCase> {
  protected:
    int32_t ask(const zel_idl_service_object *s, uint32_t kind, uint32_t id, uint32_t *out) {
        return GetParam().query(s, kind, id, out);
    }
};

TEST_P(MessageQueryChecks, FailuresInTheirOrderLeaveOutUntouched) {
    // Rows with two faults fix the order of the checks: kind 3 at revision 0 must report the
    // argument, not the revision. Id 0x10003 cut to 16 bits would be 3, which exists, so the last
    // row fails if the id is narrowed before it is compared.
    struct Case {
        const char *what;
        bool null_service, null_out;
        uint32_t revision, kind, id;
        int32_t expected;
    } cases[] = {
        {"null service", true, false, 6, 0, 3, ZEL_IDL_E_ARGUMENT},
        {"kind 3 on a valid service", false, false, 6, 3, 3, ZEL_IDL_E_ARGUMENT},
        {"kind 3 before revision", false, false, 0, 3, 3, ZEL_IDL_E_ARGUMENT},
        {"null out before revision", false, true, 7, 0, 3, ZEL_IDL_E_ARGUMENT},
        {"revision 0", false, false, 0, 0, 3, ZEL_IDL_E_REVISION},
        {"revision 7", false, false, 7, 0, 3, ZEL_IDL_E_REVISION},
        {"id in no service", false, false, 6, 0, 4, ZEL_IDL_E_NO_MESSAGE},
        {"id in another kind only", false, false, 6, 2, 3, ZEL_IDL_E_NO_MESSAGE},
        {"id above 16 bits", false, false, 6, 0, 0x10003, ZEL_IDL_E_NO_MESSAGE},
    };
    for (const Case &c : cases) {
        // Only the child's revision changes; the parent stays at 6. Each row sets it again, so no
        // row depends on the one before.
        svc->table_revision = c.revision;
        uint32_t out = kUntouched;
        EXPECT_EQ(ask(c.null_service ? nullptr : svc, c.kind, c.id, c.null_out ? nullptr : &out),
                  c.expected)
            << c.what;
        EXPECT_EQ(out, kUntouched) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, MessageQueryChecks,
    testing::Values(MessageQueryCase{"message_c_struct_len", zel_idl_get_message_c_struct_len},
                    MessageQueryCase{"max_message_len", zel_idl_get_max_message_len}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MessageQueries, MaxMessageLenScansInArrayOrderWithoutTypeTables) {
    // An unsorted index, which halving would miss, and no type tables at all.
    const zel_idl_msg_index_entry unsorted[] = {{30, 0, 1}, {5, 0, 2}, {20, 0, 3}, {5, 0, 4}};
    // Works on a copy, so the fixture's own object keeps its index. The null parent ends the chain
    // here, and kind 2 is free to use because the child has no messages of that kind.
    zel_idl_service_object s = *svc;
    s.msg_counts[2] = 4;
    s.msg_index[2] = unsorted;
    s.type_table = nullptr;
    s.parent_service = nullptr;
    uint32_t out = kUntouched;
    EXPECT_EQ(zel_idl_get_max_message_len(&s, 2, 5, &out), ZEL_IDL_OK);
    EXPECT_EQ(out, 2u);  // the first match in array order
    EXPECT_EQ(zel_idl_get_max_message_len(&s, 2, 30, &out), ZEL_IDL_OK);
    EXPECT_EQ(out, 1u);
}

// ---------------------------------------------------------------------------
// The largest C structure of the chain.

class MaxCStructLen : public testing::Test {
  protected:
    TypeTable child_tt, parent_tt, other_tt;
    Service child{6, child_tt, 1};
    // One revision below the child, so the walk has to accept a chain of mixed revisions.
    Service parent{5, parent_tt, 2};
};

TEST_F(MaxCStructLen, TakesTheMaximumOverTheOwnMessagesOfEveryService) {
    for (uint32_t size : {8u, 40u, 12u}) child_tt.add_message(size, {});
    for (uint32_t size : {64u, 4u}) parent_tt.add_message(size, {});
    // One message in each kind, so the number of table entries to read is the sum of the three
    // counts.
    child.message(0, 1, 0, 0).message(1, 1, 0, 1).message(2, 1, 0, 2).parent(&parent);
    parent.message(0, 1, 0, 0).message(0, 2, 0, 1);
    parent.object();
    uint32_t out = kUntouched;
    // The child's own largest is 40; 64 can only come from the parent.
    EXPECT_EQ(zel_idl_get_max_c_struct_len(child.object(), &out), ZEL_IDL_OK);
    EXPECT_EQ(out, 64u);
    EXPECT_EQ(zel_idl_get_max_c_struct_len(parent.object(), &out), ZEL_IDL_OK);
    EXPECT_EQ(out, 64u);
}

TEST_F(MaxCStructLen, ReadsExactlyTheFirstCountedEntriesByPosition) {
    // Two counted messages whose index entries both name a big message of
    // another table through slot 1; the walk ignores msg_ref and reads the
    // own table's first two entries, not the third.
    other_tt.add_message(5000, {});
    child_tt.set_ref(1, other_tt);
    other_tt.object();
    // Each wrong way of walking gives its own answer: following msg_ref gives 5000, reading the
    // third entry gives 0xFFFFFFFF, and a signed comparison gives 30.
    for (uint32_t size : {30u, 0x80000000u, 0xFFFFFFFFu}) child_tt.add_message(size, {});
    child.message(0, 1, 1, 0).message(2, 9, 1, 0);
    uint32_t out = kUntouched;
    EXPECT_EQ(zel_idl_get_max_c_struct_len(child.object(), &out), ZEL_IDL_OK);
    EXPECT_EQ(out, 0x80000000u);  // compared unsigned
}

TEST_F(MaxCStructLen, NoMessagesGiveZero) {
    uint32_t out = kUntouched;
    EXPECT_EQ(zel_idl_get_max_c_struct_len(child.object(), &out), ZEL_IDL_OK);
    EXPECT_EQ(out, 0u);
}

TEST_F(MaxCStructLen, ZeroIsStoredBeforeTheRevisionCheckButNotOnNullPointers) {
    // With a message of size 8 present, a result of 0 below can't be mistaken for a finished walk.
    child_tt.add_message(8, {});
    child.message(0, 1, 0, 0);
    zel_idl_service_object *s = child.object();
    for (uint32_t revision : {0u, 7u}) {
        s->table_revision = revision;
        uint32_t out = kUntouched;
        EXPECT_EQ(zel_idl_get_max_c_struct_len(s, &out), ZEL_IDL_E_REVISION);
        // Unlike the other queries, this one does write on a revision error, so callers can't
        // expect their old value to survive it.
        EXPECT_EQ(out, 0u);
    }
    uint32_t out = kUntouched;
    EXPECT_EQ(zel_idl_get_max_c_struct_len(nullptr, &out), ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(out, kUntouched);
    EXPECT_EQ(zel_idl_get_max_c_struct_len(s, nullptr), ZEL_IDL_E_ARGUMENT);
}

}  // namespace
