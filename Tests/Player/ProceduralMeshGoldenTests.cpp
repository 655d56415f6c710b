// A mesh a C# script builds from nothing every frame in the running player
// (test data folder ProceduralMesh), headless with a 160 × 120 screen: a strip
// of six quads with vertex colours and the script's own bounds, read natively
// and shot on the OpenGL ES 2.0 device.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/Screenshot.h"
#include "Tests/Player/HeadlessPlayer.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
constexpr int kStripCheckFrame = 3;

std::string gStripDocuments;
int gStripRenderer = -1;
// "<vertices> <triangle indices> <colours or not> <bounds the script set or
// not>", of the strip's mesh when the frame hook looked.
std::string gStrip;

bool NearlyEqual(const Vector3f& a, const Vector3f& b)
{
    return std::abs(a.x - b.x) < 1e-5F && std::abs(a.y - b.y) < 1e-5F && std::abs(a.z - b.z) < 1e-5F;
}

void DescribeStrip()
{
    Orvex::GameObject* strip = FindGameObject("Strip");
    auto* filter = strip != nullptr ? static_cast<MeshFilter*>(strip->FindComponent(kClassIDMeshFilter)) : nullptr;
    Mesh* mesh = filter != nullptr ? static_cast<Mesh*>(filter->GetSharedMesh()) : nullptr;
    if (mesh == nullptr)
    {
        gStrip = "no mesh";
        return;
    }
    TriangleIndices32 triangles;
    mesh->GetAllTriangles(triangles);
    const bool coloured = (mesh->GetAvailableChannels() & (1U << kShaderChannelColor)) != 0;
    // Wider and deeper than the vertices: the script's box, not one made
    // from the positions.
    const AABB& bounds = mesh->GetLocalAABB();
    const bool ownBounds =
        NearlyEqual(bounds.GetCenter(), Vector3f(0.0F, 0.0F, 0.0F)) && NearlyEqual(bounds.GetExtent(), Vector3f(1.2F, 0.65F, 0.1F));
    gStrip = std::to_string(mesh->GetVertexCount()) + " " + std::to_string(triangles.size()) +
             (coloured ? " colours" : " no colours") + (ownBounds ? " own bounds" : " other bounds");
}

void CheckAndShootStrip(int frame)
{
    if (frame != kStripCheckFrame)
        return;
    DescribeStrip();
    gStripDocuments = GetDocumentsDirectory();
    if (GfxDevice* device = GetGfxDevicePtr())
        gStripRenderer = device->GetRenderer();
    QueueScreenshot("strip.png", 0);
}

TEST(ProceduralMeshGoldenTest, AStripAScriptBuildsEveryFrameIsDrawnWithItsColours)
{
    RunInFreshProcess(
        []
        {
            InjectSmallPortraitScreen();
            AppController::SetFrameHook(&CheckAndShootStrip);
            ErrorLog log;
            const std::string output = RunDataHeadless(TestDataFolder("ProceduralMesh"), kStripCheckFrame + 2);
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
            EXPECT_EQ(gStripRenderer, kGfxRendererOpenGLES20Mobile);
            // Built again on every frame, the one shot included.
            EXPECT_NE(output.find("strip built " + std::to_string(kStripCheckFrame) + " times\n"), std::string::npos)
                << output;
            EXPECT_EQ(gStrip, "14 36 colours own bounds");

            DecodedPNG shot;
            ASSERT_TRUE(shot.Read(gStripDocuments + "/strip.png"));
            EXPECT_EQ(shot.image.GetWidth(), 160);
            EXPECT_EQ(shot.image.GetHeight(), 120);
            EXPECT_TRUE(GoldenImage::MatchesGolden("Player", "ProceduralStrip", shot.image));
        });
}
} // namespace
