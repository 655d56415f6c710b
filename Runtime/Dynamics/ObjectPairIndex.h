#pragma once

// An index from a pair of object addresses to a 32-bit value: the physics
// kit's index of the pairs it remembers. Open addressing over a power-of-two
// number of buckets (32 at the least), probed linearly, at most half full.
// An erase moves the entries after it back into the gap instead of leaving a
// marker, so the index needs room only for the pairs it holds at once,
// however many different pairs come and go: it grows when an insertion would
// fill more than half of its buckets and never shrinks.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <vector>

struct ObjectPairKey
{
    const void* first = nullptr;
    const void* second = nullptr;
    bool operator==(const ObjectPairKey& other) const { return first == other.first && second == other.second; }
};

class ObjectPairIndex
{
public:
    static constexpr UInt32 kNone = 0xFFFFFFFFu;

    // The key's value, or kNone when the key is not in the index.
    UInt32 Find(const ObjectPairKey& key) const;
    // Adds a key that is not in the index, with a value other than kNone.
    void Insert(const ObjectPairKey& key, UInt32 value);
    // Takes the key out; nothing when it is not in.
    void Erase(const ObjectPairKey& key);
    // Makes room for count keys: up to that many, an insertion allocates
    // nothing.
    void Reserve(std::size_t count);

    std::size_t Size() const { return m_Size; }
    std::size_t BucketCount() const { return m_Buckets.size(); }

private:
    struct Bucket
    {
        ObjectPairKey key;
        UInt32 value = kNone;
    };
    std::size_t Home(const ObjectPairKey& key) const;
    void Rebuild(std::size_t bucketCount);

    std::vector<Bucket> m_Buckets;
    std::size_t m_Size = 0;
};
