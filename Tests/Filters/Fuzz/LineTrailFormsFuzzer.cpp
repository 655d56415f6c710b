// Reads arbitrary bytes as the stored form of a line renderer or of a trail
// renderer on an active game object, then runs what follows a load: the
// after-load step, one end-of-frame update pass and one draw through the
// current camera on the null device, so that every stored point count,
// width and colour reaches the strip builder. A crash, hang or out-of-bounds
// access is a fault, and so is a record that does not write back what it
// read again.
//
// Layout of an input: byte 0 picks the form (bit 0 clear: line, set: trail)
// and the feeding (bit 2 clear: the rest is the record; set: the rest, after
// two bytes giving a position, is laid over a sample record of the form
// there, so that the damage lands inside a well-formed record).

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceNull.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Filters/Support/RendererTestSupport.h"
#include "Tests/Support/StoredForms.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
std::vector<UInt8> gSamples[2];

template <class T> T* Install(int slot)
{
    T* manager = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(slot, manager);
    return manager;
}

Renderer* AddStripRenderer(Orvex::GameObject& gameObject, int form)
{
    const ClassID classID = form == 0 ? kClassIDLineRenderer : kClassIDTrailRenderer;
    return static_cast<Renderer*>(AddComponentUnchecked(gameObject, classID, nullptr, nullptr));
}

std::vector<UInt8> MakeSample(int form)
{
    Orvex::GameObject* gameObject = MakeGameObject("Sample");
    Renderer* renderer = AddStripRenderer(*gameObject, form);
    if (LineRenderer* line = dynamic_cast<LineRenderer*>(renderer))
    {
        line->SetVertexCount(3);
        line->SetPosition(1, Vector3f(1.0F, 2.0F, 3.0F));
        line->SetWidth(0.5F, 0.25F);
    }
    else if (TrailRenderer* trail = dynamic_cast<TrailRenderer*>(renderer))
        trail->SetAutodestruct(true);
    std::vector<UInt8> sample = WriteStoredForm(*renderer);
    DestroyObjectImmediate(gameObject, false);
    return sample;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The engine's log writes every entry to standard output; the fuzzer
    // reports on standard error.
    std::freopen("/dev/null", "w", stdout);
    SetGfxDevice(new GfxDeviceNull());
    InitializeRendererTests();
    RenderManager* renderManager = Install<RenderManager>(ManagerContext::kRenderManager);
    Install<TimeManager>(ManagerContext::kTimeManager)->AfterLoad(kAfterLoadDefault);
    Install<DelayedCallManager>(ManagerContext::kDelayedCallManager);
    Orvex::GameObject* cameraObject = MakeGameObject("Camera");
    GetTransform(*cameraObject).SetPosition(Vector3f(0.0F, 0.0F, -10.0F));
    renderManager->SetCurrentCamera(
        static_cast<Camera*>(AddComponentUnchecked(*cameraObject, kClassIDCamera, nullptr, nullptr)));
    for (int form = 0; form < 2; ++form)
        gSamples[form] = MakeSample(form);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const int form = data[0] & 1;
    std::vector<UInt8> record;
    if (!RecordFromFuzzInput(data, size, (data[0] & 4) != 0, gSamples[form], record))
        return 0;

    Orvex::GameObject* gameObject = MakeGameObject("Strip");
    Renderer* renderer = AddStripRenderer(*gameObject, form);
    ReadStoredForm(*renderer, record);
    renderer->SetGameObjectInternal(gameObject);
    renderer->AfterLoad(kAfterLoadFromDisk);
    Renderer::UpdateAllRenderers();
    const ChannelBinding channels;
    renderer->Render(0, &channels);
    renderer->GetWorldAABB();

    const std::vector<UInt8> first = WriteStoredForm(*renderer);
    Renderer* again = AddStripRenderer(*gameObject, form);
    ReadStoredForm(*again, first);
    again->SetGameObjectInternal(gameObject);
    if (WriteStoredForm(*again) != first)
        __builtin_trap();
    DestroyObjectImmediate(gameObject, false);
    return 0;
}
