#include "Runtime/Camera/RenderLoopPasses.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/GfxDevice/BatchRenderer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

bool UsesRGBMLightmaps()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.maxTexUnits > 2 && caps.useRGBMLightmaps;
}

Vector4f LightmapSTOf(const BaseRenderer& renderer)
{
    return renderer.GetStaticBatchMeshID() != 0 ? Vector4f(1.0F, 1.0F, 0.0F, 0.0F) : renderer.GetLightmapTilingOffset();
}

void SetupEntryLightmap(const RenderObjectEntry& entry, const Vector4f& st, bool setMatrix)
{
    if (const LightmapSettings* settings = GetLightmapSettingsPtr())
        settings->SetupObjectLightmap(entry.lightmapIndex == 255 ? -1 : int(entry.lightmapIndex), st, setMatrix);
}

void AddEntryToBatch(BatchRenderer& batch, const RenderObjectEntry& entry, const ChannelBinding& channels)
{
    const VisibleNode& node = *entry.visibleNode;
    if (Renderer* component = dynamic_cast<Renderer*>(node.renderer))
        batch.Add(*component, entry.subsetIndex, channels, node.transformInfo.worldMatrix,
                  int(node.transformInfo.transformType));
    else
    {
        SetWorldMatrixAndType(node.transformInfo.worldMatrix, int(node.transformInfo.transformType));
        node.renderer->Render(entry.subsetIndex, &channels);
    }
}

bool GetLoopSRGBWrite(const RenderLoop& loop, bool linear)
{
    if (!linear)
        return false;
    const RenderTexture* target = loop.GetCamera().GetCurrentTargetTexture();
    return target == nullptr || target->GetSRGBReadWrite();
}

bool PassComesFirst(const RenderObjectEntries& entries, int entryA, UInt32 keyA, bool firstA, int entryB, UInt32 keyB,
                    bool firstB, const PassOrderRules& rules)
{
    const RenderObjectEntry& a = entries[size_t(entryA)];
    const RenderObjectEntry& b = entries[size_t(entryB)];
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (!rules.opaque && a.sortDistance != b.sortDistance)
        return a.sortDistance < b.sortDistance;
    if (firstA != firstB)
        return firstA;
    if (a.lightmapIndex != b.lightmapIndex)
        return a.lightmapIndex < b.lightmapIndex;
    if (a.staticBatchMeshID != b.staticBatchMeshID)
        return rules.staticBatchAscending ? a.staticBatchMeshID < b.staticBatchMeshID
                                          : a.staticBatchMeshID > b.staticBatchMeshID;
    if (a.staticBatchMeshID == 0 && a.materialIndex != b.materialIndex)
        return a.materialIndex < b.materialIndex;
    if (rules.shaderKey && a.shader != b.shader)
    {
        const InstanceID shaderA = a.shader != nullptr ? a.shader->GetInstanceID() : 0;
        const InstanceID shaderB = b.shader != nullptr ? b.shader->GetInstanceID() : 0;
        return shaderA < shaderB;
    }
    if (a.material != b.material)
        return a.material->GetInstanceID() < b.material->GetInstanceID();
    const UInt32 passA = keyA & 0xFF;
    const UInt32 passB = keyB & 0xFF;
    if (passA != passB)
        return passA < passB;
    if (rules.opaque && a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return entryA < entryB;
}
