/*
 * Holds the renderer state that drawing reads: lazily refreshed world bounds, the lightmap index
 * and an optional block of shader values owned by the renderer. The block can be flattened into
 * plain lists by MakePropertyLists, or written straight into a material by ApplyCustomProperties
 * just before drawing.
 */
#include "Runtime/Filters/BaseRenderer.h"

#include "External/glimmer/Library/IntShader.h"
#include "External/glimmer/Library/SubShader.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <vector>

MaterialPropertyLists MakePropertyLists(const CustomPropertyBlock& block)
{
    static std::vector<MaterialPropertyEntry> entries;
    // Clearing keeps the capacity, so repeated calls seldom allocate, but the pointers handed out
    // by the previous call no longer describe its block.
    entries.clear();
    for (const CustomPropertyBlock::Entry& entry : block.entries)
        entries.push_back(MaterialPropertyEntry{entry.name.index, UInt8(entry.type & 0xFF), entry.offset});
    MaterialPropertyLists lists;
    lists.entries = entries.data();
    lists.entryCount = int(entries.size());
    lists.values = block.values.data();
    lists.valueCount = int(block.values.size());
    return lists;
}

BaseRenderer::BaseRenderer(RendererType type) : m_RendererType(type)
{
}

BaseRenderer::~BaseRenderer()
{
    delete m_CustomProperties;
}

const AABB& BaseRenderer::GetWorldAABB()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        // UpdateTransformInfo leaves the flags set, so without this each query would compute the
        // bounds again.
        ClearDirtyFlags();
    }
    return m_TransformInfo.worldAABB;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index < -1 || index > 255)
    {
        ErrorString("Lightmap index must be less than 256");
        m_LightmapIndex = 255;
        return;
    }
    // -1 and 255 end up as the same byte, so an index of 255 reads back as -1.
    m_LightmapIndex = index == -1 ? UInt8(255) : UInt8(index);
}

void BaseRenderer::SetCustomPropertiesForTests(CustomPropertyBlock* block)
{
    // Setting the block already held must do nothing: the delete below would otherwise free it and
    // leave the member pointing at freed memory.
    if (block == m_CustomProperties)
        return;
    delete m_CustomProperties;
    m_CustomProperties = block;
}

bool BaseRenderer::ApplyCustomProperties(Orvex::Material& material, Shader* shader, int subShaderIndex)
{
    if (m_CustomProperties == nullptr)
        return false;
    Glimmer::IntShader* runtimeShader = shader != nullptr ? shader->GetShader() : nullptr;
    if (runtimeShader == nullptr || subShaderIndex < 0 || subShaderIndex >= runtimeShader->GetSubShaderCount())
        return true;
    const std::vector<int>& referenced = runtimeShader->GetSubShader(subShaderIndex).GetReferencedProperties();
    if (referenced.empty())
        return true;

    const std::vector<float>& values = m_CustomProperties->values;
    for (const CustomPropertyBlock::Entry& entry : m_CustomProperties->entries)
    {
        // Values the subshader does not refer to are not written, which leaves those properties of
        // the shared material as they were.
        if (std::find(referenced.begin(), referenced.end(), entry.name.index) == referenced.end())
            continue;
        // An entry whose values would run past the buffer is skipped.
        const size_t first = size_t(std::max(entry.offset, 0));
        // Each kind needs its whole run of floats: in a buffer of 8, a vector at offset 4 fits (4
        // + 4 = 8) and one at offset 5 is skipped. Negative offsets are clamped above only to keep
        // the conversion to size_t from wrapping; the cases still reject them.
        switch (entry.type)
        {
        case CustomPropertyBlock::kFloat:
            if (entry.offset >= 0 && first + 1 <= values.size())
                material.SetFloat(entry.name, values[first]);
            break;
        case CustomPropertyBlock::kVector:
            if (entry.offset >= 0 && first + 4 <= values.size())
                material.SetColor(entry.name,
                                  ColorRGBAf(values[first], values[first + 1], values[first + 2], values[first + 3]));
            break;
        case CustomPropertyBlock::kMatrix:
            if (entry.offset >= 0 && first + 16 <= values.size())
                material.SetMatrix(entry.name, Matrix4x4f(&values[first]));
            break;
        default:
            break;
        }
    }
    // Done once after the loop, since the material's values may have changed under what the device
    // had cached.
    if (GfxDevice* device = GetGfxDevicePtr())
        device->ForgetCachedCombiners();
    return true;
}
