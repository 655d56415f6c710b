// A camera's frame as scripts see it: the messages of a camera render and the
// render manager's OnRenderObject list, with behaviours of the test scripts
// in a running player.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// A behaviour that disables itself in OnRenderObject leaves the list while
// it is handled; the one after it is still called, and only that one from
// the next frame on.
TEST(ScriptCameraTest, ACameraFrameSendsItsMessagesThenOnRenderObject)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& eye = MakeGameObject("Eye");
            AddComponentUnchecked(eye, kClassIDCamera, nullptr, nullptr);
            AddScript(eye, "RenderObjectQuitter");
            AddScript(eye, "CameraProbe");
            TakeJournal();
            GetRenderManager().RenderOffscreenCameras();
            GetRenderManager().RenderCameras();
            EXPECT_EQ(TakeJournal(), "Probe.OnPreCull Probe.OnPreRender Probe.OnPostRender Quitter.OnRenderObject "
                                     "Probe.OnRenderObject");
            GetRenderManager().RenderCameras();
            EXPECT_EQ(TakeJournal(), "Probe.OnPreCull Probe.OnPreRender Probe.OnPostRender Probe.OnRenderObject");
        });
}
} // namespace
