#pragma once

#include "Runtime/Filters/TransformInfo.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Math/Vector4.h"

#include <vector>

class ChannelBinding;
struct MaterialPropertyLists;
class Renderer;
namespace Orvex
{
class Material;
}
class Shader;

// What a renderer draws with, by kind. Only mesh renderers are batched, and
// the render loops share a pass set-up only between objects of one kind.
enum RendererType : UInt8
{
    kRendererUnknown = 0,
    kRendererMesh = 1,
    kRendererParticle = 4,
    kRendererTrail = 5,
    kRendererLine = 6,
};

// Per-renderer shader values that override the material's for this renderer
// only. Values live in one float buffer; each entry names a property, its kind
// and where its values start.
struct CustomPropertyBlock
{
    enum PropertyType : UInt16
    {
        kFloat = 0x101,
        kVector = 0x401,
        kMatrix = 0x404,
    };
    struct Entry
    {
        FastPropertyName name;
        UInt16 type = kFloat;
        // Index of the first value in the float buffer.
        int offset = 0;
    };

    std::vector<Entry> entries;
    std::vector<float> values;
};

// A block's values in the form GfxDevice::SetMaterialProperties takes them.
// The lists stay valid until the next call or until the block changes. Main
// thread only: the entry storage is reused.
MaterialPropertyLists MakePropertyLists(const CustomPropertyBlock& block);

// The part of every renderer that culling and the render loops see: placement,
// bounds, lightmap, shadow and visibility state, and the drawing operations.
// The component side of a renderer is not visible through it.
class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    // Frees the custom property block.
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Draws the submesh subsetIndex with the channels bound as given.
    virtual void Render(int subsetIndex, const ChannelBinding* channels) = 0;
    // Recomputes the TransformInfo; clears neither dirty flag.
    virtual void UpdateTransformInfo() = 0;
    virtual void RendererBecameVisible() { m_IsVisibleInScene = true; }
    virtual void RendererBecameInvisible() { m_IsVisibleInScene = false; }
    // 0...31.
    virtual int GetLayer() const = 0;
    virtual float GetSortingFudge() const { return 0.0F; }
    virtual int GetMaterialCount() const = 0;
    virtual PPtr<Orvex::Material> GetMaterial(int index) const = 0;
    // The submesh that material index draws.
    virtual int GetSubsetIndex(int materialIndex) const { return materialIndex; }
    virtual int GetStaticBatchMeshID() const { return 0; }

    // The world bounds, refreshing the TransformInfo first when either dirty
    // flag is set (both are cleared then).
    const AABB& GetWorldAABB();
    const TransformInfo& GetTransformInfo() const { return m_TransformInfo; }
    TransformInfo& GetTransformInfoForWriting() { return m_TransformInfo; }

    // 255 is stored for "no lightmap" and reads as -1.
    int GetLightmapIndex() const { return m_LightmapIndex == 255 ? -1 : int(m_LightmapIndex); }
    // -1 and 0...255 are stored (-1 as 255); anything else stores 255 and
    // logs an error.
    void SetLightmapIndex(int index);
    UInt8 GetLightmapIndexByte() const { return m_LightmapIndex; }
    // 254 and 255 both mean not lightmapped.
    bool IsLightmappedForRendering() const { return m_LightmapIndex < 254; }
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    void SetLightmapTilingOffset(const Vector4f& value) { m_LightmapTilingOffset = value; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool value) { m_CastShadows = value; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool value) { m_ReceiveShadows = value; }
    // Whether some camera saw the renderer (set by the became-visible notice,
    // cleared by the became-invisible one).
    bool IsVisibleInSceneFlag() const { return m_IsVisibleInScene; }
    RendererType GetRendererType() const { return m_RendererType; }
    // The renderer's component side; null for a renderer that is no component
    // (an intermediate one). Read without a cast by the render loops.
    Renderer* GetRendererComponent() const { return m_Component; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    void ClearDirtyFlags() { m_TransformDirty = m_BoundsDirty = false; }

    // Writes the block's values that the subshader's passes refer to into
    // material itself (not a copy) and makes the device forget its cached
    // combiners. false without a block; true otherwise (the caller then
    // flushes its batch and sets the pass up again).
    bool ApplyCustomProperties(Orvex::Material& material, Shader* shader, int subShaderIndex);
    const CustomPropertyBlock* GetCustomProperties() const { return m_CustomProperties; }
    // Takes ownership; null removes the block. No operation of the engine
    // fills a block yet; tests use this.
    void SetCustomPropertiesForTests(CustomPropertyBlock* block);

protected:
    Vector4f m_LightmapTilingOffset{1.0F, 1.0F, 0.0F, 0.0F};
    // Set by the Renderer constructor to itself.
    Renderer* m_Component = nullptr;
    RendererType m_RendererType;
    UInt8 m_LightmapIndex = 255;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
    bool m_IsVisibleInScene = false;
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    TransformInfo m_TransformInfo;
    CustomPropertyBlock* m_CustomProperties = nullptr;
};
