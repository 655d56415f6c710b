#pragma once

// The transfer kind that reads a class's fields back from the binary layout
// through a CachedReader. Counts read from the data are checked against what
// is left of the object before anything is allocated: a negative count, or
// one whose elements cannot fit, takes the reader's out-of-bounds path and
// leaves the container empty.

#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <new>

class BinaryReadTransfer
{
public:
    static constexpr int kResourceImageSlots = 3;

    BinaryReadTransfer() = default;

    // Reading will cover [position, position + byteCount) of the source.
    void SetupRead(CacheReaderBase& reader, std::size_t position, std::size_t byteCount, int flags)
    {
        m_Flags = flags;
        m_Cache.InitRead(reader, position, byteCount);
    }
    // Finishes and returns the absolute position reached.
    std::size_t EndRead() { return m_Cache.End(); }
    CachedReader& GetCachedReader() { return m_Cache; }

    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }
    bool IsReading() const { return true; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeTransfer() const { return false; }

    // Versions are recorded by the type-tree kind only.
    void SetVersion(int) {}
    void Align() { m_Cache.Align(); }

    template <class T> void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags);

    template <class PPtrType> void TransferPPtr(PPtrType& reference);

    // A raw block in two steps: the byte count (0 when it cannot fit in what
    // is left of the object), then the bytes into data (skipped when data is
    // null) and padding. A block of 0 bytes ends right after its count.
    void TransferTypelessDataHeader(SInt32& byteCount, const char* name, int metaFlags = kNoTransferFlags);
    void TransferTypelessData(SInt32 byteCount, void* data);

    // Raw bytes from the reader.
    void ReadDirect(void* destination, std::size_t byteCount) { m_Cache.Read(destination, byteCount); }

    // The three resource images of the file being read (slots 0, 1, 2; each
    // may be null). Not owned.
    void SetResourceImage(int slot, ResourceImage* image) { m_ResourceImages[slot] = image; }
    ResourceImage* GetResourceImage(int slot) const { return m_ResourceImages[slot]; }
    // Makes slot's image the active one (-1: none) for the fields that follow.
    void SetActiveResourceImage(int slot) { m_ActiveResourceImage = slot < 0 ? nullptr : m_ResourceImages[slot]; }
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // The active image's data at offset; null when no image is active or the
    // range does not lie inside the image's data.
    const void* GetResourceImageData(std::size_t offset, std::size_t byteCount) const;
    // With an image active, reads "ri_size" and "ri_offset" and fills range;
    // false, reading nothing, when no image is active. The image stays active.
    bool GetResourceImageRange(ResourceImageRange& range);

private:
    template <class T> void ReadValue(T& value) { m_Cache.Read(&value, sizeof(T)); }
    template <class T> void ReadSequence(T& container);
    template <class T> void ReadSequenceFromResourceImage(T& container);
    template <class T> void ReadAssociative(T& container);

    CachedReader m_Cache;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImage* m_ResourceImages[kResourceImageSlots] = {nullptr, nullptr, nullptr};
    int m_Flags = 0;
};

template <class T> void BinaryReadTransfer::Transfer(T& data, const char*, int)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        UInt8 value = 0;
        ReadValue(value);
        data = value != 0;
    }
    else if constexpr (SerializeBasicType<T>)
        ReadValue(data);
    else if constexpr (SerializeStringType<T>)
    {
        SInt32 size = 0;
        ReadValue(size);
        if (!m_Cache.CheckElementCount(size, 1))
            size = 0;
        data.resize(static_cast<std::size_t>(size));
        if (size > 0)
            ReadDirect(data.data(), static_cast<std::size_t>(size));
        Align();
    }
    else if constexpr (SerializeSequenceType<T>)
    {
        if constexpr (SerializeDynamicArrayType<T>)
        {
            if (m_ActiveResourceImage != nullptr)
            {
                ReadSequenceFromResourceImage(data);
                return;
            }
        }
        ReadSequence(data);
    }
    else if constexpr (SerializeSetType<T> || SerializeMapType<T>)
        ReadAssociative(data);
    else if constexpr (SerializePairType<T>)
    {
        Transfer(const_cast<std::remove_const_t<typename T::first_type>&>(data.first), "first");
        Transfer(data.second, "second");
    }
    else
        data.Transfer(*this);
}

template <class T> void BinaryReadTransfer::ReadSequence(T& container)
{
    typedef typename T::value_type Element;
    SInt32 size = 0;
    ReadValue(size);
    if (!m_Cache.CheckElementCount(size, SerializeMinimumSize<Element>()))
    {
        container.clear();
        return;
    }
    const std::size_t count = static_cast<std::size_t>(size);
    if constexpr (SerializeContiguousType<T> && IsSerializePlainBlock<Element>())
    {
        // The count fits in the object's bytes, so the allocation is bounded.
        if constexpr (SerializeDynamicArrayType<T>)
            container.resize_uninitialized(static_cast<typename T::size_type>(count));
        else
            container.resize(count);
        if (count > 0)
            ReadDirect(container.data(), sizeof(Element) * count);
    }
    else
    {
        // Elements of variable size: the container grows as elements are read
        // (existing elements are read into, as with a resize), so a count that
        // the data cannot back never allocates more than the data covers.
        std::size_t index = 0;
        if constexpr (SerializeDynamicArrayType<T>)
        {
            if (container.size() > count)
                container.resize_uninitialized(static_cast<typename T::size_type>(count));
            for (; index < count && !m_Cache.IsOutOfBounds(); ++index)
            {
                if (index == container.size())
                    new (&container.push_back()) Element();
                Transfer(container[index], "data");
            }
        }
        else
        {
            if (container.size() > count)
                container.resize(count);
            auto element = container.begin();
            for (; index < count && !m_Cache.IsOutOfBounds(); ++index)
            {
                if (element == container.end())
                {
                    container.emplace_back();
                    element = std::prev(container.end());
                }
                if constexpr (std::is_same_v<Element, bool>)
                {
                    bool value = false;
                    Transfer(value, "data");
                    *element = value;
                }
                else
                    Transfer(*element, "data");
                ++element;
            }
        }
        if (m_Cache.IsOutOfBounds())
            container.clear();
    }
}

template <class T> void BinaryReadTransfer::ReadSequenceFromResourceImage(T& container)
{
    typedef typename T::value_type Element;
    UInt32 size = 0;
    UInt32 offset = 0;
    ReadValue(size);
    ReadValue(offset);
    ResourceImage* image = m_ActiveResourceImage;
    m_ActiveResourceImage = nullptr;
    const std::uint64_t byteCount = static_cast<std::uint64_t>(size) * sizeof(Element);
    const bool inImage = image->GetData() != nullptr && offset <= image->GetSize() &&
                         byteCount <= image->GetSize() - offset && offset % alignof(Element) == 0;
    if (!inImage)
    {
        // A range outside the image is a damaged file like any other.
        m_Cache.CheckElementCount(-1, 1);
        container.clear();
        return;
    }
    Element* first = reinterpret_cast<Element*>(image->GetData() + offset);
    container.assign_external(first, first + size);
}

template <class T> void BinaryReadTransfer::ReadAssociative(T& container)
{
    typedef typename T::value_type Entry;
    SInt32 size = 0;
    ReadValue(size);
    container.clear();
    if (!m_Cache.CheckElementCount(size, SerializeMinimumSize<Entry>()))
        return;
    for (SInt32 index = 0; index < size && !m_Cache.IsOutOfBounds(); ++index)
    {
        if constexpr (SerializeMapType<T>)
        {
            std::pair<typename T::key_type, typename T::mapped_type> entry;
            Transfer(entry, "data");
            container.insert(std::move(entry));
        }
        else
        {
            typename T::key_type entry{};
            Transfer(entry, "data");
            container.insert(std::move(entry));
        }
    }
    if (m_Cache.IsOutOfBounds())
        container.clear();
}

template <class PPtrType> void BinaryReadTransfer::TransferPPtr(PPtrType& reference)
{
    LocalObjectIdentifier identifier;
    ReadValue(identifier.localSerializedFileIndex);
    ReadValue(identifier.localIdentifierInFile);
    if (m_Flags & kReadWriteFromSerializedFile)
        reference.SetInstanceID(SerializeLocalIdentifierToInstanceID(identifier));
    else
        reference.SetInstanceID(identifier.localSerializedFileIndex);
}

inline void BinaryReadTransfer::TransferTypelessDataHeader(SInt32& byteCount, const char*, int)
{
    byteCount = 0;
    ReadValue(byteCount);
    if (!m_Cache.CheckElementCount(byteCount, 1))
        byteCount = 0;
}

inline void BinaryReadTransfer::TransferTypelessData(SInt32 byteCount, void* data)
{
    if (byteCount <= 0)
        return;
    if (data != nullptr)
        ReadDirect(data, static_cast<std::size_t>(byteCount));
    else
        m_Cache.Skip(static_cast<std::size_t>(byteCount));
    Align();
}
