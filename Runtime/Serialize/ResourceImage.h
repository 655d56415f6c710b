#pragma once

// Bulk data stored in a side file next to a serialized file ("resG", "res",
// "resS"). A streamed image keeps only its path; any other image holds the
// whole side file in memory.

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>
#include <string>

class ResourceImage
{
public:
    ResourceImage(const std::string& path, bool streamed);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Null for a streamed image.
    UInt8* GetData() const { return m_Data; }
    std::size_t GetSize() const { return m_Size; }
    const std::string& GetPath() const { return m_Path; }

private:
    UInt8* m_Data = nullptr;
    std::size_t m_Size = 0;
    std::string m_Path;
};

// Where a field's bytes lie inside a resource image.
struct ResourceImageRange
{
    UInt32 offset = 0;
    UInt32 size = 0;
    std::string path;
};
