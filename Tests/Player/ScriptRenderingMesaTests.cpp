// Renderers, materials and the ambient light driven from C# in the running
// player (test data folder ScriptRendering), headless on Mesa with a 160 × 120
// screen: a script's step runs before each chosen frame, and the frames shot
// are read back pixel by pixel at the cubes' centres.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/RuntimeOwnedBlocks.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"

#include <gtest/gtest.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// The script's cubes exist from this frame on; step n runs before frame
// kFirstStepFrame + n - 1.
constexpr int kFirstStepFrame = 3;
constexpr int kSteps = 6;

std::string gShotFolder;
int gShotRenderer = -1;
std::vector<std::string> gStepLines;
// The instance ID in the renderer slot of the cube given the dead material,
// and whether that slot resolves to nothing.
InstanceID gMissingSlot = 0;
bool gMissingSlotResolves = true;

// The screenshot queued at a step, by step. A shot is taken when the last
// frame drawn is presented, at the start of the next frame: it shows the
// frame drawn after the step before. So: before the changes of step 3,
// after them, and with the hidden cube shown again.
const std::map<int, const char*> kShots = {{3, "before.png"}, {4, "after.png"}, {6, "back.png"}};

std::string RunStep(int step)
{
    MonoClass* stage = GetMonoManager().FindClassInAssembly("ScriptRenderingScripts.dll", "", "RenderingStage");
    MonoMethod* method = stage != nullptr ? mono_class_get_method_from_name(stage, "Step", 1) : nullptr;
    if (method == nullptr)
        return "no step method";
    void* arguments[] = {&step};
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
    if (exception != nullptr || result == nullptr)
        return "raised";
    char* utf8 = TakeRuntimeResult(mono_string_to_utf8(reinterpret_cast<MonoString*>(result)));
    const std::string line = utf8;
    mono_free(utf8);
    return line;
}

void StepAndShoot(int frame)
{
    const int step = frame - kFirstStepFrame + 1;
    if (step < 1 || step > kSteps)
        return;
    gStepLines.push_back(RunStep(step));
    if (step == 1)
        if (Orvex::GameObject* missing = FindGameObject("Missing"))
            if (auto* renderer = static_cast<Renderer*>(missing->FindComponent(kClassIDRenderer)))
            {
                gMissingSlot = renderer->GetMaterial(0).GetInstanceID();
                gMissingSlotResolves = static_cast<Orvex::Material*>(renderer->GetMaterial(0)) != nullptr;
            }
    const auto shot = kShots.find(step);
    if (shot == kShots.end())
        return;
    gShotFolder = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gShotRenderer = device->GetRenderer();
    QueueScreenshot(shot->second, 0);
}

// The cubes' front-face centres on the screen (camera 6 units back, 60°
// field of view: 18.9 pixels a unit at the front faces), y from the bottom.
struct Spot
{
    int x, y;
};
constexpr Spot kLit{33, 83}, kShy{80, 83}, kOwn{127, 83}, kMissing{33, 32}, kBlank{80, 32};
// Where the two flat cubes drawn whatever the depth overlap, and each alone.
constexpr Spot kOverlap{127, 32}, kRedAlone{116, 32}, kBlueAlone{138, 32};
// A corner no cube reaches: the camera's clear colour as the surface keeps it.
constexpr Spot kCorner{2, 2};
const std::vector<int> kRed = {255, 0, 0}, kBlue = {0, 0, 255}, kMagenta = {255, 0, 255};

TEST(ScriptRenderingMesaTest, RenderersMaterialsAndTheAmbientLightSetFromCSharpShowInTheFrames)
{
    RunInFreshProcess(
        []
        {
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&StepAndShoot);
            ErrorLog log;
            RunDataHeadless(TestDataFolder("ScriptRendering"), kFirstStepFrame + kSteps + 1);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(gShotRenderer, kGfxRendererOpenGLES20Mobile);
            // isVisible: seen while drawn, gone the frame after the renderer
            // is disabled, back the frame after it is enabled again.
            const std::vector<std::string> steps = {"dead material null", "visible True", "disabled",
                                                    "visible False", "visible True", ""};
            EXPECT_EQ(gStepLines, steps);
            // The destroyed material stays in the slot by its ID.
            EXPECT_NE(gMissingSlot, 0);
            EXPECT_FALSE(gMissingSlotResolves);

            DecodedPNG before, after, back;
            ASSERT_TRUE(before.Read(gShotFolder + "/before.png"));
            ASSERT_TRUE(after.Read(gShotFolder + "/after.png"));
            ASSERT_TRUE(back.Read(gShotFolder + "/back.png"));
            const auto at = [](const DecodedPNG& shot, Spot spot) { return shot.At(spot.x, spot.y); };

            // The renderer's own copy is drawn, green; the shared material
            // the other cubes draw with is untouched.
            const std::vector<int> own = at(before, kOwn);
            EXPECT_GT(own[1], 2 * own[0]);
            EXPECT_GT(own[1], 2 * own[2]);
            const std::vector<int> shared = at(before, kLit);
            EXPECT_LT(std::abs(shared[1] - shared[0]), 10);

            // The dead material draws as a missing one: as an empty slot does.
            EXPECT_EQ(at(before, kMissing), at(before, kBlank));
            EXPECT_EQ(at(before, kMissing), kMagenta);

            // The ambient light: more red and green on the lit cube, no blue.
            const std::vector<int> lit = at(after, kLit);
            EXPECT_GT(lit[0], shared[0] + 20);
            EXPECT_GT(lit[1], shared[1] + 10);
            EXPECT_LE(lit[2], shared[2]);

            // The hidden cube is not drawn, then drawn as lit as its
            // neighbour.
            EXPECT_NE(at(before, kShy), at(before, kCorner));
            EXPECT_EQ(at(after, kShy), at(after, kCorner));
            EXPECT_EQ(at(back, kShy), at(back, kLit));

            // The queue decides which flat cube is drawn last: red while its
            // queue is above blue's, blue once blue's is higher.
            EXPECT_EQ(at(before, kOverlap), kRed);
            EXPECT_EQ(at(after, kOverlap), kBlue);
            for (const DecodedPNG* shot : {&before, &after})
            {
                EXPECT_EQ(at(*shot, kRedAlone), kRed);
                EXPECT_EQ(at(*shot, kBlueAlone), kBlue);
            }
        });
}
} // namespace
