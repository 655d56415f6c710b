/*
 * Checks the light component by itself: its defaults, clamping, texture and keyword choice, final
 * colour, matrices, vertex records, stored form and reference remapping. Most tests are tables of
 * cases. A test sets fields on a light, calls the update step that derives cached values, usually
 * UpdateLightTexture, and then compares getters or what the recording device received. Textures
 * made by a test are tracked by id and destroyed before the base fixture's own clean-up.
 */
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Camera/LightTestSupport.h"
#include "External/glimmer/Library/PropertySheet.h"
#include "External/glimmer/Library/ShaderKeywords.h"

#include <cmath>
#include <algorithm>

namespace
{
// Records every reference a remapping walk visits.
class VisitRecorder : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID oldInstanceID, int) override
    {
        visited.push_back(oldInstanceID);
        // Handing back the same id leaves the object unchanged, so the walk is purely an
        // observation.
        return oldInstanceID;
    }
    std::vector<InstanceID> visited;
};

// Multiplies row by column and returns w undivided, so tests can check the projective part of a
// spot matrix directly.
Vector4f Apply(const Matrix4x4f& m, const Vector4f& v)
{
    float out[4];
    for (int row = 0; row < 4; ++row)
        out[row] = m.Get(row, 0) * v.x + m.Get(row, 1) * v.y + m.Get(row, 2) * v.z + m.Get(row, 3) * v.w;
    return Vector4f(out[0], out[1], out[2], out[3]);
}

// Takes a plain pointer to four floats, so it serves both the arrays in a device record and the x,
// y, z, w of a vector passed as &p.x.
void ExpectComponents(const float* actual, const Vector4f& expected)
{
    const float wanted[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int index = 0; index < 4; ++index)
        EXPECT_NEAR(actual[index], wanted[index], 1e-5F) << "component " << index;
}

class LightComponentTest : public LightTest
{
protected:
    // The cast is unchecked, so T has to be the class that classID produces.
    template <class T> T* MakeTexture(ClassID classID, int width, int height)
    {
        T* texture = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0));
        m_Textures.push_back(texture->GetInstanceID());
        return texture;
    }

    // The textures go while the recording device is still the current one, because the base
    // TearDown switches back to the previous device. Ids whose object is already gone are skipped.
    void TearDown() override
    {
        for (InstanceID id : m_Textures)
            if (Object* object = Object::LookupInstanceID(id))
                DestroySingleObject(object);
        LightTest::TearDown();
    }

    std::vector<InstanceID> m_Textures;
};

TEST_F(LightComponentTest, ConstructionAndResetState)
{
    // Made inactive, so the light is in no list, yet its AfterLoad has run.
    Light* light = MakeLight(kLightPoint, Vector3f(0.0F, 0.0F, 0.0F), Quaternionf::identity, false);
    EXPECT_EQ(light->GetLightKeyword(), 3); // the point light's keyword after its AfterLoad
    EXPECT_EQ(light->GetHaloHandle(), 0);
    EXPECT_EQ(light->GetFlareHandle(), -1);
    EXPECT_FALSE(light->IsVertexLightValid());
    EXPECT_EQ(light->GetListNode().IsInList(), false);

    // Reset keeps the cookie, the flare and the baked flag.
    Texture2D* cookie = MakeTexture<Texture2D>(kClassIDTexture2D, 32, 32);
    light->SetCookie(PPtr<Texture>(cookie));
    light->SetFlare(1234);
    light->SetActuallyLightmapped(true);
    // These fields are moved off their defaults so that a Reset that skipped them would show: type
    // back to point, range 3 back to 10, shadow type 2 back to 0.
    light->SetType(kLightSpot);
    light->SetRange(3.0F);
    light->GetShadows().m_Type = 2;
    light->Reset();
    EXPECT_EQ(light->GetCookie().GetInstanceID(), cookie->GetInstanceID());
    EXPECT_EQ(light->GetFlare(), 1234);
    EXPECT_TRUE(light->GetActuallyLightmapped());
    EXPECT_EQ(light->GetType(), kLightPoint);
    EXPECT_EQ(light->GetRange(), 10.0F);
    EXPECT_EQ(light->GetSpotAngle(), 30.0F);
    EXPECT_EQ(light->GetCookieSize(), 10.0F);
    EXPECT_EQ(light->GetLightmapping(), 1);
    EXPECT_EQ(light->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(light->GetShadows().m_Type, 0);
    EXPECT_EQ(light->GetShadows().m_Resolution, -1);
    EXPECT_FLOAT_EQ(light->GetShadows().m_Bias, 0.05F);
    // 0.2617994 is 15° in radians, half of the 30° spot angle. The cotangent is then about 3.732
    // and the secant about 1.035.
    EXPECT_FLOAT_EQ(light->GetSpotCotangent(), std::cos(0.2617994F) / std::sin(0.2617994F));
    EXPECT_FLOAT_EQ(light->GetSpotSecant(), 1.0F / std::cos(0.2617994F));

    // The vertex record before it is first built.
    Object* fresh = Object::Produce(kClassIDLight, 0, kMemBaseObject, kCreateObjectDefault);
    Light& unbuilt = *static_cast<Light*>(fresh);
    // A light that has not been through AfterLoad has keyword 1, the same as a directional light
    // without a cookie, whatever its type.
    EXPECT_EQ(unbuilt.GetLightKeyword(), 1);
    DestroySingleObject(fresh);
}

TEST_F(LightComponentTest, ConsistencyDropsWrongCookiesAndClamps)
{
    enum Cookie
    {
        kNone,
        kSquare,
        kWide,
        kCube
    };
    // A point light keeps a cube map, a spot light a square 2D texture, and a directional light a
    // 2D texture of either shape. Anything else is dropped, but just the 128 × 64 texture on a
    // spot light is reported.
    const struct
    {
        int type;
        Cookie cookie;
        bool kept;
        bool message;
    } cookieCases[] = {
        {kLightPoint, kSquare, false, false},    {kLightPoint, kCube, true, false},
        {kLightSpot, kWide, false, true},        {kLightSpot, kSquare, true, false},
        {kLightSpot, kCube, false, false},       {kLightDirectional, kCube, false, false},
        {kLightDirectional, kWide, true, false},
    };
    for (const auto& row : cookieCases)
    {
        Light* light = MakeLight(row.type);
        Texture2D* cookie = row.cookie == kCube   ? MakeTexture<Cubemap>(kClassIDCubemap, 16, 16)
                            : row.cookie == kWide ? MakeTexture<Texture2D>(kClassIDTexture2D, 128, 64)
                                                  : MakeTexture<Texture2D>(kClassIDTexture2D, 32, 32);
        light->SetCookie(PPtr<Texture>(cookie));
        // The capture begins after the cookie is set, so the count covers CheckConsistency alone.
        LogCapture log;
        light->CheckConsistency();
        EXPECT_EQ(light->GetCookie().GetInstanceID() != 0, row.kept) << row.type << " " << row.cookie;
        EXPECT_EQ(log.Count("Spotlight cookies must be square (width and height must be equal)"), row.message ? 1 : 0);
        if (row.message)
        {
            // The message names the light, not the texture, as its object.
            EXPECT_EQ(log.Entries().front().instanceID, light->GetInstanceID());
        }
    }

    // The first row falls below the lower limits and the second goes above the upper ones: angle 1
    // to 179, bias 0 to 10, softness 1 to 8, fade 0.1 to 5. Range and cookie size are raised to 0
    // when negative, and the 5 and 3 of the second row pass unchanged. The third row lies inside
    // the limits and must come through untouched.
    const struct
    {
        float spotAngle, range, cookieSize, bias, softness, fade;
        float wantAngle, wantRange, wantCookieSize, wantBias, wantSoftness, wantFade;
    } clampCases[] = {
        {0.0F, -1.0F, -2.0F, -1.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 0.0F, 1.0F, 0.1F},
        {200.0F, 5.0F, 3.0F, 11.0F, 9.0F, 6.0F, 179.0F, 5.0F, 3.0F, 10.0F, 8.0F, 5.0F},
        {45.0F, 2.0F, 1.0F, 0.5F, 2.0F, 1.0F, 45.0F, 2.0F, 1.0F, 0.5F, 2.0F, 1.0F},
    };
    for (const auto& row : clampCases)
    {
        Light* light = MakeLight(kLightSpot);
        light->SetSpotAngle(row.spotAngle);
        light->SetRange(row.range);
        light->SetCookieSize(row.cookieSize);
        light->GetShadows().m_Bias = row.bias;
        light->GetShadows().m_Softness = row.softness;
        light->GetShadows().m_SoftnessFade = row.fade;
        light->CheckConsistency();
        EXPECT_EQ(light->GetSpotAngle(), row.wantAngle);
        EXPECT_EQ(light->GetRange(), row.wantRange);
        EXPECT_EQ(light->GetCookieSize(), row.wantCookieSize);
        EXPECT_EQ(light->GetShadows().m_Bias, row.wantBias);
        EXPECT_EQ(light->GetShadows().m_Softness, row.wantSoftness);
        EXPECT_FLOAT_EQ(light->GetShadows().m_SoftnessFade, row.wantFade);
        // A range clamped to 0 leaves the light without effect.
        EXPECT_EQ(light->HasEffect(), row.wantRange > 0.0F);
    }
}

TEST_F(LightComponentTest, EffectAndAttenuation)
{
    // The limits are inclusive and depend on the type. A spot light needs both range and angle to
    // be at least 0.001, so 0.0009 in either one fails. A point light needs a range of at least
    // 1e-8 and ignores the angle. Directional and baked-only lights have an effect even with both
    // at 0.
    const struct
    {
        int type;
        float range, angle;
        bool effect;
    } cases[] = {
        {kLightSpot, 0.001F, 0.001F, true},   {kLightSpot, 0.0009F, 30.0F, false},
        {kLightSpot, 5.0F, 0.0009F, false},   {kLightPoint, 1e-8F, 0.0F, true},
        {kLightPoint, 0.5e-8F, 30.0F, false}, {kLightDirectional, 0.0F, 0.0F, true},
        {kLightBakedOnly, 0.0F, 0.0F, true},
    };
    for (const auto& row : cases)
    {
        Light* light = MakeLight(row.type);
        light->SetRange(row.range);
        light->SetSpotAngle(row.angle);
        EXPECT_EQ(light->HasEffect(), row.effect) << row.type << " " << row.range << " " << row.angle;
    }
    Light* light = MakeLight(kLightPoint);
    light->SetRange(5.0F);
    // With range 5 the factor is 1, so a squared distance of 25 gives 1 / (1 + 1 × 25) = 1/26. The
    // result is small at the range but not zero.
    EXPECT_FLOAT_EQ(AttenuationFactorFromRange(5.0F), 1.0F);
    EXPECT_FLOAT_EQ(light->AttenuateSquaredDistance(0.0F), 1.0F);
    EXPECT_FLOAT_EQ(light->AttenuateSquaredDistance(25.0F), 1.0F / 26.0F);
}

TEST_F(LightComponentTest, LightTextureKindAndKeywordFollowTypeAndCookie)
{
    // The built-in textures have to exist before the attenuation texture is looked up below.
    InitializeBuiltinTextures();
    Texture2D* spotDefault = MakeTexture<Texture2D>(kClassIDTexture2D, 16, 16);
    // A spot light without a cookie of its own falls back to the one in the render settings.
    m_Settings->SetSpotCookie(PPtr<Texture2D>(spotDefault));
    Texture2D* square = MakeTexture<Texture2D>(kClassIDTexture2D, 16, 16);
    Cubemap* cube = MakeTexture<Cubemap>(kClassIDCubemap, 16, 16);
    const InstanceID attenuation = GetAttenuationTexture() != nullptr ? GetAttenuationTexture()->GetInstanceID() : 0;
    // An id of 0 is also what a light without a texture reports, so the last row would prove
    // nothing if the attenuation texture were absent.
    ASSERT_NE(attenuation, 0);
    // The kind is 0 for spot, 1 for point, 2 for directional with a cookie and 3 without. The
    // keyword splits further: 0 spot, 1 directional, 2 directional with cookie, 3 point, 4 point
    // with cookie.
    const struct
    {
        int type;
        Texture2D* cookie;
        InstanceID texture;
        int kind;
        int keyword;
    } cases[] = {
        {kLightSpot, square, square->GetInstanceID(), 0, 0},
        {kLightSpot, nullptr, spotDefault->GetInstanceID(), 0, 0},
        {kLightDirectional, square, square->GetInstanceID(), 2, 2},
        {kLightDirectional, nullptr, 0, 3, 1},
        {kLightPoint, cube, cube->GetInstanceID(), 1, 4},
        {kLightPoint, nullptr, attenuation, 1, 3},
    };
    for (const auto& row : cases)
    {
        Light* light = MakeLight(row.type);
        light->SetCookie(PPtr<Texture>(row.cookie));
        light->UpdateLightTexture();
        EXPECT_EQ(light->GetLightTexture().GetInstanceID(), row.texture) << row.type;
        EXPECT_EQ(light->GetLightTextureKind(), row.kind) << row.type;
        EXPECT_EQ(light->GetLightKeyword(), row.keyword) << row.type;

        // The keyword replaces the other light kinds' in the global set.
        ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
        // Keywords 0 to 5 are all switched on first. Afterwards just the light's own may remain
        // among 0 to 4, while 5 does not belong to the light kinds and must stay on.
        keywords.Reset();
        for (int keyword = 0; keyword < 6; ++keyword)
            keywords.Enable(keyword);
        light->SetLightKeyword();
        for (int keyword = 0; keyword < 5; ++keyword)
            EXPECT_EQ(keywords.IsEnabled(keyword), keyword == row.keyword);
        EXPECT_TRUE(keywords.IsEnabled(5));
    }

    // A baked-only light keeps what it had.
    Light* baked = MakeLight(kLightPoint);
    // Made as a point light first, so it already holds the attenuation texture, kind 1 and keyword
    // 3. After the switch, the new square cookie must not replace any of them.
    baked->SetType(kLightBakedOnly);
    baked->SetCookie(PPtr<Texture>(square));
    baked->UpdateLightTexture();
    EXPECT_EQ(baked->GetLightTexture().GetInstanceID(), attenuation);
    EXPECT_EQ(baked->GetLightTextureKind(), 1);
    EXPECT_EQ(baked->GetLightKeyword(), 3);
}

TEST_F(LightComponentTest, FinalColourIsTheActiveSpaceColourTimesIntensity)
{
    Light* light = MakeLight(kLightPoint);
    light->SetColor(ColorRGBAf(0.5F, 0.25F, 1.0F, 0.5F));
    light->SetIntensity(2.0F);
    light->UpdateLightTexture();
    // Intensity 2 scales all the channels, alpha included: 0.5 becomes 1, 0.25 becomes 0.5 and
    // alpha 0.5 becomes 1.
    EXPECT_FLOAT_EQ(light->GetFinalColor().r, 1.0F);
    EXPECT_FLOAT_EQ(light->GetFinalColor().g, 0.5F);
    EXPECT_FLOAT_EQ(light->GetFinalColor().a, 1.0F);
    // The final colour is worked out again by the next UpdateLightTexture. Red is converted before
    // the intensity is applied, while alpha is not converted and stays at 0.5 × 2 = 1.
    SetActiveColorSpace(kLinearColorSpace);
    light->UpdateLightTexture();
    EXPECT_FLOAT_EQ(light->GetFinalColor().r, GammaToLinearSpace(0.5F) * 2.0F);
    EXPECT_FLOAT_EQ(light->GetFinalColor().a, 1.0F);

    // The argument scales the final colour once more, which cancels the intensity: red is
    // linear(0.5) × 2 × 0.5, and alpha is 1 × 0.5.
    light->ApplyColorAndTexture(0.5F);
    int index = -1;
    // The lookup must succeed before its result is used, since index starts at -1 and then
    // addresses an array.
    ASSERT_TRUE(IsBuiltinVectorParamName("_LightColor0", &index));
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().vectors[index].x, GammaToLinearSpace(0.5F));
    EXPECT_FLOAT_EQ(m_Device.GetBuiltinParamValues().vectors[index].w, 0.5F);
}

TEST_F(LightComponentTest, LightMatricesByKindWorkedByHand)
{
    // Each light sits at (1, 2, 3), unrotated.
    const Vector3f at(1.0F, 2.0F, 3.0F);
    Matrix4x4f out;

    Light* point = MakeLight(kLightPoint, at);
    point->SetRange(4.0F);
    point->CalculateLightMatrix(out);
    // The point is (0, 0, 4) from the light. Divided by the range of 4 this is (0, 0, 1), with w
    // left at 1.
    Vector4f p = Apply(out, Vector4f(1.0F, 2.0F, 7.0F, 1.0F));
    ExpectComponents(&p.x, Vector4f(0.0F, 0.0F, 1.0F, 1.0F));

    Light* directional = MakeLight(kLightDirectional, at);
    Texture2D* cookie = MakeTexture<Texture2D>(kClassIDTexture2D, 8, 8);
    directional->SetCookie(PPtr<Texture>(cookie));
    directional->SetCookieSize(2.0F);
    // Moves the light from kind 3 to kind 2. As kind 3, CalculateLightMatrix would leave out
    // untouched.
    directional->UpdateLightTexture();
    directional->CalculateLightMatrix(out);
    // The offset is (2, 0, 2). Divided by the cookie size of 2 and shifted by 0.5 it gives x = 1.5
    // and y = 0.5, so the light's axis falls on the middle of the cookie. Depth along the light is
    // flattened to 0.
    p = Apply(out, Vector4f(3.0F, 2.0F, 5.0F, 1.0F));
    ExpectComponents(&p.x, Vector4f(1.5F, 0.5F, 0.0F, 1.0F));

    // 90 degrees: cotangent 1; w = depth × 2.
    Light* spot = MakeLight(kLightSpot, at);
    spot->SetSpotAngle(90.0F);
    spot->SetRange(2.0F);
    spot->UpdateLightTexture();
    EXPECT_NEAR(spot->GetSpotCotangent(), 1.0F, 1e-6F);
    spot->CalculateLightMatrix(out);
    // The offset (1, 0, 2) over the range of 2 is (0.5, 0, 1). The scaled depth of 1 gives w = 2,
    // and x has not yet been divided by it.
    p = Apply(out, Vector4f(2.0F, 2.0F, 5.0F, 1.0F));
    ExpectComponents(&p.x, Vector4f(0.5F, 0.0F, 1.0F, 2.0F));

    // Kind 3 (a directional light without cookie) writes nothing.
    Light* plain = MakeLight(kLightDirectional, at);
    // out still holds the spot light's matrix, so it is cleared first. Zeros afterwards then mean
    // that nothing was written.
    out.SetZero();
    plain->CalculateLightMatrix(out);
    EXPECT_EQ(out.Get(0, 0), 0.0F);
    EXPECT_EQ(out.Get(3, 3), 0.0F);
}

TEST_F(LightComponentTest, VertexRecordsByType)
{
    // Turned so that local +z points along world +x.
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0.0F, 1.0F, 0.0F), 1.5707964F);
    const Vector3f at(1.0F, 2.0F, 3.0F);
    // Spot and point records hold the position with w = 1, whereas a directional record holds its
    // direction there with w = 0 and no attenuation. The spot angle of 40 is passed on for spot
    // lights alone; point and directional records carry -1. Attenuation is 1 because the range is
    // 5.
    const struct
    {
        int type;
        Vector4f position;
        Vector4f direction;
        float attenuation;
        float angle;
    } cases[] = {
        {kLightSpot, Vector4f(1.0F, 2.0F, 3.0F, 1.0F), Vector4f(1.0F, 0.0F, 0.0F, 0.0F), 1.0F, 40.0F},
        {kLightDirectional, Vector4f(1.0F, 0.0F, 0.0F, 0.0F), Vector4f(1.0F, 0.0F, 0.0F, 0.0F), 0.0F, -1.0F},
        {kLightPoint, Vector4f(1.0F, 2.0F, 3.0F, 1.0F), Vector4f(1.0F, 0.0F, 0.0F, 0.0F), 1.0F, -1.0F},
        // Baked only: the initial record's position, direction and angle.
        {kLightBakedOnly, Vector4f(0.0F, 0.0F, 0.0F, 1.0F), Vector4f(0.0F, 0.0F, 1.0F, 1.0F), 0.0F, 0.0F},
    };
    int index = 0;
    for (const auto& row : cases)
    {
        // The baked-only row starts as a point light and changes type afterwards. Its record must
        // not pick up the position and rotation given here.
        Light* light = MakeLight(row.type == kLightBakedOnly ? kLightPoint : row.type, at, turned);
        light->SetType(row.type);
        light->SetRange(5.0F);
        light->SetSpotAngle(40.0F);
        light->SetColor(ColorRGBAf(0.5F, 0.5F, 0.5F, 1.0F));
        light->UpdateLightTexture();
        // Each call sends one record to the device, so the number of stored lights grows in step
        // with index.
        light->SetupVertexLight(index);
        EXPECT_TRUE(light->IsVertexLightValid());
        ASSERT_EQ(m_Device.lights.size(), size_t(index + 1));
        const VertexLightParams& params = m_Device.lights.back().second;
        EXPECT_EQ(m_Device.lights.back().first, index);
        ExpectComponents(params.position, row.position);
        ExpectComponents(params.spotDirection, row.direction);
        EXPECT_FLOAT_EQ(params.quadAtten, row.attenuation);
        EXPECT_FLOAT_EQ(params.spotAngle, row.angle);
        ExpectComponents(params.color, Vector4f(0.5F, 0.5F, 0.5F, 1.0F));
        // Range and type are copied into the record for all four types, the baked-only one
        // included.
        EXPECT_EQ(params.unusedRange, 5.0F);
        EXPECT_EQ(params.type, row.type);
        ++index;
    }

    Light* odd = MakeLight(kLightPoint, at);
    odd->SetType(7);
    // Drops the cached record so that the next GetVertexLightParams has to build it again with the
    // unknown type. The capture starts after this line, so the count of 1 belongs to that rebuild.
    odd->InvalidateVertexLight();
    LogCapture log;
    odd->GetVertexLightParams();
    ASSERT_EQ(log.Count("Unsupported light type"), 1);
    EXPECT_EQ(log.Entries().front().instanceID, odd->GetInstanceID());
    // The unknown type is still stored in the record, even though it was reported.
    EXPECT_EQ(odd->GetVertexLightParams().type, 7);
}

TEST_F(LightComponentTest, TransformChangesRefreshTheCacheOnlyWhileAdded)
{
    Light* added = MakeLight(kLightPoint, Vector3f(1.0F, 0.0F, 0.0F));
    Light* inactive = MakeLight(kLightPoint, Vector3f(1.0F, 0.0F, 0.0F), Quaternionf::identity, false);
    for (Light* light : {added, inactive})
    {
        // Builds the record first. Without this, the invalid state checked below could simply be
        // the one the light started with.
        light->GetVertexLightParams();
        GetTransform(light->GetGameObject()).SetPosition(Vector3f(4.0F, 5.0F, 6.0F));
        EXPECT_FALSE(light->IsVertexLightValid());
    }
    // The added light follows the move at once. The inactive one loses its record as well, but its
    // cached position stays at the origin, matching neither the place it was created at nor the
    // new one.
    EXPECT_EQ(added->GetWorldPosition(), Vector3f(4.0F, 5.0F, 6.0F));
    EXPECT_EQ(added->GetWorldToLightMatrix().MultiplyPoint3(Vector3f(4.0F, 5.0F, 6.0F)), Vector3f(0.0F, 0.0F, 0.0F));
    EXPECT_EQ(inactive->GetWorldPosition(), Vector3f(0.0F, 0.0F, 0.0F));
}

TEST_F(LightComponentTest, StoredFormRoundTripsWithItsTypeTree)
{
    Light* light = MakeLight(kLightSpot);
    Texture2D* cookie = MakeTexture<Texture2D>(kClassIDTexture2D, 16, 16);
    light->SetColor(ColorRGBAf(0.1F, 0.2F, 0.3F, 0.4F));
    light->SetIntensity(1.5F);
    light->SetRange(7.0F);
    light->SetSpotAngle(50.0F);
    light->SetCookieSize(3.0F);
    light->GetShadows().m_Type = 1;
    light->GetShadows().m_Softness = 2.0F;
    light->SetCookie(PPtr<Texture>(cookie));
    light->SetDrawHalo(true);
    light->SetActuallyLightmapped(true);
    light->SetRenderMode(2);
    light->SetCullingMask(0x00FF00FFu);
    light->SetLightmapping(2);
    // The fields above were set to values that can be told apart from the defaults, so a field
    // lost in the stored form shows up in the copy.
    const std::vector<UInt8> bytes = WriteObjectBytes(*light);

    // The copy starts as a point light on another game object, and inactive, so it is not added to
    // the registry.
    Light* copy = MakeLight(kLightPoint, Vector3f(0.0F, 0.0F, 0.0F), Quaternionf::identity, false);
    ReadObjectBytes(*copy, bytes);
    EXPECT_EQ(copy->GetType(), kLightSpot);
    EXPECT_EQ(copy->GetColor().b, 0.3F);
    EXPECT_EQ(copy->GetIntensity(), 1.5F);
    EXPECT_EQ(copy->GetRange(), 7.0F);
    EXPECT_EQ(copy->GetSpotAngle(), 50.0F);
    EXPECT_EQ(copy->GetCookieSize(), 3.0F);
    EXPECT_EQ(copy->GetShadows().m_Type, 1);
    EXPECT_EQ(copy->GetShadows().m_Softness, 2.0F);
    EXPECT_EQ(copy->GetCookie().GetInstanceID(), cookie->GetInstanceID());
    EXPECT_TRUE(copy->GetDrawHalo());
    EXPECT_TRUE(copy->GetActuallyLightmapped());
    EXPECT_EQ(copy->GetRenderMode(), 2);
    EXPECT_EQ(copy->GetCullingMask(), 0x00FF00FFu);
    EXPECT_EQ(copy->GetLightmapping(), 2);
    std::vector<UInt8> again = WriteObjectBytes(*copy);
    // Comparing the second writing byte for byte also covers stored fields that have no check
    // above. The first 8 bytes hold the reference to the owning game object, so they are taken
    // from the copy before the comparison.
    std::vector<UInt8> expected = bytes;
    // Only the game object reference differs.
    std::copy(again.begin(), again.begin() + 8, expected.begin());
    EXPECT_EQ(again, expected);

    TypeTree tree;
    GenerateTypeTree(*light, tree);
    EXPECT_EQ(tree.m_Type, "Light");
    const TypeTreeRow rows[] = {
        {"m_GameObject", "PPtr<GameObject>", -1},
        {"m_Enabled", "UInt8", -1},
        {"m_Type", "SInt32", 2048},
        {"m_Color", "ColorRGBA", 2048},
        {"m_Intensity", "float", 0},
        {"m_Range", "float", 2048},
        {"m_SpotAngle", "float", 2048},
        {"m_CookieSize", "float", 0},
        {"m_Shadows", "ShadowSettings", 0},
        {"m_Cookie", "PPtr<Texture>", 0},
        {"m_DrawHalo", "bool", 2048},
        {"m_ActuallyLightmapped", "bool", kAlignBytesFlag},
        {"m_Flare", "PPtr<Flare>", 0},
        {"m_RenderMode", "SInt32", 0},
        {"m_CullingMask", "BitField", -1},
        {"m_Lightmapping", "SInt32", 0},
    };
    ExpectTypeTreeRows(tree, rows);
    const TypeTree* shadowType = FindTypeTreeChild(tree, "m_Shadows.m_Type");
    ASSERT_NE(shadowType, nullptr);
    // Masked, because the field may carry other flags besides 2048.
    EXPECT_EQ(shadowType->m_MetaFlag & 2048, 2048);
    EXPECT_EQ(FindTypeTreeChild(tree, "m_Shadows")->m_Children.size(), 6u);
}

TEST_F(LightComponentTest, RemappingVisitsOnlyTheCookieAndTheFlare)
{
    Light* light = MakeLight(kLightSpot);
    light->SetCookie(PPtr<Texture>(MakeTexture<Texture2D>(kClassIDTexture2D, 16, 16)));
    // 4242 is just an id to look for in the walk.
    light->SetFlare(4242);
    VisitRecorder recorder;
    PPtrRemapTransfer transfer(&recorder, 0, false);
    light->VirtualRedirectTransfer(transfer);
    const std::vector<InstanceID>& visited = recorder.visited;
    EXPECT_NE(std::find(visited.begin(), visited.end(), light->GetCookie().GetInstanceID()), visited.end());
    EXPECT_NE(std::find(visited.begin(), visited.end(), 4242), visited.end());
    // The two searches prove that the references are visited. The exact count proves that nothing
    // else is, such as a plain integer field taken for a reference.
    EXPECT_EQ(visited.size(), 3u); // with the game object
}
} // namespace
