/*
 * Loads a whole side file into a buffer on construction and frees it on destruction; a streamed
 * image or a zero length leaves the data null and the size 0.
 */
#include "Runtime/Serialize/ResourceImage.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

ResourceImage::ResourceImage(const std::string& path, bool streamed) : m_Path(path)
{
    if (streamed)
        return;
    m_Size = GetFileLength(path);
    if (m_Size == 0)
        return;
    m_Data = static_cast<UInt8*>(ORVEX_MALLOC(kMemResource, m_Size));
    File file;
    std::size_t read = 0;
    if (file.Open(path, kReadPermission))
    {
        read = file.Read(0, m_Data, m_Size);
        file.Close();
    }
    // Also covers a failed open, where read stays 0 and the whole buffer is cleared. With 60 of
    // 100 bytes read, bytes 60 to 99 are zeroed.
    if (read < m_Size)
    {
        // The buffer is kept; its unread tail holds zeros, not stale memory.
        std::memset(m_Data + read, 0, m_Size - read);
        ErrorString("Resource image couldn't be loaded completely");
    }
}

ResourceImage::~ResourceImage()
{
    ORVEX_FREE(kMemResource, m_Data);
}
