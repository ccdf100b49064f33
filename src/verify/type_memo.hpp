// Aggregate types already verified in this call, so that a type that many
// fields share is checked once, not once per path that reaches it. A fixed
// table in the caller's stack frame: when it is full, further types are
// checked on every path that reaches them, which costs time, never a result.
#pragma once

#include <cstdint>

#include "zel_idl.h"

namespace zel::verify {

// What the rest of the walk needs to know about a sound aggregate type.
struct TypeFacts {
    uint32_t c_size;
    uint64_t max_wire;  // largest encoding of one item, saturated
    uint64_t work;      // element steps one item takes at most, saturated
    bool needs_tail;    // its last member takes its count from the TLV's length
};

class TypeMemo {
  public:
    static constexpr uint32_t kSlots = 256;  // a power of two

    void clear() {
        for (Slot &s : slots_) s.table = nullptr;
    }

    const TypeFacts *find(const zel_idl_type_table_object *table, uint32_t index) const {
        for (uint32_t i = 0, h = hash(table, index); i < kProbes; ++i, h = (h + 1) & (kSlots - 1)) {
            const Slot &s = slots_[h];
            if (s.table == nullptr) return nullptr;
            if (s.table == table && s.index == index) return &s.facts;
        }
        return nullptr;
    }

    void add(const zel_idl_type_table_object *table, uint32_t index, const TypeFacts &facts) {
        for (uint32_t i = 0, h = hash(table, index); i < kProbes; ++i, h = (h + 1) & (kSlots - 1)) {
            Slot &s = slots_[h];
            if (s.table == nullptr) {
                s.table = table;
                s.index = index;
                s.facts = facts;
                return;
            }
        }
    }

  private:
    static constexpr uint32_t kProbes = 16;

    struct Slot {
        const zel_idl_type_table_object *table;
        uint32_t index;
        TypeFacts facts;
    };

    static uint32_t hash(const zel_idl_type_table_object *table, uint32_t index) {
        const uint64_t a = reinterpret_cast<uintptr_t>(table);
        const uint64_t x = (a >> 3) * 0x9E3779B97F4A7C15ull + index * 0xC2B2AE3D27D4EB4Full;
        return static_cast<uint32_t>(x >> 40) & (kSlots - 1);
    }

    Slot slots_[kSlots];
};

}  // namespace zel::verify
