#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

#include <cstddef>

class Light;
struct VisibleNode;

enum
{
    // Nine spherical-harmonics coefficients, each r, g, b: coefficient k,
    // channel c at 3k + c.
    kSHFloatCount = 27,
    // Per-vertex lights a forward base pass evaluates.
    kMaxForwardVertexLights = 4,
    // Fixed-function lights the vertex-lit path ever asks for.
    kMaxVertexLitLights = 8,
};

// One light ranked for one object.
struct ScoredLight
{
    Light* light;
    float score;
    // Copied from the light's visible-light entry.
    UInt8 inView;
};

// The lights chosen for one object by the forward selection, appended to the
// render loop's light-set buffer. The header is padded so the pointer list
// that follows it starts 8-byte aligned: 27 SH floats (bytes 0-107), 4 bytes
// of padding, the main light (112), the two counts (120, 124), the two fades
// (128, 132), then at 136 the additional per-pixel lights followed by the
// vertex lights.
struct ObjectLightSet
{
    float sh[kSHFloatCount];
    Light* mainLight;
    int additionalCount;
    int vertexCount;
    // 1.0 unless the last additional light fades out.
    float additionalFade;
    // 1.0 unless the last vertex light fades out.
    float vertexFade;

    Light** GetLights() { return reinterpret_cast<Light**>(this + 1); }
    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
    Light* const* GetAdditionalLights() const { return GetLights(); }
    Light* const* GetVertexLights() const { return GetLights() + additionalCount; }
    // Header and pointer list.
    size_t GetByteSize() const
    {
        return sizeof(ObjectLightSet) + size_t(additionalCount + vertexCount) * sizeof(Light*);
    }
};
static_assert(sizeof(ObjectLightSet) % alignof(Light*) == 0, "the pointer list starts aligned");

// The lights chosen for one object by the vertex-lit selection: a count, padded
// to 8 bytes, then that many Light pointers.
struct VertexLitLightSet
{
    int count;
    int padding;

    Light** GetLights() { return reinterpret_cast<Light**>(this + 1); }
    Light* const* GetLights() const { return reinterpret_cast<Light* const*>(this + 1); }
    size_t GetByteSize() const { return sizeof(VertexLitLightSet) + size_t(count) * sizeof(Light*); }
};
static_assert(sizeof(VertexLitLightSet) == 8, "the pointer list starts aligned");

// The fade of the light at index of a score-sorted list: false unless
// 0 < index < count - 1 and the scores around it span less than 1000; then
// fade = (score[index] - score[index + 1]) / (span + 0.001), clamped to 0..1,
// with span = score[index - 1] - score[index + 1].
bool ComputeLightFade(const ScoredLight* lights, int count, int index, float& fade);

// Adds one light seen from the node's bounds to the 27 SH floats with weight.
void AddLightToSH(const VisibleNode& node, const Light& light, float* sh, float weight);

// The seven SH built-in vectors ("orvex_SHAr" to "orvex_SHC") of the current
// device from 27 SH floats.
void SetSHConstants(const float* sh);

// Device state for an object's forward base pass: SH, the four vertex-light
// lanes, "VERTEXLIGHT_ON", and the main light (without one only
// "_LightColor0" is cleared).
void SetupForwardBaseLights(const ObjectLightSet& lights);

// Device state for one forward additional pass of light, its colour scaled by
// fade.
void SetupForwardAddLight(const Light& light, float fade);

// The first min(count, the device's light count) lights as fixed-function
// lights; the device's later lights are switched off.
void SetupVertexLights(int count, Light* const* lights);
