// The player's own start-up fills the slots through which the shader library,
// render textures and primitives reach the engine: grab passes, default
// textures, global textures and the primitives' material. Nothing here
// installs a stand-in; the frame hook only looks.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Tests/Player/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
std::map<std::string, bool> gFilled;

void RecordSlots(int frame)
{
    if (frame != 0)
        return;
    const Glimmer::GlimmerSeams& glimmer = Glimmer::GetGlimmerSeams();
    gFilled = {
        {"getBuiltinDefaultTextureID", glimmer.getBuiltinDefaultTextureID != nullptr},
        {"isRenderTextureEnabled", glimmer.isRenderTextureEnabled != nullptr},
        {"getRenderTextureCount", glimmer.getRenderTextureCount != nullptr},
        {"getTempBuffer", glimmer.getTempBuffer != nullptr},
        {"releaseTempBuffer", glimmer.releaseTempBuffer != nullptr},
        {"getRenderTextureSize", glimmer.getRenderTextureSize != nullptr},
        {"grabPixels", glimmer.grabPixels != nullptr},
        {"setFlipOffset", glimmer.setFlipOffset != nullptr},
        {"setFilterMode", glimmer.setFilterMode != nullptr},
        {"asBindableTexture", glimmer.asBindableTexture != nullptr},
        {"setGlobalTexture", GetRenderTextureSeams().setGlobalTexture != nullptr},
        {"setSharedMesh", GetPrimitiveResourceSeams().setSharedMesh != nullptr},
        {"setMaterial", GetPrimitiveResourceSeams().setMaterial != nullptr},
    };
}
} // namespace

TEST(RenderingSlotsStartUpTest, ThePlayersStartUpFillsEveryRenderingSlot)
{
    RunInFreshProcess(
        []
        {
            AppController::SetFrameHook(&RecordSlots);
            RunDefaultDataHeadless(2);
            ASSERT_EQ(gFilled.size(), 13u);
            for (const auto& [slot, filled] : gFilled)
                EXPECT_TRUE(filled) << slot;
        });
}
