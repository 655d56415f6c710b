#pragma once

// What a serializable class needs: the four transfer kinds and the macros that
// connect a class's one templated Transfer routine to Object's four virtual
// entry points.
//
// In the class body:
//     DECLARE_OBJECT_SERIALIZE()
// In the class's .cpp, after the definition of its Transfer routine:
//     IMPLEMENT_OBJECT_SERIALIZE(ClassName)
//
// The routine names each field in file order, base class first:
//     template <class TransferFunction> void MyClass::Transfer(TransferFunction& transfer)
//     {
//         Super::Transfer(transfer);
//         transfer.SetVersion(2);
//         transfer.Transfer(m_Enabled, "m_Enabled");
//         transfer.Align();
//         transfer.Transfer(m_Target, "m_Target", kStrongPPtrMask);
//     }
//
// Records (structs stored inside objects) just have a Transfer member; a type
// tree names them with their static GetTypeString() when they have one, else
// with their C++ name without namespaces (DECLARE_SERIALIZE(Name) gives both).

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <string_view>

// Declares the Transfer routine and the four entry-point overrides.
#define DECLARE_OBJECT_SERIALIZE()                                                                                     \
public:                                                                                                                \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);                                       \
    void VirtualRedirectTransfer(BinaryWriteTransfer& transfer) override;                                              \
    void VirtualRedirectTransfer(BinaryReadTransfer& transfer) override;                                               \
    void VirtualRedirectTransfer(PPtrRemapTransfer& transfer) override;                                                \
    void VirtualRedirectTransfer(TypeTreeTransfer& transfer) override;

// Defines the four overrides: the binary and remap kinds go straight into the
// routine; the type-tree kind wraps it as a field "Base" whose type name is
// the class name (without namespace).
#define IMPLEMENT_OBJECT_SERIALIZE(ClassName)                                                                          \
    void ClassName::VirtualRedirectTransfer(BinaryWriteTransfer& transfer)                                             \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::VirtualRedirectTransfer(BinaryReadTransfer& transfer)                                              \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::VirtualRedirectTransfer(PPtrRemapTransfer& transfer)                                               \
    {                                                                                                                  \
        Transfer(transfer);                                                                                            \
    }                                                                                                                  \
    void ClassName::VirtualRedirectTransfer(TypeTreeTransfer& transfer)                                                \
    {                                                                                                                  \
        static const std::string typeName(SerializeDetail::StripNamespaces(std::string_view(#ClassName)));             \
        transfer.BeginTransfer("Base", typeName.c_str(), this, kNoTransferFlags);                                      \
        Transfer(transfer);                                                                                            \
        transfer.EndTransfer();                                                                                        \
    }

// A record's Transfer routine and its type-tree name.
#define DECLARE_SERIALIZE(TypeName)                                                                                    \
public:                                                                                                                \
    static const char* GetTypeString()                                                                                 \
    {                                                                                                                  \
        return #TypeName;                                                                                              \
    }                                                                                                                  \
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

// Transfers a field under its own name.
#define TRANSFER(field) transfer.Transfer(field, #field)
