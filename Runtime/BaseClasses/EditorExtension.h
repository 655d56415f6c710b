#pragma once

#include "Runtime/BaseClasses/Object.h"

// The base of game objects, components and named assets. Has no fields.
class EditorExtension : public Object
{
    DECLARE_OBJECT_CLASS(EditorExtension, Object, kClassIDEditorExtension, false)

public:
    EditorExtension(MemLabel label, ObjectCreationMode mode);
    ~EditorExtension() override;

    virtual bool IsPrefabParent() const { return false; }

    static void RegisterClass();
};
