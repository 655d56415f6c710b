/*
 * Checks how lights are picked for one object and loaded into the graphics device. Collect() opens
 * a light collection on the registry. The registry then scores lights into m_Scratch, and
 * selection packs a light set into m_Sets: an SH header, a main light, additional (per-pixel)
 * lights and vertex lights. Later tests build such sets by hand and read back the shader
 * parameters, keywords and device lights that the set-up functions write. Collections must be
 * ended before their lights are destroyed, and device caps and shader keywords are global, so the
 * fixture restores them.
 */
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/GrowableByteBuffer.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/ShadowCullData.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Camera/LightTestSupport.h"
#include "External/glimmer/Library/ShaderKeywords.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// The light set's 64-bit layout: pointers 8-byte aligned after the 27 floats.
static_assert(offsetof(ObjectLightSet, mainLight) == 112);
// The 27 floats end at byte 108, so the main light pointer moves up to 112 and the two counts and
// two fades fill bytes 120 to 135.
static_assert(offsetof(ObjectLightSet, additionalCount) == 120);
static_assert(offsetof(ObjectLightSet, vertexFade) == 132);
// A size of 136 is a multiple of 8, so the light pointers that follow the header in the same block
// are aligned without padding.
static_assert(sizeof(ObjectLightSet) == 136);
// An 8-byte pointer, a float score and a 4-byte inView flag, with no padding left over.
static_assert(sizeof(ScoredLight) == 16);

namespace
{
// White has luminance 1, so a white light's score depends on its intensity and attenuation alone.
const ColorRGBAf kWhite(1.0F, 1.0F, 1.0F, 1.0F);
// Factor from an ambient colour channel to its constant SH coefficient: ambient 0.2 is stored as
// 0.2 × 3.5449078 = 0.70898156.
const float kAmbientToSH0 = 3.5449078F;

// A renderer that is only what selection reads: its layer.
class LayerRenderer : public BaseRenderer
{
public:
    LayerRenderer() : BaseRenderer(kRendererMesh) {}
    void Render(int, const ChannelBinding*) override {}
    void UpdateTransformInfo() override {}
    int GetLayer() const override { return layer; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }

    // Set by the tests. Values outside 0 to 31 are used on purpose in
    // ALayerOf32OrMoreMatchesNoLight.
    int layer = 0;
};

// Reads back what a set-up function left in the device's parameter table. It returns a copy, so a
// later set-up does not change a value already fetched.
Vector4f Vector(int index)
{
    return GetGfxDevice().GetBuiltinParamValues().vectors[index];
}

// Turns a shader parameter name into its slot in the vector table. EXPECT is used because gtest's
// fatal ASSERT macros only work in functions that return void.
int VectorIndex(const char* name)
{
    int index = -1;
    EXPECT_TRUE(IsBuiltinVectorParamName(name, &index)) << name;
    return index;
}

// Compares with an absolute tolerance of 1e-5 per component, and names the parameter or case in
// what so that a failure inside a loop can be traced to its row.
void ExpectVector(const Vector4f& actual, const Vector4f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5F) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5F) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5F) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-5F) << what;
}

// Shared fixture: one camera, one object node and the two buffers that selection writes to. Tests
// change the node with PlaceObject, create their lights, then call Collect() before asking the
// registry for anything.
class ForwardLightTest : public LightTest
{
protected:
    void SetUp() override
    {
        LightTest::SetUp();
        // Looks along +z from behind the origin, where the objects sit.
        m_Camera = MakeCamera(Vector3f(0.0F, 0.0F, -20.0F));
        // With the camera at z = -20, the view reaches z = 80. An object at the origin is inside
        // it and one at z = -50 is behind the camera.
        m_Camera->SetFar(100.0F);
        // The caps are global and some tests lower or raise maxLights, so the value is kept for
        // TearDown.
        m_SavedMaxLights = GetGraphicsCaps().maxLights;
        PlaceObject(Vector3f(0.0F, 0.0F, 0.0F), Quaternionf::identity, 1.0F, Vector3f(0.5F, 0.5F, 0.5F));
    }

    // Undoes global state in reverse of how tests build it: the open collection first, then caps
    // and keywords, then the cookies, and the base fixture last.
    void TearDown() override
    {
        // A failed ASSERT leaves a test before its own EndVisibleLights call, so a collection may
        // still be open here.
        if (Registry().IsCollecting())
            Registry().EndVisibleLights();
        GetGraphicsCaps().maxLights = m_SavedMaxLights;
        // The set-up functions switch keywords in a global set. Left on, they would leak into the
        // next test's keyword checks.
        GetGlobalShaderKeywords() = ShaderKeywordSet();
        m_Textures.clear();
        LightTest::TearDown();
    }

    // The object's node: a uniformly scaled box of local half size extent.
    void PlaceObject(const Vector3f& position, const Quaternionf& rotation, float scale, const Vector3f& extent)
    {
        // Fills the transform data that selection reads, keeping its parts consistent: world
        // matrix, local box, world box and inverse scale all describe the same placement. The
        // scale must not be zero, as it is divided by below.
        TransformInfo& info = m_Node.transformInfo;
        info.worldMatrix.SetTRS(position, rotation, Vector3f(scale, scale, scale));
        info.localAABB = AABB(Vector3f(0.0F, 0.0F, 0.0F), extent);
        // The world box is the axis-aligned box around the transformed local one, so for a turned
        // object it is larger than the object itself.
        TransformAABB(info.localAABB, info.worldMatrix, info.worldAABB);
        info.invScale = 1.0F / scale;
        m_Node.renderer = &m_Renderer;
    }

    // With the default range of 10, attenuation is 1 / (1 + d² × 0.25), so a white point light at
    // the object's centre scores exactly its intensity.
    Light* MakePoint(float intensity, const Vector3f& position, float range = 10.0F)
    {
        Light* light = MakeLight(kLightPoint, position);
        light->SetIntensity(intensity);
        light->SetRange(range);
        return light;
    }

    // Makes a small texture whose only purpose is to be a non-null cookie. The fixture owns it
    // through m_Textures, so callers must not destroy it.
    Texture2D* MakeCookie()
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(kClassIDTexture2D, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(8, 8, kTexFormatRGBA32, 0));
        m_Textures.emplace_back(texture);
        return texture;
    }

    // Opens a light collection for the current camera. Tests create and configure their lights
    // first, and pair this with EndVisibleLights, or leave that to TearDown.
    void Collect()
    {
        // The cull data has to be computed before the registry is given it, since it describes the
        // view that the lights are tested against.
        CalculateShadowCullData(*m_Camera, m_Camera->GetPosition(), m_CullData);
        Registry().BeginVisibleLights(m_CullData, false);
    }

    // Owns an engine object by instance ID instead of by pointer, so an object that something else
    // has already destroyed is simply not found and is not destroyed twice.
    struct Owned
    {
        explicit Owned(Object* object) : id(object->GetInstanceID()) {}
        // Zeroing the source's ID matters when the vector grows: the moved-from element is
        // destroyed, and would otherwise take the texture with it. Declaring this move also
        // removes the copy constructor.
        Owned(Owned&& other) noexcept : id(other.id) { other.id = 0; }
        ~Owned()
        {
            // ID 0 means that nothing is owned, which is the state after a move.
            if (Object* object = id != 0 ? Object::LookupInstanceID(id) : nullptr)
                DestroySingleObject(object);
        }
        InstanceID id;
    };

    Camera* m_Camera = nullptr;
    ShadowCullData m_CullData;
    LayerRenderer m_Renderer;
    VisibleNode m_Node;
    // Selection returns an offset into this buffer, not a pointer. References obtained through At
    // are read before the next append, because growth can move the storage.
    GrowableByteBuffer m_Sets{256};
    // Room for four 16-byte ScoredLight records at the start, so the tests with more lights also
    // make the buffer grow in the middle of scoring.
    GrowableByteBuffer m_Scratch{64};
    std::vector<Owned> m_Textures;
    int m_SavedMaxLights = 8;
};

// ---------------------------------------------------------------------------
// The byte buffer

TEST(GrowableByteBufferTest, GrowsToTwiceCapacityOrTwiceTheAppend)
{
    // Each row makes a buffer of the given capacity and appends twice. The expected values
    // describe the state after the second append.
    struct Case
    {
        size_t capacity;
        size_t first;
        size_t second;
        size_t expectedSecondOffset;
        size_t expectedCapacity;
    };
    // The new capacity is the largest of twice the old one, twice the append and the bytes needed.
    // In the last row the first append grows 0 to 2. The second starts at 8 and needs 9 bytes,
    // more than either doubling gives, so the capacity becomes exactly 9.
    const Case cases[] = {
        {64, 8, 16, 8, 64},     // fits: no growth
        {16, 8, 16, 8, 32},     // twice the capacity
        {16, 8, 40, 8, 80},     // twice the appended size is larger
        {100, 60, 41, 64, 200}, // records start 8-aligned: 64 + 41 needed
        {0, 1, 1, 8, 9},        // never less than the append needs
    };
    for (const Case& row : cases)
    {
        GrowableByteBuffer buffer(row.capacity);
        const size_t first = buffer.Append(row.first);
        // Fills the first record with a recognisable byte, so that the loop below can tell whether
        // growth copied the old contents over.
        std::memset(buffer.GetData() + first, 0xAB, row.first);
        EXPECT_EQ(first, 0U);
        EXPECT_EQ(buffer.Append(row.second), row.expectedSecondOffset) << row.capacity;
        EXPECT_EQ(buffer.GetCapacity(), row.expectedCapacity) << row.capacity;
        // Growth keeps what was written.
        for (size_t index = 0; index < row.first; ++index)
            ASSERT_EQ(buffer.GetData()[index], 0xAB);
        // Clear drops the contents but keeps the memory, which lets one buffer serve many objects
        // without allocating again.
        const size_t capacity = buffer.GetCapacity();
        buffer.Clear();
        EXPECT_EQ(buffer.GetSize(), 0U);
        EXPECT_EQ(buffer.GetCapacity(), capacity);
    }
}

// ---------------------------------------------------------------------------
// Scoring

TEST_F(ForwardLightTest, ScoringTestsReachAndRanksByBrightness)
{
    // Object placements that tell a test against the object's own oriented box apart from one
    // against a looser axis-aligned box.
    enum Shape
    {
        kUnitBox,
        // Scale 2 at the origin, local half size 1 (world half size 2).
        kScaledBox,
        // A rod along local x (half length 2), turned 45 degrees about z.
        kTurnedRod,
    };
    // One light against one object. renderMode 0 is automatic, 1 always per pixel and 2 always per
    // vertex. The latter two shift the score by +1000 and -1000, so they sort ahead of and behind
    // the automatic lights.
    struct Case
    {
        const char* name;
        int type;
        Vector3f position;
        Vector3f eulerDegrees;
        float range;
        Shape shape;
        ColorRGBAf color;
        float intensity;
        int renderMode;
        int shadows;
        bool baked;
        UInt32 cullingMask;
        // Asks scoring to leave out baked lights in automatic mode, as is done for lightmapped
        // objects.
        bool skipAutomatic;
        bool expectScored;
        // Distance in the formula is from the light to the object's centre, even though reach is
        // tested against the box. The light beside the scaled box has d² = 12.5 and range 1, so it
        // scores 1 / (1 + 312.5).
        float expectedScore;
    };
    const ColorRGBAf red(1.0F, 0.0F, 0.0F, 1.0F);
    const Vector3f none(0.0F, 0.0F, 0.0F);
    // clang-format off
    const Case cases[] = {
        // Point light scores: luminance × intensity × 1 / (1 + d² × 25 / range²).
        {"point beside a scaled box", kLightPoint, {2.5F, 2.5F, 0.0F}, none, 1.0F, kScaledBox, kWhite, 1.0F, 0, 0,
            false, ~0U, false, true, 1.0F / (1.0F + 12.5F * 25.0F)},
        {"point past a scaled box's edge", kLightPoint, {2.9F, 2.9F, 0.0F}, none, 1.0F, kScaledBox, kWhite, 1.0F, 0,
            0, false, ~0U, false, false, 0.0F},
        {"point along a turned rod", kLightPoint, {0.8F, 0.8F, 0.0F}, none, 0.5F, kTurnedRod, kWhite, 1.0F, 0, 0,
            false, ~0U, false, true, 1.0F / (1.0F + 1.28F * 100.0F)},
        {"point across a turned rod", kLightPoint, {-1.0F, 1.0F, 0.0F}, none, 0.5F, kTurnedRod, kWhite, 1.0F, 0, 0,
            false, ~0U, false, false, 0.0F},
        {"spot facing the box", kLightSpot, {0.0F, 0.0F, -5.0F}, none, 10.0F, kUnitBox, kWhite, 1.0F, 0, 0, false,
            ~0U, false, true, 1.0F / 7.25F},
        {"spot beside the box, its bounds meeting it", kLightSpot, {3.0F, 0.0F, 0.0F}, none, 10.0F, kUnitBox, kWhite,
            1.0F, 0, 0, false, ~0U, false, false, 0.0F},
        {"spot turned away", kLightSpot, {0.0F, 0.0F, -5.0F}, {0.0F, 180.0F, 0.0F}, 10.0F, kUnitBox, kWhite, 1.0F, 0,
            0, false, ~0U, false, false, 0.0F},
        {"red point always per pixel", kLightPoint, {0.0F, 0.0F, 3.0F}, none, 10.0F, kUnitBox, red, 2.0F, 1, 0, false,
            ~0U, false, true, 0.6F / 3.25F + 1000.0F},
        {"red point always per vertex", kLightPoint, {0.0F, 0.0F, 3.0F}, none, 10.0F, kUnitBox, red, 2.0F, 2, 0,
            false, ~0U, false, true, 0.6F / 3.25F - 1000.0F},
        {"directional with shadows", kLightDirectional, {0.0F, 0.0F, 3.0F}, none, 10.0F, kUnitBox, kWhite, 2.0F, 0, 1,
            false, ~0U, false, true, 32.0F},
        // Without shadows a directional light is attenuated from its position.
        {"directional without shadows", kLightDirectional, {0.0F, 0.0F, 3.0F}, none, 10.0F, kUnitBox, kWhite, 2.0F, 0,
            0, false, ~0U, false, true, 2.0F / 3.25F},
        {"culling mask without the layer", kLightPoint, none, none, 10.0F, kUnitBox, kWhite, 1.0F, 0, 0, false,
            ~(1U << 3), false, false, 0.0F},
        {"point without range has no effect", kLightPoint, none, none, 0.0F, kUnitBox, kWhite, 1.0F, 0, 0, false, ~0U,
            false, false, 0.0F},
        {"baked automatic light skipped", kLightPoint, none, none, 10.0F, kUnitBox, kWhite, 2.0F, 0, 0, true, ~0U,
            true, false, 0.0F},
        {"baked automatic light kept", kLightPoint, none, none, 10.0F, kUnitBox, kWhite, 2.0F, 0, 0, true, ~0U, false,
            true, 2.0F},
    };
    // clang-format on
    m_Renderer.layer = 3;
    // Two rows show why the shape matters. At (2.9, 2.9) the scaled box is only 0.9 away on each
    // axis, but its edge is 1.27 away, beyond the range of 1. At (-1, 1) the light is inside the
    // turned rod's world box, yet about 1.31 from the rod itself, beyond 0.5.
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        switch (row.shape)
        {
        case kUnitBox:
            PlaceObject(none, Quaternionf::identity, 1.0F, Vector3f(1.0F, 1.0F, 1.0F));
            break;
        case kScaledBox:
            PlaceObject(none, Quaternionf::identity, 2.0F, Vector3f(1.0F, 1.0F, 1.0F));
            break;
        case kTurnedRod:
            PlaceObject(none, EulerToQuaternion(Vector3f(0.0F, 0.0F, 45.0F) * kDeg2Rad), 1.0F,
                        Vector3f(2.0F, 0.1F, 0.1F));
            break;
        }
        Light* light = MakeLight(row.type, row.position, EulerToQuaternion(row.eulerDegrees * kDeg2Rad));
        light->SetColor(row.color);
        light->SetIntensity(row.intensity);
        light->SetRange(row.range);
        light->SetRenderMode(row.renderMode);
        light->GetShadows().m_Type = row.shadows;
        light->SetActuallyLightmapped(row.baked);
        light->SetCullingMask(row.cullingMask);
        // Called only once the light is fully configured, so that the collection sees its final
        // type, range and mask.
        Collect();
        m_Scratch.Clear();
        const TransformInfo& info = m_Node.transformInfo;
        // The object's layer is passed as a mask, bit 3 here, and a light whose culling mask lacks
        // that bit is not scored.
        const int count = Registry().ScoreLightsForObject(info.worldAABB, info.localAABB, info, info.invScale, 1U << 3,
                                                          m_Scratch, row.skipAutomatic);
        // Fatal, because with a count of 0 there would be no record for At to read below.
        ASSERT_EQ(count, row.expectScored ? 1 : 0);
        if (row.expectScored)
        {
            const ScoredLight& scored = *m_Scratch.At<ScoredLight>(0);
            EXPECT_EQ(scored.light, light);
            EXPECT_NEAR(scored.score, row.expectedScore, 1e-4F);
            EXPECT_EQ(scored.inView, 1);
        }
        // The collection is closed before its light is destroyed, and the light is destroyed so
        // that the next row scores its own light only.
        Registry().EndVisibleLights();
        DestroyObjectImmediate(&light->GetGameObject(), true);
    }
}

// ---------------------------------------------------------------------------
// Selection

struct SyntheticLight
{
    int type;
    float intensity;
    int renderMode;
    bool cookie;
    bool baked;
};

// One scene of lights and the set that selection should produce from it. Light numbers in the
// expected fields are indices into lights.
struct SelectionCase
{
    const char* name;
    std::vector<SyntheticLight> lights;
    // Number of per-pixel lights allowed. Lights marked always per pixel are taken even beyond it,
    // and lights marked always per vertex are not taken even below it.
    int pixelLightLimit;
    bool lightmapped;
    bool noAdditionalLights;
    // The object sits behind the camera, so no light is in view.
    bool outOfView;
    // -1 means that no main light is expected.
    int expectedMain;
    // The set's whole pointer list: the additional lights first, then the vertex lights. A light
    // that fades between the two appears twice, as in {0, 1, 1, 2, 3}.
    std::vector<int> expectedLights;
    // How many leading entries of expectedLights are additional lights. The rest are vertex
    // lights.
    int expectedAdditional;
    // Weight of the last additional light, or 1 when it does not fade. The remainder of that light
    // is drawn per vertex.
    float expectedAdditionalFade;
    // Weight of the last vertex light when the vertex cap of four cuts the list. With scores 3, 2,
    // 1 around the cut it is (2 - 1) / (3 - 1 + 0.001).
    float expectedVertexFade;
    bool expectLightInSH;
};

SyntheticLight Point(float intensity, int renderMode = 0, bool baked = false)
{
    return {kLightPoint, intensity, renderMode, false, baked};
}

SyntheticLight Directional(float intensity, bool cookie = false)
{
    return {kLightDirectional, intensity, 0, cookie, false};
}

TEST_F(ForwardLightTest, SelectionChoosesMainPixelVertexAndSHLights)
{
    // Fade of a light with score 6 between neighbours 10 and 4: (6 - 4) / (10 - 4 + 0.001).
    // Several rows are built around these three scores.
    const float middleFade = 2.0F / 6.001F;
    // clang-format off
    const SelectionCase cases[] = {
        {"scores 10, 5, 4 with limit 1", {Point(10), Point(5), Point(4)}, 1, false, false, false, -1, {0, 1, 2}, 1,
            1.0F, 1.0F, false},
        // Scores 10, 1001, -980: the per-pixel light passes a limit of 0.
        {"always per pixel beyond the limit", {Point(10), Point(1, 1), Point(20, 2)}, 0, false, false, false, -1,
            {1, 0, 2}, 1, 1.0F, 1.0F, false},
        {"always per vertex below the limit", {Point(1, 2), Point(2)}, 4, false, false, false, -1, {1, 0}, 1, 1.0F,
            1.0F, false},
        // The baked automatic light is not scored; the unbaked ones have
        // passes of their own; nothing reaches vertex lights or the SH.
        {"lightmapped object", {Directional(1), Point(10), Point(5, 0, true), Point(4)}, 1, true, false, false, 0,
            {1}, 1, 1.0F, 1.0F, false},
        {"fifth non-directional light into the SH", {Point(5), Point(4), Point(3), Point(2), Point(1)}, 0, false,
            false, false, -1, {0, 1, 2, 3}, 0, 1.0F, 1.0F / 2.001F, true},
        {"directional with a cookie is an additional light", {Directional(1, true)}, 1, false, false, false, -1, {0},
            1, 1.0F, 1.0F, false},
        {"the first plain directional is main when the registry's has a cookie",
            {Directional(2, true), Directional(1)}, 1, false, false, false, 1, {0}, 1, 1.0F, 1.0F, false},
        {"directional past the limit into the SH", {Directional(2), Directional(1)}, 0, false, false, false, 0, {}, 0,
            1.0F, 1.0F, true},
        // Scores 10, 6, 4, 3, 2, 1.5, 1 with limit 2: light 1 fades out of
        // the pixel lights and leads the vertex lights; light 5 drops out at
        // the cap, light 6 went to the SH.
        {"fade in the middle at the vertex cap",
            {Point(10), Point(6), Point(4), Point(3), Point(2), Point(1.5F), Point(1)}, 2, false, false, false, -1,
            {0, 1, 1, 2, 3, 4}, 2, middleFade, 0.5F / 1.501F, true},
        {"fade below the vertex cap", {Point(10), Point(6), Point(4), Point(3)}, 2, false, false, false, -1,
            {0, 1, 1, 2, 3}, 2, middleFade, 1.0F, false},
        // The main light is skipped in the loop, so the vertex fade index
        // (pointer list) meets the fading light's scored index.
        {"faded directional into the SH", {Directional(20), Point(10), Directional(6), Point(4)}, 2, false, false,
            false, 0, {1, 2, 3}, 2, middleFade, middleFade, true},
        {"a lightmapped object keeps a fading light per pixel only", {Point(10), Point(6), Point(4), Point(3)}, 2,
            true, false, false, -1, {0, 1}, 2, middleFade, 1.0F, false},
        {"no additional lights", {Point(10), Point(5)}, 4, false, true, false, -1, {0, 1}, 0, 1.0F, 1.0F, false},
        {"out of view: no pixel light, not a vertex light either", {Point(10), Point(5)}, 1, false, false, true, -1,
            {}, 0, 1.0F, 1.0F, false},
    };
    // clang-format on
    const ColorRGBAf ambient(0.2F, 0.4F, 0.6F, 1.0F);
    for (const SelectionCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // At z = -50 the object and its lights, with a range of 10, lie wholly behind the camera
        // at z = -20, so the lights still reach the object but are not in view.
        const Vector3f center(0.0F, 0.0F, row.outOfView ? -50.0F : 0.0F);
        PlaceObject(center, Quaternionf::identity, 1.0F, Vector3f(0.5F, 0.5F, 0.5F));
        std::vector<Light*> lights;
        for (const SyntheticLight& wanted : row.lights)
        {
            // Point lights sit at the object's centre: their score is their
            // intensity.
            Light* light = wanted.type == kLightDirectional ? MakeDirectional(kWhite, wanted.intensity)
                                                            : MakePoint(wanted.intensity, center);
            light->SetRenderMode(wanted.renderMode);
            light->SetActuallyLightmapped(wanted.baked);
            if (wanted.cookie)
                light->SetCookie(PPtr<Texture>(MakeCookie()));
            lights.push_back(light);
        }
        Collect();
        m_Sets.Clear();
        m_Scratch.Clear();
        // The set is the only thing in m_Sets after the Clear above, so it starts at offset 0.
        const size_t offset = Registry().SelectForwardLights(m_Node, row.lightmapped, false, false, row.pixelLightLimit,
                                                             row.noAdditionalLights, ambient, m_Sets, m_Scratch);
        EXPECT_EQ(offset, 0U);
        // Scored lights are temporary: selection must hand the scratch buffer back empty, ready
        // for the next object.
        EXPECT_EQ(m_Scratch.GetSize(), 0U);
        const ObjectLightSet& set = *m_Sets.At<ObjectLightSet>(offset);
        // The block must be exactly as long as its header and pointers, with no room left from
        // lights that were considered and dropped.
        EXPECT_EQ(m_Sets.GetSize(), set.GetByteSize());
        EXPECT_EQ(set.mainLight, row.expectedMain >= 0 ? lights[size_t(row.expectedMain)] : nullptr);
        EXPECT_EQ(set.additionalCount, row.expectedAdditional);
        // Compares pointers in order, so both the choice of lights and their ranking are checked.
        std::vector<Light*> listed(set.GetLights(), set.GetLights() + set.additionalCount + set.vertexCount);
        std::vector<Light*> expected;
        for (int index : row.expectedLights)
            expected.push_back(lights[size_t(index)]);
        EXPECT_EQ(listed, expected);
        EXPECT_NEAR(set.additionalFade, row.expectedAdditionalFade, 1e-5F);
        EXPECT_NEAR(set.vertexFade, row.expectedVertexFade, 1e-5F);
        // Selection does not report which lights went into the SH, so it is inferred: any
        // coefficient that differs from what the ambient alone would give means that a light was
        // added.
        bool lightInSH = false;
        for (int index = 0; index < kSHFloatCount; ++index)
        {
            // Only the first three floats, the constant term for r, g and b, carry ambient. The
            // other 24 should be zero.
            const float header = index < 3 ? (&ambient.r)[index] * kAmbientToSH0 : 0.0F;
            lightInSH = lightInSH || std::fabs(set.sh[index] - header) > 1e-6F;
        }
        EXPECT_EQ(lightInSH, row.expectLightInSH);
        Registry().EndVisibleLights();
        for (Light* light : lights)
            DestroyObjectImmediate(&light->GetGameObject(), true);
        // Cookies go after the lights that refer to them.
        m_Textures.clear();
    }
}

TEST_F(ForwardLightTest, HeaderHoldsTheAmbientInCoefficientZero)
{
    Collect();
    m_Sets.Append(8); // a block that is already there
    const size_t offset = Registry().SelectForwardLights(m_Node, false, false, false, 4, false,
                                                         ColorRGBAf(0.2F, 0.4F, 0.6F, 1.0F), m_Sets, m_Scratch);
    // The new set must follow the existing 8-byte block instead of overwriting it.
    EXPECT_EQ(offset, 8U);
    const ObjectLightSet& set = *m_Sets.At<ObjectLightSet>(offset);
    // The ambient channels 0.2, 0.4 and 0.6, each times 3.5449078.
    const float expected[3] = {0.70898156F, 1.41796312F, 2.12694468F};
    for (int index = 0; index < kSHFloatCount; ++index)
        EXPECT_FLOAT_EQ(set.sh[index], index < 3 ? expected[index] : 0.0F) << index;
    EXPECT_EQ(set.mainLight, nullptr);
    EXPECT_EQ(set.additionalCount + set.vertexCount, 0);
    EXPECT_EQ(set.additionalFade, 1.0F);
    EXPECT_EQ(set.vertexFade, 1.0F);
}

// Light index i has intensity i + 1 and sits on the object, so a higher index means a brighter
// light and the expected lists simply count down.
TEST_F(ForwardLightTest, VertexLitSelectionsTakeTheBrightestUpToTheDeviceLightCount)
{
    std::vector<Light*> lights;
    for (int index = 0; index < 10; ++index)
        lights.push_back(MakePoint(float(index + 1), Vector3f(0.0F, 0.0F, 0.0F)));
    lights.push_back(MakeDirectional(kWhite, 0.5F));
    lights[9]->SetActuallyLightmapped(true); // the brightest is baked
    Collect();
    struct Case
    {
        int maxLights;
        bool lightmapped;
        std::vector<int> expected;
    };
    // The list length is the smaller of maxLights and 8, as the row with 16 shows. For a
    // lightmapped object the baked light 9 is left out and the next ones move up, giving 8, 7, 6.
    const Case cases[] = {
        {8, false, {9, 8, 7, 6, 5, 4, 3, 2}},
        {3, false, {9, 8, 7}},
        {16, false, {9, 8, 7, 6, 5, 4, 3, 2}},
        {3, true, {8, 7, 6}},
    };
    for (const Case& row : cases)
    {
        // The cap is read at selection time, so changing it after Collect() takes effect without a
        // new collection.
        GetGraphicsCaps().maxLights = row.maxLights;
        std::vector<Light*> expected;
        for (int index : row.expected)
            expected.push_back(lights[size_t(index)]);

        m_Sets.Clear();
        const size_t offset = Registry().SelectVertexLitLights(m_Node, row.lightmapped, m_Sets, m_Scratch);
        const VertexLitLightSet& block = *m_Sets.At<VertexLitLightSet>(offset);
        EXPECT_EQ(m_Sets.GetSize(), block.GetByteSize());
        EXPECT_EQ(std::vector<Light*>(block.GetLights(), block.GetLights() + block.count), expected)
            << row.maxLights << " " << row.lightmapped;

        // The forward selection for a vertex-lit subshader: the same lights as
        // vertex lights, no main light, no SH.
        m_Sets.Clear();
        // The fourth argument asks for the vertex-lit form. The pixel light limit of 1 has no
        // effect in this mode.
        const ObjectLightSet& set = *m_Sets.At<ObjectLightSet>(
            Registry().SelectForwardLights(m_Node, row.lightmapped, false, true, 1, false, kWhite, m_Sets, m_Scratch));
        EXPECT_EQ(set.mainLight, nullptr);
        EXPECT_EQ(set.additionalCount, 0);
        EXPECT_EQ(std::vector<Light*>(set.GetLights(), set.GetLights() + set.vertexCount), expected);
        // The ambient passed in is white, so zeros here prove that this mode leaves the ambient
        // out as well, not just the lights.
        for (float coefficient : set.sh)
            EXPECT_EQ(coefficient, 0.0F);
        EXPECT_EQ(m_Scratch.GetSize(), 0U);
    }
}

// A layer of 32 or more (only a damaged file carries one) matches no light's
// mask, not even one with every bit set; layer 31 still matches its bit.
TEST_F(ForwardLightTest, ALayerOf32OrMoreMatchesNoLight)
{
    Light* everyLayer = MakePoint(2.0F, Vector3f(0.0F, 0.0F, 0.0F));
    Light* lastLayer = MakePoint(1.0F, Vector3f(0.0F, 0.0F, 0.0F));
    // Bit 31 is the last valid layer, so this light is expected for layer 31 and for none of the
    // other rows.
    lastLayer->SetCullingMask(1u << 31);
    Collect();
    struct Case
    {
        int layer;
        std::vector<Light*> expected;
    };
    // Shifting a 32-bit value by 32 or more is undefined in C++. On x86 the count wraps, so layer
    // 32 would act as layer 0 and layer 33 as layer 1, and the light with the full mask would
    // match.
    const Case cases[] = {
        {0, {everyLayer}}, {31, {everyLayer, lastLayer}}, {32, {}}, {33, {}}, {255, {}}, {-1, {}},
    };
    for (const Case& row : cases)
    {
        m_Renderer.layer = row.layer;
        m_Sets.Clear();
        const ObjectLightSet& set = *m_Sets.At<ObjectLightSet>(
            Registry().SelectForwardLights(m_Node, false, false, false, 4, false, kWhite, m_Sets, m_Scratch));
        // Gathers lights from every role, so a match is noticed whether the light became main,
        // additional or vertex light.
        std::vector<Light*> selected;
        if (set.mainLight != nullptr)
            selected.push_back(set.mainLight);
        selected.insert(selected.end(), set.GetLights(), set.GetLights() + set.additionalCount + set.vertexCount);
        EXPECT_EQ(selected, row.expected) << "forward, layer " << row.layer;

        m_Sets.Clear();
        const VertexLitLightSet& block =
            *m_Sets.At<VertexLitLightSet>(Registry().SelectVertexLitLights(m_Node, false, m_Sets, m_Scratch));
        EXPECT_EQ(std::vector<Light*>(block.GetLights(), block.GetLights() + block.count), row.expected)
            << "vertex-lit, layer " << row.layer;
    }
    m_Renderer.layer = 0;
}

// The fade of entry i is (s[i] - s[i+1]) / (s[i-1] - s[i+1] + 0.001), clamped to 0..1. It needs a
// neighbour on both sides, so the first and last entries fail.
TEST(ComputeLightFadeTest, EndsAndWideSpansFailAndTIsClamped)
{
    struct Case
    {
        std::vector<float> scores;
        int index;
        bool expectSuccess;
        float expectedFade;
    };
    // A span of 1000 or more fails; that is the size of the step a render mode adds to a score.
    // With three equal scores the 0.001 keeps the division from being 0 / 0, and the fade is 0.
    const Case cases[] = {
        {{10.0F, 6.0F, 4.0F}, 1, true, 2.0F / 6.001F},
        {{10.0F, 6.0F, 4.0F}, 0, false, 0.0F},
        {{10.0F, 6.0F, 4.0F}, 2, false, 0.0F},
        {{10.0F, 6.0F}, 1, false, 0.0F},
        {{1001.0F, 500.0F, 1.0F}, 1, false, 0.0F}, // span exactly 1000
        {{1000.5F, 500.0F, 1.0F}, 1, true, 499.0F / 999.501F},
        {{1.0F, 5.0F, 0.0F}, 1, true, 1.0F},  // above the span: clamped to 1
        {{5.0F, -1.0F, 0.0F}, 1, true, 0.0F}, // below the next: clamped to 0
        {{3.0F, 3.0F, 3.0F}, 1, true, 0.0F},
    };
    for (const Case& row : cases)
    {
        std::vector<ScoredLight> lights;
        for (float score : row.scores)
            lights.push_back({nullptr, score, 1});
        // A value outside 0..1, so the check below can tell that a failed call left the output
        // untouched.
        float fade = -1.0F;
        EXPECT_EQ(ComputeLightFade(lights.data(), int(lights.size()), row.index, fade), row.expectSuccess)
            << row.scores[0] << " index " << row.index;
        if (row.expectSuccess)
            EXPECT_NEAR(fade, row.expectedFade, 1e-6F);
        else
            EXPECT_EQ(fade, -1.0F);
    }
}

// ---------------------------------------------------------------------------
// SH

TEST_F(ForwardLightTest, AddLightToSHMatchesHandWorkedCoefficients)
{
    struct Case
    {
        const char* name;
        int type;
        Vector3f position;
        float range;
        ColorRGBAf color;
        float intensity;
        float invScale;
        Vector3f localExtent;
        float weight;
        // Nine coefficients with r, g and b side by side. In the first row the colour (1, 0.5,
        // 0.25) shows up as a 4 : 2 : 1 ratio within each group of three.
        float expected[kSHFloatCount];
    };
    // clang-format off
    const Case cases[] = {
        // Direction (1, 2, 2) / 3, d² = 9 above e = 0.75: intensity
        // 2 / (1 + 9 × 0.25).
        {"point light", kLightPoint, {1.0F, 2.0F, 2.0F}, 10.0F, {1.0F, 0.5F, 0.25F, 1.0F}, 2.0F, 1.0F,
            {0.5F, 0.5F, 0.5F}, 0.5F,
            {0.5132898F, 0.2566449F, 0.1283225F, -0.592696F, -0.296348F, -0.148174F, 0.592696F, 0.296348F, 0.148174F,
             -0.296348F, -0.148174F, -0.074087F, 0.4417695F, 0.2208848F, 0.1104424F, -0.8835391F, -0.4417695F,
             -0.2208848F, 0.1912918F, 0.0956459F, 0.04782295F, -0.4417695F, -0.2208848F, -0.1104424F, -0.3313271F,
             -0.1656636F, -0.08283179F}},
        // e = |(3, 4, 0) / 0.5|² = 100 above range² 25: intensity
        // × 25 / 100, attenuated at e: 1 / (1 + 100 × 1).
        {"point light smaller than the object", kLightPoint, {0.0F, 0.0F, 5.0F}, 5.0F, kWhite, 1.0F, 0.5F,
            {3.0F, 4.0F, 0.0F}, 1.0F,
            {0.004129188F, 0.004129188F, 0.004129188F, 0, 0, 0, 0.007151963F, 0.007151963F, 0.007151963F,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 0.009233144F, 0.009233144F, 0.009233144F, 0, 0, 0, 0, 0, 0}},
        // A light at the very centre has no direction: the constant terms
        // (0 and 6) take it, nothing turns to not-a-number. e = 0.75 above
        // d² = 0: intensity 1 / (1 + 0.75 × 0.25).
        {"point light at the centre", kLightPoint, {0.0F, 0.0F, 0.0F}, 10.0F, kWhite, 1.0F, 1.0F,
            {0.5F, 0.5F, 0.5F}, 1.0F,
            {1.404793F, 1.404793F, 1.404793F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
             -1.570606F, -1.570606F, -1.570606F, 0, 0, 0, 0, 0, 0}},
        // Unturned: local (0, 0, -1) is the direction.
        {"directional light", kLightDirectional, {0.0F, 0.0F, 0.0F}, 10.0F, kWhite, 1.0F, 1.0F,
            {0.5F, 0.5F, 0.5F}, 0.5F,
            {0.8340959F, 0.8340959F, 0.8340959F, 0, 0, 0, -1.444697F, -1.444697F, -1.444697F,
             0, 0, 0, 0, 0, 0, 0, 0, 0, 1.865095F, 1.865095F, 1.865095F, 0, 0, 0, 0, 0, 0}},
    };
    // clang-format on
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // The node takes a scale while the table holds its inverse: invScale 0.5 means scale 2, so
        // a local half size of (3, 4, 0) is (6, 8, 0) in the world, with squared length 100.
        PlaceObject(Vector3f(0.0F, 0.0F, 0.0F), Quaternionf::identity, 1.0F / row.invScale, row.localExtent);
        Light* light = MakeLight(row.type, row.position);
        light->SetRange(row.range);
        light->SetColor(row.color);
        light->SetIntensity(row.intensity);
        float sh[kSHFloatCount];
        // Starting from 1 instead of 0 shows that the light is added to what is already there,
        // such as ambient or earlier lights, and does not replace it.
        for (float& coefficient : sh)
            coefficient = 1.0F;
        // Takes the node and the light directly, so no light collection has to be open.
        AddLightToSH(m_Node, *light, sh, row.weight);
        for (int index = 0; index < kSHFloatCount; ++index)
            EXPECT_NEAR(sh[index], 1.0F + row.expected[index], 2e-6F) << index;
    }
}

// Checks how the 27 interleaved floats are regrouped into seven shader vectors, along with their
// factors and signs.
TEST_F(ForwardLightTest, SHConstantsMatchHandWorkedVectors)
{
    float sh[kSHFloatCount];
    // Distinct values make any mix-up visible: red holds 1, 4, 7 and so on, green 2, 5, 8 and blue
    // 3, 6, 9.
    for (int index = 0; index < kSHFloatCount; ++index)
        sh[index] = float(index + 1);
    SetSHConstants(sh);
    // For orvex_SHAr, x comes from coefficient 3 (value 10), y from 1 (value 4) and z from 2
    // (value 7), each times ±0.325735. Its w is the constant term minus a share of coefficient 6:
    // 0.28209 - 19 × 0.078848 = -1.21602.
    const struct
    {
        const char* name;
        Vector4f expected;
    } rows[] = {
        {"orvex_SHAr", {-3.2573497F, -1.30293988F, 2.28014479F, -1.216015187F}},
        {"orvex_SHAg", {-3.58308467F, -1.62867485F, 2.60587976F, -1.0127683F}},
        {"orvex_SHAb", {-3.90881964F, -1.95440982F, 2.93161473F, -0.809521413F}},
        {"orvex_SHBr", {3.55078217F, -4.37019344F, 4.49433011F, -6.00901598F}},
        {"orvex_SHBg", {3.82391926F, -4.64333053F, 4.7308738F, -6.28215307F}},
        {"orvex_SHBb", {4.09705635F, -4.91646762F, 4.96741749F, -6.55529016F}},
        {"orvex_SHC", {3.41421375F, 3.5507823F, 3.68735085F, 1.0F}},
    };
    for (const auto& row : rows)
        ExpectVector(Vector(VectorIndex(row.name)), row.expected, row.name);
}

// ---------------------------------------------------------------------------
// Device set-ups

class ForwardSetupTest : public ForwardLightTest
{
protected:
    // A light set in m_Sets: one additional light, then the vertex lights.
    const ObjectLightSet& MakeSet(Light* main, Light* additional, const std::vector<Light*>& vertexLights,
                                  float additionalFade, float vertexFade)
    {
        // Starts the buffer over, so a set returned by an earlier call must no longer be used.
        m_Sets.Clear();
        // One block holds the header and its pointer list, the 1 being the additional light that
        // goes in front of the vertex lights.
        const size_t offset = m_Sets.Append(sizeof(ObjectLightSet) + (1 + vertexLights.size()) * sizeof(Light*));
        ObjectLightSet& set = *m_Sets.At<ObjectLightSet>(offset);
        for (int index = 0; index < kSHFloatCount; ++index)
            set.sh[index] = 0.0F;
        set.mainLight = main;
        // With one additional light in the list, a set-up function that forgot to skip it would
        // load it as vertex light 0 and fail the checks.
        set.additionalCount = 1;
        set.vertexCount = int(vertexLights.size());
        set.additionalFade = additionalFade;
        set.vertexFade = vertexFade;
        set.GetLights()[0] = additional;
        for (size_t index = 0; index < vertexLights.size(); ++index)
            set.GetLights()[1 + index] = vertexLights[index];
        return set;
    }
};

TEST_F(ForwardSetupTest, BasePassLoadsUpToFourVertexLightLanes)
{
    // Vertex light j: at (j + 1) × (1, 2, 3), range 2 + j, intensity j + 1.
    std::vector<Light*> pool;
    for (int index = 0; index < 4; ++index)
    {
        const float step = float(index + 1);
        Light* light = MakePoint(step, Vector3f(step, 2.0F * step, 3.0F * step), 2.0F + float(index));
        light->SetColor(ColorRGBAf(0.5F, 0.25F, 1.0F, 1.0F));
        pool.push_back(light);
    }
    // Its position and intensity match no vertex light, so it would stand out if it turned up in a
    // lane.
    Light* additional = MakePoint(7.0F, Vector3f(9.0F, 9.0F, 9.0F));
    struct Case
    {
        int count;
        float additionalFade;
        float vertexFade;
        // 2 × intensity, × (1 - additional fade) on lane 0 when that fade is
        // not 1, else × the vertex fade on the last lane.
        float weights[4];
    };
    // A light that fades out per pixel returns per vertex with the rest of its weight: fade 0.25
    // gives lane 0 a weight of 2 × 1 × 0.75 = 1.5. When lane 0 is also the last lane, only that
    // factor applies, not the vertex fade.
    const Case cases[] = {
        {0, 1.0F, 1.0F, {0.0F, 0.0F, 0.0F, 0.0F}},  {1, 1.0F, 0.5F, {1.0F, 0.0F, 0.0F, 0.0F}},
        {1, 0.25F, 0.5F, {1.5F, 0.0F, 0.0F, 0.0F}}, {2, 0.25F, 0.5F, {1.5F, 2.0F, 0.0F, 0.0F}},
        {3, 1.0F, 1.0F, {2.0F, 4.0F, 6.0F, 0.0F}},  {4, 0.25F, 0.5F, {1.5F, 4.0F, 6.0F, 4.0F}},
    };
    const int colorIndex[4] = {VectorIndex("orvex_LightColor0"), VectorIndex("orvex_LightColor1"),
                               VectorIndex("orvex_LightColor2"), VectorIndex("orvex_LightColor3")};
    const int vertexKeyword = ShaderKeyword::Create("VERTEXLIGHT_ON");
    for (const Case& row : cases)
    {
        const std::string what = "count " + std::to_string(row.count);
        const std::vector<Light*> vertexLights(pool.begin(), pool.begin() + row.count);
        SetupForwardBaseLights(MakeSet(nullptr, additional, vertexLights, row.additionalFade, row.vertexFade));
        Vector4f x, y, z, atten;
        // The shader takes the four positions transposed: one vector with all x values, one with
        // all y and one with all z. Each vector is addressed here as four consecutive floats, one
        // per lane.
        float* lanes[4] = {&x.x, &y.x, &z.x, &atten.x};
        for (int lane = 0; lane < 4; ++lane)
        {
            const bool used = lane < row.count;
            const float step = float(lane + 1);
            const float weight = row.weights[lane];
            ExpectVector(Vector(colorIndex[lane]),
                         Vector4f(0.5F * weight, 0.25F * weight, 1.0F * weight, 1.0F * weight),
                         what + " colour lane " + std::to_string(lane));
            lanes[0][lane] = used ? step : 0.0F;
            lanes[1][lane] = used ? 2.0F * step : 0.0F;
            lanes[2][lane] = used ? 3.0F * step : 0.0F;
            // Attenuation is 25 / range², so lane 0 with range 2 expects 6.25. An unused lane gets
            // 1 with a black colour and position zero, so it adds no light.
            lanes[3][lane] = used ? 25.0F / ((2.0F + float(lane)) * (2.0F + float(lane))) : 1.0F;
        }
        ExpectVector(Vector(VectorIndex("orvex_4LightPosX0")), x, what);
        ExpectVector(Vector(VectorIndex("orvex_4LightPosY0")), y, what);
        ExpectVector(Vector(VectorIndex("orvex_4LightPosZ0")), z, what);
        ExpectVector(Vector(VectorIndex("orvex_4LightAtten0")), atten, what);
        // The keyword follows the vertex light count alone. The additional light, present in each
        // row, must not switch it on.
        EXPECT_EQ(GetGlobalShaderKeywords().IsEnabled(vertexKeyword), row.count > 0) << what;
    }
}

TEST_F(ForwardSetupTest, BasePassMainLightOrOnlyItsColourCleared)
{
    BuiltinShaderParams& params = GetGfxDevice().GetBuiltinParamValues();
    const int position = VectorIndex("_WorldSpaceLightPos0");
    const int color = VectorIndex("_LightColor0");
    // Values that the set-up would not write by itself, so a parameter that still holds them was
    // left alone.
    const Vector4f sentinel(7.0F, 7.0F, 7.0F, 7.0F);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    const int spot = ShaderKeyword::Create("SPOT");
    const int directional = ShaderKeyword::Create("DIRECTIONAL");
    Light* additional = MakePoint(1.0F, Vector3f(0.0F, 0.0F, 0.0F));

    // Without a main light the keyword and position of the last light stay.
    params.vectors[position] = sentinel;
    params.vectors[color] = sentinel;
    keywords.Enable(spot);
    SetupForwardBaseLights(MakeSet(nullptr, additional, {}, 1.0F, 1.0F));
    // Clearing the colour is enough to remove the light's contribution, whichever keyword and
    // position are still in place.
    ExpectVector(params.vectors[color], Vector4f(0.0F, 0.0F, 0.0F, 0.0F), "colour");
    ExpectVector(params.vectors[position], sentinel, "position");
    EXPECT_TRUE(keywords.IsEnabled(spot));
    EXPECT_FALSE(keywords.IsEnabled(directional));

    // A main light: its direction (local -z), keyword, matrix and colour.
    Light* main = MakeLight(kLightDirectional, Vector3f(4.0F, 5.0F, 6.0F),
                            EulerToQuaternion(Vector3f(30.0F, 60.0F, 0.0F) * kDeg2Rad));
    main->SetColor(ColorRGBAf(0.5F, 0.25F, 1.0F, 1.0F));
    main->SetIntensity(0.5F);
    main->UpdateLightTexture();
    SetupForwardBaseLights(MakeSet(main, additional, {}, 1.0F, 1.0F));
    const Vector3f direction = GetTransform(main->GetGameObject()).TransformDirection(Vector3f(0.0F, 0.0F, -1.0F));
    // A w of 0 marks the vector as a direction. The light's own position (4, 5, 6) must not show
    // up here.
    ExpectVector(params.vectors[position], Vector4f(direction, 0.0F), "main direction");
    EXPECT_TRUE(keywords.IsEnabled(directional));
    // Light type keywords exclude each other: setting up the directional light has to switch off
    // the spot keyword left from before.
    EXPECT_FALSE(keywords.IsEnabled(spot));
    const ColorRGBAf& finalColor = main->GetFinalColor();
    ExpectVector(params.vectors[color], Vector4f(finalColor.r, finalColor.g, finalColor.b, finalColor.a), "colour");
}

TEST_F(ForwardSetupTest, AdditionalPassScalesTheColourByTheFade)
{
    BuiltinShaderParams& params = GetGfxDevice().GetBuiltinParamValues();
    int lightMatrix = -1;
    ASSERT_TRUE(IsBuiltinOtherMatrixParamName("_LightMatrix0", &lightMatrix));
    const int point = ShaderKeyword::Create("POINT");
    const int directional = ShaderKeyword::Create("DIRECTIONAL");

    Light* light = MakePoint(2.0F, Vector3f(1.0F, 2.0F, 3.0F), 4.0F);
    // An additional light is drawn in its own pass, and the fade is applied by scaling its colour
    // on the way to the device.
    SetupForwardAddLight(*light, 0.25F);
    // A w of 1 marks a position, as opposed to the direction with w = 0 that the directional light
    // further down produces.
    ExpectVector(params.vectors[VectorIndex("_WorldSpaceLightPos0")], Vector4f(1.0F, 2.0F, 3.0F, 1.0F), "position");
    const ColorRGBAf& finalColor = light->GetFinalColor();
    // All four components are scaled by the fade, alpha included.
    ExpectVector(params.vectors[VectorIndex("_LightColor0")],
                 Vector4f(finalColor.r * 0.25F, finalColor.g * 0.25F, finalColor.b * 0.25F, finalColor.a * 0.25F),
                 "colour");
    Matrix4x4f expectedMatrix;
    light->CalculateLightMatrix(expectedMatrix);
    for (int index = 0; index < 16; ++index)
        EXPECT_FLOAT_EQ(params.matrices[lightMatrix][index], expectedMatrix[index]) << index;
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(point));

    Light* sun = MakeLight(kLightDirectional, Vector3f(4.0F, 5.0F, 6.0F));
    SetupForwardAddLight(*sun, 1.0F);
    // An unturned light points its local -z along world -z, and where it was placed makes no
    // difference.
    ExpectVector(params.vectors[VectorIndex("_WorldSpaceLightPos0")], Vector4f(0.0F, 0.0F, -1.0F, 0.0F), "sun");
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(directional));
    // The previous pass left the point keyword on, so this checks that each set-up replaces the
    // keyword of the light before it.
    EXPECT_FALSE(GetGlobalShaderKeywords().IsEnabled(point));
}

// The device fixture records which lights are set and from which index on the rest are disabled.
TEST_F(ForwardSetupTest, VertexLightsStopAtTheDeviceLightCount)
{
    std::vector<Light*> lights;
    for (int index = 0; index < 10; ++index)
        lights.push_back(MakePoint(1.0F, Vector3f(float(index), 0.0F, 0.0F)));
    struct Case
    {
        int maxLights;
        int count;
        int expectedUsed;
    };
    // The number used is the smaller of the light count and maxLights, so 10 lights on a device
    // with 8 use 8 and 3 lights on a device with 2 use 2.
    const Case cases[] = {{8, 3, 3}, {8, 10, 8}, {2, 3, 2}, {8, 0, 0}};
    for (const Case& row : cases)
    {
        GetGraphicsCaps().maxLights = row.maxLights;
        m_Device.lights.clear();
        m_Device.disabledFrom.clear();
        SetupVertexLights(row.count, lights.data());
        // Fatal, since the loop below would otherwise read past the end of the recorded lights.
        ASSERT_EQ(m_Device.lights.size(), size_t(row.expectedUsed));
        for (int index = 0; index < row.expectedUsed; ++index)
        {
            EXPECT_EQ(m_Device.lights[size_t(index)].first, index);
            // Light i sits at x = i, so its position identifies it and shows that lights keep
            // their order.
            EXPECT_EQ(m_Device.lights[size_t(index)].second.position[0], float(index));
        }
        // The braces build a list with one element: exactly one disable call, starting at the
        // first unused index. It is expected with zero lights too, so that lights from an earlier
        // object do not stay on.
        EXPECT_EQ(m_Device.disabledFrom, std::vector<int>{row.expectedUsed});
    }
}
} // namespace
