/*
 * Turns a fixed table of built-in assets into a list that can be searched by name and class.
 * InitializeResources fills the list: RegisterResource resolves a class name to a class ID and a
 * local ID to an instance ID, and one sort at the end puts the list in ResourceLess order.
 * GetResource then finds an entry by binary search and turns its instance ID into an object, so a
 * lookup made before InitializeResources has run finds none of the table's assets. The list, the
 * resource file path and the sort order are shared between these steps.
 */
#include "Runtime/Misc/BuiltinResourceManager.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace
{
// The path the table's entries are registered under; the persistent manager
// remaps it to "orvex default resources" in the data folder.
const char kResourceFilePath[] = "Library/orvex default resources";

// A row of the table below. The strings are literals and live as long as the program, which
// matters because RegisterResource keeps the name pointer without copying the text.
struct BuiltinResourceEntry
{
    // Combined with the resource file path to obtain the instance ID. The rows need not be in
    // numerical order.
    SInt32 localID;
    // Not unique by itself: "Arial.ttf" names a Texture2D, a Material and a Font, so a lookup
    // needs the class as well.
    const char* name;
    // Converted to a class ID when the row is registered.
    const char* className;
};

// The built-in assets in registration order.
const BuiltinResourceEntry kBuiltinResources[] = {
    // Shader
    {6, "Normal-VertexLit.shader", "Shader"},
    {1, "Normal-DiffuseFast.shader", "Shader"},
    {7, "Normal-Diffuse.shader", "Shader"},
    {2, "Normal-Bumped.shader", "Shader"},
    {3, "Normal-Glossy.shader", "Shader"},
    {4, "Normal-BumpSpec.shader", "Shader"},
    {5, "Normal-DiffuseDetail.shader", "Shader"},
    {14, "Illumin-VertexLit.shader", "Shader"},
    {10, "Illumin-Diffuse.shader", "Shader"},
    {11, "Illumin-Bumped.shader", "Shader"},
    {12, "Illumin-Glossy.shader", "Shader"},
    {13, "Illumin-BumpSpec.shader", "Shader"},
    {24, "Reflect-VertexLit.shader", "Shader"},
    {25, "Reflect-BumpNolight.shader", "Shader"},
    {20, "Reflect-Diffuse.shader", "Shader"},
    {21, "Reflect-Bumped.shader", "Shader"},
    {26, "Reflect-BumpVertexLit.shader", "Shader"},
    {22, "Reflect-Glossy.shader", "Shader"},
    {23, "Reflect-BumpSpec.shader", "Shader"},
    {34, "Alpha-VertexLit.shader", "Shader"},
    {30, "Alpha-Diffuse.shader", "Shader"},
    {31, "Alpha-Bumped.shader", "Shader"},
    {32, "Alpha-Glossy.shader", "Shader"},
    {33, "Alpha-BumpSpec.shader", "Shader"},
    {50, "AlphaTest-VertexLit.shader", "Shader"},
    {51, "AlphaTest-Diffuse.shader", "Shader"},
    {52, "AlphaTest-Bumped.shader", "Shader"},
    {53, "AlphaTest-Glossy.shader", "Shader"},
    {54, "AlphaTest-BumpSpec.shader", "Shader"},
    {8, "Normal-Parallax.shader", "Shader"},
    {9, "Normal-ParallaxSpec.shader", "Shader"},
    {15, "Illumin-Parallax.shader", "Shader"},
    {16, "Illumin-ParallaxSpec.shader", "Shader"},
    {27, "Reflect-Parallax.shader", "Shader"},
    {28, "Reflect-ParallaxSpec.shader", "Shader"},
    {35, "Alpha-Parallax.shader", "Shader"},
    {36, "Alpha-ParallaxSpec.shader", "Shader"},
    {60, "Shadow-ScreenBlur.shader", "Shader"},
    {61, "Camera-DepthTexture.shader", "Shader"},
    {62, "Camera-DepthNormalTexture.shader", "Shader"},
    {63, "Internal-PrePassLighting.shader", "Shader"},
    {64, "Internal-PrePassCollectShadows.shader", "Shader"},
    {65, "Internal-CombineDepthNormals.shader", "Shader"},
    {66, "Internal-BlitCopy.shader", "Shader"},
    {67, "Shadow-ScreenBlurRotated.shader", "Shader"},
    {100, "Decal.shader", "Shader"},
    {101, "Flare.shader", "Shader"},
    {102, "Internal-Flare.shader", "Shader"},
    {103, "skybox cubed.shader", "Shader"},
    {104, "skybox.shader", "Shader"},
    {105, "Internal-Halo.shader", "Shader"},
    {200, "Particle Add.shader", "Shader"},
    {201, "Particle AddMultiply.shader", "Shader"},
    {202, "Particle AddSmooth.shader", "Shader"},
    {203, "Particle Alpha Blend.shader", "Shader"},
    {205, "Particle Multiply.shader", "Shader"},
    {206, "Particle MultiplyDouble.shader", "Shader"},
    {207, "Particle Premultiply Blend.shader", "Shader"},
    {208, "Particle VertexLit Blended.shader", "Shader"},
    {9000, "Internal-GUITextureClip.shader", "Shader"},
    {9001, "Internal-GUITextureClipText.shader", "Shader"},
    {9002, "Internal-GUITexture.shader", "Shader"},
    {9003, "Internal-GUITextureBlit.shader", "Shader"},
    {10101, "Font.shader", "Shader"},
    // Texture2D
    {10001, "Soft.psd", "Texture2D"},
    {10103, "Arial.ttf", "Texture2D"},
    {10300, "Default-Particle.psd", "Texture2D"},
    {10401, "EscToExit_back.png", "Texture2D"},
    {10402, "EscToExit_text.png", "Texture2D"},
    {10411, "WarningSign.psd", "Texture2D"},
    {11001, "GameSkin/box.png", "Texture2D"},
    {11002, "GameSkin/button active.png", "Texture2D"},
    {11003, "GameSkin/button hover.png", "Texture2D"},
    {11004, "GameSkin/button on hover.png", "Texture2D"},
    {11005, "GameSkin/button on.png", "Texture2D"},
    {11006, "GameSkin/button.png", "Texture2D"},
    {11007, "GameSkin/horizontal scrollbar thumb.png", "Texture2D"},
    {11008, "GameSkin/horizontal scrollbar.png", "Texture2D"},
    {11009, "GameSkin/horizontalslider.png", "Texture2D"},
    {11010, "GameSkin/slider thumb active.png", "Texture2D"},
    {11011, "GameSkin/slider thumb.png", "Texture2D"},
    {11012, "GameSkin/slidert humb hover.png", "Texture2D"},
    {11013, "GameSkin/toggle active.png", "Texture2D"},
    {11014, "GameSkin/toggle hover.png", "Texture2D"},
    {11015, "GameSkin/toggle on hover.png", "Texture2D"},
    {11016, "GameSkin/toggle on.png", "Texture2D"},
    {11017, "GameSkin/toggle on active.png", "Texture2D"},
    {11018, "GameSkin/toggle.png", "Texture2D"},
    {11019, "GameSkin/vertical scrollbar thumb.png", "Texture2D"},
    {11020, "GameSkin/vertical scrollbar.png", "Texture2D"},
    {11021, "GameSkin/verticalslider.png", "Texture2D"},
    {11022, "GameSkin/window on.png", "Texture2D"},
    {11023, "GameSkin/window.png", "Texture2D"},
    {11024, "GameSkin/textfield.png", "Texture2D"},
    {11025, "GameSkin/textfield on.png", "Texture2D"},
    {11026, "GameSkin/textfield hover.png", "Texture2D"},
    // Material
    {10100, "Arial.ttf", "Material"},
    {10301, "Default-Particle.mat", "Material"},
    {10302, "Default-Diffuse.mat", "Material"},
    // Font
    {10102, "Arial.ttf", "Font"},
    // Mesh
    {10202, "Cube.fbx", "Mesh"},
    {10206, "New-Cylinder.fbx", "Mesh"},
    {10207, "New-Sphere.fbx", "Mesh"},
    {10208, "New-Capsule.fbx", "Mesh"},
    {10209, "New-Plane.fbx", "Mesh"},
    {10200, "Sphere.fbx", "Mesh"},
    {10203, "Cylinder.fbx", "Mesh"},
    {10204, "Plane.fbx", "Mesh"},
    {10205, "Capsule.fbx", "Mesh"},
    // MonoBehaviour
    {11000, "GameSkin/GameSkin.guiskin", "MonoBehaviour"},
    // MonoScript
    {11999, "UserAuthorizationDialog", "MonoScript"},
    {12000, "Terrain", "MonoScript"},
    {12001, "GUISkin", "MonoScript"},
};

// Byte-wise by name, then by class.
bool ResourceLess(const BuiltinResourceManager::Resource& a, const BuiltinResourceManager::Resource& b)
{
    // Upper case sorts before lower case, so "Sphere.fbx" comes before "skybox.shader", and
    // lookups are case-sensitive.
    const int order = std::strcmp(a.name, b.name);
    if (order != 0)
        return order < 0;
    // Without this tie-break the three "Arial.ttf" entries would compare equal, and the binary
    // search could stop at one of the wrong class.
    return a.classID < b.classID;
}
} // namespace

BuiltinResourceManager& GetBuiltinResourceManager()
{
    // Constructed on the first call, so the order in which other static objects are initialised
    // does not matter.
    static BuiltinResourceManager manager;
    return manager;
}

BuiltinResourceManager::BuiltinResourceManager() = default;

// Rebuilds the whole list from the table.
void BuiltinResourceManager::InitializeResources()
{
    // Makes a repeated call replace the earlier entries instead of duplicating them.
    m_Resources.clear();
    // Must be set before the loop, because RegisterResource reads it to obtain the instance IDs.
    m_ResourceFilePath = kResourceFilePath;
    m_Resources.reserve(std::size(kBuiltinResources));
    for (const BuiltinResourceEntry& entry : kBuiltinResources)
        RegisterResource(entry.localID, entry.name, entry.className);
    // GetResource's binary search requires exactly this order. Sorting once after the loop lets
    // RegisterResource simply append.
    std::sort(m_Resources.begin(), m_Resources.end(), &ResourceLess);
}

// Appends one entry and returns its instance ID. Appending does not keep the list sorted, so the
// list has to be sorted again before the next lookup.
InstanceID BuiltinResourceManager::RegisterResource(SInt32 localID, const char* name, const char* className)
{
    Resource resource;
    // Only the pointer is stored; the text must outlive the entry.
    resource.name = name;
    resource.classID = Object::StringToClassID(className);
    resource.localID = localID;
    // Without a persistent manager the entry is still added, but with the instance ID a new
    // Resource starts with.
    if (PersistentManager* persistentManager = GetPersistentManager())
        resource.instanceID = persistentManager->GetInstanceIDFromPathAndLocalID(m_ResourceFilePath, localID);
    m_Resources.push_back(resource);
    return resource.instanceID;
}

InstanceID BuiltinResourceManager::RegisterShader(SInt32 localID, const char* name)
{
    return RegisterResource(localID, name, "Shader");
}

// Finds the asset by exact name and exact class; asking for a base class of the stored one finds
// nothing. An unknown asset gives null silently, while a known one that cannot be resolved gives
// null and logs an error.
Object* BuiltinResourceManager::GetResource(ClassID classID, const std::string& name)
{
    Resource key;
    // Borrows the caller's string, which stays valid for the duration of the search.
    key.name = name.c_str();
    key.classID = classID;
    // Yields the first entry not ordered before the key, which is not necessarily a match.
    std::vector<Resource>::const_iterator found =
        std::lower_bound(m_Resources.begin(), m_Resources.end(), key, &ResourceLess);
    // The end test comes first because the end iterator must not be dereferenced. The other two
    // reject a mere neighbour: searching for "Cube" lands on "Cube.fbx", whose name differs, so
    // the result is null.
    if (found == m_Resources.end() || std::strcmp(found->name, key.name) != 0 || found->classID != classID)
        return nullptr;

    Object* object = Object::IDToPointer(found->instanceID);
    // Checks the object actually obtained, since the class in the table says nothing about what
    // the instance ID resolves to.
    if (object != nullptr && IsDerivedFrom(object, classID))
        return object;
    // Reached when the ID gave no object or one of an unrelated class.
    ErrorString("The resource " + name + " could not be loaded from the resource file!");
    return nullptr;
}
