/*
 * Draws visible objects with a substitute shader in three steps that share one entry list: gather,
 * sort and draw. Gathering walks the materials of each node and lets the tag match decide whether
 * a pair becomes an entry; drawing then orders the list and issues the passes. Entries hold raw
 * pointers to nodes and materials, so the visible list must stay unchanged until drawing ends.
 */
#include "Runtime/Camera/ReplacementRenderLoop.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/ShaderTags.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>

namespace
{
// The usable-pass count of a subshader of shader; 0 when the shader has no
// runtime form (a parse pending) or no such subshader.
int GetUsablePassCount(const Shader& shader, int subShaderIndex)
{
    const Glimmer::IntShader* runtime = shader.GetShader();
    // Returning 0 makes the pass loop in RenderReplacementEntries skip the entry without a
    // separate test.
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return 0;
    return runtime->GetSubShader(subShaderIndex).GetValidPassCount();
}
} // namespace

void RenderWithReplacementShader(VisibleNodes& nodes, Shader* replacementShader, const std::string& tag)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    // The shader has to be checked here, because matching and drawing both dereference it without
    // a test.
    if (camera == nullptr || replacementShader == nullptr)
        return;
    const bool tagEmpty = tag.empty();
    const int tagID = InternTag(tag.c_str());
    const Matrix4x4f worldToCamera = camera->GetWorldToCameraMatrix();
    const float* m = worldToCamera.GetPtr();

    ReplacementEntries entries;
    // Only a starting guess: 100 nodes reserve 25 entries, and the vector grows when more pairs
    // match.
    entries.reserve(nodes.size() / 4);
    for (VisibleNode& node : nodes)
    {
        const Vector3f c = node.transformInfo.worldAABB.GetCenter();
        // Only the z row of the column-major view matrix is needed. For an unrotated camera at the
        // origin, a centre at z = -5 gives -5 and one at z = -10 gives -10.
        const float depth = c.x * m[2] + c.y * m[6] + c.z * m[10] + m[14];
        BaseRenderer& renderer = *node.renderer;
        const int materialCount = renderer.GetMaterialCount();
        for (int index = 0; index < materialCount; ++index)
            AddReplacementEntry(entries, renderer.GetMaterial(index), replacementShader, tagEmpty, tagID, &node, depth,
                                index);
    }
    RenderReplacementEntries(*camera, worldToCamera, entries);
}

void AddReplacementEntry(ReplacementEntries& entries, Orvex::Material* material, Shader* replacementShader,
                         bool tagEmpty, int tagID, VisibleNode* node, float viewDepth, int materialIndex)
{
    // An empty slot still takes part, but with a tag given the blank material's own shader has to
    // pass the same match.
    if (material == nullptr)
        material = Orvex::Material::GetInternalBlankMaterial();
    if (material == nullptr)
        return;
    int subShaderIndex = 0;
    if (!tagEmpty)
    {
        // Only the material shader's first subshader says what kind of
        // object it draws.
        const Shader* own = material->GetShader();
        const Glimmer::IntShader* runtime = own != nullptr ? own->GetShader() : nullptr;
        // A shader without a runtime form counts as lacking the tag, so both cases leave through
        // the -1 test.
        const int value = runtime != nullptr ? runtime->GetTag(tagID, true) : -1;
        if (value == -1)
            return;
        subShaderIndex = replacementShader->FindSubShaderWithTagValue(tagID, value);
        if (subShaderIndex == -1)
            return;
    }
    entries.push_back({viewDepth, subShaderIndex, material, node, replacementShader, materialIndex});
}

void RenderReplacementEntries(Camera&, const Matrix4x4f& worldToCamera, ReplacementEntries& entries)
{
    // Stable: equal keys keep the visible-list order, and a NaN depth cannot
    // send the sort out of the range.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ReplacementEntry& a, const ReplacementEntry& b)
                     {
                         if (a.subShaderIndex != b.subShaderIndex)
                             return a.subShaderIndex < b.subShaderIndex;
                         // Depths are negative ahead of the camera, so the greater one is nearer:
                         // -5 is drawn before -10.
                         return a.viewDepth > b.viewDepth;
                     });
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera.GetPtr());
    for (const ReplacementEntry& entry : entries)
    {
        // The replacement passes draw every object at its world scale.
        device.SetInverseScale(1.0F);
        const int passCount = GetUsablePassCount(*entry.replacementShader, entry.subShaderIndex);
        const VisibleNode& node = *entry.visibleNode;
        BaseRenderer& renderer = *node.renderer;
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelBinding* binding =
                entry.material->SetPassWithShader(pass, entry.replacementShader, entry.subShaderIndex);
            // A null binding drops this pass alone; later passes of the entry are still tried.
            if (binding == nullptr)
                continue;
            SetWorldMatrixAndType(node.transformInfo.worldMatrix, int(node.transformInfo.transformType));
            renderer.Render(renderer.GetSubsetIndex(entry.materialIndex), binding);
        }
    }
}

void InstallReplacementRenderLoop()
{
    // The hook's camera argument is ignored. The view comes from the render manager, whose current
    // camera must be set before the hook runs.
    GetRenderLoopHooks().replacement = [](Camera&, VisibleNodes& nodes, Shader* shader, const std::string& tag)
    { RenderWithReplacementShader(nodes, shader, tag); };
}
