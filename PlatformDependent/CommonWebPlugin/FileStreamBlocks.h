#pragma once

#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include <string>

// Body storage of the memory web streams: kFileStreamBlockSize-byte blocks
// (kMemFile, 16-byte aligned) made all at once. Block n holds body bytes
// [n * kFileStreamBlockSize, (n + 1) * kFileStreamBlockSize). Blocks never
// move until Free, so directory entries may keep the block array.
class FileStreamBlocks
{
public:
    FileStreamBlocks() = default;
    ~FileStreamBlocks();
    FileStreamBlocks(const FileStreamBlocks&) = delete;
    FileStreamBlocks& operator=(const FileStreamBlocks&) = delete;

    // Makes CountForSize(totalSize) blocks. Answers an empty text on success;
    // otherwise prints the failure to the console and answers the stream's
    // error text. Blocks that could be made are kept (a missing one stays
    // null) until Free; when the block array itself fails, none are kept.
    std::string Make(int totalSize);
    void Free();

    // Copies count bytes to body offset onward, split at block boundaries.
    // The blocks covering [offset, offset + count) must exist.
    void Copy(int offset, const UInt8* bytes, int count);

    UInt8** Get() const { return m_Blocks; }
    int GetCount() const { return m_Count; }
    bool IsMade() const { return m_Blocks != nullptr; }

    // Number of blocks kept for a body of totalSize bytes:
    // totalSize / kFileStreamBlockSize + 1 (one for a negative size).
    static int CountForSize(int totalSize);

private:
    UInt8** m_Blocks = nullptr;
    int m_Count = 0;
};
