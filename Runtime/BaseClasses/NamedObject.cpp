/*
 * Stores the name that named assets carry and registers their abstract base class.
 */
#include "Runtime/BaseClasses/NamedObject.h"

#include <cstring>

NamedObject::NamedObject(MemLabel label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

NamedObject::~NamedObject() = default;

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    // Passing the object's own GetName() result ends here, as the text is equal.
    if (std::strcmp(m_Name.c_str(), name) != 0)
        m_Name = name;
}

void NamedObject::RegisterClass()
{
    // Abstract: registered without a factory.
    RegisterDerivedClass<NamedObject>(nullptr);
}

IMPLEMENT_OBJECT_SERIALIZE(NamedObject)
