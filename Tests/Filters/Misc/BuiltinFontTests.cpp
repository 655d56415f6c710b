// The built-in font of the default data folder the build makes, loaded through
// the built-in resources as the player loads it, checked against the glyph
// pictures of its description.

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextLayoutGenerator.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/TestPaths.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace
{
// The description's glyph pictures by code: rows top to bottom.
std::map<int, std::vector<std::string>> DescribedGlyphs()
{
    std::ifstream file(DefaultDataSourceFolder() + "/orvex default resources.json");
    const nlohmann::json data = nlohmann::json::parse(file);
    std::map<int, std::vector<std::string>> glyphs;
    for (const nlohmann::json& object : data.at("objects"))
    {
        if (object.at("id") != 10102)
            continue;
        for (const nlohmann::json& character : object.at("glyphs").at("characters"))
        {
            const nlohmann::json& code = character.at("code");
            const int value = code.is_string() ? int(code.get<std::string>()[0]) : code.get<int>();
            glyphs[value] = character.at("rows").get<std::vector<std::string>>();
        }
    }
    return glyphs;
}

class BuiltinFontTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        StartResources();
    }
    void TearDown() override
    {
        StopResources();
        FontTest::TearDown();
    }

    // A persistent manager that finds the built-in resources in the default
    // data folder, as the player's start-up sets it up.
    void StartResources()
    {
        m_Manager = new PathNamePersistentManager(0, 2);
        m_Manager->SetPathRemap("library/orvex default resources", DefaultDataFolder() + "/orvex default resources");
        GetBuiltinResourceManager().InitializeResources();
    }
    // Every loaded resource destroyed, then the manager, as engine clean-up
    // leaves them.
    void StopResources()
    {
        for (const BuiltinResourceManager::Resource& resource : GetBuiltinResourceManager().GetResources())
            DestroySingleObject(Object::LookupInstanceID(resource.instanceID));
        delete m_Manager;
        m_Manager = nullptr;
    }
    Object* Resource(ClassID classID, const char* name)
    {
        return GetBuiltinResourceManager().GetResource(classID, name);
    }

    PathNamePersistentManager* m_Manager = nullptr;
};

TEST_F(BuiltinFontTest, IsATableFontOfThePrintableAsciiCodes)
{
    FontLog log;
    Font* font = ObjectAsClass<Font>(Resource(kClassIDFont, kBuiltinFontName));
    ASSERT_NE(font, nullptr);
    EXPECT_FALSE(font->IsGridFont());
    EXPECT_FALSE(font->IsDynamicFont());
    EXPECT_GT(font->GetScaledLineSpacing(0), 0.0F);

    auto* texture = ObjectAsClass<Texture2D>(font->GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture, Resource(kClassIDTexture2D, kBuiltinFontName));
    EXPECT_EQ(texture->GetTextureFormat(), kTexFormatAlpha8);
    Orvex::Material* material = font->GetMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, Resource(kClassIDMaterial, kBuiltinFontName));
    EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), texture);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetShader(), Resource(kClassIDShader, "Font.shader"));

    // The texture's pixels as the device received them.
    const FullUpload* upload = nullptr;
    for (const FullUpload& candidate : m_Device.fullUploads)
        upload = candidate.texture == texture->GetTextureID() ? &candidate : upload;
    ASSERT_NE(upload, nullptr);
    const int width = upload->width;
    const int height = upload->height;
    ASSERT_GE(upload->pixels.size(), std::size_t(width) * std::size_t(height));

    // Every printable code has its record; the quad hangs down from the pen's
    // line and its picture, read back through the uv, is the described one
    // (the picture's top row at the rectangle's top, higher v).
    const std::map<int, std::vector<std::string>> described = DescribedGlyphs();
    for (int code = 32; code <= 126; ++code)
    {
        const CharacterInfo* glyph = font->FindGlyphRecord(font->ToGlyphIndex(unsigned(code)), 0, 0);
        ASSERT_NE(glyph, nullptr) << code;
        EXPECT_GT(font->GetGlyphAdvance(unsigned(code), 0, 0), 0.0F) << code;
        EXPECT_LT(glyph->vert.height, 0.0F) << code;
        EXPECT_GE(glyph->uv.x, 0.0F) << code;
        EXPECT_GE(glyph->uv.y, 0.0F) << code;
        EXPECT_LE(glyph->uv.x + glyph->uv.width, 1.0F) << code;
        EXPECT_LE(glyph->uv.y + glyph->uv.height, 1.0F) << code;
        ASSERT_EQ(described.count(code), 1U) << code;
        const std::vector<std::string>& rows = described.at(code);
        ASSERT_EQ(int(rows.empty() ? 0 : rows.front().size()), int(glyph->vert.width)) << code;
        const int left = int(glyph->uv.x * float(width) + 0.5F);
        const int top = int((glyph->uv.y + glyph->uv.height) * float(height) + 0.5F) - 1;
        for (std::size_t row = 0; row < rows.size(); ++row)
            for (std::size_t column = 0; column < rows[row].size(); ++column)
            {
                const UInt8 texel =
                    upload->pixels[std::size_t(top - int(row)) * std::size_t(width) + std::size_t(left) + column];
                EXPECT_EQ(texel, rows[row][column] == '#' ? 255 : 0) << code << " " << row << " " << column;
            }
    }

    // Codes it lacks answer nothing.
    for (unsigned code : {0U, 31U, 127U, 0xE9U, 0x263AU})
    {
        Rectf vert(1, 1, 1, 1);
        Rectf uv(1, 1, 1, 1);
        bool flipped = true;
        font->LookupGlyph(code, 0, 0, vert, uv, flipped);
        EXPECT_EQ(vert, Rectf()) << code;
        EXPECT_EQ(uv, Rectf()) << code;
        EXPECT_FLOAT_EQ(font->GetGlyphAdvance(code, 0, 0), 0.0F) << code;
    }
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(BuiltinFontTest, GeneratorsWithoutAFontUseItAcrossARestart)
{
    Font* builtin = ObjectAsClass<Font>(Resource(kClassIDFont, kBuiltinFontName));
    ASSERT_NE(builtin, nullptr);
    TextLayoutGenerator generator;
    EXPECT_EQ(generator.GetFont(), builtin);
    generator.SetFont(nullptr);
    EXPECT_EQ(generator.GetFont(), builtin);

    generator.SetText("Hi!");
    TextVertex vertices[12];
    UInt16 indices[18];
    int vertexCount = 0;
    int indexCount = 0;
    AABB bounds;
    generator.Generate(vertices, indices, vertexCount, indexCount, bounds);
    EXPECT_EQ(vertexCount, 12);
    EXPECT_EQ(indexCount, 18);
    EXPECT_GT(bounds.GetExtent().x, 0.0F);

    // The engine shut down and started again: the font the generator kept is
    // gone; it finds the new one.
    StopResources();
    StartResources();
    Font* again = generator.GetFont();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, Resource(kClassIDFont, kBuiltinFontName));
    EXPECT_EQ(Object::LookupInstanceID(again->GetInstanceID()), again);
    EXPECT_FALSE(again->IsGridFont());
}
} // namespace
