/*
 * Gives access to the active resource image, either as a bounds-checked pointer or as a range read
 * from the stream.
 */
#include "Runtime/Serialize/BinaryReadTransfer.h"

const void* BinaryReadTransfer::GetResourceImageData(std::size_t offset, std::size_t byteCount) const
{
    if (m_ActiveResourceImage == nullptr || m_ActiveResourceImage->GetData() == nullptr)
        return nullptr;
    const std::size_t size = m_ActiveResourceImage->GetSize();
    // Subtracting avoids overflow in offset + byteCount: with size 100, offset 90 and byteCount
    // 20, 20 > 10 gives null.
    if (offset > size || byteCount > size - offset)
        return nullptr;
    return m_ActiveResourceImage->GetData() + offset;
}

bool BinaryReadTransfer::GetResourceImageRange(ResourceImageRange& range)
{
    if (m_ActiveResourceImage == nullptr)
        return false;
    ReadValue(range.size);
    ReadValue(range.offset);
    range.path = m_ActiveResourceImage->GetPath();
    return true;
}
