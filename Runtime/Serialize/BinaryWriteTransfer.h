#pragma once

// The transfer kind that writes a class's fields in the binary layout through
// a CachedWriter: little-endian values without padding, strings and typeless
// blocks padded to 4 bytes at their end, containers as a SInt32 count and
// their elements, references as "m_FileID" and "m_PathID".

#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/LocalIdentifierMapper.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

class BinaryWriteTransfer
{
public:
    BinaryWriteTransfer() = default;

    // Starts writing at position 0 of the sink.
    void SetupWrite(CacheWriterBase& writer, int flags)
    {
        m_Flags = flags;
        m_Cache.InitWrite(writer);
    }
    bool CompleteWriting() { return m_Cache.CompleteWriting(); }
    CachedWriter& GetCachedWriter() { return m_Cache; }

    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return true; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeTransfer() const { return false; }

    // Versions are recorded by the type-tree kind only.
    void SetVersion(int) {}
    void Align() { m_Cache.Align(); }

    template <class T> void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags);

    template <class PPtrType> void TransferPPtr(PPtrType& reference);

    // A raw block in two steps: the byte count, then the bytes and padding.
    void TransferTypelessDataHeader(SInt32& byteCount, const char* name, int metaFlags = kNoTransferFlags);
    // A block of 0 bytes ends right after its count, without padding.
    void TransferTypelessData(SInt32 byteCount, const void* data);

private:
    template <class T> void WriteValue(const T& value) { m_Cache.Write(&value, sizeof(T)); }
    template <class T> void WriteElements(T& container);

    CachedWriter m_Cache;
    int m_Flags = 0;
};

template <class T> void BinaryWriteTransfer::Transfer(T& data, const char*, int)
{
    if constexpr (std::is_same_v<T, bool>)
    {
        const UInt8 value = data ? 1 : 0;
        WriteValue(value);
    }
    else if constexpr (SerializeBasicType<T>)
        WriteValue(data);
    else if constexpr (SerializeStringType<T>)
    {
        const SInt32 size = static_cast<SInt32>(data.size());
        WriteValue(size);
        m_Cache.Write(data.data(), data.size());
        Align();
    }
    else if constexpr (SerializeSequenceType<T> || SerializeSetType<T> || SerializeMapType<T>)
        WriteElements(data);
    else if constexpr (SerializePairType<T>)
    {
        Transfer(const_cast<std::remove_const_t<typename T::first_type>&>(data.first), "first");
        Transfer(data.second, "second");
    }
    else
        data.Transfer(*this);
}

template <class T> void BinaryWriteTransfer::WriteElements(T& container)
{
    typedef typename T::value_type Element;
    const SInt32 size = static_cast<SInt32>(container.size());
    WriteValue(size);
    if constexpr (SerializeContiguousType<T> && IsSerializePlainBlock<Element>())
        m_Cache.Write(container.data(), sizeof(Element) * container.size());
    else if constexpr (std::is_same_v<Element, bool>)
    {
        for (bool value : container)
            Transfer(value, "data");
    }
    else
    {
        // Writing never changes the elements; keys of sets and maps are const.
        for (auto& element : container)
        {
            typedef std::remove_const_t<std::remove_reference_t<decltype(element)>> Mutable;
            Transfer(const_cast<Mutable&>(element), "data");
        }
    }
}

template <class PPtrType> void BinaryWriteTransfer::TransferPPtr(PPtrType& reference)
{
    LocalObjectIdentifier identifier;
    if (m_Flags & kReadWriteFromSerializedFile)
        identifier = SerializeInstanceIDToLocalIdentifier(reference.GetInstanceID());
    else
        identifier.localSerializedFileIndex = reference.GetInstanceID();
    WriteValue(identifier.localSerializedFileIndex);
    WriteValue(identifier.localIdentifierInFile);
}

inline void BinaryWriteTransfer::TransferTypelessDataHeader(SInt32& byteCount, const char*, int)
{
    WriteValue(byteCount);
}

inline void BinaryWriteTransfer::TransferTypelessData(SInt32 byteCount, const void* data)
{
    if (byteCount <= 0)
        return;
    m_Cache.Write(data, static_cast<std::size_t>(byteCount));
    Align();
}
