/*
 * Serves a file as equally sized blocks kept in a map, with lock counts and a use counter deciding
 * which one may go. Locking loads a missing block and pins it; unlocking makes it evictable but
 * normally leaves it cached. DirectRead goes to the file without using the cache. The length is
 * measured once in the constructor, and every range test relies on that value.
 */
#include "Runtime/Serialize/FileCacherRead.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

FileCacherRead::FileCacherRead(const std::string& path, std::size_t cacheSize, std::size_t maximumCachedBlocks)
    : m_Path(PathToAbsolutePath(path)), m_CacheSize(cacheSize), m_MaximumCachedBlocks(maximumCachedBlocks)
{
    m_FileLength = ::GetFileLength(m_Path);
    if (!m_File.Open(m_Path, kReadPermission, kSilentReturnOnOpenFail))
    {
        std::string message = "Could not open file " + m_Path + " for read";
        ErrorString(message);
    }
}

FileCacherRead::~FileCacherRead()
{
    // Frees blocks whatever their lock count, so pointers handed out by LockCacheBlock end with
    // this object.
    for (auto& entry : m_Blocks)
        ORVEX_FREE(kMemFile, entry.second.data);
    m_Blocks.clear();
    if (m_File.IsOpen())
        m_File.Close();
}

std::size_t FileCacherRead::BlockExtent(std::size_t blockIndex) const
{
    const std::size_t blockPosition = blockIndex * m_CacheSize;
    // The division test also catches an index whose product above wrapped. For a 600-byte file and
    // 256-byte blocks, block 2 has 88 bytes and block 3 has none.
    if (blockIndex > m_FileLength / m_CacheSize || blockPosition >= m_FileLength)
        return 0;
    return std::min(m_CacheSize, m_FileLength - blockPosition);
}

void FileCacherRead::LockCacheBlock(std::size_t blockIndex, unsigned char** blockStart, unsigned char** blockEnd)
{
    auto found = m_Blocks.find(blockIndex);
    const std::size_t extent = BlockExtent(blockIndex);
    if (found == m_Blocks.end())
    {
        // Makes room before inserting; if every block is locked, nothing is evicted and the map
        // grows past its maximum.
        if (m_Blocks.size() >= m_MaximumCachedBlocks)
            EvictOneBlock();
        CacheBlock block;
        // A full block is allocated even for a short last one, while blockEnd marks just the bytes
        // inside the file.
        block.data = static_cast<unsigned char*>(ORVEX_MALLOC_ALIGNED(kMemFile, m_CacheSize, 16));
        std::size_t read = 0;
        if (extent > 0 && m_File.IsOpen())
            read = m_File.Read(static_cast<SInt64>(blockIndex * m_CacheSize), block.data, extent);
        // Bytes the file no longer delivers read as zeros.
        std::memset(block.data + read, 0, m_CacheSize - read);
        found = m_Blocks.emplace(blockIndex, block).first;
    }
    CacheBlock& block = found->second;
    block.lastUsed = ++m_UseCounter;
    // Locks nest, so each one needs its own unlock before the block can be evicted.
    ++block.lockCount;
    *blockStart = block.data;
    *blockEnd = block.data + extent;
}

void FileCacherRead::UnlockCacheBlock(std::size_t blockIndex)
{
    auto found = m_Blocks.find(blockIndex);
    if (found == m_Blocks.end())
        return;
    --found->second.lockCount;
    // Trims the excess that built up while blocks were locked; at or below the maximum the block
    // stays for reuse.
    if (found->second.lockCount == 0 && m_Blocks.size() > m_MaximumCachedBlocks)
        EvictOneBlock();
}

void FileCacherRead::EvictOneBlock()
{
    auto oldest = m_Blocks.end();
    for (auto entry = m_Blocks.begin(); entry != m_Blocks.end(); ++entry)
    {
        // Callers still hold pointers into locked blocks, so these are passed over.
        if (entry->second.lockCount == 0 &&
            (oldest == m_Blocks.end() || entry->second.lastUsed < oldest->second.lastUsed))
            oldest = entry;
    }
    if (oldest == m_Blocks.end())
        return;
    ORVEX_FREE(kMemFile, oldest->second.data);
    m_Blocks.erase(oldest);
}

void FileCacherRead::DirectRead(void* destination, std::size_t position, std::size_t byteCount)
{
    // Subtracting from the length, after testing position, avoids an overflowing position +
    // byteCount.
    if (position > m_FileLength || m_FileLength - position < byteCount)
        LogMessage("m_FileSize - position < size", 0, __FILE__, __LINE__, kLogFatalError, 0, 0);
    std::size_t read = 0;
    if (m_File.IsOpen())
        read = m_File.Read(static_cast<SInt64>(position), destination, byteCount);
    // Clears what was not delivered, which is everything when the file is not open.
    std::memset(static_cast<unsigned char*>(destination) + read, 0, byteCount - read);
}
