// Drawing a camera's visible list with a replacement shader chosen by tag,
// through the camera's render and its depth texture, recorded on a device
// that logs the view, inverse scale, world matrix and pass colour of every
// draw.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/ReplacementRenderLoop.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Camera/CameraRenderTestSupport.h"

#include <cmath>
#include <cstdio>
#include <map>

namespace
{
// Always passes three numbers; printf ignores those the format does not use, so callers with one
// value fill up with zeros. %g drops trailing zeros, which is why 5.0 appears as "5" in the
// expected lines. Text beyond 127 characters would be cut off.
std::string Format(const char* format, float a, float b, float c)
{
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), format, double(a), double(b), double(c));
    return buffer;
}

// Logs (into VisibilityLog) the view matrix's translation, the inverse
// scale and each world matrix's translation with its transform type; keeps
// the last colour a pass set.
class ReplacementRecordingDevice : public CameraRecordingDevice
{
public:
    // Elements 12 to 14 of the column-major matrix hold the translation. The line is logged before
    // the call is passed on, so it precedes anything the base device logs for the same call.
    void SetViewMatrix(const float matrix[16]) override
    {
        VisibilityLog().push_back(Format("View (%g, %g, %g)", matrix[12], matrix[13], matrix[14]));
        CameraRecordingDevice::SetViewMatrix(matrix);
    }
    void SetInverseScale(float scale) override
    {
        VisibilityLog().push_back(Format("InvScale %g", scale, 0.0F, 0.0F));
        CameraRecordingDevice::SetInverseScale(scale);
    }
    void SetWorldMatrixAndType(const float matrix[16], int transformType) override
    {
        VisibilityLog().push_back(Format("World (%g, %g, %g)", matrix[12], matrix[13], matrix[14]) + " type " +
                                  std::to_string(transformType));
        CameraRecordingDevice::SetWorldMatrixAndType(matrix, transformType);
    }
    void SetColor(const float color[4]) override
    {
        // Passes set their colour before the renderer draws, so the render hook can read this
        // value to tell which subshader and pass are active.
        lastColor = ColorRGBAf(color[0], color[1], color[2], color[3]);
        CameraRecordingDevice::SetColor(color);
    }

    ColorRGBAf lastColor;
};

// The replacement shader: subshader s, pass p sets the colour (s/10, p/10).
const char kReplacement[] = "Shader \"Replace\" {"
                            " SubShader { Tags { \"RenderType\" = \"Transparent\" }"
                            "  Pass { Color (0, 0, 0, 1) } Pass { Color (0, 0.1, 0, 1) } }"
                            " SubShader { Tags { \"RenderType\" = \"Opaque\" }"
                            "  Pass { Color (0.1, 0, 0, 1) } Pass { Color (0.1, 0.1, 0, 1) } } }";

// The objects' own shaders, by key; "" is an empty material slot.
const std::map<std::string, std::string>& OwnShaders()
{
    // Built on first use and shared by the tests. "Opaque" and "opaque" differ only in the case of
    // the tag value, which lets the tests check that matching ignores case.
    static const std::map<std::string, std::string> shaders = {
        {"Opaque", "Shader \"O\" { SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }"},
        {"opaque", "Shader \"o\" { SubShader { Tags { \"RenderType\" = \"opaque\" } Pass { } } }"},
        {"Transparent", "Shader \"T\" { SubShader { Tags { \"RenderType\" = \"Transparent\" } Pass { } } }"},
        {"Untagged", "Shader \"U\" { SubShader { Pass { } } }"},
        // The tag only in a later subshader.
        {"Later",
         "Shader \"L\" { SubShader { Pass { } } SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }"},
        // A value no replacement subshader offers.
        {"Grass", "Shader \"G\" { SubShader { Tags { \"RenderType\" = \"Grass\" } Pass { } } }"},
    };
    return shaders;
}

// Fixture that renders one camera with a replacement shader and turns the result into log lines.
// The device stores the last pass colour, the render hook decodes it into "s<subshader>p<pass>",
// and RenderWith returns the lines a test asks for in the order they were logged.
class ReplacementLoopTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        // The recorder replaces the device after the base SetUp, so that the base class cannot put
        // its own device back over it.
        SetGfxDevice(&m_Recorder);
        InstallReplacementRenderLoop();
        m_Camera = MakeCamera("Eye");
        // A colour of (0.1, 0) is decoded as "s1p0". Rounding, where a plain cast would truncate,
        // keeps a product slightly below 1 from being read as 0.
        TestRenderer::s_RenderHook = [this](TestRenderer& renderer, int subset)
        {
            VisibilityLog().push_back(std::string("Render ") + renderer.GetGameObject().GetName() + "/" +
                                      std::to_string(subset) + " s" +
                                      std::to_string(int(std::lround(m_Recorder.lastColor.r * 10.0F))) + "p" +
                                      std::to_string(int(std::lround(m_Recorder.lastColor.g * 10.0F))));
        };
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, or locals of a test that installed its
        // own. It is cleared before the base TearDown so that no later draw can call into objects
        // that are gone.
        TestRenderer::s_RenderHook = nullptr;
        CameraRenderTest::TearDown();
    }

    // A renderer at (0, 0, z) with one material per shader key.
    TestRenderer* PlaceWithShaders(const char* name, float z, const std::vector<std::string>& keys)
    {
        TestRenderer* renderer = Place(name, Vector3f(0.0F, 0.0F, z)).renderer;
        // The slots are created before they are filled. A key of "" then leaves its slot without a
        // material but still counted, so the renderer has a subset there.
        renderer->SetMaterialCount(int(keys.size()));
        for (size_t index = 0; index < keys.size(); ++index)
        {
            if (keys[index].empty())
                continue;
            // The lookup uses at(), which throws on a key missing from OwnShaders, so a mistyped
            // key fails the test and does not pass for an empty slot.
            Orvex::Material* material = Orvex::Material::CreateMaterial(MakeShader(OwnShaders().at(keys[index])), 0);
            m_Objects.push_back(material->GetInstanceID());
            renderer->SetMaterial(PPtr<Orvex::Material>(material), int(index));
        }
        return renderer;
    }

    // Culls the camera and renders it with the replacement shader and tag;
    // the log lines that start with one of the prefixes.
    std::vector<std::string> RenderWith(Shader* shader, const std::string& tag,
                                        const std::vector<std::string>& prefixes = {"Render"})
    {
        // Renderers have to be updated before culling so that objects just placed or moved are
        // seen, and culling must come before Render, which draws the visible list.
        Renderer::UpdateAllRenderers();
        m_Camera->Cull();
        // Drops the lines logged so far, so the result covers the render alone.
        TakeLog();
        m_Camera->Render(Camera::kRenderFlagSetRenderTarget, shader, tag);
        return Keep(TakeLog(), prefixes);
    }

    // Keeps the lines in their original order. rfind with position 0 matches only at the start of
    // a line, and the break stops a line that fits two prefixes from being added twice.
    static std::vector<std::string> Keep(const std::vector<std::string>& log, const std::vector<std::string>& prefixes)
    {
        std::vector<std::string> kept;
        for (const std::string& line : log)
            for (const std::string& prefix : prefixes)
                if (line.rfind(prefix, 0) == 0)
                {
                    kept.push_back(line);
                    break;
                }
        return kept;
    }

    ReplacementRecordingDevice m_Recorder;
    Camera* m_Camera = nullptr;
};

struct PlacedObject
{
    const char* name;
    // Distance along the view axis: the camera stays at its starting position in the matching
    // test, so a smaller z is nearer and is drawn earlier within a subshader.
    float z;
    // One key per material slot, so the length of this list is also the renderer's number of
    // subsets.
    std::vector<std::string> shaders;
};

struct MatchCase
{
    const char* what;
    std::string tag;
    std::vector<PlacedObject> objects;
    // The exact lines expected, in order: object name, subset, then the subshader and pass decoded
    // from the colour.
    std::vector<std::string> draws;
};

TEST_F(ReplacementLoopTest, PairsMatchBySubshaderTagAndSortBySubshaderThenNearerFirst)
{
    const std::vector<PlacedObject> mixed = {
        {"A", 5.0F, {"Opaque"}}, {"B", 6.0F, {"Untagged"}}, {"C", 7.0F, {"Later"}},
        {"D", 8.0F, {"Grass"}},  {"E", 9.0F, {"opaque"}},   {"F", 10.0F, {"Transparent"}},
    };
    // F is the farthest object, at 10, but comes first because "Transparent" matches subshader 0.
    // A at 5 and E at 9 both match subshader 1 and follow with the nearer first. B, C and D have
    // no usable tag value and are absent. Both passes of an entry are drawn before the next entry
    // starts.
    const std::vector<std::string> byRenderType = {"Render F/0 s0p0", "Render F/0 s0p1", "Render A/0 s1p0",
                                                   "Render A/0 s1p1", "Render E/0 s1p0", "Render E/0 s1p1"};
    // In the last case A/0 leads through subshader 0. The other three share subshader 1 and sort
    // by distance, C at 4, A/1 at 5 and B at 6, so the two materials of A end up separated by
    // another object.
    const MatchCase cases[] = {
        {"an empty tag draws every pair, an empty slot too, with the first subshader",
         "",
         {{"A", 5.0F, {"Opaque"}}, {"B", 6.0F, {"Untagged", ""}}, {"C", 4.0F, {"Later"}}},
         {"Render C/0 s0p0", "Render C/0 s0p1", "Render A/0 s0p0", "Render A/0 s0p1", "Render B/0 s0p0",
          "Render B/0 s0p1", "Render B/1 s0p0", "Render B/1 s0p1"}},
        {"the first subshader's value picks the subshader; no tag, a later tag or no match is skipped", "RenderType",
         mixed, byRenderType},
        {"tag names and values match in any case", "rendertype", mixed, byRenderType},
        {"a renderer's two materials sort apart by subshader",
         "RenderType",
         {{"A", 5.0F, {"Transparent", "Opaque"}}, {"B", 6.0F, {"Opaque"}}, {"C", 4.0F, {"Opaque"}}},
         {"Render A/0 s0p0", "Render A/0 s0p1", "Render C/0 s1p0", "Render C/0 s1p1", "Render A/1 s1p0",
          "Render A/1 s1p1", "Render B/0 s1p0", "Render B/0 s1p1"}},
    };
    Shader* replacement = MakeShader(kReplacement);
    for (const MatchCase& test : cases)
    {
        SCOPED_TRACE(test.what);
        std::vector<Orvex::GameObject*> placed;
        for (const PlacedObject& object : test.objects)
            placed.push_back(&PlaceWithShaders(object.name, object.z, object.shaders)->GetGameObject());
        EXPECT_EQ(RenderWith(replacement, test.tag), test.draws);
        // The camera would still see these objects in the next case, and their draws would be
        // mixed into its expected lines.
        for (Orvex::GameObject* gameObject : placed)
            DestroyObjectImmediate(gameObject, true);
    }
}

// The view matrix is loaded once after the clear; every entry draws with
// inverse scale 1 whatever its scale, and with its own world matrix and
// transform type.
TEST_F(ReplacementLoopTest, EveryEntryDrawsWithInverseScaleOneAndItsOwnWorldMatrix)
{
    // The transform type: translation 1, uniform scale 2, non-uniform 4.
    const struct
    {
        Vector3f scale;
        int type;
    } cases[] = {{Vector3f(1.0F, 1.0F, 1.0F), 1}, {Vector3f(2.0F, 2.0F, 2.0F), 2}, {Vector3f(1.0F, 2.0F, 3.0F), 4}};
    // The view matrix negates the position and also flips z, so a camera at (1, 2, -3) is logged
    // as "View (-1, -2, -3)".
    m_Camera->GetGameObject().QueryTransform()->SetLocalPosition(Vector3f(1.0F, 2.0F, -3.0F));
    Shader* replacement = MakeShader("Shader \"One\" { SubShader { Pass { } } }");
    for (const auto& test : cases)
    {
        SCOPED_TRACE(Format("scale (%g, %g, %g)", test.scale.x, test.scale.y, test.scale.z));
        TestRenderer* renderer = PlaceWithShaders("A", 5.0F, {"Opaque"});
        renderer->GetGameObject().QueryTransform()->SetLocalScale(test.scale);
        const int type = test.type;
        // The first View line belongs to the camera's setup before its clear, the second to the
        // replacement loop. The world translation is (0, 0, 5) in each case because scaling leaves
        // it alone; only the type changes.
        const std::vector<std::string> expected = {
            "View (-1, -2, -3)", "Clear 7 (0.192157, 0.301961, 0.47451, 0.0196078) 1 0", "View (-1, -2, -3)",
            "InvScale 1",        "World (0, 0, 5) type " + std::to_string(type),         "Render A/0 s0p0",
        };
        EXPECT_EQ(RenderWith(replacement, "", {"View (", "Clear", "InvScale", "World", "Render"}), expected);
        DestroyObjectImmediate(&renderer->GetGameObject(), true);
    }
}

// The replacement passes read the material's own properties.
TEST_F(ReplacementLoopTest, PassesDrawWithTheMaterialsProperties)
{
    // The default tint is white, and neither material below is left white. A pass that read the
    // shader's default instead of the material's value would therefore show up.
    const char kTinted[] = "Shader \"Tinted\" { Properties { _Color (\"C\", Color) = (1, 1, 1, 1) }"
                           " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { } } }";
    Shader* replacement = MakeShader("Shader \"Tint\" { SubShader { Tags { \"RenderType\" = \"Opaque\" }"
                                     " Pass { Color [_Color] } } }");
    // The two tints differ, so a colour carried over from the first object to the second would
    // also be caught. The objects stand at z 5 and 6, so the nearer-first order matches the order
    // in which expected is filled.
    const ColorRGBAf tints[] = {ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F), ColorRGBAf(1.0F, 0.0F, 0.5F, 0.5F)};
    std::vector<ColorRGBAf> expected;
    for (int index = 0; index < 2; ++index)
    {
        TestRenderer* renderer = Place(index == 0 ? "A" : "B", Vector3f(0.0F, 0.0F, 5.0F + float(index))).renderer;
        Orvex::Material* material = Orvex::Material::CreateMaterial(MakeShader(kTinted), 0);
        m_Objects.push_back(material->GetInstanceID());
        material->SetColor(FastPropertyName("_Color"), tints[index]);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(PPtr<Orvex::Material>(material), 0);
        expected.push_back(tints[index]);
    }
    std::vector<ColorRGBAf> drawn;
    // Takes the place of the fixture's hook and records the pass colour at the moment of each
    // draw. It refers to the local vector, so it must not be called after this test body ends;
    // TearDown clears it.
    TestRenderer::s_RenderHook = [&](TestRenderer&, int) { drawn.push_back(m_Recorder.lastColor); };
    RenderWith(replacement, "RenderType");
    // Stops the test on a mismatch, since the loop below indexes both vectors with the same
    // counter.
    ASSERT_EQ(drawn.size(), expected.size());
    for (size_t index = 0; index < drawn.size(); ++index)
    {
        EXPECT_FLOAT_EQ(drawn[index].r, expected[index].r);
        EXPECT_FLOAT_EQ(drawn[index].g, expected[index].g);
        EXPECT_FLOAT_EQ(drawn[index].b, expected[index].b);
        EXPECT_FLOAT_EQ(drawn[index].a, expected[index].a);
    }
}

// A camera's depth texture draws the camera's objects with the depth shader
// by "RenderType", into the depth texture, before the camera's own clear.
TEST_F(ReplacementLoopTest, TheDepthTextureDrawsTheCamerasObjects)
{
    // The reference gives access to the shared capabilities, so these settings apply to the
    // camera's own checks. Render textures and depth textures are both switched on, and every
    // format is marked as supported, so that none of them rules out the depth texture.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.shaderCaps = 20;
    caps.hasRenderToTexture = true;
    caps.hasDepthTextures = true;
    caps.npotSupport = 1;
    for (bool& format : caps.supportsRenderTextureFormat)
        format = true;
    // The shader is registered under its name because the camera is never handed it directly.
    MapShaderName(*MakeShader("Shader \"Hidden/Camera-DepthTexture\" {"
                              " SubShader { Tags { \"RenderType\" = \"Opaque\" } Pass { Color (0.1, 0, 0, 1) } } }"),
                  "Hidden/Camera-DepthTexture");
    m_Camera->SetDepthTextureMode(Camera::kDepthTexture);
    // The second material is tagged "Transparent", for which the depth shader has no subshader.
    // Near is therefore drawn once, not twice.
    PlaceWithShaders("Near", 5.0F, {"Opaque", "Transparent"});
    PlaceWithShaders("Far", 6.0F, {"Opaque"});
    Renderer::UpdateAllRenderers();
    TestRenderer::s_RenderHook = [this](TestRenderer& renderer, int)
    {
        // The texture is fetched during the draw because it is only taken for the duration of the
        // render. Comparing it with the active target shows where the draw really goes, and the
        // null check keeps a missing texture from matching an unset target.
        RenderTexture* depth = m_Camera->GetDepthTexture();
        const bool intoDepth = depth != nullptr && m_Recorder.GetActiveRenderTexture() == depth;
        VisibilityLog().push_back(std::string("Render ") + renderer.GetGameObject().GetName() +
                                  (intoDepth ? " into the depth texture" : " elsewhere"));
    };
    TakeLog();
    // Unlike RenderWith, this goes through the manager without an explicit Cull, so culling and
    // the depth texture are both left to the camera's normal path.
    m_Manager->RenderCameras();
    // The white clear is the depth texture's and the last one is the camera's. No draw follows the
    // second clear, so the objects appear only in the depth texture here.
    const std::vector<std::string> expected = {
        "Clear 7 (1, 1, 1, 1) 1 0",
        "InvScale 1",
        "World (0, 0, 5) type 1",
        "Render Near into the depth texture",
        "InvScale 1",
        "World (0, 0, 6) type 1",
        "Render Far into the depth texture",
        "Clear 7 (0.192157, 0.301961, 0.47451, 0.0196078) 1 0",
    };
    EXPECT_EQ(Keep(TakeLog(), {"Clear", "InvScale", "World", "Render"}), expected);
    // The depth texture comes from the render buffer manager, and a count of 0 shows that it was
    // handed back once the cameras were done.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
}
} // namespace

namespace
{
// Without a current camera (or a shader) there is no view to draw from:
// nothing is drawn.
TEST_F(ReplacementLoopTest, NoCurrentCameraOrNoShaderDrawsNothing)
{
    PlaceWithShaders("A", 5.0F, {"Opaque"});
    Renderer::UpdateAllRenderers();
    // The calls below bypass Camera::Render and pass the visible nodes themselves, so the list has
    // to be filled here first.
    m_Camera->Cull();
    Shader* replacement = MakeShader(kReplacement);
    TakeLog();
    m_Manager->SetCurrentCamera(nullptr);
    RenderWithReplacementShader(m_Camera->GetVisibleNodes(), replacement, "");
    // The camera is restored before the second call, so that only the null shader can be the
    // reason nothing is drawn.
    m_Manager->SetCurrentCamera(m_Camera);
    RenderWithReplacementShader(m_Camera->GetVisibleNodes(), nullptr, "");
    EXPECT_TRUE(Keep(TakeLog(), {"View (", "Render"}).empty());
    // The same nodes with both a camera and a shader do draw, which proves that the empty log
    // above was not caused by an empty visible list. The empty tag selects subshader 0, hence its
    // two passes.
    RenderWithReplacementShader(m_Camera->GetVisibleNodes(), replacement, "");
    EXPECT_EQ(Keep(TakeLog(), {"Render"}), (std::vector<std::string>{"Render A/0 s0p0", "Render A/0 s0p1"}));
}
} // namespace
