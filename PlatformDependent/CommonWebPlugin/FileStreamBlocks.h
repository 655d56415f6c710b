#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include <string>

// Body storage of the memory web streams: kFileStreamBlockSize-byte blocks
// (kMemFile, 16-byte aligned). Block n holds body bytes
// [n * kFileStreamBlockSize, (n + 1) * kFileStreamBlockSize). The block array
// is sized for the stated total at first use, but each block is made only
// when bytes reach it: the size comes from the download, so memory follows
// the bytes that actually arrived, not the size claimed. Blocks never move
// until Free, so directory entries may keep the block array.
//
// Only the feeding thread calls Store. Its owner raises the processed size
// (release) after Store returns; a reader that acquired that size may read
// every block slot below it.
class FileStreamBlocks
{
public:
    FileStreamBlocks() = default;
    ~FileStreamBlocks();
    FileStreamBlocks(const FileStreamBlocks&) = delete;
    FileStreamBlocks& operator=(const FileStreamBlocks&) = delete;

    // Makes the block array (CountForSize(totalSize) slots, no block yet).
    // Answers an empty text on success; otherwise prints the failure to the
    // console and answers the stream's error text.
    std::string MakeArray(int totalSize);
    void Free();

    // Copies count bytes to body offset onward, split at block boundaries,
    // making each block the bytes reach that does not exist yet. The array
    // must be made and cover [offset, offset + count). When a block cannot be
    // made, the failure is printed, nothing more is stored and the stream's
    // error text is answered; an empty text otherwise.
    std::string Store(int offset, const UInt8* bytes, int count);

    UInt8** Get() const { return m_Blocks; }
    // Slots of the block array.
    int GetCount() const { return m_Count; }
    // Blocks made so far.
    int GetMadeCount() const { return m_MadeCount; }
    bool IsMade() const { return m_Blocks != nullptr; }

    // Number of block slots for a body of totalSize bytes:
    // totalSize / kFileStreamBlockSize + 1 (one for a negative size).
    static int CountForSize(int totalSize);

private:
    UInt8** m_Blocks = nullptr;
    int m_Count = 0;
    int m_MadeCount = 0;
};
