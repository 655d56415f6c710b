#pragma once

// The transfer kind that visits only persistent references (also inside
// containers and records) and lets a GenerateIDFunctor replace each
// referenced InstanceID. Every other field is skipped. A container or record
// pushes its own metaflags around its members, so each reference sees the OR
// of the metaflags of every field that encloses it.

#include "Runtime/Serialize/GenerateIDFunctor.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"

#include "Runtime/Allocator/STLAllocator.h"

#include <vector>

class PPtrRemapTransfer
{
public:
    // writeBack: store the functor's answers into the visited references.
    PPtrRemapTransfer(int flags, bool writeBack);
    PPtrRemapTransfer(GenerateIDFunctor* functor, int flags, bool writeBack);

    void SetGenerateIDFunctor(GenerateIDFunctor* functor) { m_Functor = functor; }
    GenerateIDFunctor* GetGenerateIDFunctor() const { return m_Functor; }

    int GetFlags() const { return m_Flags; }
    void SetFlags(int flags) { m_Flags = flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return true; }
    bool IsTypeTreeTransfer() const { return false; }
    bool IsWritingBack() const { return m_WriteBack; }

    void SetVersion(int) {}
    void Align() {}

    // Pushes (metaFlags OR the current top); the current metaflags become it.
    void PushMetaFlag(int metaFlags);
    void PopMetaFlag();
    int GetMetaFlags() const { return m_CachedMetaFlags; }

    template <class T> void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags);

    template <class PPtrType> void TransferPPtr(PPtrType& reference);

    void TransferTypelessDataHeader(SInt32&, const char*, int = kNoTransferFlags) {}
    void TransferTypelessData(SInt32, const void*) {}

private:
    template <class T> static constexpr bool MayHoldReferences()
    {
        if constexpr (SerializeBasicType<T> || SerializeStringType<T>)
            return false;
        else if constexpr (SerializeSequenceType<T> || SerializeSetType<T>)
            return MayHoldReferences<std::remove_const_t<typename T::value_type>>();
        else if constexpr (SerializeMapType<T>)
            return MayHoldReferences<std::remove_const_t<typename T::key_type>>() ||
                   MayHoldReferences<typename T::mapped_type>();
        else if constexpr (SerializePairType<T>)
            return MayHoldReferences<std::remove_const_t<typename T::first_type>>() ||
                   MayHoldReferences<typename T::second_type>();
        else
            return true;
    }
    template <class T> void Visit(T& data);

    GenerateIDFunctor* m_Functor = nullptr;
    std::vector<int, STLAllocator<int, kMemSerializationTemp>> m_MetaFlagStack;
    int m_CachedMetaFlags = 0;
    int m_Flags = 0;
    bool m_WriteBack = false;
};

template <class T> void PPtrRemapTransfer::Transfer(T& data, const char*, int metaFlags)
{
    if constexpr (MayHoldReferences<T>())
    {
        if (metaFlags != 0)
            PushMetaFlag(metaFlags);
        Visit(data);
        if (metaFlags != 0)
            PopMetaFlag();
    }
}

template <class T> void PPtrRemapTransfer::Visit(T& data)
{
    if constexpr (SerializeSequenceType<T>)
    {
        for (auto& element : data)
            Transfer(element, "data");
    }
    else if constexpr (SerializeSetType<T> || SerializeMapType<T>)
    {
        // Keys are const inside the container: visit copies and rebuild the
        // container from them when the answers are stored (only then).
        T remapped;
        for (const auto& entry : data)
        {
            if constexpr (SerializeMapType<T>)
            {
                std::pair<typename T::key_type, typename T::mapped_type> copy(entry.first, entry.second);
                Transfer(copy, "data");
                if (m_WriteBack)
                    remapped.insert(std::move(copy));
            }
            else
            {
                typename T::key_type copy(entry);
                Transfer(copy, "data");
                if (m_WriteBack)
                    remapped.insert(std::move(copy));
            }
        }
        if (m_WriteBack)
            data.swap(remapped);
    }
    else if constexpr (SerializePairType<T>)
    {
        Transfer(const_cast<std::remove_const_t<typename T::first_type>&>(data.first), "first");
        Transfer(data.second, "second");
    }
    else
        data.Transfer(*this);
}

template <class PPtrType> void PPtrRemapTransfer::TransferPPtr(PPtrType& reference)
{
    if (m_Functor == nullptr)
        return;
    const InstanceID newID = m_Functor->GenerateInstanceID(reference.GetInstanceID(), m_CachedMetaFlags);
    if (m_WriteBack)
        reference.SetInstanceID(newID);
}
