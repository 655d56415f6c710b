#pragma once

// The instance-ID table's storage as the inline lookup reads it, without the
// table's own type: the table is an open-addressing dense_hash_map whose
// buckets are (ID, object) pairs, a power-of-two count of them, probed from
// InstanceIDHash(ID) & mask by steps of 1, 2, 3, ... The key -1 marks an
// empty bucket, which ends a probe; -2 marks an erased one, whose object
// pointer is stale. Neither is ever entered, nor is 0.

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/BaseClasses/InstanceIDHash.h"

#include <cstddef>
#include <utility>

class Object;

constexpr InstanceID kEmptyInstanceIDKey = -1;
constexpr InstanceID kDeletedInstanceIDKey = -2;

// Copied whole by each lookup, so the two words are read once and stay in
// registers for the probe.
struct InstanceIDTableView
{
    const std::pair<const InstanceID, Object*>* buckets;
    // Bucket count minus one.
    size_t mask;
};

// The object entered under the ID, or null. 0 and the two reserved keys are
// answered without a probe (an erased bucket keeps its old object).
[[gnu::always_inline]] inline Object* FindInInstanceIDTable(InstanceIDTableView view, InstanceID instanceID)
{
    // One unsigned test for -2, -1 and 0.
    if (UInt32(instanceID) - UInt32(kDeletedInstanceIDKey) <= 2u)
        return nullptr;
    size_t bucket = InstanceIDHash()(instanceID) & view.mask;
    for (size_t probe = 1;; ++probe)
    {
        const std::pair<const InstanceID, Object*>& entry = view.buckets[bucket];
        if (entry.first == instanceID)
            return entry.second;
        if (entry.first == kEmptyInstanceIDKey)
            return nullptr;
        bucket = (bucket + probe) & view.mask;
    }
}
