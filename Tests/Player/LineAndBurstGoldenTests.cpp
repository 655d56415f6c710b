// A C# script in the running player (test data folder LineAndBurst),
// headless with a 160 × 120 screen on a manual clock: it bends a line
// renderer's points into an arc every frame and fires one burst of a legacy
// emitter at frame 10; a frame later the line and the burst are read
// natively and shot on the OpenGL ES 2.0 device.

#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int kArcShotFrame = 14;

std::string gArcDocuments;
int gArcRenderer = -1;
size_t gLinePoints = 0;
size_t gParticles = 0;
// The line's last point at the shot: it moves every frame.
Vector3f gLineEnd;

void CheckAndShootArc(int frame)
{
    if (frame != kArcShotFrame)
        return;
    if (Orvex::GameObject* aim = FindGameObject("Aim"))
        if (auto* line = static_cast<LineRenderer*>(aim->FindComponent(kClassIDLineRenderer)))
        {
            gLinePoints = line->GetPositions().size();
            if (gLinePoints != 0)
                gLineEnd = line->GetPositions().back();
        }
    if (Orvex::GameObject* burst = FindGameObject("Burst"))
        if (auto* emitter = static_cast<ParticleEmitter*>(burst->FindComponent(kClassIDParticleEmitter)))
            gParticles = emitter->GetParticles().size();
    gArcDocuments = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gArcRenderer = device->GetRenderer();
    QueueScreenshot("line-and-burst.png", 0);
}

TEST(LineAndBurstGoldenTest, AScriptsArcAndBurstAreDrawn)
{
    RunInFreshProcess(
        []
        {
            // Game time from whole display ticks: the particles stand where
            // they stand on every machine.
            ManualPlatformClock clock;
            ScopedPlatformClock installed(clock);
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&CheckAndShootArc);
            ErrorLog log;
            const std::string output = RunDataHeadless(TestDataFolder("LineAndBurst"), kArcShotFrame + 2);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(gArcRenderer, kGfxRendererOpenGLES20Mobile);
            EXPECT_NE(output.find("burst at frame 10\n"), std::string::npos) << output;
            EXPECT_EQ(gLinePoints, 16u);
            EXPECT_GT(gLineEnd.y, -0.4F);
            EXPECT_EQ(gParticles, 40u);

            DecodedPNG shot;
            ASSERT_TRUE(shot.Read(gArcDocuments + "/line-and-burst.png"));
            EXPECT_EQ(shot.image.GetWidth(), 160);
            EXPECT_EQ(shot.image.GetHeight(), 120);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Player", "LineAndBurst", shot.image));
        });
}
} // namespace
