/*
 * Checks which GL calls a present makes and in what order, using a GL layer that records calls
 * instead of drawing. Start installs the recording, builds the surface on a context without a
 * window, probes the extensions and then empties the log, so a test sees only its own calls. The
 * context's present and the host's screenshot write into the same log, which shows their place
 * among the GL calls. Tests set gSamples or gScreenshot, present, and compare the filtered log
 * from Calls.
 */
#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesCheck.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesLayer.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"
#include "Runtime/GfxDevice/opengles20/GlesApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// The recording GL layer, listing both surface extensions (or only the
// multisample one); the host's steps join its log.
int gSamples = 0;
bool gScreenshot = false;

// Has to match the way the recording prints names, at least four upper-case hex digits, so that 7
// is 0x0007; expected calls are compared as text.
std::string Name(uint32_t name)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%04X", name);
    return text;
}

void Log(const std::string& entry)
{
    GetGlesRecording()->calls.push_back(entry);
}

int BoundFramebuffer()
{
    // Taken from the recording's own state, so the capture entry tells which framebuffer was bound
    // when the host was called.
    return GetGlesRecording()->integers[GlesEnum::kFramebufferBinding];
}

class RecordingContext : public GlesContext
{
public:
    // The null handles are never needed for going current or presenting, because both are
    // overridden below.
    RecordingContext() : GlesContext(2, nullptr, nullptr) {}
    bool HasWindow() const override { return false; }
    bool MakeCurrent() override { return true; }

protected:
    bool Present(uint32_t, int, int) override
    {
        Log("present");
        return true;
    }
};

class RecordingGlesTest : public ::testing::Test
{
protected:
    void Start(bool discard)
    {
        gSamples = 0;
        gScreenshot = false;
        // Comes before the surface is built, so that its GL calls are recorded. The extension
        // string in turn has to be set before ProbeSurfaceExtensions reads it.
        GlesRecording& recording = InstallGlesRecording(false);
        recording.strings[0x1F03] = discard ? "GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample"
                                            : "GL_APPLE_framebuffer_multisample";
        SurfaceHost& host = GetSurfaceHost();
        host = SurfaceHost();
        // Ignores the count it is offered and returns the test's own, so a test can change the
        // sample count between two presents.
        host.getMSAASampleCount = [](int) { return gSamples; };
        host.isScreenshotRequested = [] { return gScreenshot; };
        host.captureScreenshotFromFramebuffer = [] { Log("capture in " + Name(uint32_t(BoundFramebuffer()))); };
        SetMainGlesContext(&m_Context);
        m_Layer.boundsWidth = 640.0F;
        m_Layer.boundsHeight = 960.0F;
        GlesSurface& surface = GetMainSurface();
        surface = GlesSurface();
        surface.depthFormat = GlesEnum::kDepthComponent16;
        surface.use32bitColor = true;
        surface.width = 640.0F;
        surface.height = 960.0F;
        surface.layer = &m_Layer;
        InitGlesSurface(surface);
        ProbeSurfaceExtensions();
        GetGlesRecording()->calls.clear();
    }
    void TearDown() override
    {
        // Context and layer are members of the fixture, so the global pointers to them are cleared
        // before they are destroyed.
        SetMainGlesContext(nullptr);
        GetMainSurface() = GlesSurface();
        RemoveGlesRecording();
        GetSurfaceHost() = SurfaceHost();
        ResetSurfaceExtensionFlags();
        gDefaultFBO = -1;
    }
    // The framebuffer bindings, deletions, attachments, multisample storage,
    // resolves and discards, and the host's steps, in order.
    static std::vector<std::string> Calls()
    {
        // No name here is the beginning of another, so the loop below adds a call once at most and
        // keeps the recorded order.
        static const char* const kKept[] = {"glBindFramebuffer",
                                            "glDeleteFramebuffers",
                                            "glFramebufferTexture2D",
                                            "glRenderbufferStorageMultisample",
                                            "glResolveMultisampleFramebuffer",
                                            "glDiscardFramebuffer",
                                            "present",
                                            "capture"};
        std::vector<std::string> kept;
        for (const std::string& call : GetGlesRecording()->calls)
            for (const char* prefix : kKept)
                if (call.rfind(prefix, 0) == 0)
                    kept.push_back(call);
        return kept;
    }
    static void ClearCalls() { GetGlesRecording()->calls.clear(); }
    // Searches the filtered list, so a name missing from kKept is never found, and an EXPECT_FALSE
    // on it would pass without proving anything.
    static bool Has(const std::string& prefix)
    {
        const std::vector<std::string> calls = Calls();
        return std::any_of(calls.begin(), calls.end(),
                           [&](const std::string& call) { return call.rfind(prefix, 0) == 0; });
    }

    RecordingContext m_Context;
    GlesLayer m_Layer;
};
} // namespace

TEST_F(RecordingGlesTest, FourSamplesStartAtTheFirstPresentAndZeroReturnsToTheMainFramebuffer)
{
    Start(true);
    const GlesSurface& surface = GetMainSurface();
    const uint32_t main = surface.framebuffer;
    gSamples = 4;
    PresentSurface(GetMainSurface());
    EXPECT_FALSE(Has("glResolveMultisampleFramebuffer()")) << "the first present has nothing multisampled yet";
    // The first present already allocates four-sample storage, and the default framebuffer moves
    // to the multisampled one, so the next frame is drawn there.
    EXPECT_TRUE(Has("glRenderbufferStorageMultisample(0x8D41, 4, "));
    ASSERT_NE(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(gDefaultFBO, int(surface.msaaFramebuffer));

    ClearCalls();
    PresentSurface(GetMainSurface());
    // The resolve copies from the read binding, 0x8CA8, to the draw binding, 0x8CA9, so both are
    // set first. The samples are discarded only after they have been copied, and the present comes
    // last.
    const std::vector<std::string> expected = {"glBindFramebuffer(0x8CA8, " + Name(surface.msaaFramebuffer) + ")",
                                               "glBindFramebuffer(0x8CA9, " + Name(main) + ")",
                                               "glResolveMultisampleFramebuffer()",
                                               "glDiscardFramebuffer(0x8CA8, 3, [0x8CE0, 0x8D00, 0x8D20])", "present"};
    const std::vector<std::string> calls = Calls();
    // Guards the iterator range below, which would run past the end of a shorter list.
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 5), expected);
    // The surface's own two framebuffers are refused as targets; any other name, such as 99, is
    // accepted while multisampling is on.
    EXPECT_FALSE(CanResolveMSAAIntoFramebuffer(main));
    EXPECT_FALSE(CanResolveMSAAIntoFramebuffer(surface.msaaFramebuffer));
    EXPECT_TRUE(CanResolveMSAAIntoFramebuffer(99));
    ClearCalls();
    EXPECT_TRUE(ResolveMSAAIntoFramebuffer(99, 7, 0, 0, 0));
    // Texture 7 is attached at level 0 to the draw framebuffer, where the resolve writes.
    EXPECT_TRUE(Has("glFramebufferTexture2D(0x8CA9, 0x8CE0, 0x0DE1, 0x0007, 0)"));
    EXPECT_TRUE(Has("glResolveMultisampleFramebuffer()"));

    // With the count back at 0, one present removes the multisampled framebuffer and makes the
    // main one the default again.
    gSamples = 0;
    PresentSurface(GetMainSurface());
    EXPECT_EQ(gDefaultFBO, int(main));
    EXPECT_EQ(surface.msaaFramebuffer, 0u);
}

TEST_F(RecordingGlesTest, CountOfOneResolvesNothingAndDiscardsOnlyDepthAndStencil)
{
    Start(true);
    gSamples = 1;
    PresentSurface(GetMainSurface());
    ClearCalls();
    PresentSurface(GetMainSurface());
    EXPECT_FALSE(Has("glResolveMultisampleFramebuffer()"));
    // Without a resolve the colour buffer is the picture to be shown, so the list holds two
    // attachments and leaves colour out.
    EXPECT_TRUE(Has("glDiscardFramebuffer(0x8D40, 2, [0x8D00, 0x8D20])"));
    EXPECT_EQ(GetMainSurface().msaaFramebuffer, 0u);
    EXPECT_FALSE(CanResolveMSAAIntoFramebuffer(99));
    EXPECT_FALSE(ResolveMSAAIntoFramebuffer(99, 7, 0, 0, 0));
}

TEST_F(RecordingGlesTest, WithoutTheDiscardExtensionNothingIsDiscarded)
{
    Start(false);
    PresentSurface(GetMainSurface());
    EXPECT_FALSE(Has("glDiscardFramebuffer"));
}

TEST_F(RecordingGlesTest, ScreenshotBindsTheMainFramebufferBeforeTheDiscard)
{
    Start(true);
    gSamples = 4;
    // Creates the multisampled framebuffer; only the next present has something to resolve and
    // capture.
    PresentSurface(GetMainSurface());
    const std::string main = Name(GetMainSurface().framebuffer);
    const std::string multisampled = Name(GetMainSurface().msaaFramebuffer);
    gScreenshot = true;
    ClearCalls();
    PresentSurface(GetMainSurface());
    // The capture needs the resolved picture, so the main framebuffer is bound for it after the
    // resolve. Binding 0x8D40 sets the read binding as well, so the multisampled framebuffer has
    // to return before the discard on 0x8CA8.
    const std::vector<std::string> expected = {
        "glResolveMultisampleFramebuffer()", "glBindFramebuffer(0x8D40, " + main + ")", "capture in " + main,
        "glBindFramebuffer(0x8D40, " + multisampled + ")", "glDiscardFramebuffer(0x8CA8, 3, [0x8CE0, 0x8D00, 0x8D20])"};
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 7u);
    // Skips the two binds that prepare the resolve, so the five expected entries are calls 2 to 6.
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 2, calls.begin() + 7), expected);
}
