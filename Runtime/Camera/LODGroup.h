#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Renderer;

// One renderer of a level of detail.
struct LODRenderer
{
    DECLARE_SERIALIZE(LODRenderer)

    PPtr<Renderer> renderer;
};

// One level of detail: shown while the object's screen-relative height is
// at least screenRelativeHeight (and below the previous level's).
struct LOD
{
    DECLARE_SERIALIZE(LOD)

    float screenRelativeHeight = 0.0F;
    std::vector<LODRenderer> renderers;
};

// Lists an object's levels of detail (at most eight are used) and keeps
// them in the LOD group registry while its game object is active. At
// registration the group claims the renderers of its levels: their scene
// nodes carry the group index and a mask of the levels that list them, which
// the scene tests against the registry's selection.
//
// A renderer belongs to at most one group: the first to register keeps it.
// Renderers are claimed only at registration (AfterLoad), so later changes
// to the lists take effect at the next one.
class LODGroup : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(LODGroup, Orvex::Component, kClassIDLODGroup, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kMaximumLODLevels = 8
    };

    LODGroup(MemLabel label, ObjectCreationMode mode);
    // Unregisters.
    ~LODGroup() override;

    // Object
    // Unregisters, then registers again when the game object is active.
    void AfterLoad(AfterLoadMode mode) override;
    // Cuts the list to eight levels.
    void CheckConsistency() override;
    void Reset() override;
    // Three levels at 0.6, 0.3 and 0.1 without renderers.
    void ResetFull() override;
    // Component
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // The "OnTransformChanged" handler: while registered, a scale change
    // recomputes the record, anything else moves its reference point.
    void OnTransformChanged(int changeMask);

    // The reference point in world space.
    Vector3f GetWorldReferencePoint() const;
    // m_Size times the largest absolute component of the lossy world scale.
    float GetWorldSize() const;
    // The group's index and the levels (of the first eight) that list
    // renderer, compared by instance ID.
    void GetRendererLODInfo(Renderer& renderer, int& groupIndex, UInt32& levelMask) const;
    // A renderer that is being destroyed leaves the claimed list.
    void ForgetRenderer(Renderer& renderer);
    // -1 not registered, 0 registered while disabled, else the registry's.
    void SetGroupIndex(int index);
    int GetGroupIndex() const { return m_GroupIndex; }

    const Vector3f& GetLocalReferencePoint() const { return m_LocalReferencePoint; }
    void SetLocalReferencePoint(const Vector3f& point) { m_LocalReferencePoint = point; }
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    float GetScreenRelativeTransitionHeight() const { return m_ScreenRelativeTransitionHeight; }
    void SetScreenRelativeTransitionHeight(float height) { m_ScreenRelativeTransitionHeight = height; }
    const std::vector<LOD>& GetLODs() const { return m_LODs; }
    void SetLODs(const std::vector<LOD>& lods) { m_LODs = lods; }
    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    const dynamic_array<Renderer*>& GetRegisteredRenderers() const { return m_RegisteredRenderers; }

    static void RegisterClass();
    // Makes the registry and the message handler; CleanupClass destroys the
    // registry.
    static void InitializeClass();
    static void CleanupClass();

private:
    void Register();
    void Unregister();

    Vector3f m_LocalReferencePoint;
    float m_Size = 1.0F;
    std::vector<LOD> m_LODs;
    int m_GroupIndex = -1;
    bool m_Enabled = true;
    float m_ScreenRelativeTransitionHeight = 0.0F;
    dynamic_array<Renderer*> m_RegisteredRenderers;
};

template <class TransferFunction> void LODRenderer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(renderer, "renderer");
}

template <class TransferFunction> void LOD::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
    transfer.Transfer(renderers, "renderers");
}

template <class TransferFunction> void LODGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_ScreenRelativeTransitionHeight, "m_ScreenRelativeTransitionHeight");
    transfer.Transfer(m_LODs, "m_LODs");
    // No alignment follows: the stored form ends on this byte.
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask);
}
