/*
 * Registers PreloadData with the object system through a factory taking memory label and creation
 * mode, and sets up its serialization.
 */
#include "Runtime/Misc/PreloadData.h"

PreloadData::PreloadData(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

PreloadData::~PreloadData() = default;

void PreloadData::RegisterClass()
{
    RegisterDerivedClass<PreloadData>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<PreloadData>(label, mode, __FILE__, __LINE__); });
}

IMPLEMENT_OBJECT_SERIALIZE(PreloadData)
