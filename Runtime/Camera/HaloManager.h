#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

namespace Orvex
{
class Material;
}

// One halo of the manager's list.
struct HaloEntry
{
    Vector3f position{0.0F, 0.0F, 0.0F};
    // Already scaled by the source.
    ColorRGBA32 color{0, 0, 0, 255};
    // Half the sprite's width, in world units.
    float size = 1.0F;
    int handle = 0;
    // 1 << layer of the source's game object.
    UInt32 layers = 1;
};

// The level's halos: soft glow sprites around lights, drawn for every camera
// at render queue 3000 as one triangle strip of camera-facing star-shaped
// fans, with the built-in "Internal-Halo.shader". Lights keep their entry up
// to date through handles. Main thread only.
class HaloManager : public LevelGameManager, public Renderable
{
    DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager, kClassIDHaloManager, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // More halos than this are not drawn: 21 vertices each fill one chunk of
    // the dynamic vertex buffer.
    static constexpr int kMaxHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;
    static constexpr int kRenderQueue = 3000;

    HaloManager(MemLabel label, ObjectCreationMode mode);
    // Leaves the render manager's renderables when it still exists.
    ~HaloManager() override;

    // Object
    // Joins the render manager's renderables once (a second AfterLoad does not
    // add it again) and makes the halo material when it is missing.
    void AfterLoad(AfterLoadMode mode) override;

    // Renderable: every halo for the render manager's current camera.
    void RenderRenderable() override;

    // 1 for an empty list, else the last entry's handle + 1.
    int AddHalo();
    // The first entry with the handle; an unknown handle changes nothing.
    void UpdateHalo(int handle, const Vector3f& position, const ColorRGBA32& color, float size, UInt32 layers);
    // Removes the first entry with the handle, keeping the order of the rest.
    void DeleteHalo(int handle);

    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    // The process-wide halo material; null until an AfterLoad could make it.
    static Orvex::Material* GetHaloMaterial();

    // The lights' halo seams.
    static void RegisterClass();

private:
    // Handles only grow (AddHalo gives the last one + 1), so the list stays
    // sorted by handle.
    std::vector<HaloEntry>::iterator FindHalo(int handle);

    std::vector<HaloEntry> m_Halos;
};

// The manager of the level's halo slot; null when the level has none.
HaloManager* GetHaloManagerPtr();
HaloManager& GetHaloManager();

template <class TransferFunction> void HaloManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
