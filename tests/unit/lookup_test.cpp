// Message lookup: the halving search of each index, the walk up the service
// chain, and where the found entry resolves.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

#include "fixtures.hpp"
#include "under_frame.hpp"

namespace {

using namespace zel::fx;

// What one lookup delivered. table starts as a sentinel so that a lookup
// that must not write type_table_out can be seen not to.
struct Lookup {
    int32_t status = 0;
    const zel_idl_message_entry *entry = nullptr;
    const zel_idl_type_table_object *table = kUntouched;
    static inline const zel_idl_type_table_object *const kUntouched =
        reinterpret_cast<const zel_idl_type_table_object *>(alignof(zel_idl_type_table_object));
};

Lookup find(const zel_idl_service_object *service, uint32_t kind, uint32_t msg_id) {
    Lookup r;
    r.status = under_frame([&](zel_idl_error_frame *frame) {
        r.entry = zel_idl_find_msg(service, kind, msg_id, frame, &r.table);
    });
    return r;
}

// A child and a parent, each with its own type table whose message i has
// C size 100 + i (child) or 200 + i (parent), so a found entry tells where
// it came from.
class ChainLookup : public testing::Test {
  protected:
    ChainLookup() {
        for (uint32_t i = 0; i < 8; ++i) {
            child_tt.add_message(100 + i, {});
            parent_tt.add_message(200 + i, {});
            far_tt.add_message(300 + i, {});
        }
        parent_tt.set_ref(1, far_tt);
        far_tt.object();
    }
    const zel_idl_message_entry *child_msg(uint32_t i) { return &child_tt.object()->messages[i]; }
    const zel_idl_message_entry *parent_msg(uint32_t i) {
        return &parent_tt.object()->messages[i];
    }
    zel_idl_service_object *link() {
        child.parent(&parent);
        parent.object();
        return child.object();
    }

    TypeTable child_tt, parent_tt, far_tt;
    Service child{6, child_tt, 1};
    Service parent{6, parent_tt, 2};
};

TEST_F(ChainLookup, HalvingFindsEveryIdOfAnIndexAndNothingBetween) {
    // Ids 2, 4, ..., 16 name messages 0..7 in slot 0.
    for (uint16_t i = 0; i < 8; ++i) child.message(1, static_cast<uint16_t>(2 * i + 2), 0, i);
    const zel_idl_service_object *s = child.object();
    for (uint32_t i = 0; i < 8; ++i) {
        Lookup r = find(s, 1, 2 * i + 2);
        ASSERT_EQ(r.status, ZEL_IDL_OK) << "id " << 2 * i + 2;
        EXPECT_EQ(r.entry, child_msg(i));
        EXPECT_EQ(r.table, child_tt.object());
    }
    for (uint32_t id : {0u, 1u, 3u, 9u, 15u, 17u, 0xFFFFu, 0x10004u}) {
        Lookup r = find(s, 1, id);
        EXPECT_EQ(r.status, ZEL_IDL_E_NO_MESSAGE) << "id " << id;
        EXPECT_EQ(r.table, Lookup::kUntouched) << "id " << id;
    }
}

TEST_F(ChainLookup, OneEntryIndexAndIdsOutsideItsRangeGoOnToTheParent) {
    child.message(0, 10, 0, 3);
    parent.message(0, 9, 0, 1).message(0, 11, 0, 2);
    const zel_idl_service_object *s = link();
    EXPECT_EQ(find(s, 0, 10).entry, child_msg(3));
    EXPECT_EQ(find(s, 0, 9).entry, parent_msg(1));   // below: high ends at -1
    EXPECT_EQ(find(s, 0, 11).entry, parent_msg(2));  // above: low ends at n
    EXPECT_EQ(find(s, 0, 12).status, ZEL_IDL_E_NO_MESSAGE);
}

TEST_F(ChainLookup, KindWithNoMessagesSkipsToTheParent) {
    child.message(0, 5, 0, 0);  // kind 0 only
    parent.message(2, 5, 0, 4);
    const zel_idl_service_object *s = link();
    Lookup r = find(s, 2, 5);
    EXPECT_EQ(r.entry, parent_msg(4));
    EXPECT_EQ(r.table, parent_tt.object());
    // The same id in another kind is another message.
    EXPECT_EQ(find(s, 0, 5).entry, child_msg(0));
    EXPECT_EQ(find(s, 1, 5).status, ZEL_IDL_E_NO_MESSAGE);
}

TEST_F(ChainLookup, FoundInParentResolvesInParentsOwnTypeTable) {
    // The parent's entry names slot 1, message 5: message 5 of far_tt, the
    // object in the parent's ref_tables[1]. The child's slot 1 is empty.
    parent.message(0, 40, 1, 5);
    const zel_idl_service_object *s = link();
    Lookup r = find(s, 0, 40);
    ASSERT_EQ(r.status, ZEL_IDL_OK);
    EXPECT_EQ(r.table, far_tt.object());
    EXPECT_EQ(r.entry, &far_tt.object()->messages[5]);
    EXPECT_EQ(r.entry->c_struct_size, 305u);
}

TEST_F(ChainLookup, FoundInChildFirstWithoutSearchingTheParent) {
    child.message(0, 7, 0, 1);
    parent.message(0, 7, 0, 2);
    zel_idl_service_object *s = link();
    parent.object()->msg_index[0] = nullptr;  // a search there would crash
    EXPECT_EQ(find(s, 0, 7).entry, child_msg(1));
}

TEST_F(ChainLookup, NullTypeTableOutStillReturnsTheEntry) {
    child.message(0, 7, 1, 5);
    child_tt.set_ref(1, far_tt);
    const zel_idl_service_object *s = child.object();
    const zel_idl_message_entry *entry = nullptr;
    int32_t status = under_frame([&](zel_idl_error_frame *frame) {
        entry = zel_idl_find_msg(s, 0, 7, frame, nullptr);
    });
    EXPECT_EQ(status, ZEL_IDL_OK);
    EXPECT_EQ(entry, &far_tt.object()->messages[5]);
}

TEST_F(ChainLookup, BadArgumentsAbortWithArgument) {
    child.message(0, 7, 0, 1);
    const zel_idl_service_object *s = child.object();
    EXPECT_EQ(find(nullptr, 0, 7).status, ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(find(s, 3, 7).status, ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(find(s, 0xFFFFFFFFu, 7).status, ZEL_IDL_E_ARGUMENT);
    EXPECT_EQ(find(s, 3, 7).table, Lookup::kUntouched);
}

TEST(ThreeServiceChain, LookupsReachTheTopServiceAndResolveThere) {
    TypeTable tt_a, tt_b, tt_c;
    for (uint32_t i = 0; i < 3; ++i) {
        tt_a.add_message(10 + i, {});
        tt_b.add_message(20 + i, {});
        tt_c.add_message(30 + i, {});
    }
    Service a(6, tt_a, 1), b(5, tt_b, 2), c(6, tt_c, 3);
    a.message(0, 1, 0, 0);
    b.message(0, 2, 0, 1).message(0, 1, 0, 0);
    c.message(0, 3, 0, 2).message(0, 2, 0, 0).message(1, 1, 0, 1);
    zel_idl_service_object *sa = a.object(), *sb = b.object(), *sc = c.object();
    // Built from the child end, as the inheritance link requires.
    ASSERT_EQ(zel_idl_inherit_service_object(sa, sb), ZEL_IDL_OK);
    ASSERT_EQ(zel_idl_inherit_service_object(sb, sc), ZEL_IDL_OK);

    struct Case {
        uint32_t kind, id;
        const zel_idl_type_table_object *table;
        uint32_t c_size;
    } cases[] = {
        {0, 1, tt_a.object(), 10},  // in all three: the child wins
        {0, 2, tt_b.object(), 21},  // in b and c: the middle wins
        {0, 3, tt_c.object(), 32},  // only at the top
        {1, 1, tt_c.object(), 31},  // a and b have no kind 1 messages
    };
    for (const Case &c : cases) {
        Lookup r = find(sa, c.kind, c.id);
        ASSERT_EQ(r.status, ZEL_IDL_OK) << c.kind << "/" << c.id;
        EXPECT_EQ(r.table, c.table) << c.kind << "/" << c.id;
        EXPECT_EQ(r.entry->c_struct_size, c.c_size) << c.kind << "/" << c.id;
    }
    EXPECT_EQ(find(sa, 0, 4).status, ZEL_IDL_E_NO_MESSAGE);
    EXPECT_EQ(find(sa, 2, 1).status, ZEL_IDL_E_NO_MESSAGE);
}

// A service object of revision 4 may end right after type_table. Placed so
// that its type_table field is the last thing before an inaccessible page,
// any read of idl_minor_version or parent_service faults.
class TruncatedService {
  public:
    static constexpr size_t kSize =
        offsetof(zel_idl_service_object, type_table) + sizeof(const void *);

    explicit TruncatedService(const zel_idl_service_object &full) {
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        map_ = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1,
                    0);
        if (map_ == MAP_FAILED) return;
        char *base = static_cast<char *>(map_);
        if (mprotect(base + page_, page_, PROT_NONE) != 0) return;
        object_ = base + page_ - kSize;
        std::memcpy(object_, &full, kSize);
    }
    ~TruncatedService() {
        if (map_ != MAP_FAILED) munmap(map_, 2 * page_);
    }
    const zel_idl_service_object *get() const {
        return static_cast<const zel_idl_service_object *>(object_);
    }

  private:
    size_t page_ = 0;
    void *map_ = MAP_FAILED;
    void *object_ = nullptr;
};

TEST_F(ChainLookup, RevisionFourEndsTheChainAndIsReadOnlyUpToTypeTable) {
    child.message(0, 7, 0, 2);
    parent.message(0, 8, 0, 0);
    zel_idl_service_object full = *link();  // parent_service set, but not to be read
    full.table_revision = 4;
    TruncatedService truncated(full);
    ASSERT_NE(truncated.get(), nullptr);
    const zel_idl_service_object *s = truncated.get();

    EXPECT_EQ(find(s, 0, 7).entry, child_msg(2));
    EXPECT_EQ(find(s, 0, 8).status, ZEL_IDL_E_NO_MESSAGE);  // the parent is not reached
    EXPECT_EQ(find(s, 1, 7).status, ZEL_IDL_E_NO_MESSAGE);
    EXPECT_EQ(zel_idl_get_inherited_service_object(s), nullptr);
}

TEST(InheritedServiceObject, ParentIsReadOnlyFromRevisionFiveOn) {
    TypeTable tt;
    Service parent(6, tt, 2);
    const zel_idl_service_object *p = parent.object();
    struct Case {
        uint32_t revision;
        bool has_parent;
        const zel_idl_service_object *expected;
    } cases[] = {
        {0, true, nullptr}, {1, true, nullptr}, {4, true, nullptr}, {5, true, p},
        {6, true, p},       {6, false, nullptr}, {7, true, p},       {0xFFFFFFFFu, true, p},
    };
    for (const Case &c : cases) {
        Service child(c.revision, tt, 1);
        child.parent(c.has_parent ? &parent : nullptr);
        EXPECT_EQ(zel_idl_get_inherited_service_object(child.object()), c.expected)
            << "revision " << c.revision;
    }
    EXPECT_EQ(zel_idl_get_inherited_service_object(nullptr), nullptr);
}

}  // namespace
