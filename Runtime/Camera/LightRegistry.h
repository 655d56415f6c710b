#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class GrowableByteBuffer;
class Light;
class AABB;
struct ColorRGBAf;
struct ShadowCullData;
struct TransformInfo;
struct VisibleNode;

// A light that may touch a camera's view, collected once per camera render.
struct VisibleLightEntry
{
    Light* light = nullptr;
    // The light's volume meets the frustum and, for a spot light, does not lie
    // wholly beyond the far plane.
    UInt8 inView = 0;
    // Signed distance of the light from the camera plane; minus infinity for
    // a directional light.
    float viewDepth = 0.0F;
    Vector3f boundsCenter;
    // Half sizes; infinite for a directional light.
    Vector3f boundsExtent;
};

// The level's active lights (a circular list of the lights added to their
// manager, in the order they were added), the brightest directional light as
// the main light, and per camera render the lights that can touch the view.
// Lives inside the render settings; the list and the main light are touched
// on the main thread only.
class LightRegistry
{
public:
    typedef List<ListNode<Light>> LightList;

    LightRegistry();
    // Frees the visible lights and unlinks every light still listed.
    ~LightRegistry();
    LightRegistry(const LightRegistry&) = delete;
    LightRegistry& operator=(const LightRegistry&) = delete;

    // Appends the light (unlinking it first when listed), then ranks it.
    void AddLight(Light& light);
    // Unlinks the light; a removed main light is looked for again.
    void RemoveLight(Light& light);
    // Ranks one light against the main light (brightness of the authored
    // colour × intensity, × 16 with shadows; ties keep the earlier light).
    // A dimmed main light re-ranks the whole list.
    void UpdateMainLight(Light& light);
    void RecomputeMainLight();
    Light* GetMainLight() const { return m_MainLight; }
    float GetMainLightBrightness() const { return m_MainLightBrightness; }

    LightList& GetLights() { return m_Lights; }
    bool IsEmpty() const { return m_Lights.empty(); }

    // Opens a camera's collection. Threaded: one job of a priority-1 group
    // of the job scheduler writes the process-wide second array (inline
    // into it when the process has no scheduler); otherwise the lights are
    // collected at once into this registry's array. The record must stay
    // alive until EndVisibleLights.
    void BeginVisibleLights(const ShadowCullData& cullData, bool threaded);
    // Waits for a threaded collection, then closes the collection: the
    // inline array is emptied and the threaded one let go, both keeping
    // their capacity for the next collection.
    void EndVisibleLights();
    // Appends an entry for every light that is not baked only and has a
    // culling mask, in list order.
    void CollectVisibleLights(const ShadowCullData& cullData, std::vector<VisibleLightEntry>& out);

    // Valid between Begin and End of an inline collection.
    const std::vector<VisibleLightEntry>& GetVisibleLights() const { return m_VisibleLights; }
    // The threaded collection's array; null outside one. Read it only after
    // the collection's group was waited for.
    static const std::vector<VisibleLightEntry>* GetThreadedVisibleLights();
    bool IsCollecting() const { return m_Collecting; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsCollected() const { return m_Collected; }
    // Waits for the threaded collection's job; nothing when none runs.
    void WaitForThreadedCollection();

    // Forward and vertex-lit light selection over the inline collection's
    // visible lights (LightRegistryForward.cpp).

    // Appends a ScoredLight for every visible light that reaches the object
    // to out and sorts the appended range highest score first; returns how
    // many were appended.
    int ScoreLightsForObject(const AABB& worldBounds, const AABB& localBounds, const TransformInfo& transformInfo,
                             float invScale, UInt32 layerMask, GrowableByteBuffer& out, bool skipAutomaticLights) const;
    // Appends the node's ObjectLightSet to out and returns its offset; scratch
    // holds the scored lights while choosing and is left at its size on
    // entry. ambient is in the active colour space.
    size_t SelectForwardLights(const VisibleNode& node, bool lightmapped, bool dualLightmaps, bool vertexLitOnly,
                               int pixelLightLimit, bool noAdditionalLights, const ColorRGBAf& ambient,
                               GrowableByteBuffer& out, GrowableByteBuffer& scratch) const;
    // Appends the node's VertexLitLightSet to out (the brightest min(scored,
    // the device's light count, 8) lights) and returns its offset.
    size_t SelectVertexLitLights(const VisibleNode& node, bool lightmapped, GrowableByteBuffer& out,
                                 GrowableByteBuffer& scratch) const;

private:
    static void* CollectJob(void* userData);

    LightList m_Lights;
    std::vector<VisibleLightEntry> m_VisibleLights;
    Light* m_MainLight = nullptr;
    float m_MainLightBrightness = 0.0F;
    bool m_Collecting = false;
    bool m_Threaded = false;
    bool m_Collected = false;
    JobGroupID m_JobGroup = -1;
};
