/*
 * Registers a factory through which the object system makes bundles by class, and tests objects
 * against the bundle's class ID so that derived classes count too.
 */
#include "Runtime/Misc/AssetBundle.h"

AssetBundle::AssetBundle(MemLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    SetHideFlags(kDontSave);
}

AssetBundle::~AssetBundle() = default;

void AssetBundle::RegisterClass()
{
    RegisterDerivedClass<AssetBundle>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<AssetBundle>(label, mode, __FILE__, __LINE__); });
}

bool IsAssetBundle(const Object& object)
{
    return IsDerivedFrom(&object, kClassIDAssetBundle);
}

IMPLEMENT_OBJECT_SERIALIZE(AssetBundle)
