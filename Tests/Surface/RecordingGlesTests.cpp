#include "PlatformDependent/iPhonePlayer/Surface/GlesContext.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesFramebufferApi.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesLayer.h"
#include "PlatformDependent/iPhonePlayer/Surface/GlesSurface.h"
#include "PlatformDependent/iPhonePlayer/Surface/SurfaceHost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A GL stand-in that lists both surface extensions and records every call.
std::vector<std::string> gCalls;
uint32_t gNextName = 1;
int gBoundFramebuffer = 0;
int gSamples = 0;
bool gScreenshot = false;

std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%04X", value);
    return text;
}

GlesFramebufferApi RecordingApi(bool discard)
{
    GlesFramebufferApi api;
    api.genFramebuffers = [](int, uint32_t* names) { *names = gNextName++; };
    api.genRenderbuffers = [](int, uint32_t* names) { *names = gNextName++; };
    api.deleteFramebuffers = [](int, const uint32_t* names) { gCalls.push_back("deleteFB " + std::to_string(*names)); };
    api.deleteRenderbuffers = [](int, const uint32_t*) {};
    api.bindFramebuffer = [](uint32_t target, uint32_t name)
    {
        gCalls.push_back("bindFB " + Hex(target) + " " + std::to_string(name));
        if (target == GlesEnum::kFramebuffer)
            gBoundFramebuffer = int(name);
    };
    api.bindRenderbuffer = [](uint32_t, uint32_t) {};
    api.framebufferRenderbuffer = [](uint32_t, uint32_t, uint32_t, uint32_t) {};
    api.framebufferTexture2D = [](uint32_t, uint32_t attachment, uint32_t, uint32_t texture, int)
    { gCalls.push_back("attachTex " + Hex(attachment) + " " + std::to_string(texture)); };
    api.renderbufferStorage = [](uint32_t, uint32_t, int, int) {};
    api.renderbufferStorageMultisample = [](uint32_t, int samples, uint32_t, int, int)
    { gCalls.push_back("storageMS " + std::to_string(samples)); };
    api.resolveMultisampleFramebuffer = [] { gCalls.push_back("resolve"); };
    if (discard)
        api.discardFramebuffer = [](uint32_t target, int count, const uint32_t* attachments)
        {
            std::string call = "discard " + Hex(target);
            for (int index = 0; index < count; ++index)
                call += " " + Hex(attachments[index]);
            gCalls.push_back(call);
        };
    api.getIntegerv = [](uint32_t name, int* value)
    { *value = name == GlesEnum::kFramebufferBinding ? gBoundFramebuffer : 0; };
    api.getError = [] { return GlesEnum::kNoError; };
    api.getExtensions = discard ? [] { return "GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample"; }
                                : [] { return "GL_APPLE_framebuffer_multisample"; };
    return api;
}

class RecordingContext : public GlesContext
{
public:
    RecordingContext() : GlesContext(2, nullptr, nullptr) {}
    bool HasWindow() const override { return false; }
    bool MakeCurrent() override { return true; }

protected:
    bool Present(uint32_t, int, int) override
    {
        gCalls.push_back("present");
        return true;
    }
};

class RecordingGlesTest : public ::testing::Test
{
protected:
    void Start(bool discard)
    {
        gCalls.clear();
        gNextName = 1;
        gSamples = 0;
        gScreenshot = false;
        GetGlesFramebufferApi() = RecordingApi(discard);
        SurfaceHost& host = GetSurfaceHost();
        host = SurfaceHost();
        host.getMSAASampleCount = [](int) { return gSamples; };
        host.isScreenshotRequested = [] { return gScreenshot; };
        host.captureScreenshotFromFramebuffer = []
        { gCalls.push_back("capture in " + std::to_string(gBoundFramebuffer)); };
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
        gCalls.clear();
    }
    void TearDown() override
    {
        SetMainGlesContext(nullptr);
        GetMainSurface() = GlesSurface();
        GetGlesFramebufferApi() = GlesFramebufferApi();
        GetSurfaceHost() = SurfaceHost();
        ResetSurfaceExtensionFlags();
        gDefaultFBO = -1;
    }
    static bool Has(const std::string& call) { return std::find(gCalls.begin(), gCalls.end(), call) != gCalls.end(); }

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
    EXPECT_FALSE(Has("resolve")) << "the first present has nothing multisampled yet";
    EXPECT_TRUE(Has("storageMS 4"));
    ASSERT_NE(surface.msaaFramebuffer, 0u);
    EXPECT_EQ(gDefaultFBO, int(surface.msaaFramebuffer));

    gCalls.clear();
    PresentSurface(GetMainSurface());
    const std::vector<std::string> expected = {"bindFB 8CA8 " + std::to_string(surface.msaaFramebuffer),
                                               "bindFB 8CA9 " + std::to_string(main), "resolve",
                                               "discard 8CA8 8CE0 8D00 8D20", "present"};
    ASSERT_GE(gCalls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(gCalls.begin(), gCalls.begin() + 5), expected);
    EXPECT_FALSE(CanResolveMSAAIntoFramebuffer(main));
    EXPECT_FALSE(CanResolveMSAAIntoFramebuffer(surface.msaaFramebuffer));
    EXPECT_TRUE(CanResolveMSAAIntoFramebuffer(99));
    gCalls.clear();
    EXPECT_TRUE(ResolveMSAAIntoFramebuffer(99, 7, 0, 0, 0));
    EXPECT_TRUE(Has("attachTex 8CE0 7"));
    EXPECT_TRUE(Has("resolve"));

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
    gCalls.clear();
    PresentSurface(GetMainSurface());
    EXPECT_FALSE(Has("resolve"));
    EXPECT_TRUE(Has("discard 8D40 8D00 8D20"));
    EXPECT_EQ(GetMainSurface().msaaFramebuffer, 0u);
    EXPECT_FALSE(CanResolveMSAAIntoFramebuffer(99));
    EXPECT_FALSE(ResolveMSAAIntoFramebuffer(99, 7, 0, 0, 0));
}

TEST_F(RecordingGlesTest, WithoutTheDiscardExtensionNothingIsDiscarded)
{
    Start(false);
    PresentSurface(GetMainSurface());
    for (const std::string& call : gCalls)
        EXPECT_EQ(call.rfind("discard", 0), std::string::npos) << call;
}

TEST_F(RecordingGlesTest, ScreenshotBindsTheMainFramebufferBeforeTheDiscard)
{
    Start(true);
    gSamples = 4;
    PresentSurface(GetMainSurface());
    const std::string main = std::to_string(GetMainSurface().framebuffer);
    const std::string multisampled = std::to_string(GetMainSurface().msaaFramebuffer);
    gScreenshot = true;
    gCalls.clear();
    PresentSurface(GetMainSurface());
    const std::vector<std::string> expected = {"resolve", "bindFB 8D40 " + main, "capture in " + main,
                                               "bindFB 8D40 " + multisampled, "discard 8CA8 8CE0 8D00 8D20"};
    ASSERT_GE(gCalls.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(gCalls.begin() + 2, gCalls.begin() + 7), expected);
}
