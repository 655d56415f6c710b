/*
 * Reads the default resources file and follows the built-in particle material to its shader and
 * texture by object ID. The shader text must parse without errors for both API codes, and the
 * texture's pixels must form a spot that fades outwards.
 */
#include "External/glimmer/Parser/GlimmerParser.h"
#include "Tests/Support/TestPaths.h"
#include "Runtime/GfxDevice/ShaderErrors.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace
{
// The pointer goes into data and is valid only as long as data is. Null means no object has that
// ID.
const nlohmann::json* FindObject(const nlohmann::json& data, int localID)
{
    for (const nlohmann::json& object : data.at("objects"))
        if (object.at("id") == localID)
            return &object;
    return nullptr;
}
} // namespace

// The built-in "Default-Particle.mat" (10301): its shader (203) draws texture
// times vertex colour, alpha blended, with a fixed-function pass that both
// devices take; its texture (10300) is a white spot whose alpha falls off
// from the middle.
TEST(DefaultParticleMaterial, ShaderParsesForBothDevicesAndTheTextureIsASpot)
{
    std::ifstream file(DefaultDataSourceFolder() + "/orvex default resources.json");
    const nlohmann::json data = nlohmann::json::parse(file);

    const nlohmann::json* material = FindObject(data, 10301);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->at("class"), "Material");
    EXPECT_EQ(material->at("fields").at("m_Shader"), 203);
    EXPECT_EQ(material->at("fields").at("m_SavedProperties").at("m_TexEnvs")[0][1].at("m_Texture"), 10300);

    const nlohmann::json* shader = FindObject(data, 203);
    ASSERT_NE(shader, nullptr);
    const std::string text = shader->at("fields").at("m_Script").get<std::string>();
    for (int apiCode : {8, 7})
    {
        // A fresh list each time, so errors of one pass don't show up in the other.
        ShaderErrors errors;
        EXPECT_NE(Glimmer::ParseShaderText(text.data(), text.size(), apiCode, errors), nullptr) << apiCode;
        EXPECT_TRUE(errors.GetErrors().empty()) << apiCode;
    }

    const nlohmann::json* texture = FindObject(data, 10300);
    ASSERT_NE(texture, nullptr);
    const nlohmann::json& fields = texture->at("fields");
    const int width = fields.at("m_Width");
    const int height = fields.at("m_Height");
    EXPECT_EQ(fields.at("m_TextureFormat"), 4);
    const std::vector<int> pixels = fields.at("image data").get<std::vector<int>>();
    // Four bytes per pixel; checked before the alpha lookup below indexes the list.
    ASSERT_EQ(pixels.size(), std::size_t(width * height * 4));
    auto alpha = [&](int x, int y) { return pixels[std::size_t((y * width + x) * 4 + 3)]; };
    EXPECT_GT(alpha(width / 2, height / 2), 240);
    EXPECT_EQ(alpha(0, 0), 0);
    // Halfway from the middle to the right edge the alpha must already be lower.
    EXPECT_GT(alpha(width / 2, height / 2), alpha(width / 2 + width / 4, height / 2));
    // The corner is fully transparent, but its first colour byte is still 255: the fade is in
    // alpha alone.
    EXPECT_EQ(pixels[0], 255);
}
