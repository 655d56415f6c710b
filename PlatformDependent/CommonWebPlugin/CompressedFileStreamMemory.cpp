#include "PlatformDependent/CommonWebPlugin/CompressedFileStreamMemory.h"

CompressedFileStreamMemory::CompressedFileStreamMemory() = default;

CompressedFileStreamMemory::~CompressedFileStreamMemory() = default;

void CompressedFileStreamMemory::AddFile(const std::string& name, int start, int end)
{
    if (GetProcessedSize() < end)
        return;
    AddFileEntry(name, start, end, m_Blocks.Get());
}

void CompressedFileStreamMemory::ConsumeBlock(int count)
{
    if (!m_Blocks.IsMade() && !MakeBlocks(m_Blocks))
        return;
    if (HasError())
        return;
    StoreInBlocks(m_Blocks, GetProcessedSize(), GetDecodeBuffer(), count);
}

bool CompressedFileStreamMemory::ReadDirectoryFromFirstBlock()
{
    // The processed size is read first: the blocks it covers were made and
    // filled before it was raised.
    const int stored = GetProcessedSize();
    return ReadDirectoryFromBlocks(m_Blocks, stored);
}
