// The capture side of screenshots over stand-in cameras: a device whose read
// of the frame answers, for every pixel, its own column and row and the
// sub-pixel offset the cameras were moved by in that pass, so that each pass
// "draws" a picture of its own. The written PNG is decoded and every pixel
// checked in its interleaved place; the cameras, the textures' mip bias and
// the anisotropic limits must come back as they were.

#include "PlatformDependent/iPhonePlayer/PlatformFolders.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/EngineSeams.h"
#include "Runtime/Misc/Screenshot.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Camera/CameraRenderTestSupport.h"
#include "Tests/Support/DecodedPNG.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Threads/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace
{
// The pass offset (column j or row i) a camera was moved by along one axis:
// offset = (k / f - 0.5) / (size / 2).
int PassOffset(float offset, float size, int factor)
{
    // Solves the formula above for k, so k = (offset x size / 2 + 0.5) x f. At size 64 and factor
    // 2, an offset of -0.015625 gives (-0.5 + 0.5) x 2 = 0, and an offset of 0 gives 0.5 x 2 = 1.
    // Rounding takes up the float error left by subtracting two matrix terms.
    return int(std::lround((offset * size * 0.5F + 0.5F) * float(factor)));
}

// The state in force at the moment of one successful read of the frame, kept so that the test can
// check it after the capture has put everything back.
struct PassRecord
{
    // -1 stays when the device was given no such camera; no pass has that index.
    int i = -1;
    int j = -1;
    // The same offsets read from the second camera's explicit projection.
    int explicitI = -1;
    int explicitJ = -1;
    float mipBias = 0.0F;
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    // The anisotropy the texture last applied.
    int appliedAniso = 0;
};

// Samples the engine's state from inside the read, the one moment at which a pass's offsets, mip
// bias and limits can be seen. The camera and texture pointers are borrowed and may be null; a
// null one only skips its part of the record.
class ShotDevice : public CameraRecordingDevice
{
public:
    bool CaptureScreenshot(int left, int bottom, int width, int height, UInt8* rgba32) override
    {
        // Counted before the failure check, so a failed read raises the count too but leaves no
        // PassRecord.
        ++captures;
        if (failCapture)
            return false;
        PassRecord pass;
        if (perspective != nullptr)
        {
            // In a perspective matrix the third column is multiplied by the view depth, which the
            // divide by w cancels. An offset there shifts the whole picture evenly, so that is
            // where the pass offset is looked for.
            const Matrix4x4f& moved = perspective->GetProjectionMatrix();
            // Computed afresh from the camera's settings, as the base that the moved matrix is
            // compared with.
            const Matrix4x4f automatic = perspective->GetImplicitProjectionMatrix(perspective->GetNear());
            const Rectf pixels = perspective->GetScreenViewportRect();
            pass.j = PassOffset(moved.Get(0, 2) - automatic.Get(0, 2), pixels.width, factor);
            pass.i = PassOffset(moved.Get(1, 2) - automatic.Get(1, 2), pixels.height, factor);
        }
        if (orthographic != nullptr)
        {
            // Subtracted from the translation terms of the script's matrix.
            const Matrix4x4f& moved = orthographic->GetProjectionMatrix();
            // Each camera's offset is scaled by its own viewport. A camera over the right half of
            // a 64 pixel wide window is 32 wide, so its k = 0 offset at factor 2 is -0.5 / 16 =
            // -0.03125, twice that of the full-width camera.
            const Rectf pixels = orthographic->GetScreenViewportRect();
            pass.explicitJ = PassOffset(scriptProjection.Get(0, 3) - moved.Get(0, 3), pixels.width, factor);
            pass.explicitI = PassOffset(scriptProjection.Get(1, 3) - moved.Get(1, 3), pixels.height, factor);
        }
        if (texture != nullptr)
            pass.mipBias = texture->GetMipBias();
        TextureSettings::GetAnisoLimits(pass.anisoMinimum, pass.anisoMaximum);
        // The level sent with the last SetTextureParams call, which shows whether raised limits
        // reached the texture itself and not just the global setting.
        pass.appliedAniso = appliedAniso;
        passes.push_back(pass);
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                // Rows are tightly packed, four bytes a pixel: column 2 of row 1 in a 64 wide
                // frame starts at (64 + 2) x 4 = 264.
                UInt8* pixel = rgba32 + (row * width + column) * 4;
                pixel[0] = UInt8(left + column);
                pixel[1] = UInt8(bottom + row);
                // Gives each pass its own blue value: at factor 2 the passes (i, j) = (0,0),
                // (1,0), (0,1), (1,1) write 1, 2, 17 and 18. Without a perspective camera the
                // constant 7 stands in, which is none of these.
                pixel[2] = UInt8(perspective != nullptr ? 16 * pass.j + pass.i + 1 : 7);
                pixel[3] = 255;
            }
        }
        return true;
    }

    void SetTextureParams(TextureID texture, TextureDimension dimension, int filter, int wrap, int anisoLevel,
                          bool hasMipMap, bool sRGB) override
    {
        // The base class still gets the call, so that its own recording goes on as for other
        // tests.
        CameraRecordingDevice::SetTextureParams(texture, dimension, filter, wrap, anisoLevel, hasMipMap, sRGB);
        appliedAniso = anisoLevel;
    }

    // Must equal the factor the capture runs with, since PassOffset turns offsets back into
    // indices with it.
    int factor = 1;
    int captures = 0;
    int appliedAniso = 0;
    bool failCapture = false;
    Camera* perspective = nullptr;
    Camera* orthographic = nullptr;
    // A copy of the matrix as it was set on the orthographic camera before the capture; the
    // offsets are measured against it.
    Matrix4x4f scriptProjection;
    Texture2D* texture = nullptr;
    std::vector<PassRecord> passes;
};

// Runs the camera fixture over a ShotDevice and points the platform root at a temporary folder, so
// that the PNGs are written there.
class ScreenshotCaptureTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // Comes after the base set-up, so that this device is the one in force during the test.
        SetGfxDevice(&m_Shot);
        m_Root = MakeTemporaryFolder("shots");
        ASSERT_FALSE(m_Root.empty());
        SetPlatformRoot(m_Root);
        // Asked for only once the root is set, since the tests look for their files below it.
        m_Documents = GetDocumentsDirectory();
    }
    void TearDown() override
    {
        // The writer thread may still be storing a file or calling the observer, so it is joined
        // before the observer, the root and the folder go away.
        WaitForScreenshotThread();
        SetScreenshotObserverForTests(nullptr);
        SetPlatformRoot("");
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not upset the tear-down.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
        // m_Shot is a member of this fixture, so the base fixture's device goes back in before the
        // base tears down.
        SetGfxDevice(&m_Device);
        CameraRenderTest::TearDown();
    }

    // Takes one screenshot from request to finished file. Returning the path does not say that the
    // file exists: a failed read or write shows only in the log and on disk.
    std::string Shot(const std::string& name, int factor)
    {
        // A non-fatal check, because gtest's fatal ASSERT macros can only be used in functions
        // returning void.
        EXPECT_TRUE(QueueScreenshot(name, factor));
        CaptureScreenshotIfRequested();
        WaitForScreenshotThread();
        return m_Documents + "/" + name;
    }

    ShotDevice m_Shot;
    std::string m_Root;
    std::string m_Documents;
};

TEST_F(ScreenshotCaptureTest, FactorTwoPutsEveryPassPixelInItsInterleavedPlaceAndGivesEverythingBack)
{
    Camera* perspective = MakeCamera("Perspective", 0.0F);
    Camera* orthographic = MakeCamera("Script Projection", 1.0F);
    orthographic->SetOrthographic(true);
    const Rectf halfViewport(0.5F, 0.0F, 0.5F, 1.0F);
    orthographic->SetNormalizedViewportRect(halfViewport);
    Matrix4x4f scriptProjection;
    scriptProjection.Get(0, 0) = 0.25F;
    scriptProjection.Get(1, 1) = 0.5F;
    scriptProjection.Get(2, 2) = -0.1F;
    // Both translation terms are non-zero, so a pass that overwrote them with its offset, rather
    // than shifting them, would give other indices in PassRecord.
    scriptProjection.Get(0, 3) = 0.125F;
    scriptProjection.Get(1, 3) = -0.375F;
    orthographic->SetProjectionMatrix(scriptProjection);
    const Rectf fullViewport = perspective->GetNormalizedViewportRect();

    Texture2D* texture =
        static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(16, 16, kTexFormatRGBA32, 1));
    // Settings that the capture has to change visibly: the bias goes from 0.5 to -1.5, and the
    // level of 4 lies below the raised minimum of 16.
    texture->GetSettings().m_MipBias = 0.5F;
    texture->GetSettings().m_Aniso = 4;
    texture->GetSettings().m_FilterMode = 1;
    int anisoMinimum = 0;
    int anisoMaximum = 0;
    TextureSettings::GetAnisoLimits(anisoMinimum, anisoMaximum);

    const int factor = 2;
    m_Shot.factor = factor;
    m_Shot.perspective = perspective;
    m_Shot.orthographic = orthographic;
    m_Shot.scriptProjection = scriptProjection;
    m_Shot.texture = texture;
    // Started after the set-up, so that only messages logged from here on count.
    LogRecorder log;
    const std::string path = Shot("super.png", factor);
    EXPECT_TRUE(log.GetMessages().empty());

    // Row offsets outside, column offsets inside; the script's projection is
    // moved like the automatic one.
    ASSERT_EQ(m_Shot.passes.size(), 4u);
    for (int pass = 0; pass < 4; ++pass)
    {
        SCOPED_TRACE("pass " + std::to_string(pass));
        // Pass 2 of 4 has i = 2 / 2 = 1 and j = 2 % 2 = 0: the second row offset with the first
        // column offset.
        EXPECT_EQ(m_Shot.passes[pass].i, pass / factor);
        EXPECT_EQ(m_Shot.passes[pass].j, pass % factor);
        EXPECT_EQ(m_Shot.passes[pass].explicitI, pass / factor);
        EXPECT_EQ(m_Shot.passes[pass].explicitJ, pass % factor);
        // 0.5 - 1 - log2(2).
        EXPECT_FLOAT_EQ(m_Shot.passes[pass].mipBias, -1.5F);
        EXPECT_EQ(m_Shot.passes[pass].anisoMinimum, 16);
        EXPECT_EQ(m_Shot.passes[pass].anisoMaximum, 16);
        // The texture drew the passes with the raised limits.
        EXPECT_EQ(m_Shot.passes[pass].appliedAniso, 16);
    }

    DecodedPNG decoded;
    ASSERT_TRUE(decoded.Read(path));
    // The 64 x 48 window times the factor of 2 on each axis.
    ASSERT_EQ(decoded.image.GetWidth(), 128);
    ASSERT_EQ(decoded.image.GetHeight(), 96);
    int misplaced = 0;
    for (int row = 0; row < 48; ++row)
        for (int column = 0; column < 64; ++column)
            for (int i = 0; i < factor; ++i)
                for (int j = 0; j < factor; ++j)
                {
                    // Pixel (3, 5) of pass i = 1, j = 0 belongs at (3 x 2 + 0, 5 x 2 + 1) = (6,
                    // 11) and holds {3, 5, 16 x 0 + 1 + 1} = {3, 5, 2}. Red and green prove the
                    // place inside the pass, blue proves which pass it came from.
                    const std::vector<int> expected = {column, row, 16 * j + i + 1};
                    // The increment runs only for a wrong pixel, so the total stays exact while no
                    // more than five of the 12288 pixels print a message.
                    if (decoded.At(column * factor + j, row * factor + i) != expected && misplaced++ < 5)
                        ADD_FAILURE() << "pixel " << column << "," << row << " of pass " << i << "," << j;
                }
    EXPECT_EQ(misplaced, 0);

    // The automatic projection has to come back as automatic; setting an equal matrix explicitly
    // would fail here.
    EXPECT_TRUE(perspective->IsImplicitProjectionMatrix());
    EXPECT_FALSE(orthographic->IsImplicitProjectionMatrix());
    // Compared exactly, so the script's matrix has to return bit for bit, without rounding left
    // over from adding and subtracting offsets.
    for (int element = 0; element < 16; ++element)
        EXPECT_EQ(orthographic->GetProjectionMatrix().m_Data[element], scriptProjection.m_Data[element]) << element;
    EXPECT_EQ(perspective->GetNormalizedViewportRect(), fullViewport);
    EXPECT_EQ(orthographic->GetNormalizedViewportRect(), halfViewport);
    EXPECT_EQ(texture->GetMipBias(), 0.5F);
    int minimum = 0;
    int maximum = 0;
    TextureSettings::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, anisoMinimum);
    EXPECT_EQ(maximum, anisoMaximum);
    DestroySingleObject(texture);
}

TEST_F(ScreenshotCaptureTest, FactorsGiveTheirSizesAndASecondRequestReplacesTheFirst)
{
    struct Case
    {
        int factor;
        int width;
        int height;
        int captures;
    };
    // 40 counts as 16: 256 passes.
    for (const Case& c : {Case{0, 64, 48, 1}, Case{1, 64, 48, 1}, Case{2, 128, 96, 4}, Case{40, 1024, 768, 256}})
    {
        SCOPED_TRACE("factor " + std::to_string(c.factor));
        // Reset because the expected number of captures is per case. No camera is given to the
        // device here, so its factor is not used and blue is 7.
        m_Shot.captures = 0;
        const std::string path = Shot("size.png", c.factor);
        DecodedPNG decoded;
        ASSERT_TRUE(decoded.Read(path));
        EXPECT_EQ(decoded.image.GetWidth(), c.width);
        EXPECT_EQ(decoded.image.GetHeight(), c.height);
        EXPECT_EQ(m_Shot.captures, c.captures);
        // Below factor 2 the frame as read, nothing flipped.
        if (c.factor < 2)
        {
            // Row 0 and row 47 are both probed, so a vertical flip would swap their green values
            // and fail.
            for (const auto& [x, y] : {std::pair{0, 0}, std::pair{63, 0}, std::pair{5, 47}})
                EXPECT_EQ(decoded.At(x, y), (std::vector<int>{x, y, 7}));
        }
    }

    // Two requests before a single capture: only the later one may be carried out, so the first
    // name must never reach the disk.
    ASSERT_TRUE(QueueScreenshot("first.png", 1));
    ASSERT_TRUE(QueueScreenshot("second.png", 1));
    CaptureScreenshotIfRequested();
    WaitForScreenshotThread();
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(std::filesystem::exists(m_Documents + "/first.png"));
    EXPECT_TRUE(std::filesystem::exists(m_Documents + "/second.png"));
}

TEST_F(ScreenshotCaptureTest, AFailedReadAndAnUnwritablePathLogTheirTexts)
{
    // The device then returns false before it writes any pixel.
    m_Shot.failCapture = true;
    {
        LogRecorder log;
        ASSERT_TRUE(QueueScreenshot("unread.png", 1));
        CaptureScreenshotIfRequested();
        WaitForScreenshotThread();
        EXPECT_EQ(log.GetMessages(), std::vector<std::string>{"Failed to capture screen shot"});
        EXPECT_EQ(log.GetTypes(), std::vector<LogType>{kLogTypeError});
    }
    // A failed read uses up the request as well, so the next frame does not try it again.
    EXPECT_FALSE(IsScreenshotRequested());
    EXPECT_FALSE(std::filesystem::exists(m_Documents + "/unread.png"));

    m_Shot.failCapture = false;
    LogRecorder log;
    // A folder that does not exist inside Documents.
    Shot("missing/folder.png", 1);
    // Logged from the writer thread, after the file layer's own message.
    ASSERT_FALSE(log.GetMessages().empty());
    // Only the last message is compared, since the file layer may log a text of its own first.
    EXPECT_EQ(log.GetMessages().back(), "Failed to store screen shot");
    EXPECT_EQ(log.GetTypes().back(), kLogTypeError);
}

// Guards gEvents, which the main thread and the writer thread both append to. These are globals
// because the observer is a plain function and cannot carry state of its own.
std::mutex gEventMutex;
std::condition_variable gEventChanged;
std::vector<std::string> gEvents;

void RecordEvent(ScreenshotEvent event, const std::string& path)
{
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is kept.
    const std::string name = path.substr(path.rfind('/') + 1);
    std::unique_lock<std::mutex> lock(gEventMutex);
    // Indexed by the event's value, so the order here has to follow the enum.
    static const char* const kNames[] = {"begin ", "end ", "wait "};
    gEvents.push_back(kNames[event] + name);
    // Wakes a writer held in the wait below, which then looks for its event again. The wait
    // releases the mutex, so the main thread can record in the meantime.
    gEventChanged.notify_all();
    // The first write is held until the main thread announced its wait for
    // the next one (a generous bound keeps a broken wait from hanging the
    // run; the order checks then fail).
    if (event == kScreenshotWriteBegins && name == "one.png")
        gEventChanged.wait_for(lock, std::chrono::seconds(30),
                               []
                               { return std::find(gEvents.begin(), gEvents.end(), "wait two.png") != gEvents.end(); });
}

TEST_F(ScreenshotCaptureTest, ASecondShotWaitsForTheFirstWriteAndCleanUpJoinsTheWriter)
{
    // Emptied before the observer is set, while nothing can append.
    gEvents.clear();
    SetScreenshotObserverForTests(&RecordEvent);
    ASSERT_TRUE(QueueScreenshot("one.png", 1));
    CaptureScreenshotIfRequested();
    ASSERT_TRUE(QueueScreenshot("two.png", 1));
    CaptureScreenshotIfRequested();
    // The caller must hold gEventMutex. A missing event gets the position gEvents.size(), after
    // the recorded ones, so an order check also passes when its later event has not happened yet;
    // the end of the first write is therefore checked for presence separately.
    const auto position = [](const char* event)
    { return std::find(gEvents.begin(), gEvents.end(), event) - gEvents.begin(); };
    {
        // The second capture came back only after the first write ended,
        // and its own write began after that.
        std::lock_guard<std::mutex> lock(gEventMutex);
        EXPECT_LT(position("wait two.png"), position("end one.png"));
        EXPECT_LT(position("end one.png"), position("begin two.png"));
        EXPECT_LT(position("end one.png"), std::ptrdiff_t(gEvents.size())) << "the first write had not ended";
    }
    // What engine clean-up calls.
    GetEngineSeams().waitForScreenshotWriter();
    {
        std::lock_guard<std::mutex> lock(gEventMutex);
        // Holds only if the call above really waited: the second capture returns without waiting
        // for its own write.
        EXPECT_EQ(gEvents.back(), "end two.png");
    }
    EXPECT_TRUE(std::filesystem::exists(m_Documents + "/one.png"));
    EXPECT_TRUE(std::filesystem::exists(m_Documents + "/two.png"));
}
} // namespace
