/*
 * Gathers consecutive mesh-renderer instances that share one channel assignment and draws them
 * together at Flush, while other instances are drawn at once. Single adds and runs opened by
 * BeginRun both pass through UseChannels, which flushes when the assignment changes. The collector
 * stores bare pointers to renderers and channels and its destructor draws nothing, so Flush must
 * be called while those objects still exist.
 */
#include "Runtime/GfxDevice/BatchRenderer.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

namespace
{
// Room for a pass's usual run of batchable instances without growing.
constexpr size_t kReservedInstances = 128;

// One instance drawn at once with its matrix, through the renderer-drawing
// seam render (nothing is drawn without it).
void DrawDirectly(GfxDevice& device, void (*render)(Renderer&, int, const ChannelBinding&), Renderer& renderer,
                  int subMeshIndex, const ChannelBinding& channels, const Matrix4x4f& matrix, int transformType)
{
    device.SetWorldMatrixAndType(matrix.GetPtr(), transformType);
    if (render != nullptr)
        render(renderer, subMeshIndex, channels);
}

// Whether mesh renderers' instances are collected under channels: no
// texture unit's texgen needs positions or normals, and the assignment
// feeds the vertex position.
bool CollectsWith(const GfxDevice& device, const ChannelBinding& channels)
{
    return !device.IsPositionRequiredForTexGenAny() && !device.IsNormalRequiredForTexGenAny() &&
           (channels.GetTargetMap() & (1U << kVertexCompVertex)) != 0;
}
} // namespace

BatchRenderer::BatchRenderer()
{
    m_Instances.reserve(kReservedInstances);
}

int ReadBatchRendererType(Renderer& renderer)
{
    int (*rendererType)(Renderer&) = GetGfxDeviceSeams().getRendererType;
    return rendererType != nullptr ? rendererType(renderer) : 0;
}

void BatchRenderer::Add(Renderer& renderer, int subMeshIndex, const ChannelBinding& channels, const Matrix4x4f& matrix,
                        int transformType)
{
    AddWithType(renderer, ReadBatchRendererType(renderer), subMeshIndex, channels, matrix, transformType);
}

void BatchRenderer::AddWithType(Renderer& renderer, int rendererType, int subMeshIndex, const ChannelBinding& channels,
                                const Matrix4x4f& matrix, int transformType)
{
    UseChannels(channels);
    GfxDevice& device = GetGfxDevice();
    if (rendererType == kMeshRendererType && CollectsWith(device, channels))
    {
        m_Instances.push_back(BatchInstanceData{matrix, &renderer, subMeshIndex, transformType});
        return;
    }
    DrawDirectly(device, GetGfxDeviceSeams().renderRenderer, renderer, subMeshIndex, channels, matrix, transformType);
}

void BatchRenderer::UseChannels(const ChannelBinding& channels)
{
    // Compared by address, so equal assignments in two objects still split a batch. After a Flush
    // the stored pointer is null, so the next add always enters here and flushes an empty
    // collector, which draws nothing.
    if (&channels != m_Channels)
    {
        Flush();
        // Must follow Flush, which draws with the old assignment and then sets this pointer to
        // null.
        m_Channels = &channels;
    }
}

bool BatchRenderer::BeginRun(const ChannelBinding& channels)
{
    UseChannels(channels);
    GfxDevice& device = GetGfxDevice();
    m_RunDevice = &device;
    m_RunRender = GetGfxDeviceSeams().renderRenderer;
    return CollectsWith(device, channels);
}

// Needs a preceding BeginRun with no Flush since: the device pointer is null before the first run,
// and Flush clears the channels dereferenced here.
void BatchRenderer::DrawInRun(Renderer& renderer, int subMeshIndex, const Matrix4x4f& matrix, int transformType)
{
    DrawDirectly(*m_RunDevice, m_RunRender, renderer, subMeshIndex, *m_Channels, matrix, transformType);
}

void BatchRenderer::Flush()
{
    // One instance skips the batch path, two or more take it, and none draws nothing but still
    // forgets the channels.
    if (m_Instances.size() == 1)
    {
        const BatchInstanceData& instance = m_Instances[0];
        DrawDirectly(GetGfxDevice(), GetGfxDeviceSeams().renderRenderer, *instance.renderer, instance.subMeshIndex,
                     *m_Channels, instance.matrix, instance.transformType);
    }
    else if (m_Instances.size() > 1)
    {
        if (void (*draw)(const BatchInstanceData*, int, const ChannelBinding&) = GetGfxDeviceSeams().drawBatchInstances)
            draw(m_Instances.data(), int(m_Instances.size()), *m_Channels);
    }
    // Clearing a vector keeps its capacity, so the next batch reuses the reserved storage.
    m_Instances.clear();
    m_Channels = nullptr;
}
