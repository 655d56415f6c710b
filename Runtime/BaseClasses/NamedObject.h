#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

// An asset with a name. Every named asset transfers "m_Name" before its own
// fields.
class NamedObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(NamedObject, EditorExtension, kClassIDNamedObject, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    NamedObject(MemLabel label, ObjectCreationMode mode);
    ~NamedObject() override;

    const char* GetName() const override { return m_Name.c_str(); }
    // Assigns only when the text differs; null counts as empty.
    void SetName(const char* name) override;

    static void RegisterClass();

protected:
    LabelledString m_Name;
};

template <class TransferFunction> void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask);
}
