#pragma once

// Helpers for the tests of the memory file streams.

#include "PlatformDependent/CommonWebPlugin/FileStream.h"

#include <string>

// A listed file's bytes gathered from the memory stream's blocks.
inline std::string ReadFromBlocks(const FileEntry& entry)
{
    std::string text;
    for (int offset = entry.startOffset; offset < entry.endOffset; ++offset)
        text += char(entry.blocks[offset / kFileStreamBlockSize][offset % kFileStreamBlockSize]);
    return text;
}
