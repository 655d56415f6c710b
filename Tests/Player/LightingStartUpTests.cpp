// The lighting managers in a running player: the built-in textures are made
// by the graphics start-up before any level's render settings run AfterLoad,
// and cookieless spot lights find the soft cookie of the default data's
// built-in resources file.

#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST(LightingStartUpTest, BuiltinTexturesExistBeforeTheFirstLevelsRenderSettingsLoad)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            RenderSettings* settings = GetRenderSettingsPtr();
            ASSERT_NE(settings, nullptr);
            ASSERT_NE(GetLightmapSettingsPtr(), nullptr);
            Texture2D* attenuation = GetAttenuationTexture();
            ASSERT_NE(attenuation, nullptr);
            // The level's render settings bound it in their AfterLoad.
            const Glimmer::TexEnv* bound =
                Glimmer::GetGlobalProperties()->FindTexEnv(FastPropertyName("_LightTextureB0"));
            ASSERT_NE(bound, nullptr);
            EXPECT_EQ(bound->GetTextureID(), attenuation->GetTextureID());
            // Made once: a second start-up step changes nothing.
            InitializeBuiltinTextures();
            EXPECT_EQ(GetAttenuationTexture(), attenuation);
        });
}

TEST(LightingStartUpTest, CookielessSpotLightsBindTheBuiltinSoftCookie)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(DefaultDataFolder()));
            std::vector<Light*> spots;
            for (const char* name : {"Spot A", "Spot B"})
            {
                Orvex::GameObject& gameObject = CreateGameObject(name, {"Transform", "Light"});
                Light* light = static_cast<Light*>(gameObject.FindComponent(kClassIDLight));
                ASSERT_NE(light, nullptr);
                light->SetType(kLightSpot);
                light->UpdateLightTexture();
                spots.push_back(light);
            }
            Texture* cookie = spots[0]->GetLightTexture();
            ASSERT_NE(cookie, nullptr);
            EXPECT_EQ(spots[1]->GetLightTexture().GetInstanceID(), cookie->GetInstanceID());
            EXPECT_EQ(cookie->GetClassID(), kClassIDTexture2D);
            EXPECT_STREQ(cookie->GetName(), "Soft");
            EXPECT_EQ(cookie->GetDataWidth(), cookie->GetDataHeight());
            EXPECT_EQ(GetRenderSettings().GetDefaultSpotCookie(), cookie);
        });
}
} // namespace
