/*
 * Keeps two process-wide tables of old and new names, filled through the register functions and
 * handed out as const references. The tables live in function-local statics, so the first caller
 * builds them, even when that caller runs during static initialisation.
 */
#include "Runtime/Serialize/FieldRenames.h"

namespace
{
FieldRenameRegistry& FieldRenames()
{
    static FieldRenameRegistry registry;
    return registry;
}

TypeRenameRegistry& TypeRenames()
{
    static TypeRenameRegistry registry;
    return registry;
}

// Created during static initialisation so that they outlive every user.
[[maybe_unused]] const bool gRegistriesMade = (FieldRenames(), TypeRenames(), true);
} // namespace

void RegisterFieldRename(const char* className, const char* oldFieldName, const char* newFieldName)
{
    // The index operator creates an empty set for a new key; registering the same old name again
    // changes nothing.
    FieldRenames()[std::make_pair(className, newFieldName)].insert(oldFieldName);
}

void RegisterTypeRename(const char* oldTypeName, const char* newTypeName)
{
    // A multimap keeps duplicates, so repeating a registration adds a second entry.
    TypeRenames().emplace(oldTypeName, newTypeName);
}

void RegisterBuiltinTypeRenames()
{
    // An old name may appear more than once: "Vector3f" gets entries for both "Vector2f" and
    // "Vector4f". Chains are stored as single steps, so "vector_map" yields "map" and not
    // "vector".
    static const char* const kRenames[][2] = {
        {"PPtr<TransformComponent>", "PPtr<Transform>"},
        {"PPtr<FileTexture>", "PPtr<Texture2D>"},
        {"PPtr<FileTexture>", "PPtr<Texture>"},
        {"PPtr<Animation>", "PPtr<AnimationClip>"},
        {"PPtr<GOComponent>", "PPtr<Component>"},
        {"PPtr<Script>", "PPtr<TextAsset>"},
        {"UniqueIdentifier", "GUID"},
        {"Vector3f", "Vector2f"},
        {"Vector3f", "Vector4f"},
        {"vector_set", "set"},
        {"vector_map", "map"},
        {"map", "vector"},
        {"set", "vector"},
        {"list", "vector"},
        {"deque", "vector"},
        {"dynamic_array", "vector"},
        {"TypelessData", "dynamic_array"},
        {"tricky_vector", "vector"},
        {"PPtr<DataTemplate>", "PPtr<Prefab>"},
        {"PPtr<EditorExtension>", "PPtr<Object>"},
    };
    for (const auto& rename : kRenames)
        RegisterTypeRename(rename[0], rename[1]);
}

const FieldRenameRegistry& GetFieldRenameRegistry()
{
    return FieldRenames();
}

const TypeRenameRegistry& GetTypeRenameRegistry()
{
    return TypeRenames();
}
