/*
 * Checks the textures the engine makes for itself: their pixels and settings, the shader
 * environments they are bound to, and the defaults given out for each dimension.
 * InitializeBuiltinTextures makes the set once and consults the graphics capabilities while doing
 * so, so a test that changes a capability first resets the set and then initializes again.
 * Environments hold only texture ids, which the fixture turns back into objects by searching the
 * live textures. The recording device shows what was uploaded, and the last test calls the creator
 * functions directly to fix the order in which they visit pixels.
 */
#include "External/glimmer/Library/GlimmerLibrary.h"
#include "External/glimmer/Library/TexEnv.h"
#include "Runtime/Camera/LightAttenuation.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Rand.h"
#include "Tests/Graphics/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace
{
typedef std::array<UInt8, 4> RGBA;

// The random-rotation picture from its definition: a generator seeded with
// 0, one angle a = (value & 0x7FFFFF) · 2^-23 · 2π per pixel, bytes
// round(255 · c) of (cos a, -sin a, sin a, cos a) mapped to [0, 1].
std::vector<RGBA> ExpectedRandomRotation()
{
    // The generator advances once per pixel, so the picture depends on the pixels being visited in
    // row order.
    Rand generator(0);
    std::vector<RGBA> pixels;
    // Clamps, then adds a half so that the cast rounds instead of truncating: 0.5 gives 128 and 1
    // gives 255.
    const auto byte = [](float c) { return UInt8(std::min(std::max(c, 0.0F), 1.0F) * 255.0F + 0.5F); };
    for (int i = 0; i < 16 * 16; ++i)
    {
        const float a = float(generator.Get() & 0x7FFFFFU) / 8388608.0F * 2.0F * std::numbers::pi_v<float>;
        pixels.push_back({byte(std::cos(a) * 0.5F + 0.5F), byte(0.5F - std::sin(a) * 0.5F),
                          byte(std::sin(a) * 0.5F + 0.5F), byte(std::cos(a) * 0.5F + 0.5F)});
    }
    return pixels;
}

// The recording device with the shader library's built-in texture
// environments, and the built-in textures made fresh for every test.
class BuiltinTexturesTest : public TextureTest
{
protected:
    void SetUp() override
    {
        TextureTest::SetUp();
        // Saved before the shader library starts, so that TearDown can put back the seams as they
        // were before this test.
        m_SavedSeams = GetGfxDeviceSeams();
        Glimmer::InitializeGlimmer();
        // Default capabilities at the start and end keep one test's settings from reaching the
        // next.
        GetGraphicsCaps() = GraphicsCaps();
    }

    void TearDown() override
    {
        // The order matters: the textures go first, then the environments through the seam that
        // destroys them, and only then are the library shut down and the saved seams restored.
        ResetBuiltinTexturesForTests();
        // Taken by reference to the pointer, so that setting null clears the device's own slot and
        // leaves no pointer to a destroyed environment.
        for (Glimmer::TexEnv*& env : m_Device.GetBuiltinParamValues().texEnvs)
        {
            GetGfxDeviceSeams().destroyTexEnv(env);
            env = nullptr;
        }
        Glimmer::CleanupGlimmer();
        GetGfxDeviceSeams() = m_SavedSeams;
        GetGraphicsCaps() = GraphicsCaps();
        TextureTest::TearDown();
    }

    // Gives null when no live texture has the id, and also when the one that has it is not a
    // Texture2D, as with a volume. A cube map is found, since it derives from Texture2D.
    static Texture2D* Find(TextureID id)
    {
        std::vector<Texture*> live;
        Texture::CollectLiveTextures(live);
        for (Texture* texture : live)
            if (texture->GetTextureID() == id)
                return dynamic_cast<Texture2D*>(texture);
        return nullptr;
    }

    Glimmer::TexEnv* Env(int index) { return m_Device.GetBuiltinParamValues().texEnvs[index]; }
    // Goes from the environment's id to the object, so it shows what is really bound rather than
    // what was created.
    Texture2D* Bound(int index) { return Find(Env(index)->GetTextureID()); }

    const TextureUploadRecord* UploadOf(TextureID id, const std::vector<TextureUploadRecord>& records) const
    {
        for (const TextureUploadRecord& record : records)
            if (record.texture == id)
                return &record;
        return nullptr;
    }

    GfxDeviceSeams m_SavedSeams;
};

TEST_F(BuiltinTexturesTest, EachTextureHoldsItsSizeFormatWrapAndTexels)
{
    InitializeBuiltinTextures();
    const std::vector<RGBA> rotation = ExpectedRandomRotation();
    // The expected picture is built with the engine's own generator, so a change there would alter
    // both sides alike; these fixed bytes would reveal it.
    EXPECT_EQ(rotation[0], (RGBA{17, 192, 63, 17}));

    struct Case
    {
        const char* name;
        Texture2D* texture;
        int width, height, format;
        bool mipMap;
        int wrap;
        // The bytes of pixel (x, y).
        RGBA (*texel)(int x, int y);
    };
    // The texel members are plain function pointers, to which a lambda converts only if it
    // captures nothing. The picture is therefore reached through a static pointer, set again on
    // each run because the vector is local.
    static const std::vector<RGBA>* gRotation = nullptr;
    gRotation = &rotation;
    // Gray holds 127 and the default 2D texture 128; the two are near but not interchangeable.
    const Case cases[] = {
        {"bump", Bound(7), 4, 4, kTexFormatRGBA32, false, 0,
         [](int, int) {
             return RGBA{127, 127, 255, 127};
         }},
        {"white", GetWhiteTexture(), 4, 4, kTexFormatRGBA32, false, 0,
         [](int, int) {
             return RGBA{255, 255, 255, 255};
         }},
        {"black", Find(GetBlackTextureID()), 4, 4, kTexFormatRGBA32, false, 0, [](int, int) { return RGBA{}; }},
        {"random rotation", Bound(13), 16, 16, kTexFormatRGBA32, false, 0,
         [](int x, int y) { return (*gRotation)[size_t(y * 16 + x)]; }},
        {"red", Bound(2), 4, 4, kTexFormatRGBA32, true, 0,
         [](int, int) {
             return RGBA{255, 0, 0, 0};
         }},
        {"gray", Bound(3), 4, 4, kTexFormatRGBA32, false, 0,
         [](int, int) {
             return RGBA{127, 127, 127, 127};
         }},
        {"grayscale ramp", Bound(5), 256, 2, kTexFormatRGBA32, false, 1,
         [](int x, int)
         {
             const UInt8 v = UInt8(x);
             return RGBA{v, v, v, v};
         }},
        {"default 2D", Find(GetDefaultTextureID(2)), 16, 16, kTexFormatRGBA32, false, 0,
         [](int, int) {
             return RGBA{128, 128, 128, 128};
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.texture, nullptr);
        EXPECT_EQ(c.texture->GetHideFlags(), 13);
        EXPECT_EQ(c.texture->GetDataWidth(), c.width);
        EXPECT_EQ(c.texture->GetDataHeight(), c.height);
        EXPECT_EQ(int(c.texture->GetTextureFormat()), c.format);
        EXPECT_EQ(c.texture->HasMipMap(), c.mipMap);
        EXPECT_EQ(c.texture->GetSettings().m_WrapMode, c.wrap);
        // Every level of the chain (the red texture's three) holds the texel.
        std::vector<RGBA> expected;
        // With mipmaps the red texture stores 4 x 4, 2 x 2 and 1 x 1 one after another, 21 pixels
        // or 84 bytes. The other textures have one level.
        for (int level = 0, w = c.width, h = c.height; level < (c.mipMap ? 3 : 1);
             ++level, w = std::max(1, w / 2), h = std::max(1, h / 2))
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    expected.push_back(c.texel(x, y));
        std::vector<RGBA> stored(expected.size());
        // Must hold before the copy below, which would otherwise read past the end of a smaller
        // image.
        ASSERT_EQ(size_t(c.texture->GetCompleteImageSize()), expected.size() * 4);
        std::memcpy(stored.data(), c.texture->GetRawImageData(), expected.size() * 4);
        EXPECT_EQ(stored, expected);
        // The device must have received the same bytes that the texture keeps in memory.
        const TextureUploadRecord* upload = UploadOf(c.texture->GetTextureID(), m_Device.uploads);
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->bytes.size(), expected.size() * 4);
        EXPECT_TRUE(
            std::equal(upload->bytes.begin(), upload->bytes.end(), reinterpret_cast<const UInt8*>(expected.data())));
    }
    // Entry 6 is the ramp; one literal value guards the expectation itself.
    EXPECT_EQ(cases[6].texel(200, 1), (RGBA{200, 200, 200, 200}));
}

TEST_F(BuiltinTexturesTest, CircleFalloffAndAttenuationLookups)
{
    InitializeBuiltinTextures();
    Texture2D* circle = GetCircleFalloffTexture();
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(circle->GetSettings().m_WrapMode, 1);
    EXPECT_EQ(circle->GetHideFlags(), 13);
    // The alpha is 1 - d², with d the distance from (32, 32) divided by 32, and 0 outside. At (9,
    // 9) d² is 2 x (23 / 32)², about 1.03, so that texel is empty.
    const UInt8* alpha = circle->GetRawImageData();
    EXPECT_EQ(alpha[32 * 64 + 32], 255);
    EXPECT_EQ(alpha[0], 0);
    // Half-way to the edge along x: 1 - 0.25.
    EXPECT_EQ(alpha[32 * 64 + 48], UInt8(0.75F * 255.0F + 0.5F));
    // Just outside the circle on the diagonal.
    EXPECT_EQ(alpha[9 * 64 + 9], 0);

    // Both probes leave 16-bit textures unsupported: the 8-bit lookup.
    ResetBuiltinTexturesForTests();
    // The format is chosen when the texture is made, so the capability has to change between the
    // reset and the new initialization.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = false;
    InitializeBuiltinTextures();
    Texture2D* attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(attenuation->GetDataWidth(), 1024);
    EXPECT_EQ(attenuation->GetDataHeight(), 1);
    EXPECT_EQ(attenuation->GetSettings().m_WrapMode, 1);
    struct Texel
    {
        int x;
        UInt8 value;
    };
    // The lookup falls from full at the first texel to 0 at the last; the points between fix the
    // shape of the curve.
    for (Texel t : {Texel{0, 255}, Texel{512, 19}, Texel{655, 15}, Texel{1023, 0}})
        EXPECT_EQ(attenuation->GetRawImageData()[t.x], t.value) << t.x;

    // Where the capabilities take format 9 it holds 65535 steps.
    ResetBuiltinTexturesForTests();
    GetGraphicsCaps().supportsTextureFormat[kTexFormatAlphaLum16] = true;
    InitializeBuiltinTextures();
    attenuation = GetAttenuationTexture();
    ASSERT_NE(attenuation, nullptr);
    EXPECT_EQ(attenuation->GetTextureFormat(), kTexFormatAlphaLum16);
    for (int x : {0, 512, 655, 1023})
    {
        // Two bytes per texel, hence the offset of 2 * x. They are copied out because the raw data
        // is a byte pointer.
        UInt16 value = 0;
        std::memcpy(&value, attenuation->GetRawImageData() + 2 * x, 2);
        EXPECT_EQ(value, UInt16(LightAttenuateNormalized(float(x) / 1024.0F) * 65535.0F + 0.5F)) << x;
    }
}

TEST_F(BuiltinTexturesTest, BindingsReachTheBuiltinEnvironmentsAndTexelSizes)
{
    InitializeBuiltinTextures();
    // The texel size vector is the environment's index plus 63: bump, in environment 7, has its
    // size in vector 70.
    struct Binding
    {
        int env;
        int vector;
        int width, height;
    };
    // white, black and its four lightmap stand-ins, red, gray and grey, the
    // two ramps, bump, random rotation.
    const Binding bindings[] = {{0, 63, 4, 4},   {1, 64, 4, 4}, {8, 71, 4, 4},   {9, 72, 4, 4}, {10, 73, 4, 4},
                                {11, 74, 4, 4},  {2, 65, 4, 4}, {3, 66, 4, 4},   {4, 67, 4, 4}, {5, 68, 256, 2},
                                {6, 69, 256, 2}, {7, 70, 4, 4}, {13, 78, 16, 16}};
    for (const Binding& b : bindings)
    {
        SCOPED_TRACE(b.env);
        ASSERT_NE(Env(b.env)->GetTextureID(), 0);
        const Texture2D* texture = Bound(b.env);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), b.width);
        EXPECT_EQ(Env(b.env)->GetTexDim(), kTexDim2D);
        const Vector4f& size = m_Device.GetBuiltinParamValues().vectors[b.vector];
        EXPECT_EQ(size, Vector4f(1.0F / float(b.width), 1.0F / float(b.height), float(b.width), float(b.height)));
    }
    EXPECT_EQ(Env(1)->GetTextureID(), GetBlackTextureID());
    EXPECT_EQ(Env(0)->GetTextureID(), GetWhiteTexture()->GetTextureID());
    // Gray and grey share one texture, and so do the two ramps, so equal ids are expected and not
    // just equal pixels.
    EXPECT_EQ(Env(3)->GetTextureID(), Env(4)->GetTextureID());
    EXPECT_EQ(Env(5)->GetTextureID(), Env(6)->GetTextureID());
    for (int index : {8, 9, 10, 11})
        EXPECT_EQ(Env(index)->GetTextureID(), GetBlackTextureID());
    // No 3D textures: the dither mask is neither made nor bound.
    EXPECT_EQ(Env(12)->GetTextureID(), 0);
}

TEST_F(BuiltinTexturesTest, DefaultsPerDimensionFollowTheCapabilities)
{
    struct Case
    {
        bool cubeMaps, volumes;
    };
    for (Case c : {Case{false, false}, Case{true, false}, Case{true, true}})
    {
        SCOPED_TRACE(testing::Message() << c.cubeMaps << c.volumes);
        // Without the reset the initialization below would keep the textures made under the
        // previous capabilities.
        ResetBuiltinTexturesForTests();
        // Upload counts are compared exactly below, so the records have to start empty.
        m_Device.Clear();
        GetGraphicsCaps().hasCubeMaps = c.cubeMaps;
        GetGraphicsCaps().has3DTextures = c.volumes;
        // After a reset there is no default, and 0 is the answer until the set is made again.
        EXPECT_EQ(GetDefaultTextureID(2), 0);
        InitializeBuiltinTextures();

        const TextureID default2D = GetDefaultTextureID(2);
        EXPECT_NE(default2D, 0);
        // Dimension 5, "any", shares the 2D default. 0, 1 and the out-of-range 6 have none and
        // must answer 0.
        EXPECT_EQ(GetDefaultTextureID(5), default2D);
        EXPECT_EQ(GetDefaultTextureID(1), 0);
        EXPECT_EQ(GetDefaultTextureID(0), 0);
        EXPECT_EQ(GetDefaultTextureID(6), 0);

        ASSERT_EQ(m_Device.cubeUploads.size(), c.cubeMaps ? 1U : 0U);
        if (c.cubeMaps)
        {
            const TextureUploadRecord& cube = m_Device.cubeUploads[0];
            EXPECT_EQ(GetDefaultTextureID(4), cube.texture);
            EXPECT_EQ(cube.width, 1);
            EXPECT_EQ(cube.faceDataSize, 4);
            // Six faces of one 4-byte pixel, 24 bytes in all.
            EXPECT_EQ(cube.bytes, std::vector<UInt8>(6 * 4, 128));
            Texture2D* texture = Find(cube.texture);
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(texture->GetDimension(), kTexDimCUBE);
            EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
            EXPECT_EQ(texture->GetHideFlags(), 13);
        }
        else
        {
            EXPECT_EQ(GetDefaultTextureID(4), 0);
        }

        ASSERT_EQ(m_Device.volumeUploads.size(), c.volumes ? 2U : 0U);
        if (!c.volumes)
        {
            EXPECT_EQ(GetDefaultTextureID(3), 0);
            // What follows concerns volumes only.
            continue;
        }
        // The default volume is uploaded first and the dither mask second; the indices below rely
        // on that order.
        const TextureUploadRecord& volume = m_Device.volumeUploads[0];
        EXPECT_EQ(GetDefaultTextureID(3), volume.texture);
        EXPECT_EQ(volume.bytes, std::vector<UInt8>(4, 128));

        // Sixteen 4 × 4 alpha slices: slice i (below 8) lights the pattern
        // values below i, slice 15 - i is its opposite.
        const TextureUploadRecord& dither = m_Device.volumeUploads[1];
        EXPECT_EQ(dither.width, 4);
        EXPECT_EQ(dither.height, 4);
        EXPECT_EQ(dither.faceDataSize, 16);
        EXPECT_EQ(dither.format, kTexFormatAlpha8);
        const std::vector<UInt8>& bytes = dither.bytes;
        ASSERT_EQ(bytes.size(), 256U);
        // Holds 0 to 7 once each and 9 in the other eight places, which no slice below 8 lights.
        // Slice 3 lights the values 0, 1 and 2, at positions 0, 10 and 8, so 3 of 16 pixels. Its
        // opposite, slice 12, lights the remaining 13. The count thus rises from 0 to 7 and from 9
        // to 16, with no slice lighting exactly 8.
        const int pattern[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};
        for (int i = 0; i < 8; ++i)
            for (int p = 0; p < 16; ++p)
            {
                const UInt8 lit = pattern[p] < i ? 255 : 0;
                EXPECT_EQ(bytes[size_t(i * 16 + p)], lit) << i << " " << p;
                EXPECT_EQ(bytes[size_t((15 - i) * 16 + p)], UInt8(255 - lit)) << i << " " << p;
            }
        EXPECT_EQ(std::vector<UInt8>(bytes.begin(), bytes.begin() + 16), std::vector<UInt8>(16, 0));
        EXPECT_EQ(std::vector<UInt8>(bytes.end() - 16, bytes.end()), std::vector<UInt8>(16, 255));
        EXPECT_EQ(Env(12)->GetTextureID(), dither.texture);
        // Vector 77 is again the environment's index, 12, plus 63.
        EXPECT_EQ(m_Device.GetBuiltinParamValues().vectors[77], Vector4f(0.25F, 0.25F, 4.0F, 4.0F));
        EXPECT_EQ(Env(12)->GetTexDim(), kTexDim3D);
    }
}

TEST_F(BuiltinTexturesTest, SecondCallMakesNothing)
{
    InitializeBuiltinTextures();
    std::vector<Texture*> before;
    Texture::CollectLiveTextures(before);
    // Live textures and uploads are counted apart, since a second call could upload old textures
    // again without making new ones.
    const size_t uploads = m_Device.uploads.size();
    const TextureID black = GetBlackTextureID();
    InitializeBuiltinTextures();
    std::vector<Texture*> after;
    Texture::CollectLiveTextures(after);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(m_Device.uploads.size(), uploads);
    EXPECT_EQ(GetBlackTextureID(), black);
}

TEST_F(BuiltinTexturesTest, CreatorsFillPixelsInRowOrderAndCubeFacesWithTheirDirections)
{
    // Rows from y = 0 up, columns from x = 0: the fill sees every pixel once,
    // in memory order.
    static int gCalls = 0;
    // The fill functions capture nothing and count through statics. These outlive a run of the
    // test, hence the reset.
    gCalls = 0;
    Texture2D* texture = CreateBuiltinTexture2D(
        8, 4, kTexFormatRGBA32,
        [](Texture2D*, UInt8* pixel, int x, int y, int width, int height)
        {
            EXPECT_EQ(y * width + x, gCalls);
            EXPECT_EQ(height, 4);
            pixel[0] = UInt8(x);
            pixel[1] = UInt8(y);
            pixel[2] = 0;
            // The last byte records the order of the calls; reading it back below shows that pixel
            // i in memory was filled by call i.
            pixel[3] = UInt8(gCalls++);
        },
        false);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(gCalls, 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(texture->GetRawImageData()[4 * i + 3], i);
    EXPECT_EQ(texture->GetHideFlags(), 13);

    // Each face's texel centre points along the face's axis.
    GetGraphicsCaps().hasCubeMaps = true;
    static std::vector<Vector3f> gDirections;
    // Also a static, so directions left from an earlier run would spoil the count of six.
    gDirections.clear();
    Cubemap* cube = CreateBuiltinCubemap(1, kTexFormatRGBA32,
                                         [](Cubemap*, UInt8* pixel, const Vector3f& direction)
                                         {
                                             gDirections.push_back(direction);
                                             std::memset(pixel, 7, 4);
                                         });
    ASSERT_NE(cube, nullptr);
    // The faces come in the order +x, -x, +y, -y, +z, -z. A face of one pixel has its centre right
    // on the axis, so exact comparison works.
    const Vector3f axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    ASSERT_EQ(gDirections.size(), 6U);
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(gDirections[size_t(face)], axes[face]) << face;
    EXPECT_EQ(cube->GetHideFlags(), 13);

    // Volumes: slices outermost.
    static int gVolumeCalls = 0;
    gVolumeCalls = 0;
    Texture3D* volume =
        CreateBuiltinTexture3D(2, 2, 4, kTexFormatAlpha8,
                               [](Texture3D*, UInt8* pixel, int x, int y, int z, int width, int height, int depth)
                               {
                                   // For 2 x 2 x 4 the pixel x = 1, y = 0, z = 2 is call (2 * 2 +
                                   // 0) * 2 + 1 = 9.
                                   EXPECT_EQ((z * height + y) * width + x, gVolumeCalls);
                                   EXPECT_EQ(depth, 4);
                                   *pixel = UInt8(gVolumeCalls++);
                               });
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(gVolumeCalls, 16);
    EXPECT_EQ(volume->GetHideFlags(), 13);
    ASSERT_EQ(m_Device.volumeUploads.size(), 1U);
    // The uploaded bytes are checked here, so the order also holds for what the device receives.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_Device.volumeUploads[0].bytes[size_t(i)], i);
    // These three were made by direct calls and belong to the test, which destroys them itself.
    DestroySingleObject(texture);
    DestroySingleObject(cube);
    DestroySingleObject(volume);

    // A size the texture classes refuse makes nothing.
    EXPECT_EQ(CreateBuiltinTexture2D(
                  -1, 4, kTexFormatRGBA32, [](Texture2D*, UInt8*, int, int, int, int) {}, false),
              nullptr);
}
} // namespace
