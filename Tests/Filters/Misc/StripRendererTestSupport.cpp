/*
 * Builds the world that the strip renderer tests run in, takes it apart again, and helps them
 * compare type trees and read back drawn vertices. SetUp puts a manual clock, a recording device
 * and fresh managers in place of the current ones, and TearDown restores what was there. In
 * between, a test adds a renderer, steps game time with NextFrame, draws, and reads the result
 * with LastStrip. NextFrame and WorldToCamera go through pointers that SetUp fills, so neither can
 * be called before it.
 */
#include "Tests/Filters/Misc/StripRendererTestSupport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"

#include <cstring>

namespace
{
// Saves the slot's present manager, even a null one, before overwriting it; TearDown needs the
// pair to restore the slot.
template <class T> T* InstallManager(int slot, std::vector<std::pair<int, GameManager*>>& previous)
{
    previous.emplace_back(slot, GetGameManagerIfExists(slot));
    T* manager = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(slot, manager);
    return manager;
}
} // namespace

void ExpectTypeTreeRows(Object& object, const std::vector<TypeTreeRow>& rows)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    EXPECT_EQ(tree.m_Type, object.GetClassName());
    for (const TypeTreeRow& row : rows)
    {
        SCOPED_TRACE(row.path);
        const TypeTree* node = FindTypeTreeChild(tree, row.path);
        // A missing node ends the whole check, since a fatal assertion returns from this function;
        // later rows are then not compared, but the calling test goes on.
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Type, row.type);
        EXPECT_EQ(node->m_MetaFlag & ~int(kTransferAsVectorValueMask | kAnyChildUsesAlignBytesFlag), row.flags);
    }
}

std::vector<std::string> LastFieldNames(Object& object, size_t count)
{
    TypeTree tree;
    GenerateTypeTree(object, tree);
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // A tree with count fields or fewer is returned whole, which also keeps the iterator
    // arithmetic in range.
    if (names.size() > count)
        names.erase(names.begin(), names.end() - std::ptrdiff_t(count));
    return names;
}

void StripRendererTest::SetUp()
{
    InitializeRendererTests();
    // The manual clock is in place before the time manager exists, so that manager's first reading
    // already comes from it.
    m_ClockScope = new ScopedPlatformClock(m_Clock);
    m_Clock.SetTime(10.0);
    m_PreviousDevice = SetGfxDevice(&m_Device);
    m_RenderManager = InstallManager<RenderManager>(ManagerContext::kRenderManager, m_PreviousManagers);
    m_TimeManager = InstallManager<TimeManager>(ManagerContext::kTimeManager, m_PreviousManagers);
    m_TimeManager->AfterLoad(kAfterLoadDefault);
    m_DelayedCalls = InstallManager<DelayedCallManager>(ManagerContext::kDelayedCallManager, m_PreviousManagers);
    // Past the two special frames after a reset.
    NextFrame(0.0);
    NextFrame(0.0);

    Orvex::GameObject* cameraObject = MakeGameObject("Camera");
    Track(cameraObject);
    m_Camera = static_cast<Camera*>(AddComponentUnchecked(*cameraObject, kClassIDCamera, nullptr, nullptr));
    m_RenderManager->SetCurrentCamera(m_Camera);
    VisibilityLog().clear();
}

void StripRendererTest::TearDown()
{
    m_RenderManager->SetCurrentCamera(nullptr);
    SetWorldRunningForTests(true);
    for (auto it = m_PreviousManagers.rbegin(); it != m_PreviousManagers.rend(); ++it)
    {
        // The test's own manager is fetched before the slot is overwritten and destroyed only
        // afterwards, so the slot does not point at a destroyed object.
        GameManager* mine = GetGameManagerIfExists(it->first);
        SetGameManager(it->first, it->second);
        DestroySingleObject(mine);
    }
    m_PreviousManagers.clear();
    SetGfxDevice(m_PreviousDevice);
    delete m_ClockScope;
    m_ClockScope = nullptr;
}

Object* StripRendererTest::AddRendererOfClass(const char* name, ClassID classID, const Vector3f& position)
{
    Orvex::GameObject* gameObject = MakeGameObject(name, false);
    Track(gameObject);
    // The object is still inactive here, so the component is added and activated with its final
    // position.
    GetTransform(*gameObject).SetPosition(position);
    Object* renderer = AddComponentUnchecked(*gameObject, classID, nullptr, nullptr);
    gameObject->Activate();
    return renderer;
}

void StripRendererTest::NextFrame(double seconds)
{
    m_Clock.Advance(seconds);
    m_TimeManager->Update();
}

std::vector<StripVertex> StripRendererTest::LastStrip()
{
    const std::vector<RecordingDynamicVBO::Chunk>& chunks = m_Device.Chunks().chunks;
    if (chunks.empty())
        return {};
    const RecordingDynamicVBO::Chunk& chunk = chunks.back();
    // The division drops trailing bytes that do not fill a vertex, and the copy below uses the
    // same rounded size.
    std::vector<StripVertex> vertices(chunk.bytes.size() / sizeof(StripVertex));
    std::memcpy(static_cast<void*>(vertices.data()), chunk.bytes.data(), vertices.size() * sizeof(StripVertex));
    return vertices;
}

const Matrix4x4f& StripRendererTest::WorldToCamera() const
{
    return m_Camera->GetWorldToCameraMatrix();
}
