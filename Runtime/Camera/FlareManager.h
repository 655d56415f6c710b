#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <map>
#include <vector>

class Camera;
class Flare;
namespace Orvex
{
class Material;
}

// One registered flare source; its index in the manager's list is the
// source's handle.
struct FlareEntry
{
    ColorRGBAf color{0.0F, 0.0F, 0.0F, 0.0F};
    // World position, or for a directional source its forward direction.
    Vector3f position{0.0F, 0.0F, 0.0F};
    // Instance ID of the Flare asset (0 for none), resolved again per frame.
    InstanceID flare = 0;
    // 1 << layer of the source.
    UInt32 layers = 0xFFFFFFFFu;
    // Layers the occlusion ray passes through.
    UInt32 ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0F;
    bool directional = false;
    bool used = false;
};

// The process-wide list of flare sources, and per camera with a flare layer
// a fade value (0..1) for each entry. Every frame each such camera tests the
// sources against its viewport and the physics scene, fades them in or out,
// and draws the visible ones after its scene with the built-in
// "Internal-Flare.shader". Main thread only.
class FlareManager
{
public:
    // Entries fade in by this much per second of play, out by half of it.
    static constexpr float kFadeSpeed = 3.0F;
    // How far a directional source's occlusion ray reaches.
    static constexpr float kDirectionalRayLength = 10000.0F;

    FlareManager() = default;

    // The manager (created empty on first call). Makes the flare material
    // when it is missing: a missing shader is tried again on the next call.
    static FlareManager& Get();

    // The lowest unused index (its fade set to 0 for every camera), else a
    // new entry at the end.
    int AddFlare();
    // Stores every field of the entry; an unknown handle changes nothing.
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, UInt32 layers, UInt32 ignoreLayers);
    // The entry stays in the list, unused, for the next AddFlare.
    void DeleteFlare(int handle);
    // A fade list of zeros, replacing any the camera had.
    void AddCamera(const Camera& camera);
    void RemoveCamera(const Camera& camera);

    // Fades, then draws, every flare for the render manager's current camera.
    void RenderFlares();
    // Moves the camera's fades towards their targets: 0 outside the viewport
    // or behind an occluder, else 1. A camera without a fade list is left
    // alone.
    void UpdateVisibility(const Camera& camera);

    const std::vector<FlareEntry>& GetEntries() const { return m_Flares; }
    // The camera's fade values; null when it has none.
    const std::vector<float>* GetFades(const Camera& camera) const;
    std::vector<float>* GetFades(const Camera& camera);

    // The process-wide flare material; null while the shader is missing.
    static Orvex::Material* GetFlareMaterial();

private:
    std::vector<FlareEntry> m_Flares;
    // By the camera's instance ID, so that a destroyed camera's list is never
    // mistaken for a new camera's.
    std::map<InstanceID, std::vector<float>> m_FadeValues;
};
