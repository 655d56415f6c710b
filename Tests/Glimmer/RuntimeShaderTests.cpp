/*
 * Checks the runtime shader built from source text: queue and light mode tags, the sub shader
 * picked for a render path, the passes that survive the device's capabilities, and what applying a
 * pass asks of the device. A test writes shader source, sends it through the fixture's Build and
 * inspects the finished shader, the device's call log or the logged messages. Capability flags and
 * grab seams steer the build, so they have to be in place before the Build they are meant to
 * affect. Grab passes run against a fake camera and fake textures that note requests as text, in
 * order.
 */
#include "External/glimmer/Library/GrabTextures.h"
#include "External/glimmer/Library/Pass.h"
#include "External/glimmer/Library/Program.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Library/SubShader.h"
#include "Tests/Glimmer/GlimmerTestSupport.h"
#include "Tests/Glimmer/RuntimeShaderTestSupport.h"

#include <algorithm>
#include <climits>

using Glimmer::BindableTexture;
using Glimmer::GetGlimmerSeams;
using Glimmer::GetGlobalProperties;
using Glimmer::GlimmerSeams;
using Glimmer::GrabCameraInfo;
using Glimmer::kLightModeAlways;
using Glimmer::kLightModeForwardAdd;
using Glimmer::kLightModeVertex;
using Glimmer::kRenderPathCount;
using Glimmer::kTexGenEyeLinear;
using Glimmer::ParseRenderQueue;
using Glimmer::Pass;
using Glimmer::PropertySheet;
using Glimmer::ReleaseGrabTextures;
using Glimmer::ShaderState;
using Glimmer::SubShader;
using Glimmer::TexEnv;
using Glimmer::TextureBinding;

namespace
{
// Wraps the body in a shader named T. Whatever a case varies, properties included, goes between
// the outer braces.
std::string Shader1(const std::string& body)
{
    return "Shader \"T\" { " + body + " }";
}

// "target<-source" of every bound target.
std::string Describe(const ChannelBinding& binding)
{
    std::string text;
    // Targets are walked in ascending order, so a binding has exactly one text and the expected
    // strings list their targets from low to high.
    for (int target = 0; target < kVertexCompCount; ++target)
    {
        // A source of -1 marks a target that nothing feeds. It is left out, so "1<-0" alone says
        // that every other target is unbound.
        const int source = binding.GetSourceForTarget(VertexComponent(target));
        if (source == -1)
            continue;
        text += (text.empty() ? "" : ",") + Format("%d<-%d", target, source);
    }
    return text;
}

// Builds sources with more texture stages than there are texture-coordinate components. A count of
// zero gives an empty string.
std::string Repeated(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// ",5<-source" up to ",12<-source": every texture-coordinate component.
std::string TexCoords0To7(const std::string& source)
{
    std::string out;
    // For source "3" the text runs from ",5<-3" to ",12<-3". The leading comma lets it follow
    // "1<-0" directly.
    for (int target = kVertexCompTexCoord0; target <= kVertexCompTexCoord7; ++target)
        out += Format(",%d<-", target) + source;
    return out;
}
} // namespace

// A queue is a name, compared without regard to case, plus an optional signed offset: Geometry is
// 2000, so geometry-1 is 1999, and AlphaTest+1 is 2450 + 1 = 2451 with the text after the space
// ignored. Sums beyond the int range stop at INT_MAX or INT_MIN instead of wrapping.
TEST(RenderQueue, NamesAndOffsets)
{
    struct Case
    {
        const char* text;
        bool parsed;
        int queue;
    };
    const Case cases[] = {
        {"Transparent+10", true, 3010},
        {"Geometry", true, 2000},
        {"geometry-1", true, 1999},
        {"Transparent-5", true, 2995},
        {"Background", true, 1000},
        {"AlphaTest+1 trailing", true, 2451},
        {"OVERLAY", true, 4000},
        {"Transparent+2147483647", true, INT_MAX},
        {"Geometry-99999999999", true, INT_MIN},
        {"Overlayx", false, 7},
        {"Opaque", false, 7},
        {"", false, 7},
    };
    for (const Case& testCase : cases)
    {
        // No accepted row gives 7, so finding it afterwards shows that a refused text leaves the
        // caller's value alone.
        int queue = 7;
        EXPECT_EQ(ParseRenderQueue(testCase.text, queue), testCase.parsed) << testCase.text;
        EXPECT_EQ(queue, testCase.queue) << testCase.text;
    }
}

// Queue and IgnoreProjector come from the first sub shader alone; the tags of later ones do not
// stand in for missing or bad ones.
TEST_F(RuntimeShaderTest, FirstSubShaderTagsGiveQueueAndIgnoreProjector)
{
    {
        LogLines log;
        const auto shader =
            Build(Shader1("SubShader { Tags { \"Queue\" = \"Overlayx\" \"IgnoreProjector\" = "
                          "\"TRUE\" } Pass { } } SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } }"));
        ASSERT_NE(shader, nullptr);
        // "Overlayx" is no known queue, so the shader gets 2000 and the name is logged. The valid
        // Overlay queue of the second sub shader is not tried.
        EXPECT_EQ(shader->GetRenderQueue(), 2000);
        EXPECT_TRUE(shader->GetIgnoreProjector());
        EXPECT_EQ(log.Get(),
                  std::vector<std::string>{"External/glimmer/Library/intshader:188: Undefined Queue: 'Overlayx'"});
        // The tag keeps its text as written even though it did not parse as a queue. "QUEUE" finds
        // the tag "Queue" because tag names ignore case.
        EXPECT_EQ(shader->GetTag(InternTag("QUEUE"), true), InternTag("Overlayx"));
    }
    const auto shader = Build(Shader1("SubShader { Pass { } } SubShader { Tags { \"Queue\" = \"Transparent+10\" "
                                      "\"IgnoreProjector\" = \"false\" } Pass { } }"));
    ASSERT_NE(shader, nullptr);
    // The first sub shader has no tags, so the queue is 2000 and not the 3010 of the second.
    EXPECT_EQ(shader->GetRenderQueue(), 2000);
    EXPECT_FALSE(shader->GetIgnoreProjector());
    // With true the lookup stops at the first sub shader and gives -1. With false it goes on and
    // finds the tag of the second.
    EXPECT_EQ(shader->GetTag(InternTag("Queue"), true), -1);
    EXPECT_EQ(shader->GetTag(InternTag("Queue"), false), InternTag("Transparent+10"));
}

// The light mode sits above bit 16 of the word and the required options below it, so the last pass
// gives ForwardAdd shifted by 16 with bit 0 set for softvegetation.
TEST_F(RuntimeShaderTest, LightModesOfPasses)
{
    LogLines log;
    const auto shader = Build(Shader1("SubShader { Pass { Tags { \"LightMode\" = \"Bogus\" } Lighting On } "
                                      "Pass { Lighting On } Pass { } Pass { Tags { \"LIGHTMODE\" = \"forwardadd\" "
                                      "\"RequireOptions\" = \"softvegetation\" } } }"));
    ASSERT_NE(shader, nullptr);
    const SubShader& subShader = shader->GetSubShader(0);
    // An unknown mode becomes Always even though this pass has Lighting On; the lighting decides
    // just for a pass without the tag.
    EXPECT_EQ(subShader.GetPass(0)->GetLightModeWord(), kLightModeAlways << 16);
    // Without a tag, Lighting On gives Vertex, and the empty pass after it gives Always.
    EXPECT_EQ(subShader.GetPass(1)->GetLightModeWord(), kLightModeVertex << 16);
    EXPECT_EQ(subShader.GetPass(2)->GetLightModeWord(), kLightModeAlways << 16);
    EXPECT_EQ(subShader.GetPass(3)->GetLightModeWord(), (kLightModeForwardAdd << 16) | 1);
    EXPECT_TRUE(subShader.HasForwardAdd());
    EXPECT_EQ(log.Get(), std::vector<std::string>{"External/glimmer/Library/pass:494: Invalid lightMode: Bogus"});
}

// The active list holds, for each render path, the index of the sub shader used there, or -1 when
// none is. The path mask has one bit per path: 5 is 1 + 4, so that sub shader serves paths 0 and
// 2.
TEST_F(RuntimeShaderTest, ActiveSubShaderPerRenderPath)
{
    struct Case
    {
        const char* body;
        std::vector<int> active;
        int firstMask;
    };
    const std::string forward = "SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" } } }";
    const std::string vertex = "SubShader { Pass { Tags { \"LightMode\" = \"Vertex\" } } }";
    // Order matters. A Vertex sub shader behind a ForwardBase one is still picked for path 0, but
    // a ForwardBase one behind a Vertex one is not picked for path 2, which stays at -1. The last
    // row has mask 10, or 2 + 8, for paths 1 and 3.
    const std::vector<std::pair<std::string, Case>> cases = {
        {"SubShader { Pass { } }", {"", {0, -1, 0, -1}, 5}},
        {forward + vertex, {"", {1, -1, 0, -1}, 4}},
        {vertex + forward, {"", {0, -1, -1, -1}, 1}},
        {"SubShader { Pass { Tags { \"LightMode\" = \"VertexLM\" } } Pass { Tags { \"LightMode\" = \"PrepassBase\" "
         "} } }",
         {"", {-1, 0, -1, 0}, 10}},
    };
    for (const auto& [body, testCase] : cases)
    {
        const auto shader = Build(Shader1(body));
        ASSERT_NE(shader, nullptr) << body;
        std::vector<int> active;
        for (int path = 0; path < kRenderPathCount; ++path)
            active.push_back(shader->GetActiveSubShaderIndex(path));
        EXPECT_EQ(active, testCase.active) << body;
        // The mask is the first sub shader's own. In the second row it is 4, because path 0 is
        // served by sub shader 1.
        EXPECT_EQ(shader->GetSubShader(0).GetPathMask(), testCase.firstMask) << body;
    }
}

// An ordinary pass that the device cannot run takes its whole sub shader with it. Shadow caster
// and collector passes stay in the list but do not count as valid, and a vertexlmrgbm pass is
// taken out while the rest of its sub shader survives.
TEST_F(RuntimeShaderTest, PruningKeepsShadowPassesAndDropsRGBMPasses)
{
    // This flag governs colour blend factors, so clearing it makes the SrcColor blend below
    // unsupported. Passes are pruned during Build, so it must be cleared first; TearDown restores
    // the saved capabilities.
    GetGraphicsCaps().flagShaderLibraryA = false;
    const std::string unsupported = "Blend SrcColor Zero";
    struct Case
    {
        std::string body;
        int subShaders;
        int passes;
        int usable;
    };
    // In the second row a lone shadow pass keeps its sub shader alive with no valid pass. In the
    // last row the first sub shader goes although its second pass could run, so index 0 then means
    // the one with three passes.
    const Case cases[] = {
        {"SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } " + unsupported + " } Pass { } }", 1, 2, 1},
        {"SubShader { Pass { Tags { \"LightMode\" = \"ShadowCollector\" } " + unsupported + " } }", 1, 1, 0},
        {"SubShader { Pass { Tags { \"LightMode\" = \"vertexlmrgbm\" } " + unsupported + " } Pass { } }", 1, 1, 1},
        {"SubShader { Pass { " + unsupported + " } Pass { } } SubShader { Pass { } Pass { } Pass { } }", 1, 3, 3},
    };
    for (const Case& testCase : cases)
    {
        const auto shader = Build(Shader1(testCase.body));
        ASSERT_NE(shader, nullptr) << testCase.body;
        // An ASSERT, because the next lines index sub shader 0 and it has to exist.
        ASSERT_EQ(shader->GetSubShaderCount(), testCase.subShaders) << testCase.body;
        EXPECT_EQ(shader->GetSubShader(0).GetPassCount(), testCase.passes) << testCase.body;
        EXPECT_EQ(shader->GetSubShader(0).GetValidPassCount(), testCase.usable) << testCase.body;
    }
}

// Each special blend is tried with every capability except the one it needs and, apart from the
// destination factor, with that one alone. Consulting the wrong flag therefore breaks a row.
TEST_F(RuntimeShaderTest, StateSupportFollowsTheBlendCapabilities)
{
    struct Case
    {
        const char* name;
        GfxBlendState blend;
        bool colorFactors;
        bool separateAlpha;
        bool blendOps;
        bool supported;
    };
    GfxBlendState plain;
    GfxBlendState srcColor;
    // The alpha factor gets the same value as the colour factor. If they differed, the blend would
    // need separate alpha as well, and the row would no longer test one capability.
    srcColor.srcBlend = kBlendOneMinusSrcColor;
    srcColor.srcBlendAlpha = kBlendOneMinusSrcColor;
    GfxBlendState dstColor;
    dstColor.dstBlend = kBlendDstColor;
    dstColor.dstBlendAlpha = kBlendDstColor;
    GfxBlendState separate;
    // Here the alpha side alone changes, which is what makes the blend need separate alpha
    // support.
    separate.dstBlendAlpha = kBlendOne;
    GfxBlendState subtract;
    subtract.blendOp = kBlendOpSub;
    subtract.blendOpAlpha = kBlendOpSub;
    const Case cases[] = {
        {"plain, nothing supported", plain, false, false, false, true},
        {"source colour factor", srcColor, false, true, true, false},
        {"source colour factor supported", srcColor, true, false, false, true},
        {"destination colour factor", dstColor, false, true, true, false},
        {"separate alpha", separate, true, false, true, false},
        {"separate alpha supported", separate, false, true, false, true},
        {"subtract", subtract, true, true, false, false},
        {"subtract supported", subtract, false, false, true, true},
    };
    for (const Case& testCase : cases)
    {
        // All three flags are overwritten for every row, so no row inherits a capability from the
        // one before.
        GetGraphicsCaps().flagShaderLibraryA = testCase.colorFactors;
        GetGraphicsCaps().flagShaderLibraryB = testCase.separateAlpha;
        GetGraphicsCaps().hasBlendMinMax = testCase.blendOps;
        ShaderState state;
        state.blendState = m_Device.CreateBlendState(testCase.blend);
        EXPECT_EQ(state.IsSupported(), testCase.supported) << testCase.name;
    }
    ShaderState failed;
    // A failed program is enough to make the state unsupported; no blend state is assigned here.
    failed.programFailed = 1;
    EXPECT_FALSE(failed.IsSupported());
}

// Fog comes first, then shaders, fixed-function lighting and, for the lit passes, the material.
// The four state calls shared by the rows follow, and the texture combiners come last unless a
// fragment program is active.
TEST_F(RuntimeShaderTest, ApplyPassCallsTheDeviceInOrder)
{
    struct Case
    {
        const char* name;
        std::string pass;
        bool fragmentActive;
        std::vector<std::string> calls;
    };
    const std::vector<std::string> tail = {"GfxDevice::SetColor", "GfxDevice::SetBlendState",
                                           "GfxDevice::SetDepthState", "GfxDevice::SetRasterState"};
    // The head is taken by value, so it can grow and be returned. With three calls in front and
    // none behind, the result has 3 + 4 = 7 entries.
    auto join = [&tail](std::vector<std::string> head, std::vector<std::string> end)
    {
        head.insert(head.end(), tail.begin(), tail.end());
        head.insert(head.end(), end.begin(), end.end());
        return head;
    };
    // A pass without a Fog block follows the global fog, which is off here, hence DisableFog. In
    // the last row the device merely reports an active fragment program; the pass itself contains
    // none.
    const Case cases[] = {
        {"lit, linear fog", "Lighting On Fog { Mode Linear } SetTexture [_MainTex] { combine texture }", false,
         join({"GfxDevice::EnableFog", "GfxDevice::SetShaders", "GfxDevice::SetFFLighting", "GfxDevice::SetMaterial"},
              {"GfxDevice::SetTextureCombiners"})},
        {"lit, fog off", "Lighting On Fog { Mode Off }", false,
         join({"GfxDevice::DisableFog", "GfxDevice::SetShaders", "GfxDevice::SetFFLighting", "GfxDevice::SetMaterial"},
              {"GfxDevice::SetTextureCombiners"})},
        {"unlit, global fog (none)", "", false,
         join({"GfxDevice::DisableFog", "GfxDevice::SetShaders", "GfxDevice::SetFFLighting"},
              {"GfxDevice::SetTextureCombiners"})},
        {"fragment program active", "Fog { Mode Exp }", true,
         join({"GfxDevice::EnableFog", "GfxDevice::SetShaders", "GfxDevice::SetFFLighting"}, {})},
    };
    for (const Case& testCase : cases)
    {
        const auto shader = Build(Shader1("SubShader { Pass { " + testCase.pass + " } }"));
        ASSERT_NE(shader, nullptr) << testCase.name;
        Pass* pass = shader->GetSubShader(0).GetPass(0);
        m_Device.m_FragmentActive = testCase.fragmentActive;
        std::vector<std::string> calls;
        // The log is attached just around ApplyPass, so the calls made while building the shader
        // stay out of the comparison.
        m_Device.SetCallLog(&calls);
        const ChannelBinding* binding = pass->ApplyPass(shader->GetDefaultProperties());
        m_Device.SetCallLog(nullptr);
        EXPECT_EQ(calls, testCase.calls) << testCase.name;
        // Without a vertex program the pass returns the address of its own binding, so the pointer
        // must not outlive the pass.
        EXPECT_EQ(binding, &pass->GetChannels()) << testCase.name;
    }
}

// With a vertex program, ApplyPass returns the binding of the variant instead of the pass's own.
// The Bind line gives 3<-1, and there is no 1<-0 entry as in the bindings that passes hold
// themselves.
TEST_F(RuntimeShaderTest, ApplyPassReturnsTheVertexVariantsBinding)
{
    const auto shader = Build(Shader1("SubShader { Pass { Program \"vp\" { SubProgram { \"v\" Bind \"Normal\" "
                                      "normal } } } }"));
    ASSERT_NE(shader, nullptr);
    Pass* pass = shader->GetSubShader(0).GetPass(0);
    std::vector<std::string> calls;
    m_Device.SetCallLog(&calls);
    const ChannelBinding* binding = pass->ApplyPass(nullptr);
    m_Device.SetCallLog(nullptr);
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(Describe(*binding), "3<-1");
    // A vertex program alone asks for the material.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "GfxDevice::SetMaterial"), calls.end());
}

// Texture stage n feeds target 5 + n. It reads source 3, the first coordinate set, unless
// BindChannels names another. Every row also has 1<-0, the vertex position.
TEST_F(RuntimeShaderTest, ChannelBindingsOfPasses)
{
    struct Case
    {
        const char* name;
        std::string pass;
        std::string binding;
    };
    // SphereMap, ObjectLinear and CubeNormal stages take no coordinate set, while EyeLinear and
    // plain ones do. In the texgen row only stages 2 and 4 therefore appear, as 7<-3 and 9<-3. A
    // sphere map brings in the normal, 3<-1.
    const std::string properties = "Properties { _S (\"s\", 2D) = \"\" { TexGen SphereMap } _O (\"o\", 2D) = \"\" "
                                   "{ TexGen ObjectLinear } _E (\"e\", 2D) = \"\" { TexGen EyeLinear } _C (\"c\", "
                                   "Cube) = \"\" { TexGen CubeNormal } _P (\"p\", 2D) = \"\" { } }";
    // No property declares _Missing. Without BindChannels it counts as a plain texture, so as
    // second fragment program texture it gives 6<-3. With BindChannels just the declared plain
    // stage receives texcoord1, as 5<-4; the sphere-map and undeclared stages get nothing, and no
    // normal is added. Under a vertex program the texcoord entry of BindChannels does not show up
    // at all.
    const Case cases[] = {
        {"bare", "", "1<-0"},
        {"lit with colour material and a stage",
         "Lighting On ColorMaterial AmbientAndDiffuse SetTexture [_Missing] { combine texture }",
         "1<-0,2<-2,3<-1,5<-3"},
        {"texgen modes per stage",
         "SetTexture [_S] { combine texture } SetTexture [_O] { combine texture } SetTexture [_E] { combine "
         "texture } SetTexture [_C] { combine texture } SetTexture [_P] { combine texture }",
         "1<-0,3<-1,7<-3,9<-3"},
        {"fragment program without vertex program",
         "Program \"fp\" { SubProgram { \"f\" SetTexture [_S] 2D SetTexture [_Missing] 2D } }", "1<-0,3<-1,6<-3"},
        {"BindChannels expanded per stage",
         "BindChannels { Bind \"texcoord1\", texcoord } SetTexture [_P] { combine texture } SetTexture [_S] { "
         "combine texture } SetTexture [_Missing] { combine texture }",
         "1<-0,5<-4"},
        {"BindChannels under a vertex program",
         "BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord } Program \"vp\" { SubProgram { \"v\" "
         "} }",
         "1<-0"},
        // Past the eighth set there is no texture-coordinate component to bind.
        {"30 stages", Repeated("SetTexture [_P] { combine texture } ", 30), "1<-0" + TexCoords0To7("3")},
        {"30 fragment program textures",
         "Program \"fp\" { SubProgram { \"f\" " + Repeated("SetTexture [_P] 2D ", 30) + "} }",
         "1<-0" + TexCoords0To7("3")},
        {"BindChannels over 30 stages",
         "BindChannels { Bind \"texcoord1\", texcoord } " + Repeated("SetTexture [_P] { combine texture } ", 30),
         "1<-0" + TexCoords0To7("4")},
    };
    for (const Case& testCase : cases)
    {
        const auto shader = Build(Shader1(properties + " SubShader { Pass { " + testCase.pass + " } }"));
        ASSERT_NE(shader, nullptr) << testCase.name;
        EXPECT_EQ(Describe(shader->GetSubShader(0).GetPass(0)->GetChannels()), testCase.binding) << testCase.name;
    }
    const auto lit = Build(Shader1("SubShader { Pass { Lighting On } }"));
    // The bits of this mask are numbered by source channel, unlike the targets on the left side of
    // the texts above.
    EXPECT_EQ(lit->GetSubShader(0).GetChannels(), (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
}

namespace
{
// Render textures and a camera behind the library's seams, recording what
// is asked of them.
struct GrabWorld
{
    // The seam functions capture nothing and find their world through this one pointer, so a
    // single world is active at a time: the last one installed.
    static GrabWorld*& Current()
    {
        static GrabWorld* world = nullptr;
        return world;
    }
    // The library gets the test texture as an opaque handle. There is no RenderTexture behind the
    // pointer, so it may go back through AsTexture but must not be dereferenced as its declared
    // type.
    static RenderTexture* AsRT(TestTexture& texture) { return reinterpret_cast<RenderTexture*>(&texture); }
    static TestTexture& AsTexture(RenderTexture* texture) { return *reinterpret_cast<TestTexture*>(texture); }

    // Has to run before Build, where unsupported grab passes are pruned. TearDown puts the default
    // seams back before it cleans up the library, so that cleanup does not call into a world that
    // ended with the test body.
    void Install()
    {
        Current() = this;
        GlimmerSeams& seams = GetGlimmerSeams();
        seams.getCurrentCamera = [](GrabCameraInfo& out)
        {
            // Returning false reports that there is no camera and leaves the out value as it was.
            if (!Current()->hasCamera)
                return false;
            out = Current()->camera;
            return true;
        };
        seams.getTempBuffer = [](int width, int height, int format) -> RenderTexture*
        {
            GrabWorld& world = *Current();
            world.log.push_back(Format("GetTempBuffer %d %d %d", width, height, format));
            // Textures are handed out in array order, so the first request gets ID 11 and the
            // second 12. Released ones are not handed out again, which limits a world to four
            // requests.
            return AsRT(world.textures[world.taken++]);
        };
        seams.releaseTempBuffer = [](RenderTexture* texture)
        { Current()->log.push_back(Format("ReleaseTempBuffer %d", AsTexture(texture).m_ID)); };
        seams.grabPixels = [](RenderTexture* texture, int x, int y, int width, int height) {
            Current()->log.push_back(Format("GrabPixels %d %d %d %d %d", AsTexture(texture).m_ID, x, y, width, height));
        };
        seams.setFlipOffset = [](RenderTexture* texture, bool flip)
        { Current()->log.push_back(Format("SetFlipOffset %d %d", AsTexture(texture).m_ID, int(flip))); };
        seams.setFilterMode = [](RenderTexture* texture, int mode)
        { Current()->log.push_back(Format("SetFilterMode %d %d", AsTexture(texture).m_ID, mode)); };
        seams.asBindableTexture = [](RenderTexture* texture) -> BindableTexture* { return &AsTexture(texture); };
        // Together these two answers let sub shaders with grab passes through the build.
        seams.isRenderTextureEnabled = [] { return true; };
        seams.getRenderTextureCount = [] { return 1; };
    }

    bool hasCamera = true;
    GrabCameraInfo camera;
    TestTexture textures[4] = {{11, kTexDim2D}, {12, kTexDim2D}, {13, kTexDim2D}, {14, kTexDim2D}};
    int taken = 0;
    std::vector<std::string> log;
};
} // namespace

// With no current camera a grab pass stops before it asks for a buffer or calls the device, and it
// has no channel binding to return.
TEST_F(RuntimeShaderTest, GrabPassWithoutCameraDoesNothing)
{
    GrabWorld world;
    world.hasCamera = false;
    world.Install();
    const auto shader = Build(Shader1("SubShader { GrabPass { } Pass { } }"));
    ASSERT_NE(shader, nullptr);
    std::vector<std::string> calls;
    m_Device.SetCallLog(&calls);
    EXPECT_EQ(shader->GetSubShader(0).GetPass(0)->ApplyPass(nullptr), nullptr);
    m_Device.SetCallLog(nullptr);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(world.log.empty());
}

// Grabs with the same name share one texture until ReleaseGrabTextures is called, while the
// unnamed grab takes a buffer of its own.
TEST_F(RuntimeShaderTest, NamedGrabIsTakenOncePerFrame)
{
    GrabWorld world;
    world.camera.hdr = true;
    // The fractions tell rounding from truncation: a viewport of 100.4 by 50.6 asks for a buffer
    // of 100 by 51, and the rectangle 0.6, 0.4, 99.5, 50.2 is grabbed as 1, 0, 100, 50.
    world.camera.screenViewport[2] = 100.4F;
    world.camera.screenViewport[3] = 50.6F;
    const float pixelRect[4] = {0.6F, 0.4F, 99.5F, 50.2F};
    std::copy(pixelRect, pixelRect + 4, world.camera.pixelRect);
    world.Install();
    const auto shader = Build(Shader1("SubShader { GrabPass { \"_Grab\" } Pass { } GrabPass { \"_Grab\" } GrabPass "
                                      "{ } }"));
    ASSERT_NE(shader, nullptr);
    const SubShader& subShader = shader->GetSubShader(0);
    EXPECT_EQ(subShader.GetPass(0)->ApplyPass(nullptr), nullptr);
    EXPECT_EQ(subShader.GetPass(2)->ApplyPass(nullptr), nullptr);
    // Two applied passes lead to one buffer and one grab; SetFilterMode is the only call that
    // appears twice.
    const std::vector<std::string> named = {"GetTempBuffer 100 51 9", "GrabPixels 11 1 0 100 50", "SetFlipOffset 11 0",
                                            "SetFilterMode 11 1", "SetFilterMode 11 1"};
    EXPECT_EQ(world.log, named);

    // The grab is published in the global properties under its name, where passes of any shader
    // can find it.
    const TexEnv* env = GetGlobalProperties()->FindTexEnv(FastPropertyName("_Grab"));
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->GetTextureID(), 11);
    EXPECT_EQ(env->GetTexGen(), kTexGenEyeLinear);
    // B × identity: scale 0.5, y flipped unless the device inverts
    // projections or uses GL's texture coordinates, translate 0.5.
    const bool flip = !m_Device.GetInvertProjectionMatrix() && !m_Device.UsesOpenGLTextureCoords();
    const Matrix4x4f matrix = env->GetMatrix(nullptr);
    EXPECT_FLOAT_EQ(matrix.Get(0, 0), 0.5F);
    EXPECT_FLOAT_EQ(matrix.Get(1, 1), flip ? -0.5F : 0.5F);
    EXPECT_FLOAT_EQ(matrix.Get(2, 2), 0.5F);
    EXPECT_FLOAT_EQ(matrix.Get(1, 3), 0.5F);

    world.log.clear();
    // Without a name the grab goes to _GrabTexture. It gets ID 12, because 11 is still held by the
    // named one.
    subShader.GetPass(3)->ApplyPass(nullptr);
    EXPECT_EQ(GetGlobalProperties()->FindTexEnv(FastPropertyName("_GrabTexture"))->GetTextureID(), 12);
    ReleaseGrabTextures();
    // The log also holds the calls of the unnamed grab, so just its last two entries are compared.
    // Buffers go back in the reverse of the order they were taken.
    EXPECT_EQ(std::vector<std::string>(world.log.end() - 2, world.log.end()),
              (std::vector<std::string>{"ReleaseTempBuffer 12", "ReleaseTempBuffer 11"}));
    world.log.clear();
    // The first release leaves nothing held, so a second one must not give a buffer back twice.
    ReleaseGrabTextures();
    EXPECT_TRUE(world.log.empty());
}

// Under the default seams the grab sub shader is dropped and one of the two remains. Once render
// textures are reported as available, the same source keeps both.
TEST_F(RuntimeShaderTest, GrabPassNeedsRenderTextures)
{
    const auto shader = Build(Shader1("SubShader { GrabPass { } } SubShader { Pass { } }"));
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(shader->GetSubShaderCount(), 1);
    GetGlimmerSeams().isRenderTextureEnabled = [] { return true; };
    GetGlimmerSeams().getRenderTextureCount = [] { return 1; };
    EXPECT_EQ(Build(Shader1("SubShader { GrabPass { } } SubShader { Pass { } }"))->GetSubShaderCount(), 2);
}

// GetTexEnv does more than look up: when the binding names a matrix, it writes that name into the
// environment stored in the sheet, where later users of the same texture see it.
TEST_F(RuntimeShaderTest, StageMatrixPropertyIsWrittenIntoTheEnvironment)
{
    PropertySheet* sheet = new PropertySheet();
    TestTexture texture(5, kTexDim2D);
    TexEnv* env = sheet->SetTexture(FastPropertyName("_MainTex"), &texture);
    ASSERT_TRUE(env->IsIdentity());
    TextureBinding plain;
    plain.texEnvName = PropertyIndex("_MainTex");
    EXPECT_EQ(TextureBinding::GetTexEnv(plain, sheet), env);
    EXPECT_TRUE(env->IsIdentity());
    TextureBinding withMatrix = plain;
    withMatrix.matrixName = PropertyIndex("_Rotation");
    EXPECT_EQ(TextureBinding::GetTexEnv(withMatrix, sheet), env);
    EXPECT_EQ(env->GetMatrixName(), PropertyIndex("_Rotation"));
    // Naming a matrix is enough to end the identity state, although the sheet was given no
    // _Rotation value.
    EXPECT_FALSE(env->IsIdentity());
    // The sheet is reference counted, so it is released rather than deleted, and this happens
    // while the texture given to it still exists.
    sheet->Release();
}
