#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ForwardLightSetup.h"
#include "Runtime/Camera/GrowableByteBuffer.h"
#include "Runtime/Camera/LayerMask.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/LightRegistry.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"

#include <algorithm>

namespace
{
// The renderer type code that never takes light probes.
constexpr int kNoProbesRendererType = 7;
// The quadrature-weighted ambient of SH coefficient 0: 2 sqrt(pi).
constexpr float kAmbientToSH0 = 3.5449078F;
// What a render mode adds to a score: automatic, always per pixel, always per
// vertex.
constexpr float kRenderModeBias[3] = {0.0F, 1000.0F, -1000.0F};

float RenderModeBias(int renderMode)
{
    return renderMode >= 0 && renderMode < 3 ? kRenderModeBias[renderMode] : 0.0F;
}

// A cookie that names no object or a destroyed one is none.
bool HasCookie(const Light& light)
{
    const PPtr<Texture> cookie = light.GetCookie();
    return cookie.GetInstanceID() != 0 && static_cast<Texture*>(cookie) != nullptr;
}

// The spot cone as six planes in the object's local space: the projection of
// the light (z flipped to look down -z) over world-to-light over the object's
// world matrix.
void SpotPlanesInObjectSpace(const Light& light, const Matrix4x4f& objectToWorld, Plane planes[6])
{
    const float nearPlane = std::max(light.GetRange() * 0.00001F, 0.0001F);
    Matrix4x4f projection;
    projection.SetPerspectiveCotan(light.GetSpotCotangent(), nearPlane, light.GetRange());
    Matrix4x4f flipZ;
    flipZ.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    Matrix4x4f projectionFlipped, lightFromObject, clip;
    MultiplyMatrices4x4(&projection, &flipZ, &projectionFlipped);
    MultiplyMatrices4x4(&light.GetWorldToLightMatrix(), &objectToWorld, &lightFromObject);
    MultiplyMatrices4x4(&projectionFlipped, &lightFromObject, &clip);
    ExtractProjectionPlanes(clip, planes);
}

// The point light's position in the object's local space: the world matrix's
// rotation-and-scale part transposed (scale s per axis becomes s) applied to
// the offset from its translation, then divided by s² (times the inverse
// scale squared).
Vector3f PointInObjectSpace(const Vector3f& position, const Matrix4x4f& objectToWorld, float invScale)
{
    const Vector3f offset = position - objectToWorld.GetPosition();
    Vector3f local;
    for (int axis = 0; axis < 3; ++axis)
        local[axis] = objectToWorld.Get(0, axis) * offset.x + objectToWorld.Get(1, axis) * offset.y +
                      objectToWorld.Get(2, axis) * offset.z;
    return local * (invScale * invScale);
}

float Score(const Light& light, const AABB& worldBounds)
{
    const ColorRGBAf& color = light.GetColor();
    float score = (0.3F * color.r + 0.59F * color.g + 0.11F * color.b) * light.GetIntensity();
    // Only a shadowed directional light is ranked without distance; any other
    // light, an unshadowed directional one included, is attenuated from its
    // position.
    if (light.GetType() == kLightDirectional && light.GetShadows().m_Type != 0)
        score *= 16.0F;
    else
        score *= light.AttenuateSquaredDistance(SqrMagnitude(worldBounds.GetCenter() - light.GetWorldPosition()));
    return score + RenderModeBias(light.GetRenderMode());
}

int MaxVertexLitLights(int scoredCount)
{
    return std::min({scoredCount, GetGraphicsCaps().maxLights, int(kMaxVertexLitLights)});
}
} // namespace

int LightRegistry::ScoreLightsForObject(const AABB& worldBounds, const AABB& localBounds,
                                        const TransformInfo& transformInfo, float invScale, UInt32 layerMask,
                                        GrowableByteBuffer& out, bool skipAutomaticLights) const
{
    const size_t first = out.Append(0);
    int count = 0;
    for (const VisibleLightEntry& entry : m_VisibleLights)
    {
        const Light& light = *entry.light;
        if (skipAutomaticLights && light.GetEffectiveLightmapping() == kLightmappingAuto)
            continue;
        if ((light.GetCullingMask() & layerMask) == 0 || !light.HasEffect())
            continue;
        const int type = light.GetType();
        if (type == kLightSpot || type == kLightPoint)
        {
            if (!IntersectAABBAABB(worldBounds, AABB(entry.boundsCenter, entry.boundsExtent)))
                continue;
            if (type == kLightSpot)
            {
                Plane planes[kFrustumPlaneCount];
                SpotPlanesInObjectSpace(light, transformInfo.worldMatrix, planes);
                if (!IntersectAABBFrustum(localBounds, planes))
                    continue;
            }
            else
            {
                const Vector3f center =
                    PointInObjectSpace(light.GetWorldPosition(), transformInfo.worldMatrix, invScale);
                if (!IntersectAABBSphere(localBounds, Sphere(center, light.GetRange() * invScale)))
                    continue;
            }
        }
        ScoredLight& scored = *out.At<ScoredLight>(out.Append(sizeof(ScoredLight)));
        scored.light = entry.light;
        scored.score = Score(light, worldBounds);
        scored.inView = entry.inView;
        ++count;
    }
    ScoredLight* begin = out.At<ScoredLight>(first);
    std::sort(begin, begin + count, [](const ScoredLight& a, const ScoredLight& b) { return a.score > b.score; });
    return count;
}

size_t LightRegistry::SelectForwardLights(const VisibleNode& node, bool lightmapped, bool dualLightmaps,
                                          bool vertexLitOnly, int pixelLightLimit, bool noAdditionalLights,
                                          const ColorRGBAf& ambient, GrowableByteBuffer& out,
                                          GrowableByteBuffer& scratch) const
{
    const BaseRenderer& baseRenderer = *node.renderer;
    const TransformInfo& info = node.transformInfo;
    // Only a renderer component carries the light-probe switch; the cast is
    // made only when there are probes at all.
    const LightProbes* probes = GetLightProbes();
    Renderer* renderer = nullptr;
    if (probes != nullptr && !probes->GetPositions().empty() &&
        int(baseRenderer.GetRendererType()) != kNoProbesRendererType)
        renderer = dynamic_cast<Renderer*>(node.renderer);
    const bool probesApply = renderer != nullptr && renderer->GetUseLightProbes();
    const bool probeLit = probesApply && !dualLightmaps;
    const UInt32 layerMask = LayerMaskOf(UInt32(baseRenderer.GetLayer()));

    const size_t scratchSize = scratch.GetSize();
    const size_t scoredOffset = scratch.Append(0);
    const int scoredCount = ScoreLightsForObject(info.worldAABB, info.localAABB, info, info.invScale, layerMask,
                                                 scratch, probeLit || lightmapped);
    const ScoredLight* scored = scratch.At<ScoredLight>(scoredOffset);

    // Every scored light yields at most one pointer, and a faded additional
    // light one more as a vertex light: the block is sized for that before
    // anything is shifted, and trimmed at the end.
    const size_t offset = out.Append(sizeof(ObjectLightSet) + size_t(scoredCount + 1) * sizeof(Light*));
    ObjectLightSet& set = *out.At<ObjectLightSet>(offset);
    std::fill(set.sh, set.sh + kSHFloatCount, 0.0F);
    set.sh[0] = ambient.r * kAmbientToSH0;
    set.sh[1] = ambient.g * kAmbientToSH0;
    set.sh[2] = ambient.b * kAmbientToSH0;
    set.mainLight = nullptr;
    set.additionalCount = 0;
    set.vertexCount = 0;
    set.additionalFade = 1.0F;
    set.vertexFade = 1.0F;
    Light** lights = set.GetLights();

    if (vertexLitOnly)
    {
        std::fill(set.sh, set.sh + kSHFloatCount, 0.0F);
        set.vertexCount = MaxVertexLitLights(scoredCount);
        for (int index = 0; index < set.vertexCount; ++index)
            lights[index] = scored[index].light;
        out.Shrink(offset + set.GetByteSize());
        scratch.Shrink(scratchSize);
        return offset;
    }

    Light* mainLight = m_MainLight;
    if (mainLight != nullptr && ((mainLight->GetCullingMask() & layerMask) == 0 || HasCookie(*mainLight) ||
                                 (probeLit && mainLight->GetEffectiveLightmapping() == kLightmappingAuto)))
        mainLight = nullptr;

    // Vertex lights wait here so the additional lights stay first in the
    // pointer list whatever order the two kinds are found in.
    Light* vertexLights[kMaxForwardVertexLights + 1];
    int vertexCount = 0;
    int lastAdditionalIndex = -1;
    for (int index = 0; index < scoredCount; ++index)
    {
        Light& light = *scored[index].light;
        const bool ownPass = lightmapped && light.GetEffectiveLightmapping() == kLightmappingRealtimeOnly;
        if (&light == mainLight && !ownPass)
            continue;
        const int renderMode = light.GetRenderMode();
        bool perVertex = false;
        if (mainLight == nullptr && light.GetType() == kLightDirectional)
        {
            if (renderMode == kLightRenderModeAlwaysVertex)
                perVertex = true;
            else if (!ownPass && !HasCookie(light))
            {
                mainLight = &light;
                continue;
            }
        }
        if (!perVertex &&
            (renderMode == kLightRenderModeAlwaysPixel ||
             (renderMode != kLightRenderModeAlwaysVertex && set.additionalCount < pixelLightLimit)) &&
            !noAdditionalLights)
        {
            if (scored[index].inView)
            {
                lights[set.additionalCount++] = &light;
                if (renderMode != kLightRenderModeAlwaysPixel && set.additionalCount == pixelLightLimit)
                    lastAdditionalIndex = index;
            }
            continue;
        }
        if (lightmapped)
            continue;
        if (light.GetType() == kLightDirectional || vertexCount >= kMaxForwardVertexLights)
            AddLightToSH(node, light, set.sh, 1.0F);
        else
            vertexLights[vertexCount++] = &light;
    }
    set.mainLight = mainLight;

    // The last vertex light's place in the scored list, taken before a faded
    // additional light joins the vertex lights.
    int vertexFadeIndex = set.additionalCount + vertexCount - 1;
    float fade = 1.0F;
    if (lastAdditionalIndex >= 0 && ComputeLightFade(scored, scoredCount, lastAdditionalIndex, fade))
    {
        set.additionalFade = fade;
        Light& faded = *scored[lastAdditionalIndex].light;
        if (!lightmapped)
        {
            if (faded.GetType() == kLightDirectional)
                AddLightToSH(node, faded, set.sh, 1.0F - fade);
            else
            {
                // The faded light leads the vertex lights; at the cap the
                // dimmest vertex light drops out.
                std::copy_backward(vertexLights, vertexLights + vertexCount, vertexLights + vertexCount + 1);
                vertexLights[0] = &faded;
                if (vertexCount == kMaxForwardVertexLights)
                    --vertexFadeIndex;
                else
                    ++vertexCount;
            }
        }
    }
    set.vertexCount = vertexCount;
    std::copy(vertexLights, vertexLights + vertexCount, lights + set.additionalCount);
    if (vertexCount >= 1 && ComputeLightFade(scored, scoredCount, vertexFadeIndex, fade))
        set.vertexFade = fade;

    if (probesApply)
    {
        float probeSH[kSHFloatCount];
        const Vector3f position = Renderer::GetLightProbeSamplePosition(*renderer, &info);
        LightProbes::InterpolateAt(*probes, position, -1, renderer, probeSH);
        for (int index = 0; index < kSHFloatCount; ++index)
            set.sh[index] += probeSH[index];
    }

    out.Shrink(offset + set.GetByteSize());
    scratch.Shrink(scratchSize);
    return offset;
}

size_t LightRegistry::SelectVertexLitLights(const VisibleNode& node, bool lightmapped, GrowableByteBuffer& out,
                                            GrowableByteBuffer& scratch) const
{
    const TransformInfo& info = node.transformInfo;
    const size_t scratchSize = scratch.GetSize();
    const size_t scoredOffset = scratch.Append(0);
    const int scoredCount = ScoreLightsForObject(info.worldAABB, info.localAABB, info, info.invScale,
                                                 LayerMaskOf(UInt32(node.renderer->GetLayer())), scratch, lightmapped);
    const ScoredLight* scored = scratch.At<ScoredLight>(scoredOffset);
    const int count = MaxVertexLitLights(scoredCount);
    const size_t offset = out.Append(sizeof(VertexLitLightSet) + size_t(count) * sizeof(Light*));
    VertexLitLightSet& set = *out.At<VertexLitLightSet>(offset);
    set.count = count;
    set.padding = 0;
    for (int index = 0; index < count; ++index)
        set.GetLights()[index] = scored[index].light;
    scratch.Shrink(scratchSize);
    return offset;
}
