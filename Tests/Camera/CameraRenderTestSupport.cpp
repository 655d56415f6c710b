/*
 * Lets camera tests check rendering as lines of text. The recording device adds a line to the
 * shared visibility log for selected calls and mostly hands them on to the null device, while
 * render loop hooks and image filters record what the camera passes to them. The fixture puts its
 * own device, managers and hooks into the global slots before each test and takes them out
 * afterwards. Objects made through its helpers are remembered by instance ID and destroyed in
 * TearDown while the recording device is still current.
 */
#include "Tests/Camera/CameraRenderTestSupport.h"

#include "External/glimmer/Library/ShaderKeywords.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/ScriptMapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Shaders/ShaderTableSupport.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// Declared separately to carry the format attribute, which lets the compiler check the arguments
// from the second one on against the format string.
std::string Text(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Text(const char* format, ...)
{
    // vsnprintf cuts a longer line at 255 characters and still terminates it.
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}

// Gives lines such as "forward opaque: Box(2000)"; the blank after the colon comes from
// DescribeEntries, which puts one before each entry.
void RecordEntries(const char* loop, RenderObjectEntries& entries, bool opaque)
{
    VisibilityLog().push_back(std::string(loop) + (opaque ? " opaque:" : " transparent:") + DescribeEntries(entries));
}
} // namespace

// %g drops trailing zeros, so a colour of 0, 0, 0, 1 is written as (0, 0, 0, 1), and expected
// lines must be spelled the same way.
void CameraRecordingDevice::Clear(UInt32 clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (recording)
        VisibilityLog().push_back(
            Text("Clear %u (%g, %g, %g, %g) %g %d", clearFlags, color.r, color.g, color.b, color.a, depth, stencil));
    GfxDeviceNull::Clear(clearFlags, color, depth, stencil);
}

void CameraRecordingDevice::SetWorldMatrix(const float matrix[16])
{
    // Collected whether or not recording is on, so a test that counts matrices has to allow for
    // earlier calls.
    worldMatrices.emplace_back(matrix);
    GfxDeviceNull::SetWorldMatrix(matrix);
}

void CameraRecordingDevice::SetViewMatrix(const float matrix[16])
{
    // Forwarded first, so that the callback runs when the device already has the new matrix. The
    // check is needed because calling an empty std::function throws.
    GfxDeviceNull::SetViewMatrix(matrix);
    if (onViewMatrix)
        onViewMatrix(Matrix4x4f(matrix));
}

void CameraRecordingDevice::SetProjectionMatrix(const float matrix[16], bool orthographic)
{
    projectionMatrices.emplace_back(matrix);
    GfxDeviceNull::SetProjectionMatrix(matrix, orthographic);
}

void CameraRecordingDevice::SetInvertProjectionMatrix(bool enable)
{
    m_InvertProjection = enable;
    GfxDeviceNull::SetInvertProjectionMatrix(enable);
}

void CameraRecordingDevice::SetSRGBWrite(bool enable)
{
    if (recording)
        VisibilityLog().push_back(enable ? "sRGB on" : "sRGB off");
    GfxDeviceNull::SetSRGBWrite(enable);
}

void CameraRecordingDevice::SetViewport(int x, int y, int width, int height)
{
    if (recording)
        VisibilityLog().push_back(Text("Viewport %d %d %d %d", x, y, width, height));
    GfxDeviceNull::SetViewport(x, y, width, height);
}

void CameraRecordingDevice::SetScissorRect(int x, int y, int width, int height)
{
    if (recording)
        VisibilityLog().push_back(Text("Scissor %d %d %d %d", x, y, width, height));
    GfxDeviceNull::SetScissorRect(x, y, width, height);
}

void CameraRecordingDevice::DisableScissor()
{
    if (recording)
        VisibilityLog().push_back("Scissor off");
    GfxDeviceNull::DisableScissor();
}

void CameraRecordingDevice::ImmediateBegin(GfxPrimitiveType type)
{
    // Emptied at the beginning of a batch and not at its end, which leaves the last batch readable
    // after ImmediateEnd.
    immediateVertices.clear();
    immediateTexCoords.clear();
    GfxDeviceNull::ImmediateBegin(type);
}

void CameraRecordingDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    immediateTexCoords.insert(immediateTexCoords.end(), {x, y, z});
    GfxDeviceNull::ImmediateTexCoordAll(x, y, z);
}

void CameraRecordingDevice::ImmediateVertex(float x, float y, float z)
{
    immediateVertices.insert(immediateVertices.end(), {x, y, z});
    GfxDeviceNull::ImmediateVertex(x, y, z);
}

void CameraRecordingDevice::ImmediateEnd()
{
    // Each vertex is stored as three floats, so 12 values are reported as 4 vertices.
    if (recording)
        VisibilityLog().push_back(Text("Immediate quads %zu vertices", immediateVertices.size() / 3));
    GfxDeviceNull::ImmediateEnd();
}

RenderSurfaceHandle CameraRecordingDevice::CreateRenderColorSurface(TextureID texture, int width, int height, int,
                                                                    UInt32)
{
    // The surface is a plain heap object that belongs to the handle's holder until
    // DestroyRenderSurface deletes it. The last value tells colour (true) from depth (false).
    return RenderSurfaceHandle{new RenderSurfaceBase{texture, width, height, true}};
}

RenderSurfaceHandle CameraRecordingDevice::CreateRenderDepthSurface(TextureID texture, int width, int height, int,
                                                                    UInt32)
{
    return RenderSurfaceHandle{new RenderSurfaceBase{texture, width, height, false}};
}

void CameraRecordingDevice::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    // A destroyed surface may still be the current target, so the device forgets it before the
    // delete. Clearing the handle afterwards makes a second call with it harmless.
    if (surface.object == m_Color)
        m_Color = nullptr;
    if (surface.object == m_Depth)
        m_Depth = nullptr;
    delete surface.object;
    surface.object = nullptr;
}

void CameraRecordingDevice::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y,
                                                  int width, int height)
{
    if (recording)
        VisibilityLog().push_back(Text("Grab %d %d %d %d", x, y, width, height));
    GfxDeviceNull::GrabIntoRenderTexture(color, depth, x, y, width, height);
}

void CameraRecordingDevice::SetRenderTargetsImpl(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int,
                                                 UInt32)
{
    // Only the first colour target is remembered, and a count of zero means none, in which case
    // the array is not read.
    m_Color = count > 0 ? colors[0].object : nullptr;
    m_Depth = depth.object;
}

std::vector<EffectRun>& EffectRuns()
{
    // A local static is created on first use, so it does not depend on the order in which files
    // are initialised.
    static std::vector<EffectRun> runs;
    return runs;
}

std::function<void(Orvex::Component&, RenderTexture*, RenderTexture*)>& EffectHook()
{
    static std::function<void(Orvex::Component&, RenderTexture*, RenderTexture*)> hook;
    return hook;
}

namespace
{
void RecordEffect(Orvex::Component* component, RenderTexture* source, RenderTexture* destination)
{
    // The active render texture is read at the time of the call. The run is stored before the hook
    // is called, so effects started from within the hook come after it in the list.
    EffectRuns().push_back(EffectRun{component, source, destination, RenderTexture::GetActive()});
    if (EffectHook())
        EffectHook()(*component, source, destination);
}
} // namespace

ImageFilter MakeRecordingFilter(Orvex::Component& component, bool afterOpaque, bool transformsToLDR)
{
    // The structure takes the LDR flag before the after-opaque flag, the reverse of this
    // function's parameters. Both are bool, so the compiler would not notice a swap.
    return ImageFilter{&component, &RecordEffect, transformsToLDR, afterOpaque};
}

std::string DescribeEntries(const RenderObjectEntries& entries)
{
    std::string text;
    for (const RenderObjectEntry& entry : entries)
    {
        // The cast gives null for a node whose renderer is not a Renderer, and such an entry is
        // written as "?" with its queue.
        const Renderer* renderer = dynamic_cast<const Renderer*>(entry.visibleNode->renderer);
        text += Text(" %s(%d)", renderer != nullptr ? renderer->GetGameObject().GetName() : "?", int(entry.queue));
    }
    return text;
}

void CameraRenderTest::SetUp()
{
    // Comes first, so that what is created below goes to the recording device.
    m_PreviousDevice = SetGfxDevice(&m_Device);
    m_SavedCaps = GetGraphicsCaps();
    m_SavedGuard = IsInsidePhysicsCallbacks();
    m_PreviousManager = GetGameManagerIfExists(ManagerContext::kRenderManager);
    m_Manager =
        static_cast<RenderManager*>(Object::Produce(kClassIDRenderManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kRenderManager, m_Manager);
    // The same 64 by 48 as the screen size set below, since the flip uses the height of the
    // screen.
    m_Manager->SetWindowRect(Rectf(0.0F, 0.0F, 64.0F, 48.0F));
    // Back-buffer rects are flipped against the screen's height.
    if (GetScreenManagerPtr() == nullptr)
    {
        InitScreenManager();
        // Remembers that the screen manager was made here, because TearDown must leave one that
        // existed before.
        m_OwnsScreenManager = true;
    }
    GetScreenManager().SetCurrentSize(64, 48);
    m_PreviousMapper = GetGameManagerIfExists(ManagerContext::kScriptMapper);
    m_Mapper =
        static_cast<ScriptMapper*>(Object::Produce(kClassIDScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kScriptMapper, m_Mapper);
    InitializeRenderBufferManager();

    RenderLoopHooks& hooks = GetRenderLoopHooks();
    // The hooks write a line for the entries they are given, so a test sees which loop got which
    // objects and in what order.
    hooks.forward = [](RenderLoop&, RenderObjectEntries& entries, bool opaque, bool)
    { RecordEntries("forward", entries, opaque); };
    hooks.vertexLit = [](RenderLoop&, RenderObjectEntries& entries, bool opaque, bool)
    { RecordEntries("vertex-lit", entries, opaque); };
    m_PreviousSkyboxSeam = Camera::s_GetRenderSettingsSkybox;
    Camera::s_GetRenderSettingsSkybox = nullptr;
    GetGlobalShaderKeywords().Reset();
    // Done at the end, so that nothing logged during the setup shows up in a test.
    VisibilityLog().clear();
}

void CameraRenderTest::TearDown()
{
    GetRenderLoopHooks() = RenderLoopHooks();
    EffectHook() = nullptr;
    EffectRuns().clear();
    Camera::s_GetRenderSettingsSkybox = m_PreviousSkyboxSeam;
    SetInsidePhysicsCallbacks(m_SavedGuard);
    // Goes backwards so that a material is destroyed before the shader it was made from. The
    // lookup by ID skips objects that a test has already destroyed.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* object = Object::LookupInstanceID(*it))
            DestroyObjectImmediate(object, true);
    RenderTexture::SetActive(nullptr);
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
        pool->Cleanup();
    CleanupRenderBufferManager();
    if (Shader* fallback = Shader::GetDefault())
        DestroySingleObject(fallback);
    Shader::Cleanup();
    // The slot gets its earlier mapper back first, so it does not point at the one destroyed in
    // the next line.
    SetGameManager(ManagerContext::kScriptMapper, m_PreviousMapper);
    DestroySingleObject(m_Mapper);
    DestroySingleObject(m_Manager);
    SetGameManager(ManagerContext::kRenderManager, m_PreviousManager);
    GetGraphicsCaps() = m_SavedCaps;
    if (m_OwnsScreenManager)
        ReleaseScreenManager();
    GetGlobalShaderKeywords().Reset();
    // Comes last because the clean-up above may still release surfaces, and those were allocated
    // by the recording device.
    SetGfxDevice(m_PreviousDevice);
}

// The game object is created inactive and activated once depth and clear flags are set, so the
// camera does not become active with default values.
Camera* CameraRenderTest::MakeCamera(const char* name, float depth)
{
    Orvex::GameObject* gameObject = MakeGameObject(name, false);
    Track(gameObject);
    AddVisibilityProbe(*gameObject);
    Camera* camera = static_cast<Camera*>(AddComponentUnchecked(*gameObject, kClassIDCamera, nullptr, nullptr));
    camera->SetDepth(depth);
    camera->SetClearFlags(Camera::kSolidColor);
    gameObject->Activate();
    return camera;
}

// Each queue gets a material of its own in the slot of the same index: {2000, 3000} makes one
// renderer with two slots, and an empty list leaves it without materials.
TestRenderer* CameraRenderTest::PlaceWithQueues(const char* name, const Vector3f& position, std::vector<int> queues)
{
    TestRenderer* renderer = Place(name, position).renderer;
    renderer->SetMaterialCount(int(queues.size()));
    for (size_t index = 0; index < queues.size(); ++index)
        renderer->SetMaterial(PPtr<Orvex::Material>(MakeMaterial(queues[index])), int(index));
    return renderer;
}

Shader* CameraRenderTest::MakeShader(const std::string& text)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(kClassIDShader, 0, kMemBaseObject, kCreateObjectDefault));
    shader->SetScript(text);
    // The ID is kept instead of the pointer, so TearDown can tell whether the object still exists.
    m_Objects.push_back(shader->GetInstanceID());
    return shader;
}

// Makes a new shader on every call, so no two materials share one. The shader is registered first
// and is therefore destroyed after its material.
Orvex::Material* CameraRenderTest::MakeMaterial(int queue)
{
    static const char kPlain[] = "Shader \"Plain\" { SubShader { Pass { } } }";
    Orvex::Material* material = Orvex::Material::CreateMaterial(MakeShader(kPlain), 0);
    material->SetCustomRenderQueue(queue);
    m_Objects.push_back(material->GetInstanceID());
    return material;
}

RenderTexture* CameraRenderTest::MakeRenderTexture(int width, int height)
{
    RenderTexture* texture =
        static_cast<RenderTexture*>(Object::Produce(kClassIDRenderTexture, 0, kMemBaseObject, kCreateObjectDefault));
    // Must come before the size, or the defaults would replace it.
    texture->Reset();
    texture->SetWidth(width);
    texture->SetHeight(height);
    m_Objects.push_back(texture->GetInstanceID());
    return texture;
}

// Copies the current table, adds or replaces one name and stores the whole table again, so that
// names mapped earlier are kept.
void CameraRenderTest::MapShaderName(Shader& shader, const std::string& name)
{
    ShaderTable table;
    table.m_ObjectToName = m_Mapper->GetShaders().GetObjectToName();
    table.m_ObjectToName[PPtr<Shader>(&shader)] = name;
    StoreShaderTable(*m_Mapper, table);
}

std::vector<std::string> CameraRenderTest::TakeLog()
{
    std::vector<std::string> log;
    // The swap hands over the lines and leaves the log empty, so the next call returns only what
    // was recorded after this one.
    log.swap(VisibilityLog());
    return log;
}
