/*
 * Builds the world the GUI layer and element tests draw in, and reads back what was drawn. SetUp
 * extends the camera fixture with a window, a persistent manager and the built-in resources, and
 * TearDown takes them down in an order that matters. The element helpers place an inactive game
 * object, add and fill its component and only then activate it. Once Frame has drawn the cameras,
 * DrawnPosition and DrawnUV decode single vertices of the recorded chunks.
 */
#include "Tests/Camera/GUITestSupport.h"
#include "Tests/Support/TestPaths.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"

#include <cstring>

void GUIRenderTest::SetUp()
{
    CameraRenderTest::SetUp();
    // The limit is static state of Texture and outlives the fixture, so it is kept here and put
    // back at the end of TearDown.
    m_SavedTextureLimit = Texture::GetMasterTextureLimit();
    m_Manager->SetWindowRect(Rectf(0.0F, 0.0F, float(kWidth), float(kHeight)));
    GetScreenManager().SetCurrentSize(kWidth, kHeight);
    m_Resources = new PathNamePersistentManager(0, 2);
    // The remap has to stand before InitializeResources, so that the library name already leads to
    // the built file in the default data folder.
    m_Resources->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
    GetBuiltinResourceManager().InitializeResources();
    // Whatever set-up itself recorded is dropped, so a test's draws count from zero.
    Draws().clear();
}

void GUIRenderTest::TearDown()
{
    if (Orvex::Material* material = GUITexture::GetGUITextureMaterial())
        DestroySingleObject(material);
    GUITexture::CleanupClass();
    CameraRenderTest::TearDown();
    // The built-in objects are destroyed while m_Resources still exists; the manager is deleted
    // only after them.
    for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
        DestroySingleObject(Object::LookupInstanceID(resource.instanceID));
    delete m_Resources;
    m_Resources = nullptr;
    Texture::SetMasterTextureLimit(m_SavedTextureLimit, false);
}

Object* GUIRenderTest::Resource(ClassID classID, const char* name)
{
    return GetBuiltinResourceManager().GetResource(classID, name);
}

Camera* GUIRenderTest::MakeGUICamera(const char* name, float depth, bool withLayer)
{
    Camera* camera = MakeCamera(name, depth);
    if (withLayer)
        AddComponentUnchecked(camera->GetGameObject(), kClassIDGUILayer, nullptr, nullptr);
    return camera;
}

namespace
{
Orvex::GameObject& PlaceElementObject(const char* name, const Vector3f& position, const Vector3f& scale,
                                      Transform* parent)
{
    Orvex::GameObject* gameObject = MakeGameObject(name, false);
    Transform* transform = gameObject->QueryTransform();
    // The parent comes first: the local position and scale set below are then relative to it,
    // whatever the change of parent did to them.
    if (parent != nullptr)
        transform->SetParent(parent, kNoSetParentOption);
    transform->SetLocalPosition(position);
    transform->SetLocalScale(scale);
    return *gameObject;
}
} // namespace

GUITexture& GUIRenderTest::AddGUITexture(const char* name, const Vector3f& position, const Vector3f& scale,
                                         Texture* texture, Transform* parent)
{
    Orvex::GameObject& gameObject = PlaceElementObject(name, position, scale, parent);
    Track(&gameObject);
    auto* element = static_cast<GUITexture*>(AddComponentUnchecked(gameObject, kClassIDGUITexture, nullptr, nullptr));
    element->SetTexture(texture);
    // Activation comes last, so the element already has its texture when it becomes active.
    gameObject.Activate();
    return *element;
}

GUIText& GUIRenderTest::AddGUIText(const char* name, const Vector3f& position, const std::string& text)
{
    Orvex::GameObject& gameObject = PlaceElementObject(name, position, Vector3f(1.0F, 1.0F, 1.0F), nullptr);
    Track(&gameObject);
    auto* element = static_cast<GUIText*>(AddComponentUnchecked(gameObject, kClassIDGUIText, nullptr, nullptr));
    element->SetText(text);
    gameObject.Activate();
    return *element;
}

Texture2D* GUIRenderTest::MakeTexture(int width, int height, bool mipMap)
{
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    texture->Reset();
    texture->InitTexture(width, height, kTexFormatRGBA32, mipMap ? 1 : 0);
    // With every byte at 255 each RGBA32 pixel is opaque white. The fill must precede
    // UpdateImageData, or the texture would be updated from unfilled pixels.
    if (texture->GetRawImageData() != nullptr)
        std::memset(texture->GetRawImageData(), 255, std::size_t(texture->GetCompleteImageSize()));
    texture->UpdateImageData();
    m_Objects.push_back(texture->GetInstanceID());
    return texture;
}

void GUIRenderTest::Frame()
{
    m_Manager->RenderOffscreenCameras();
    m_Manager->RenderCameras();
}

Vector3f DrawnPosition(const RecordingDynamicVBO::Chunk& draw, int index)
{
    // FloatStride counts floats, not bytes: at 6 floats a vertex, index 2 starts at float 12.
    const float* vertex = draw.Floats() + std::size_t(index) * draw.FloatStride();
    return Vector3f(vertex[0], vertex[1], vertex[2]);
}

Vector2f DrawnUV(const RecordingDynamicVBO::Chunk& draw, int index)
{
    // For mask 13 the coordinates are floats 4 and 5 of the vertex, for mask 9 floats 3 and 4. Any
    // other mask is read like 9, so callers must pass only these two.
    const float* vertex = draw.Floats() + std::size_t(index) * draw.FloatStride();
    // Channels 13 put the colour (one 32-bit word) before the coordinates.
    const int offset = draw.channelMask == 13 ? 4 : 3;
    return Vector2f(vertex[offset], vertex[offset + 1]);
}
