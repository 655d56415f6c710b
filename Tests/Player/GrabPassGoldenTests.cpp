// Grab passes in the running player, headless on the OpenGL ES 2.0 device
// with a 160 × 120 screen: two lit cubes and, in front of them, quads whose
// shader grabs what the camera drew so far and draws it inverted (test data
// folder GrabPass). Screenshots against golden images, and the temporary
// pool the grab textures come from, frame by frame.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/Screenshot.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int kShotFrame = 4;
// The grab quads are switched off here; the pool's expiry (16 frames without
// a request) then destroys the free texture well before the last frame.
constexpr int kHideFrame = 60;
constexpr int kGrabFrames = 100;

enum class Scene
{
    // The one quad of the default grab texture.
    kDefaultGrab,
    // The two overlapping quads of one named grab.
    kSharedGrab,
    // The default grab with the temporary pool's slot emptied again.
    kNoTempBuffer,
};

Scene gScene = Scene::kDefaultGrab;
bool gSwitched = false;
std::string gGrabDocuments;
int gGrabRenderer = -1;
// Textures in the pool (lent and free) before each frame, and how many it
// ever made.
std::vector<int> gHeld;
int gMade = 0;

void SetActive(const char* name, bool active)
{
    Orvex::GameObject* object = FindGameObject(name);
    ASSERT_NE(object, nullptr) << name;
    if (active)
        object->Activate();
    else
        object->Deactivate(Orvex::kNormalDeactivate);
}

void FollowFrame(int frame)
{
    if (!gSwitched && FindGameObject("Grab Quad") != nullptr)
    {
        gSwitched = true;
        if (gScene == Scene::kSharedGrab)
        {
            SetActive("Grab Quad", false);
            SetActive("Shared Grab Left", true);
            SetActive("Shared Grab Right", true);
        }
        if (gScene == Scene::kNoTempBuffer)
            Glimmer::GetGlimmerSeams().getTempBuffer = nullptr;
    }
    if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
    {
        gHeld.push_back(pool->GetFreeCount() + pool->GetTakenCount());
        gMade = pool->GetTempBufferCounter();
    }
    if (frame == kShotFrame)
    {
        gGrabDocuments = GetDocumentsDirectory();
        if (GfxDevice* device = GetGfxDevicePtr())
            gGrabRenderer = device->GetRenderer();
        QueueScreenshot("grab.png", 0);
    }
    if (frame == kHideFrame)
        for (const char* name : {"Grab Quad", "Shared Grab Left", "Shared Grab Right"})
            if (Orvex::GameObject* object = FindGameObject(name); object != nullptr && object->IsActive())
                object->Deactivate(Orvex::kNormalDeactivate);
}

// Runs the scene and answers its screenshot; the log stays empty.
DecodedPNG RunScene(Scene scene, int frames)
{
    gScene = scene;
    InjectSmallPortraitScreen();
    AppController::SetFrameHook(&FollowFrame);
    ErrorLog log;
    const std::string output = RunDataHeadless(TestDataFolder("GrabPass"), frames);
    EXPECT_EQ(output.find("GLSL"), std::string::npos) << output;
    EXPECT_TRUE(log.Entries().empty()) << log.Text();
    EXPECT_EQ(gGrabRenderer, kGfxRendererOpenGLES20Mobile);
    DecodedPNG shot;
    EXPECT_TRUE(shot.Read(gGrabDocuments + "/grab.png"));
    EXPECT_EQ(shot.image.GetWidth(), 160);
    EXPECT_EQ(shot.image.GetHeight(), 120);
    return shot;
}

// The clear colour (0.25, 0.25, 0.3) and its inverse.
const std::vector<int> kBackground = {64, 64, 77};
const std::vector<int> kInvertedBackground = {191, 191, 178};

// Within the surface's 16-bit (5-6-5) colour steps of expected.
bool Near(const std::vector<int>& actual, const std::vector<int>& expected)
{
    for (size_t channel = 0; channel < 3; ++channel)
        if (std::abs(actual[channel] - expected[channel]) > 4)
            return false;
    return true;
}

// The launch draws on the square surface before the landscape one: a grab
// texture of each size is made once and then taken and given back every
// frame. The pool's expiry destroys the first once the surface turned, and
// the second once the quads are off.
void ExpectOnePoolTexturePerSurfaceSize()
{
    ASSERT_EQ(gHeld.size(), size_t(kGrabFrames));
    EXPECT_EQ(gMade, 2);
    EXPECT_EQ(*std::max_element(gHeld.begin(), gHeld.end()), 2);
    EXPECT_EQ(gHeld[kHideFrame], 1);
    EXPECT_EQ(gHeld.back(), 0);
}

// The screen's centre lies between the cubes, under every grab quad.
constexpr int kCentreX = 80;
constexpr int kCentreY = 60;

TEST(GrabPassGoldenTest, AQuadDrawsWhatTheCameraDrewSoFarInvertedFromOneReusedPoolTexture)
{
    RunInFreshProcess(
        []
        {
            const DecodedPNG shot = RunScene(Scene::kDefaultGrab, kGrabFrames);
            EXPECT_PRED2(Near, shot.At(kCentreX, kCentreY), kInvertedBackground);
            EXPECT_PRED2(Near, shot.At(2, 2), kBackground);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Player", "GrabPass-Inverted", shot.image));

            ExpectOnePoolTexturePerSurfaceSize();
        });
}

TEST(GrabPassGoldenTest, TwoQuadsOfOneNamedGrabDrawTheSameGrab)
{
    RunInFreshProcess(
        []
        {
            const DecodedPNG shot = RunScene(Scene::kSharedGrab, kGrabFrames);
            // Where the quads overlap the second draws the grab the first
            // took, not the first quad's inverted picture.
            EXPECT_PRED2(Near, shot.At(kCentreX, kCentreY), kInvertedBackground);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Player", "GrabPass-Shared", shot.image));
            ExpectOnePoolTexturePerSurfaceSize();
        });
}

// What the start-up's grab slots give: emptied again, the grab takes no
// texture and the quad samples the default texture instead of the picture.
TEST(GrabPassGoldenTest, WithoutThePoolSlotTheQuadShowsNoGrab)
{
    RunInFreshProcess(
        []
        {
            const DecodedPNG shot = RunScene(Scene::kNoTempBuffer, kShotFrame + 2);
            EXPECT_FALSE(Near(shot.At(kCentreX, kCentreY), kInvertedBackground));
            EXPECT_EQ(gMade, 0);
        });
}
} // namespace
