/*
 * Keeps the body in memory as blocks and tracks it with two sizes, one counting everything
 * received and one only what was kept. FeedData writes the bytes into their blocks before it
 * publishes the stored size with release order, so a thread that loads that size can read every
 * byte below it. SetTotalSize has to come before the first FeedData, because the initial total of
 * 0 rejects all data.
 */
#include "PlatformDependent/CommonWebPlugin/UncompressedFileStream.h"

#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <climits>

UncompressedFileStream::UncompressedFileStream() : m_TotalSize(0), m_ProcessedSize(0), m_StoredSize(0)
{
}

UncompressedFileStream::~UncompressedFileStream() = default;

void UncompressedFileStream::AddFile(const std::string& name, int start, int end)
{
    if (GetStoredSize() < end)
        return;
    AddFileEntry(name, start, end, m_Blocks.Get());
}

int UncompressedFileStream::AdvanceProcessedSize(int count)
{
    const int old = m_ProcessedSize.load(std::memory_order_relaxed);
    // Subtracting from INT_MAX cannot overflow, while old + count could.
    const int raised = count > INT_MAX - old ? INT_MAX : old + count;
    m_ProcessedSize.store(raised, std::memory_order_release);
    return raised;
}

void UncompressedFileStream::FeedData(const UInt8* bytes, int count)
{
    if (HasError() || count <= 0)
        return;
    if (!m_Blocks.IsMade() && !MakeBlocks(m_Blocks))
        return;
    if (HasError())
        return;

    const int old = GetProcessedSize();
    const int totalSize = GetTotalSize();
    const SInt64 raised = SInt64(old) + count;
    // A piece crossing the total is dropped whole: with a total of 100, 90 processed and 20 fed,
    // nothing is stored and the processed size becomes 110.
    if (raised > totalSize)
    {
        ErrorString(
            Format("Processing more than expected, %d < %d", int(std::min<SInt64>(raised, INT_MAX)), totalSize));
        AdvanceProcessedSize(count);
        return;
    }
    if (!StoreInBlocks(m_Blocks, old, bytes, count))
        return;
    // Only a stream that never dropped bytes gets here, so the stored bytes
    // run up to the new processed size.
    m_StoredSize.store(AdvanceProcessedSize(count), std::memory_order_release);
}

bool UncompressedFileStream::ReadDirectoryFromFirstBlock()
{
    const int stored = GetStoredSize();
    return ReadDirectoryFromBlocks(m_Blocks, stored);
}
