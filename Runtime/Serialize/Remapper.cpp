/*
 * Translates between object IDs and places in files, in both directions, through two maps that are
 * filled and erased together. A lookup tries the preallocated range first, where the answer is
 * plain arithmetic, and then falls back to the maps. Asking for the ID of an unmapped place
 * creates one, while the opposite lookup changes nothing. Both maps draw their nodes from one
 * shared pool, created on the first single-node request.
 */
#include "Runtime/Serialize/Remapper.h"

#include "Runtime/Allocator/MemoryManager.h"

#include <cstdint>

namespace
{
// Bubbles of the node pool.
const int kRemapperPoolBubbleSize = 16384;
} // namespace

// RemapperNodePool -------------------------------------------------------------

RemapperNodePool::~RemapperNodePool()
{
    OrvexDelete(m_Pool, kMemSerialization);
}

// Allocate and Deallocate both decide by this test, so a block returns to where it came from. That
// holds because the pool, once made, stays the same until the destructor.
bool RemapperNodePool::ServesFromPool(std::size_t byteCount, std::size_t count) const
{
    return count == 1 && m_Pool != nullptr && byteCount <= std::size_t(m_Pool->GetBlockSize());
}

void* RemapperNodePool::Allocate(std::size_t byteCount, std::size_t count)
{
    if (count == 1 && m_Pool == nullptr)
        m_Pool = OrvexNew<MemoryPool>(kMemSerialization, false, "Remapper pool", int(byteCount),
                                      kRemapperPoolBubbleSize, kMemSerialization);
    if (ServesFromPool(byteCount, count))
        return m_Pool->Allocate(byteCount);
    // Dividing avoids a product that wraps to a small size; RemapperPoolAllocator turns the null
    // result into std::bad_alloc.
    if (count != 0 && byteCount > SIZE_MAX / count)
        return nullptr;
    return ORVEX_MALLOC_ALIGNED(kMemSerialization, byteCount * count, 16);
}

void RemapperNodePool::Deallocate(void* memory, std::size_t byteCount, std::size_t count)
{
    if (ServesFromPool(byteCount, count))
        m_Pool->Deallocate(memory);
    else
        ORVEX_FREE(kMemSerialization, memory);
}

// Remapper ---------------------------------------------------------------------

Remapper::Remapper()
    : m_FileLocalIDToInstanceID(std::less<FileLocalID>(),
                                RemapperPoolAllocator<std::pair<const FileLocalID, InstanceID>>(&m_NodePool)),
      m_InstanceIDToFileLocalID(std::less<InstanceID>(),
                                RemapperPoolAllocator<std::pair<const InstanceID, FileLocalID>>(&m_NodePool))
{
}

Remapper::~Remapper() = default;

bool Remapper::IsInPreallocatedRange(InstanceID instanceID) const
{
    return m_PreallocatedFileIndex != -1 && instanceID >= m_PreallocatedFirst && instanceID <= m_PreallocatedLast;
}

bool Remapper::InstanceIDToFileLocalID(InstanceID instanceID, FileLocalID& fileLocalID) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        fileLocalID.fileIndex = m_PreallocatedFileIndex;
        // Inverse of first + 2 * localID: with first 100, ID 106 gives local ID 3.
        fileLocalID.localIdentifierInFile = (instanceID - m_PreallocatedFirst) / 2;
        return true;
    }
    InstanceIDToFileLocalIDMap::const_iterator found = m_InstanceIDToFileLocalID.find(instanceID);
    if (found == m_InstanceIDToFileLocalID.end())
    {
        fileLocalID = FileLocalID();
        return false;
    }
    fileLocalID = found->second;
    return true;
}

InstanceID Remapper::FileLocalIDToInstanceID(const FileLocalID& fileLocalID)
{
    if (fileLocalID.fileIndex == -1)
        return 0;
    if (m_PreallocatedFileIndex != -1 && fileLocalID.fileIndex == m_PreallocatedFileIndex)
    {
        // Only local IDs 1 .. the file's largest have their ID in the range;
        // computed in 64 bits, so that no local ID from a file can overflow
        // onto, or alias, the ID of another object. Others take the map.
        const std::int64_t computed =
            std::int64_t(m_PreallocatedFirst) + 2 * std::int64_t(fileLocalID.localIdentifierInFile);
        if (fileLocalID.localIdentifierInFile > 0 && computed <= std::int64_t(m_PreallocatedLast))
            return InstanceID(computed);
    }

    // lower_bound rather than find, because on a miss its position is where the new key belongs
    // and serves as the insertion hint below.
    FileLocalIDToInstanceIDMap::iterator found = m_FileLocalIDToInstanceID.lower_bound(fileLocalID);
    if (found != m_FileLocalIDToInstanceID.end() && found->first == fileLocalID)
        return found->second;

    // The counter starts at 0, so the first ID is 2 unless a highest ID was set. Remove doesn't
    // lower it, so a pair mapped again after removal gets the next ID, not its old one.
    m_HighestInstanceID += 2;
    const InstanceID instanceID = m_HighestInstanceID;
    m_FileLocalIDToInstanceID.emplace_hint(found, fileLocalID, instanceID);
    m_InstanceIDToFileLocalID.emplace(instanceID, fileLocalID);
    return instanceID;
}

void Remapper::Remove(InstanceID instanceID)
{
    InstanceIDToFileLocalIDMap::iterator found = m_InstanceIDToFileLocalID.find(instanceID);
    if (found == m_InstanceIDToFileLocalID.end())
        return;
    // The key is read out of the reverse entry, so that entry must be erased last.
    m_FileLocalIDToInstanceID.erase(found->second);
    m_InstanceIDToFileLocalID.erase(found);
}

void Remapper::SetPreallocatedRange(InstanceID first, InstanceID last, SInt32 fileIndex)
{
    // Existing map entries and the highest ID stay as they are; the range only takes precedence in
    // lookups.
    m_PreallocatedFirst = first;
    m_PreallocatedLast = last;
    m_PreallocatedFileIndex = fileIndex;
}

void Remapper::ClearPreallocatedRange()
{
    SetPreallocatedRange(0, 0, -1);
}
