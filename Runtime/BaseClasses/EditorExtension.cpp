/*
 * Adds no state or behaviour to Object here; it supplies the constructor, a factory function and
 * the registration that ties the two to the class.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

EditorExtension::EditorExtension(MemLabel label, ObjectCreationMode mode) : Object(label, mode)
{
}

EditorExtension::~EditorExtension() = default;

static Object* ProduceEditorExtension(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<EditorExtension>(label, mode, __FILE__, __LINE__);
}

void EditorExtension::RegisterClass()
{
    RegisterDerivedClass<EditorExtension>(&ProduceEditorExtension);
}
