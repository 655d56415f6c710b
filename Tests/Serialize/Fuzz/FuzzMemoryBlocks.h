#pragma once

#include "Runtime/Serialize/SerializedFileFormat.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Fuzz input laid out as the web stream's memory blocks: storage holds the
// bytes padded to whole blocks, the result points at each block.
inline std::vector<unsigned char*> MakeFuzzMemoryBlocks(const std::uint8_t* data, std::size_t size,
                                                        std::vector<unsigned char>& storage)
{
    const std::size_t blockSize = kSerializedFileMemoryBlockSize;
    storage.assign((size + blockSize - 1) / blockSize * blockSize, 0);
    if (size != 0)
        std::memcpy(storage.data(), data, size);
    std::vector<unsigned char*> blocks;
    for (std::size_t offset = 0; offset < storage.size(); offset += blockSize)
        blocks.push_back(storage.data() + offset);
    return blocks;
}
