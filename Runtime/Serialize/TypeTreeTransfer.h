#pragma once

// The transfer kind that describes a class's fields as a TypeTree: every field
// becomes a node (type name, field name, byte size, offset inside the object,
// metaflags), containers describe one default-made "data" element whatever
// they hold.

#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

// Resets tree and describes object's fields into it (through its type-tree
// entry point), with offsets bounded by its class's instance size.
void GenerateTypeTree(Object& object, TypeTree& tree, int flags = kNoTransferInstructionFlags);

class TypeTreeTransfer
{
public:
    // objectStart and objectSize bound the storage that gets byte offsets
    // (null start: none does).
    TypeTreeTransfer(TypeTree& root, int flags, const void* objectStart, SInt32 objectSize);

    int GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }
    bool IsRemapPPtrTransfer() const { return false; }
    bool IsTypeTreeTransfer() const { return true; }

    // Records version in the node being described.
    void SetVersion(int version);
    // Marks the last child with 0x4000 and the active node with 0x8000.
    void Align();

    template <class T> void Transfer(T& data, const char* name, int metaFlags = kNoTransferFlags);

    template <class PPtrType> void TransferPPtr(PPtrType& reference);

    void TransferTypelessDataHeader(SInt32& byteCount, const char* name, int metaFlags = kNoTransferFlags);
    void TransferTypelessData(SInt32, const void*) {}

    // The kind's own steps: every field transfer is a BeginTransfer, the
    // field's children and an EndTransfer.
    void BeginTransfer(const char* name, const char* typeName, const void* data, int metaFlags);
    void EndTransfer();
    void BeginArrayTransfer(const char* name, const char* typeName, int metaFlags);
    void EndArrayTransfer();

    TypeTree* GetActiveNode() const { return m_ActiveFather; }

private:
    template <class T> void TransferBasic(T& data, const char* name, int metaFlags);
    template <class Element> void TransferArrayElement();

    TypeTree& m_TypeTree;
    TypeTree* m_ActiveFather = nullptr;
    int m_Flags = 0;
    const char* m_ObjectStart = nullptr;
    SInt32 m_ObjectSize = 0;
    SInt32 m_Index = 0;
};

template <class T> void TypeTreeTransfer::TransferBasic(T& data, const char* name, int metaFlags)
{
    BeginTransfer(name, GetSerializeTypeName<T>(), &data, metaFlags);
    m_ActiveFather->m_ByteSize = sizeof(T);
    EndTransfer();
}

template <class Element> void TypeTreeTransfer::TransferArrayElement()
{
    BeginArrayTransfer("Array", "Array", kNoTransferFlags);
    Element element{};
    Transfer(element, "data");
    EndArrayTransfer();
}

template <class T> void TypeTreeTransfer::Transfer(T& data, const char* name, int metaFlags)
{
    if constexpr (SerializeBasicType<T>)
        TransferBasic(data, name, metaFlags);
    else if constexpr (SerializeStringType<T>)
    {
        BeginTransfer(name, "string", &data, metaFlags);
        TransferArrayElement<char>();
        Align();
        EndTransfer();
    }
    else if constexpr (SerializeSequenceType<T> || SerializeSetType<T>)
    {
        BeginTransfer(name, GetSerializeTypeName<T>(), &data, metaFlags);
        TransferArrayElement<std::remove_const_t<typename T::value_type>>();
        EndTransfer();
    }
    else if constexpr (SerializeMapType<T>)
    {
        BeginTransfer(name, "map", &data, metaFlags);
        TransferArrayElement<std::pair<typename T::key_type, typename T::mapped_type>>();
        EndTransfer();
    }
    else if constexpr (SerializePairType<T>)
    {
        BeginTransfer(name, "pair", &data, metaFlags);
        Transfer(const_cast<std::remove_const_t<typename T::first_type>&>(data.first), "first");
        Transfer(data.second, "second");
        EndTransfer();
    }
    else
    {
        BeginTransfer(name, GetSerializeTypeNameFor(&data), &data, metaFlags | GetSerializeTypeTreeMetaFlags<T>());
        data.Transfer(*this);
        EndTransfer();
    }
}

template <class PPtrType> void TypeTreeTransfer::TransferPPtr(PPtrType& reference)
{
    // The reference is stored as its InstanceID; the file form has a second
    // value with no storage of its own.
    BeginTransfer("m_FileID", "SInt32", &reference, kHideInEditorMask);
    m_ActiveFather->m_ByteSize = 4;
    EndTransfer();
    BeginTransfer("m_PathID", "SInt32", nullptr, kHideInEditorMask);
    m_ActiveFather->m_ByteSize = 4;
    EndTransfer();
}
