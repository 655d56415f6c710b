/*
 * Checks render textures against a recording device, with no real GPU result involved. A
 * table-driven test runs creation through good and bad sizes, formats and device capabilities, and
 * separate tests cover activation, release, setters, memory accounting, serialization and mass
 * release. Tests make textures through the fixture's Make helper, act on them, then read back the
 * texture's own state, the captured log and what m_Device recorded. The active texture, the colour
 * space, the capabilities and the device counters are shared state, so the byte and target-switch
 * counts are compared with a value taken beforehand.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/Graphics/RenderTextureTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace
{
// One row of the creation table. The message decides the expected outcome: empty means Create
// succeeds silently, "-" means it fails silently, and other text means it fails and logs that
// text.
struct CreateCase
{
    const char* name;
    int width, height, colorFormat;
    bool cube;
    // Edits the shared capabilities before the texture is made. An empty function leaves the
    // fixture's capabilities as they are.
    std::function<void(GraphicsCaps&)> caps;
    // Empty: created without a message.
    std::string message;
    // Compared only when creation succeeds, so rows that fail leave both sizes at 0.
    int createdWidth = 0;
    int createdHeight = 0;
};

class RenderTextureCreateTest : public RenderTextureTest, public ::testing::WithParamInterface<CreateCase>
{
};

TEST_P(RenderTextureCreateTest, CreatesOrSaysWhy)
{
    const CreateCase& c = GetParam();
    if (c.caps)
        c.caps(GetGraphicsCaps());
    ObjectHandle<RenderTexture> texture = Make(c.width, c.height, c.colorFormat, 2, c.cube);
    // A failed Create is repeated to show that failure leaves nothing behind: the second attempt
    // must also return false and log its message once more. A success ends the loop after one
    // pass.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        LogCapture log;
        const bool created = texture->Create();
        EXPECT_EQ(created, c.message.empty()) << "attempt " << attempt;
        EXPECT_EQ(texture->IsCreated(), created);
        // The streamed front() is evaluated only when the expectation fails, which means the log
        // has an entry, so it never runs on an empty list.
        if (c.message.empty() || c.message == "-")
            EXPECT_TRUE(log.Empty()) << log.Entries().front().message;
        else
            EXPECT_EQ(log.Count(c.message), 1) << "attempt " << attempt;
        if (created)
        {
            // Create may shrink the texture, so the size is read back from the texture and not
            // from the requested row.
            EXPECT_EQ(texture->GetWidth(), c.createdWidth);
            EXPECT_EQ(texture->GetHeight(), c.createdHeight);
            break;
        }
    }
}

// Turns render textures off altogether; the row using it carries "-", so Create must return false
// without a word in the log.
void Disable(GraphicsCaps& caps)
{
    caps.hasRenderToTexture = false;
}

// Power-of-two sizes above the device maximum are halved on both sides until they fit: 4096 x 4096
// goes through 2048 to 1024, and 2048 x 16 becomes 1024 x 8. A size such as 3000 x 100 is refused
// instead of halved. Formats -1 and 11 lie outside the format table and must give the same message
// as the unsupported format 5. The row names become test names, so they must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RenderTextureCreateTest,
    ::testing::Values(
        CreateCase{
            "ZeroWidth", 0, 16, 0, false, {}, "RenderTexture.Create failed: width & height must be larger than 0"},
        CreateCase{"NonSquareCube",
                   256,
                   128,
                   0,
                   true,
                   {},
                   "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        CreateCase{"NonPowerOfTwoCube",
                   100,
                   100,
                   0,
                   true,
                   {},
                   "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        CreateCase{"HalvedToTheMaximum", 4096, 4096, 0, false, {}, "", 1024, 1024},
        CreateCase{"BothSidesHalve", 2048, 16, 0, false, {}, "", 1024, 8},
        CreateCase{"NonPowerOfTwoTooLarge",
                   3000,
                   100,
                   0,
                   false,
                   {},
                   "RenderTexture.Create failed: requested size is too large."},
        CreateCase{"MaximumTooSmall", 8, 8, 0, false, [](GraphicsCaps& caps) { caps.maxRenderTextureSize = 2; },
                   "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        CreateCase{"UnsupportedFormat", 16, 16, 5, false, {}, "RenderTexture.Create failed: format unsupported."},
        CreateCase{"FormatAboveTheTable", 16, 16, 11, false, {}, "RenderTexture.Create failed: format unsupported."},
        CreateCase{"NegativeFormat", 16, 16, -1, false, {}, "RenderTexture.Create failed: format unsupported."},
        CreateCase{"NoNonPowerOfTwo", 640, 480, 0, false, [](GraphicsCaps& caps) { caps.npotSupport = 0; },
                   "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        CreateCase{"NonPowerOfTwo", 640, 480, 0, false, {}, "", 640, 480},
        CreateCase{"NoRenderToCube", 128, 128, 0, true, [](GraphicsCaps& caps) { caps.hasRenderToCubemap = false; },
                   "RenderTexture.Create failed: cubemap not supported."},
        CreateCase{"DepthCube", 128, 128, 1, true, {}, "RenderTexture.Create failed: cubemap not supported."},
        CreateCase{"Disabled", 16, 16, 0, false, &Disable, "-"}),
    [](const ::testing::TestParamInfo<CreateCase>& info) { return std::string(info.param.name); });

// Wrap mode 0 is written straight into the settings, so only AfterLoad can turn it into 1 for the
// 640 x 480 size. The last check shows that the corrected value, not the stored one, reaches the
// device.
TEST_F(RenderTextureTest, ANonPowerOfTwoTextureClampsAfterLoad)
{
    ObjectHandle<RenderTexture> texture = Make(640, 480);
    texture->GetSettings().m_WrapMode = 0;
    texture->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(texture->GetSettings().m_WrapMode, 1);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(m_Device.params.back().wrap, 1);
}

// Zero and negative sides both come out as 1, so a stored size is usable after loading.
TEST_F(RenderTextureTest, AfterLoadNormalisesTheSize)
{
    ObjectHandle<RenderTexture> texture = Make(0, -5);
    texture->AfterLoad(kAfterLoadFromDisk);
    EXPECT_EQ(texture->GetWidth(), 1);
    EXPECT_EQ(texture->GetHeight(), 1);
}

TEST_F(RenderTextureTest, DepthGoesToTheOwnOrTheSecondaryTexture)
{
    ObjectHandle<RenderTexture> depth = Make(32, 32, 1);
    ASSERT_TRUE(depth->Create());
    // With colour format 1 the texture itself holds the depth, so the colour surface has texture
    // ID 0 and no secondary texture is used.
    EXPECT_EQ(depth->GetColorSurfaceHandle().object->textureID, 0);
    EXPECT_EQ(depth->GetDepthSurfaceHandle().object->textureID, depth->GetTextureID());
    EXPECT_FALSE(depth->GetUsesSecondaryDepth());

    ObjectHandle<RenderTexture> color = Make(32, 32, 0, 2);
    ASSERT_TRUE(color->Create());
    EXPECT_EQ(color->GetColorSurfaceHandle().object->textureID, color->GetTextureID());
    EXPECT_EQ(color->GetDepthSurfaceHandle().object->textureID, color->GetSecondaryTextureID());
    EXPECT_TRUE(color->GetUsesSecondaryDepth());
    // The secondary texture gets the same settings, without anisotropy.
    ASSERT_GE(m_Device.params.size(), 2U);
    // The secondary texture's parameters are the last ones sent during Create, which is why back()
    // finds them.
    EXPECT_EQ(m_Device.params.back().texture, color->GetSecondaryTextureID());
    EXPECT_EQ(m_Device.params.back().aniso, 1);
}

// SetActive returns whether the target changed. No Create call comes first, yet the viewport must
// already match the texture's 64 x 32.
TEST_F(RenderTextureTest, SetActiveTwiceChangesTheTargetOnce)
{
    ObjectHandle<RenderTexture> texture = Make(64, 32);
    EXPECT_TRUE(RenderTexture::SetActive(texture.get()));
    EXPECT_EQ(RenderTexture::GetActive(), texture.get());
    int viewport[4];
    m_Device.GetViewport(viewport);
    EXPECT_EQ(viewport[2], 64);
    EXPECT_EQ(viewport[3], 32);
    // A marker viewport that no texture would set. If the second SetActive touched the device,
    // these numbers would be overwritten.
    m_Device.SetViewport(1, 2, 3, 4);
    EXPECT_FALSE(RenderTexture::SetActive(texture.get()));
    m_Device.GetViewport(viewport);
    EXPECT_EQ(viewport[0], 1);
    EXPECT_EQ(viewport[3], 4);
}

// Unlike a texture, the back buffer is set again even when it is already the target. Both passes
// must return true and replace the marker viewport with the 320 x 480 window rectangle, so a
// changed window size is picked up.
TEST_F(RenderTextureTest, TheBackBufferAlwaysTakesTheWindowRectangle)
{
    SetRenderManagerWindowRect(Rectf(0.0F, 0.0F, 320.0F, 480.0F));
    for (int pass = 0; pass < 2; ++pass)
    {
        m_Device.SetViewport(1, 2, 3, 4);
        EXPECT_TRUE(RenderTexture::SetActive(nullptr, -1, 0));
        int viewport[4];
        m_Device.GetViewport(viewport);
        EXPECT_EQ(viewport[2], 320) << "pass " << pass;
        EXPECT_EQ(viewport[3], 480) << "pass " << pass;
    }
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureSaysSoAndClearsIt)
{
    ObjectHandle<RenderTexture> texture = Make(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(texture.get()));
    LogCapture log;
    texture->Release();
    EXPECT_EQ(log.Count("Releasing render texture that is set to be RenderTexture.active!"), 1);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
    // Counts surfaces over the whole device, so both the colour and the depth surface must have
    // been given back.
    EXPECT_EQ(m_Device.liveSurfaces, 0);
}

TEST_F(RenderTextureTest, SettersRefuseWhileCreated)
{
    ObjectHandle<RenderTexture> texture = Make(16, 16);
    ASSERT_TRUE(texture->Create());
    LogCapture log;
    texture->SetWidth(32);
    texture->SetHeight(32);
    texture->SetColorFormat(4);
    texture->SetDepthFormat(0);
    texture->SetIsCubemap(true);
    texture->SetSRGBReadWrite(true);
    // Width and height share one message, hence two entries; the other setters log one each. The
    // getters below then show that the old values survived the refused calls.
    EXPECT_EQ(log.Count("Resizing of render texture that is loaded not supported!"), 2);
    EXPECT_EQ(log.Count("Changing format of render texture that is loaded not supported!"), 1);
    EXPECT_EQ(log.Count("Setting depth of render texture that is loaded not supported!"), 1);
    EXPECT_EQ(log.Count("Setting cubemap mode of render texture that is loaded not supported!"), 1);
    EXPECT_EQ(log.Count("Changing srgb mode of render texture that is loaded not supported!"), 1);
    EXPECT_EQ(texture->GetWidth(), 16);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_FALSE(texture->GetIsCubemap());
}

TEST_F(RenderTextureTest, FormatSevenAndSRGBResolveAgainstTheDevice)
{
    ObjectHandle<RenderTexture> texture = Make(16, 16, 7);
    // Format 7 is not kept as such: it reads back as format 4, the concrete format chosen for this
    // device.
    EXPECT_EQ(texture->GetColorFormat(), 4);
    texture->SetSRGBReadWrite(true);
    EXPECT_FALSE(texture->GetSRGBReadWrite()) << "gamma space";
    // The same request that read back as false in gamma space must take effect when repeated under
    // linear colour space.
    SetActiveColorSpace(kLinearColorSpace);
    texture->SetSRGBReadWrite(true);
    EXPECT_TRUE(texture->GetSRGBReadWrite());
}

TEST_F(RenderTextureTest, GrabPixelsClampsItsRectangle)
{
    ObjectHandle<RenderTexture> texture = Make(64, 64);
    const int before = m_Device.GetFrameStats().renderTargetSwitches;
    // Covers x from -10 to 90 and y from 5 to 55. Clipped to the 64 x 64 texture, that leaves x 0
    // to 64 and the full height of 50, giving {0, 5, 64, 50}.
    texture->GrabPixels(-10, 5, 100, 50);
    // Ends at x = -100, wholly outside the texture, so it must record no grab and cause no target
    // switch; the switch count below therefore rises by one, not two.
    texture->GrabPixels(-200, 0, 100, 10);
    ASSERT_EQ(m_Device.grabs.size(), 1U);
    EXPECT_EQ(m_Device.grabs[0], (std::array<int, 4>{0, 5, 64, 50}));
    EXPECT_EQ(m_Device.GetFrameStats().renderTargetSwitches, before + 1);
}

TEST_F(RenderTextureTest, MemorySizesAndTheDevicesByteTotal)
{
    const int object = int(sizeof(RenderTexture));
    ObjectHandle<RenderTexture> flat = Make(256, 256, 0, 2);
    EXPECT_EQ(flat->GetRuntimeMemorySize(), 256 * 256 * 4 + 256 * 256 * 4 + object);
    ObjectHandle<RenderTexture> cube = Make(256, 256, 0, 2, true);
    // A cube has six colour faces but one shared depth buffer: 6 x 262144 + 262144 = 1835008
    // bytes, plus the object itself.
    EXPECT_EQ(cube->GetRuntimeMemorySize(), 6 * 256 * 256 * 4 + 256 * 256 * 4 + object);
    // Depth format 1 on a device with depth textures holds no colour bytes.
    EXPECT_EQ(EstimateRenderTextureSize(16, 16, 1, 1, false, false), 16 * 16 * 2);
    // Stored formats outside the tables count nothing.
    EXPECT_EQ(EstimateRenderTextureSize(16, 16, 0, 9, false, false), 16 * 16 * 4);
    EXPECT_EQ(EstimateRenderTextureSize(16, 16, 11, -1, false, false), 0);
    // Stored sizes whose byte count does not fit saturate.
    EXPECT_EQ(EstimateRenderTextureSize(1714185830, 1, 0, 2, true, false), INT_MAX);

    const int total = m_Device.GetFrameStats().renderTextureBytes;
    ASSERT_TRUE(flat->Create());
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, total + flat->GetRuntimeMemorySize());
    // Creating a texture that already exists succeeds without adding its bytes a second time;
    // otherwise the single Release below could not bring the total back.
    ASSERT_TRUE(flat->Create());
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, total + flat->GetRuntimeMemorySize());
    flat->Release();
    EXPECT_EQ(m_Device.GetFrameStats().renderTextureBytes, total);
}

TEST_F(RenderTextureTest, TheSerializedFormRoundTrips)
{
    ObjectHandle<RenderTexture> texture = Make(128, 64, 4, 1);
    texture->SetMipMap(true);
    texture->GetSettings().m_Aniso = 3;
    const std::vector<unsigned char> bytes = WriteObjectToBytes(*texture);
    ObjectHandle<RenderTexture> copy = ProduceForTest<RenderTexture>();
    ReadObjectFromBytes(*copy, bytes);
    EXPECT_EQ(copy->GetWidth(), 128);
    EXPECT_EQ(copy->GetHeight(), 64);
    EXPECT_EQ(copy->GetColorFormat(), 4);
    EXPECT_EQ(copy->GetDepthFormat(), 1);
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_EQ(copy->GetSettings().m_Aniso, 3);
    // Comparing the rewritten bytes also covers stored fields that the getters above don't check.
    EXPECT_EQ(WriteObjectToBytes(*copy), bytes);

    TypeTree tree;
    GenerateTypeTree(*texture, tree);
    EXPECT_EQ(tree.m_Name, "Base");
    EXPECT_EQ(tree.m_Type, "RenderTexture");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    // The order matters as well as the names, since it is the order in which the fields are
    // stored.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_Width", "m_Height", "m_DepthFormat", "m_ColorFormat",
                                               "m_IsCubemap", "m_MipMap", "m_SRGB", "m_TextureSettings"}));
    EXPECT_EQ(tree.m_Children.back().m_Type, "GLTextureSettings");
}

// AfterLoad puts textures on the list that both mass releases walk. Listing a twice must do no
// harm, neither a double release nor a lost entry for b.
TEST_F(RenderTextureTest, LevelLoadsAndDeviceReloadsReleaseEveryListedTexture)
{
    ObjectHandle<RenderTexture> a = Make(16, 16);
    ObjectHandle<RenderTexture> b = Make(32, 32);
    a->AfterLoad(kAfterLoadFromDisk);
    b->AfterLoad(kAfterLoadFromDisk);
    a->AfterLoad(kAfterLoadFromDisk);
    // The level load's step and the device's reload of render textures.
    const std::function<void()> releases[] = {[] { RunEngineStep(GetEngineSeams().releaseAllRenderTextures); },
                                              [] { ReloadGfxResources(kGfxReloadRenderTextures); }};
    // AfterLoad is not called again between the passes, so the second release works only if the
    // first one left the textures listed.
    for (const std::function<void()>& release : releases)
    {
        ASSERT_TRUE(RenderTexture::SetActive(a.get()));
        ASSERT_TRUE(b->Create());
        LogCapture log;
        release();
        EXPECT_FALSE(a->IsCreated());
        EXPECT_FALSE(b->IsCreated());
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        // A direct Release of the active texture logs a message, but a mass release must clear the
        // active texture quietly.
        EXPECT_TRUE(log.Empty());
    }
}
} // namespace
