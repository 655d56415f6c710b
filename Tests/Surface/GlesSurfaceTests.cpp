/*
 * Creates, sizes, rebuilds and presents the on-screen surface against a live GL context, once for
 * API 2 and once for API 1. The fixture wires the host's callbacks to four globals, so a test
 * changes a setting by assigning a global and the surface code sees it at its next query. A
 * fixture test calls Create first and then works on the main surface, view and context. Host, main
 * screen and the GLES 2 refusal are process-wide state, so SetUp sets them before a window exists
 * and TearDown destroys the window before resetting the refusal and the host.
 */
#include "PlatformDependent/iPhonePlayer/MainScreen.h"
#include "PlatformDependent/iPhonePlayer/Surface/EglSurfacelessContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesView.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "PlatformDependent/iPhonePlayer/Surface/WindowAndContext.h"
#include "PlatformDependent/iPhonePlayer/WindowRecord.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstddef>

namespace
{
// The host callbacks read these when called, so an assignment in the middle of a test counts from
// the next query on.
int gTargetResolution = 0;
bool gUse32Bit = true;
bool gPaused = false;
bool gRelayout = false;

// The parameter is the API version that creation has to report. With 1, SetUp refuses GLES 2, so
// the same call has to end up with a GLES 1 context.
class GlesSurfaceTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        gTargetResolution = 0;
        gUse32Bit = true;
        gPaused = false;
        gRelayout = false;
        // The sizes expected below rest on this default screen: 320 x 480 points, two pixels to
        // the point, so 640 x 960 pixels.
        SetMainScreen(MainScreen());
        SurfaceHost& host = GetSurfaceHost();
        // A fresh host drops whatever callbacks an earlier test left; the fixture's own are
        // installed on top of it.
        host = SurfaceHost();
        host.getTargetResolution = [] { return gTargetResolution; };
        host.getUse32BitDisplayBuffer = [] { return gUse32Bit; };
        host.isPaused = [] { return gPaused; };
        host.isRelayout = [] { return gRelayout; };
        SetGles2RefusedForTests(GetParam() == 1);
        ResetSurfaceExtensionFlags();
    }

    void TearDown() override
    {
        // Also runs after a test that has already destroyed its window, so it has to accept that
        // there is none.
        DestroyWindowAndContext();
        SetGles2RefusedForTests(false);
        GetSurfaceHost() = SurfaceHost();
    }

    bool Create(int& width, int& height)
    {
        int api = 0;
        WindowRecord* window = nullptr;
        const bool made = CreateWindowAndContext(&window, &width, &height, &api);
        // A wrong API is recorded without ending the test; whether to go on is left to the
        // caller's ASSERT on the result.
        EXPECT_EQ(api, GetParam());
        return made;
    }

    // What a framebuffer attachment is made of.
    static int Attachment(uint32_t attachment, uint32_t parameter)
    {
        // A query that raises a GL error writes nothing, so the caller then gets 0 and not a stray
        // value.
        int value = 0;
        typedef void (*Query)(GLenum, GLenum, GLenum, GLint*);
        // Framebuffer objects are an extension in GLES 1, so the entry point has the OES suffix
        // there. The query reads the framebuffer bound at the time, so the caller has to bind the
        // one it means first.
        auto query =
            GetParam() == 1
                ? reinterpret_cast<Query>(eglGetProcAddressForTests("glGetFramebufferAttachmentParameterivOES"))
                : reinterpret_cast<Query>(eglGetProcAddressForTests("glGetFramebufferAttachmentParameteriv"));
        query(GL_FRAMEBUFFER, attachment, parameter, &value);
        return value;
    }
    // Only declared here, because the body needs EGL/egl.h, which is included after the class.
    static void* eglGetProcAddressForTests(const char* name);
};

} // namespace

#include <EGL/egl.h>

void* GlesSurfaceTest::eglGetProcAddressForTests(const char* name)
{
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

TEST_P(GlesSurfaceTest, SurfaceIsACompleteFramebufferWithDepthAndIsTheDefault)
{
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Create(width, height));
    const GlesSurface& surface = GetMainSurface();
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 960);
    EXPECT_EQ(surface.format, GlesEnum::kRGBA8);
    EXPECT_NE(surface.framebuffer, 0u);
    EXPECT_NE(surface.depthbuffer, 0u);
    // The surface draws into a framebuffer object of its own, so the default is a nonzero name and
    // not GL's framebuffer 0.
    EXPECT_EQ(gDefaultFBO, int(surface.framebuffer));
    const GlesApi& api = GetGlesApi();
    api.BindFramebuffer(GlesEnum::kFramebuffer, surface.framebuffer);
    EXPECT_EQ(api.CheckFramebufferStatus(GlesEnum::kFramebuffer), GlesEnum::kFramebufferComplete);
    EXPECT_EQ(Attachment(GlesEnum::kDepthAttachment, 0x8CD1 /* object name */), int(surface.depthbuffer));
    EXPECT_EQ(Attachment(GlesEnum::kColorAttachment0, 0x8CD1), int(surface.renderbuffer));

    // A clear through the surface reads back.
    glClearColor(1.0F, 0.0F, 1.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    // One RGBA pixel is four bytes, which fits GL's default pack alignment of 4, so the read
    // writes exactly this array.
    unsigned char pixel[4] = {};
    glReadPixels(3, 5, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
}

TEST_P(GlesSurfaceTest, TargetResolutionChoosesPointsOrPixels)
{
    struct Case
    {
        int targetResolution;
        int width;
        int height;
    };
    // Settings 0 and 2 give the full 640 x 960 pixels, 1 and 3 the 320 x 480 points.
    for (const Case& entry : {Case{0, 640, 960}, Case{1, 320, 480}, Case{2, 640, 960}, Case{3, 320, 480}})
    {
        SCOPED_TRACE(entry.targetResolution);
        gTargetResolution = entry.targetResolution;
        int width = 0;
        int height = 0;
        ASSERT_TRUE(Create(width, height));
        EXPECT_EQ(width, entry.width);
        EXPECT_EQ(height, entry.height);
        // The setting is assigned before Create, so each round has to start without the previous
        // window.
        DestroyWindowAndContext();
    }
}

TEST_P(GlesSurfaceTest, ChangedColourSettingRebuildsOnlyAtThePresent)
{
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Create(width, height));
    gUse32Bit = false;
    EXPECT_EQ(GetMainSurface().format, GlesEnum::kRGBA8);
    PresentSurface(GetMainSurface());
    EXPECT_EQ(GetMainSurface().format, GlesEnum::kRGB565);
    EXPECT_FALSE(GetMainSurface().use32bitColor);
    // A failed storage allocation leaves 0 here, as the next test shows, so a nonzero name means
    // that the rebuild went through.
    EXPECT_NE(GetMainSurface().renderbuffer, 0u);
}

TEST_P(GlesSurfaceTest, FailedStorageAndPresentPrintTheirTextsAndTheNextFrameGoesOn)
{
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Create(width, height));
    // Makes the storage request fail on demand. InitGlesSurface then prints its text and leaves
    // the renderbuffer at 0, the mark of a surface without storage.
    GetMainGlesContext()->SetStorageFails(true);
    testing::internal::CaptureStdout();
    InitGlesSurface(GetMainSurface());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FAILED allocating render buffer storage from gles context\n");
    EXPECT_EQ(GetMainSurface().renderbuffer, 0u);

    GetMainGlesContext()->SetStorageFails(false);
    // Building again from the view is enough to recover, once storage works again; the window and
    // context stay.
    CreateSurface(*GetMainView(), GetMainSurface());
    EXPECT_NE(GetMainSurface().renderbuffer, 0u);

    GetMainGlesContext()->SetPresentFails(true);
    testing::internal::CaptureStdout();
    PresentSurface(GetMainSurface());
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("failed to present renderbuffer ("), std::string::npos) << output;
    // The present is failed by the switch and not by GL, so no GL error may be reported beside it.
    EXPECT_EQ(output.find("OpenGLES error"), std::string::npos) << output;
}

TEST_P(GlesSurfaceTest, PausedOrRelayingOutPresentsDoNothing)
{
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Create(width, height));
    // With presents set to fail, one that reached the context would print the failure text. Empty
    // output therefore shows that PresentSurface returned earlier.
    GetMainGlesContext()->SetPresentFails(true);
    for (int flag = 0; flag < 2; ++flag)
    {
        // Round 0 sets only the pause and round 1 only the relayout, so each has to be enough
        // alone.
        gPaused = flag == 0;
        gRelayout = flag == 1;
        testing::internal::CaptureStdout();
        PresentSurface(GetMainSurface());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
}

TEST_P(GlesSurfaceTest, ProvokedGLErrorPrintsTheCheckLine)
{
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Create(width, height));
    testing::internal::CaptureStdout();
    // 0x1234 is no framebuffer target, so GL records GL_INVALID_ENUM, which is 0x0500.
    // CheckGlesError fetches it and prints it with the file and line it was given.
    GetGlesApi().BindFramebuffer(0x1234, 0);
    CheckGlesError("Surface.cpp", 12);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "OpenGLES error 0x0500 in Surface.cpp:12\n");
}

// Frames far quicker to make than to fill: each covers the surface with
// twenty scissored clears. Presented without waiting, they queue in the driver
// as fast as they come (Mesa's llvmpipe makes a scene for each frame it cannot
// start at once and keeps every scene's memory to the end of the context: 40
// to 60 MB here); presenting waits for the frame before, so the heap stays as
// it was once the first frames ran.
TEST_P(GlesSurfaceTest, PresentedFramesDoNotPileUpInTheDriver)
{
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Create(width, height));
    const GlesApi& gl = GetGlesApi();
    const auto frame = [&](int number)
    {
        gl.Enable(GL_SCISSOR_TEST);
        for (int clear = 0; clear < 20; ++clear)
        {
            // Runs through 0 to 3, so neighbouring clears differ in their box: frame 2, clear 3
            // gives 5 % 4 = 1, a box at (1, 1) of 638 x 958.
            const int inset = (number + clear) % 4;
            gl.Scissor(inset, inset, width - 2 * inset, height - 2 * inset);
            gl.ClearColor(float(clear % 2), float(number % 2), 0.5F, 1.0F);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        }
        gl.Disable(GL_SCISSOR_TEST);
        PresentSurface(GetMainSurface());
    };
    // Ten frames to warm up, so that memory allocated once and then kept is already in the first
    // reading.
    for (int number = 0; number < 10; ++number)
        frame(number);
    const size_t heapBefore = mallinfo2().uordblks;
    for (int number = 10; number < 100; ++number)
        frame(number);
    const size_t heapAfter = mallinfo2().uordblks;
    // Half a megabyte over 90 frames allows about 5.8 KB a frame, far below the tens of megabytes
    // that queued frames would hold.
    EXPECT_LT(heapAfter, heapBefore + 512 * 1024) << "heap in use went from " << heapBefore << " to " << heapAfter;
}

// The last argument names the two runs. Test names take only letters, digits and underscores,
// hence Gles11 without a dot.
INSTANTIATE_TEST_SUITE_P(BothApis, GlesSurfaceTest, ::testing::Values(2, 1),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return info.param == 2 ? std::string("Gles2") : std::string("Gles11"); });

TEST(GlesSurfaceExtensions, Es2ContextHasDiscardButNotAppleMultisample)
{
    SetMainScreen(MainScreen());
    GetSurfaceHost() = SurfaceHost();
    int width = 0;
    int height = 0;
    int api = 0;
    ASSERT_TRUE(CreateWindowAndContext(nullptr, &width, &height, &api));
    EXPECT_TRUE(IsGLExtensionSupportedByContext("GL_EXT_discard_framebuffer"));
    EXPECT_FALSE(IsGLExtensionSupportedByContext("GL_APPLE_framebuffer_multisample"));
    // Extensions are those of the current context, so the probe has to come after the window is
    // made; the two flags below answer from it.
    ProbeSurfaceExtensions();
    EXPECT_TRUE(IsDiscardSupported());
    EXPECT_FALSE(IsMultisampleSupported());
    DestroyWindowAndContext();
    ResetSurfaceExtensionFlags();
}
