/*
 * Turns the lights chosen for an object into the shader constants of forward rendering.
 * ComputeLightFade and AddLightToSH only do arithmetic on the caller's storage, while the setup
 * functions write to the device. SetupForwardBaseLights uploads the ambient harmonics, up to four
 * vertex lights and the main light; SetupForwardAddLight then loads one further light into the
 * main light's slots. The device tables keep their values between objects, so unused slots must be
 * cleared explicitly.
 */
#include "Runtime/Camera/ForwardLightSetup.h"

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Utilities/LogAssert.h"
#include "External/glimmer/Library/ShaderKeywords.h"

#include <algorithm>

namespace
{
// SH coefficients per light: the cosine lobe's convolution folded with the
// basis normalisation.
constexpr float kLightToSH = 2.956793F;

// Indices into the device's built-in tables. The tables are fixed and hold
// every one of these names, so they are looked up once.
struct ForwardParamIndices
{
    int sh[7];
    int lightColor[kMaxForwardVertexLights];
    // One vector per axis, not per light: component n of each belongs to vertex light n.
    int lightPos[3];
    int lightAtten;
    int worldSpaceLightPos;
    int mainLightColor;
    int lightMatrix;
    // A built-in keyword: its number survives the keyword table's clean-up.
    int vertexLightKeyword;
};

int VectorIndex(const char* name)
{
    int index = -1;
    const bool found = IsBuiltinVectorParamName(name, &index);
    Assert(found);
    // A missing name falls back to entry 0, so that -1 is never used as an index.
    return found ? index : 0;
}

const ForwardParamIndices& ParamIndices()
{
    static const ForwardParamIndices indices = []
    {
        ForwardParamIndices result;
        const char* const shNames[7] = {"orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr",
                                        "orvex_SHBg", "orvex_SHBb", "orvex_SHC"};
        for (int index = 0; index < 7; ++index)
            result.sh[index] = VectorIndex(shNames[index]);
        const char* const colorNames[kMaxForwardVertexLights] = {"orvex_LightColor0", "orvex_LightColor1",
                                                                 "orvex_LightColor2", "orvex_LightColor3"};
        for (int index = 0; index < kMaxForwardVertexLights; ++index)
            result.lightColor[index] = VectorIndex(colorNames[index]);
        result.lightPos[0] = VectorIndex("orvex_4LightPosX0");
        result.lightPos[1] = VectorIndex("orvex_4LightPosY0");
        result.lightPos[2] = VectorIndex("orvex_4LightPosZ0");
        result.lightAtten = VectorIndex("orvex_4LightAtten0");
        result.worldSpaceLightPos = VectorIndex("_WorldSpaceLightPos0");
        result.mainLightColor = VectorIndex("_LightColor0");
        result.vertexLightKeyword = ShaderKeyword::Create("VERTEXLIGHT_ON");
        result.lightMatrix = 0;
        const bool found = IsBuiltinOtherMatrixParamName("_LightMatrix0", &result.lightMatrix);
        Assert(found);
        return result;
    }();
    return indices;
}

// Local (0, 0, -1) of the light in world space: the third row of the
// rotation-only world-to-light matrix, negated.
Vector3f LightDirection(const Light& light)
{
    // An unrotated light has the row (0, 0, 1), which gives (0, 0, -1).
    const Matrix4x4f& worldToLight = light.GetWorldToLightMatrix();
    return Vector3f(-worldToLight.Get(2, 0), -worldToLight.Get(2, 1), -worldToLight.Get(2, 2));
}

// The light matrix, keyword, "_WorldSpaceLightPos0" (directional: direction,
// w 0; else position, w 1), then colour and texture scaled.
void SetupPixelLight(BuiltinShaderParams& params, const Light& light, float colorScale)
{
    const ForwardParamIndices& indices = ParamIndices();
    if (light.GetType() == kLightDirectional)
        params.vectors[indices.worldSpaceLightPos] = Vector4f(LightDirection(light), 0.0F);
    else
        params.vectors[indices.worldSpaceLightPos] = Vector4f(light.GetWorldPosition(), 1.0F);
    // A light without a light texture leaves the matrix as it was.
    light.CalculateLightMatrix(params.matrices[indices.lightMatrix]);
    light.SetLightKeyword();
    light.ApplyColorAndTexture(colorScale);
}
} // namespace

bool ComputeLightFade(const ScoredLight* lights, int count, int index, float& fade)
{
    // The fade compares a light with both neighbours, so the first and last have none. On false
    // the fade is left unwritten and the caller's value stands.
    if (index <= 0 || index >= count - 1)
        return false;
    const float next = lights[index + 1].score;
    const float span = lights[index - 1].score - next;
    // Places the score between its neighbours, in a list sorted from high to low. Scores 10, 4 and
    // 2 give 2 / 8.001, about 0.25; a light level with the next one gets 0. The added 0.001 avoids
    // dividing by zero when all three are equal.
    const float t = std::clamp((lights[index].score - next) / (span + 0.001F), 0.0F, 1.0F);
    if (span >= 1000.0F)
        return false;
    fade = t;
    return true;
}

void AddLightToSH(const VisibleNode& node, const Light& light, float* sh, float weight)
{
    Vector3f direction;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
        direction = LightDirection(light);
    else
    {
        const AABB& worldBounds = node.transformInfo.worldAABB;
        const Vector3f toLight = light.GetWorldPosition() - worldBounds.GetCenter();
        // A light at the very centre lights from no direction: only the
        // constant term takes it.
        direction = NormalizeSafe(toLight);
        const float invScale = node.transformInfo.invScale;
        // Dividing by the inverse scale brings the local extent to world size: a length of 1 with
        // invScale 0.5 becomes 2, squared 4.
        const float sizeSquared = SqrMagnitude(node.transformInfo.localAABB.GetExtent() / invScale);
        const float distanceSquared = SqrMagnitude(toLight);
        const float rangeSquared = light.GetRange() * light.GetRange();
        if (sizeSquared > rangeSquared)
            intensity *= rangeSquared / sizeSquared;
        // Inside the object's radius the distance is held at that radius, so a light does not
        // flare up as it nears the centre: size squared 4 and distance squared 1 use 4. An object
        // larger than the range was already dimmed by the ratio: range squared 25 over size
        // squared 100 leaves a quarter.
        intensity *= light.AttenuateSquaredDistance(std::max(sizeSquared, distanceSquared));
    }
    const ColorRGBAf color = ConvertColorToActiveSpace(light.GetColor());
    const float rgb[3] = {color.r * intensity, color.g * intensity, color.b * intensity};
    const float x = direction.x, y = direction.y, z = direction.z;
    // The nine spherical-harmonic functions at the direction: one constant, three linear, five
    // quadratic. For (0, 0, 1) only entries 0, 2 and 6 are non-zero: 0.282, 0.489 and about 0.631.
    const float basis[9] = {
        0.2820948F,
        -0.48860252F * y,
        0.48860252F * z,
        -0.48860252F * x,
        1.0925485F * x * y,
        -1.0925485F * y * z,
        0.9461747F * (z * z - 0.33333334F),
        -1.0925485F * x * z,
        0.54627424F * (x * x - y * y),
    };
    // The factor 2 matches the one on vertex light intensity in SetupForwardBaseLights. The sums
    // below add to what sh holds, so the caller must zero its 27 floats before the first light.
    const float scale = 2.0F * weight * kLightToSH;
    for (int k = 0; k < 9; ++k)
        for (int c = 0; c < 3; ++c)
            sh[3 * k + c] += basis[k] * rgb[c] * scale;
}

void SetSHConstants(const float* sh)
{
    const ForwardParamIndices& indices = ParamIndices();
    BuiltinShaderParams& params = GetGfxDevice().GetBuiltinParamValues();
    auto at = [sh](int k, int c) { return sh[3 * k + c]; };
    for (int c = 0; c < 3; ++c)
    {
        // Regroups the coefficients by colour channel, so that a dot product with (normal, 1)
        // yields the constant and linear part. The factors are the basis constants times 1, 2/3
        // and 1/4 for the three bands. Coefficient 6 also appears in w, because its function holds
        // a constant -1/3 beside z squared.
        params.vectors[indices.sh[c]] =
            Vector4f(-0.32573497F * at(3, c), -0.32573497F * at(1, c), 0.32573497F * at(2, c),
                     0.28209478F * at(0, c) - 0.078847893F * at(6, c));
        // The quadratic terms in the order xy, yz, zz, zx; the remaining x squared minus y squared
        // goes into the last vector for all three channels.
        params.vectors[indices.sh[3 + c]] =
            Vector4f(0.27313709F * at(4, c), -0.27313709F * at(5, c), 0.23654369F * at(6, c), -0.27313709F * at(7, c));
    }
    params.vectors[indices.sh[6]] =
        Vector4f(0.13656855F * at(8, 0), 0.13656855F * at(8, 1), 0.13656855F * at(8, 2), 1.0F);
}

void SetupForwardBaseLights(const ObjectLightSet& lights)
{
    const ForwardParamIndices& indices = ParamIndices();
    BuiltinShaderParams& params = GetGfxDevice().GetBuiltinParamValues();
    SetSHConstants(lights.sh);

    const int vertexCount = std::min(lights.vertexCount, int(kMaxForwardVertexLights));
    Light* const* vertexLights = lights.GetVertexLights();
    // Rows are x, y, z and attenuation. Unused lanes keep position 0 and attenuation 1, and their
    // black colour makes them add nothing.
    float lanes[4][kMaxForwardVertexLights] = {
        {0.0F, 0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 0.0F, 0.0F}, {0.0F, 0.0F, 0.0F, 0.0F}, {1.0F, 1.0F, 1.0F, 1.0F}};
    for (int lane = 0; lane < kMaxForwardVertexLights; ++lane)
    {
        if (lane >= vertexCount)
        {
            params.vectors[indices.lightColor[lane]] = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
            continue;
        }
        const Light& light = *vertexLights[lane];
        // The two fades below do not combine: with a single vertex light and additionalFade 0.25,
        // lane 0 is scaled by 0.75 and vertexFade is not applied.
        float weight = 2.0F * light.GetIntensity();
        // The first lane may be the faded last additional light, the last
        // lane the faded last vertex light.
        if (lane == 0 && lights.additionalFade != 1.0F)
            weight *= 1.0F - lights.additionalFade;
        else if (lane == vertexCount - 1)
            weight *= lights.vertexFade;
        const ColorRGBAf color = ConvertColorToActiveSpace(light.GetColor());
        params.vectors[indices.lightColor[lane]] =
            Vector4f(color.r * weight, color.g * weight, color.b * weight, color.a * weight);
        const Vector3f& position = light.GetWorldPosition();
        lanes[0][lane] = position.x;
        lanes[1][lane] = position.y;
        lanes[2][lane] = position.z;
        lanes[3][lane] = AttenuationFactorFromRange(light.GetRange());
    }
    // Turns the data from one light per vector to one axis per vector: lights at (1, 2, 3) and (4,
    // 5, 6) give (1, 4, 0, 0), (2, 5, 0, 0) and (3, 6, 0, 0).
    for (int axis = 0; axis < 3; ++axis)
        params.vectors[indices.lightPos[axis]] =
            Vector4f(lanes[axis][0], lanes[axis][1], lanes[axis][2], lanes[axis][3]);
    params.vectors[indices.lightAtten] = Vector4f(lanes[3][0], lanes[3][1], lanes[3][2], lanes[3][3]);

    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    // The keyword set is global, so it must also be switched off, or an object without vertex
    // lights would inherit the previous one's state.
    const int vertexKeyword = ParamIndices().vertexLightKeyword;
    if (vertexCount > 0)
        keywords.Enable(vertexKeyword);
    else
        keywords.Disable(vertexKeyword);

    if (lights.mainLight == nullptr)
    {
        // Black replaces the colour left by an earlier light; the position, matrix and light
        // keyword stay as they were.
        params.vectors[indices.mainLightColor] = Vector4f(0.0F, 0.0F, 0.0F, 0.0F);
        return;
    }
    SetupPixelLight(params, *lights.mainLight, 1.0F);
}

void SetupForwardAddLight(const Light& light, float fade)
{
    // Overwrites the slots the main light used, so the base pass must be drawn before this call.
    SetupPixelLight(GetGfxDevice().GetBuiltinParamValues(), light, fade);
}

void SetupVertexLights(int count, Light* const* lights)
{
    // A negative count becomes 0, and lights beyond the device's limit are dropped from the end of
    // the list.
    const int used = std::max(0, std::min(count, GetGraphicsCaps().maxLights));
    for (int index = 0; index < used; ++index)
        lights[index]->SetupVertexLight(index);
    // Passes the number of slots just filled, so that lights from an earlier, longer list do not
    // stay on.
    GetGfxDevice().DisableLights(used);
}
