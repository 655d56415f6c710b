#include "Runtime/Dynamics/ObjectPairIndex.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace
{
const std::size_t kLeastBuckets = 32;
}

std::size_t ObjectPairIndex::Home(const ObjectPairKey& key) const
{
    // Pointers are aligned: their low bits carry nothing, so both are mixed
    // through a multiply before the low bits are taken.
    const UInt64 a = UInt64(reinterpret_cast<std::uintptr_t>(key.first));
    const UInt64 b = UInt64(reinterpret_cast<std::uintptr_t>(key.second));
    UInt64 h = (a ^ (b * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
    return std::size_t(h) & (m_Buckets.size() - 1);
}

UInt32 ObjectPairIndex::Find(const ObjectPairKey& key) const
{
    if (m_Size == 0)
        return kNone;
    const std::size_t mask = m_Buckets.size() - 1;
    for (std::size_t at = Home(key);; at = (at + 1) & mask)
    {
        const Bucket& bucket = m_Buckets[at];
        if (bucket.value == kNone || bucket.key == key)
            return bucket.value;
    }
}

void ObjectPairIndex::Insert(const ObjectPairKey& key, UInt32 value)
{
    Reserve(m_Size + 1);
    const std::size_t mask = m_Buckets.size() - 1;
    std::size_t at = Home(key);
    while (m_Buckets[at].value != kNone)
        at = (at + 1) & mask;
    m_Buckets[at].key = key;
    m_Buckets[at].value = value;
    ++m_Size;
}

void ObjectPairIndex::Erase(const ObjectPairKey& key)
{
    if (m_Size == 0)
        return;
    const std::size_t mask = m_Buckets.size() - 1;
    std::size_t gap = Home(key);
    for (;; gap = (gap + 1) & mask)
    {
        if (m_Buckets[gap].value == kNone)
            return;
        if (m_Buckets[gap].key == key)
            break;
    }
    // An entry further along the run moves back into the gap when its home
    // bucket is not after the gap (within the run), so that a probe from its
    // home still reaches it before an empty bucket.
    for (std::size_t at = (gap + 1) & mask; m_Buckets[at].value != kNone; at = (at + 1) & mask)
    {
        const std::size_t home = Home(m_Buckets[at].key);
        if (((at - home) & mask) >= ((at - gap) & mask))
        {
            m_Buckets[gap] = m_Buckets[at];
            gap = at;
        }
    }
    m_Buckets[gap] = Bucket();
    --m_Size;
}

void ObjectPairIndex::Reserve(std::size_t count)
{
    std::size_t buckets = std::max(kLeastBuckets, m_Buckets.size());
    while (count > buckets / 2)
        buckets *= 2;
    if (buckets != m_Buckets.size())
        Rebuild(buckets);
}

void ObjectPairIndex::Rebuild(std::size_t bucketCount)
{
    std::vector<Bucket> old(bucketCount);
    std::swap(old, m_Buckets);
    const std::size_t mask = bucketCount - 1;
    for (const Bucket& bucket : old)
    {
        if (bucket.value == kNone)
            continue;
        std::size_t at = Home(bucket.key);
        while (m_Buckets[at].value != kNone)
            at = (at + 1) & mask;
        m_Buckets[at] = bucket;
    }
}
