#pragma once

// The fixture of the line and trail renderer tests: the renderer test
// classes and handlers, a level scene, a recording null device, a render
// manager whose current camera stands at the origin looking along +z, a time
// manager on a manual clock and a delayed-call manager.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Tests/Filters/Support/RecordingDynamicVBO.h"
#include "Tests/Filters/Support/RendererTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

class Camera;
class DelayedCallManager;
class GameManager;
class GfxDevice;
class RenderManager;
class TimeManager;

// One node of a type tree: its dotted path, type name and meta flags
// (without the vector-value and alignment bits).
struct TypeTreeRow
{
    const char* path;
    const char* type;
    int flags;
};
void ExpectTypeTreeRows(Object& object, const std::vector<TypeTreeRow>& rows);
// The names of the type tree's last count top-level fields, in order.
std::vector<std::string> LastFieldNames(Object& object, size_t count);

// Bit for bit.
inline bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(float) * 16) == 0;
}

class StripRendererTest : public testing::Test, public SceneTestBase
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new active game object (tracked) with a Transform at position and a
    // component of classID.
    template <class T> T* AddRenderer(const char* name, const Vector3f& position = Vector3f(0.0F, 0.0F, 0.0F))
    {
        return static_cast<T*>(AddRendererOfClass(name, T::GetClassIDStatic(), position));
    }
    Object* AddRendererOfClass(const char* name, ClassID classID, const Vector3f& position);
    // One frame of game time: the clock advances by seconds and the time
    // manager updates.
    void NextFrame(double seconds);
    // The strip vertices of the last drawn chunk.
    std::vector<StripVertex> LastStrip();
    // The world-to-camera matrix of the current camera.
    const Matrix4x4f& WorldToCamera() const;

    ChunkRecordingDevice m_Device;
    GfxDevice* m_PreviousDevice = nullptr;
    Camera* m_Camera = nullptr;
    RenderManager* m_RenderManager = nullptr;
    TimeManager* m_TimeManager = nullptr;
    DelayedCallManager* m_DelayedCalls = nullptr;
    std::vector<std::pair<int, GameManager*>> m_PreviousManagers;
    ManualPlatformClock m_Clock;
    ScopedPlatformClock* m_ClockScope = nullptr;
};
