#include "Runtime/GfxDevice/BatchRenderer.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSeams.h"

namespace
{
// Room for a pass's usual run of batchable instances without growing.
constexpr size_t kReservedInstances = 128;
void DrawDirectly(GfxDevice& device, Renderer& renderer, int subMeshIndex, const ChannelBinding& channels,
                  const Matrix4x4f& matrix, int transformType)
{
    device.SetWorldMatrixAndType(matrix.GetPtr(), transformType);
    if (void (*render)(Renderer&, int, const ChannelBinding&) = GetGfxDeviceSeams().renderRenderer)
        render(renderer, subMeshIndex, channels);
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
    if (&channels != m_Channels)
    {
        Flush();
        m_Channels = &channels;
    }
    if (rendererType == kMeshRendererType && CollectsUnder(channels))
    {
        m_Instances.push_back(BatchInstanceData{matrix, &renderer, subMeshIndex, transformType});
        return;
    }
    DrawDirectly(GetGfxDevice(), renderer, subMeshIndex, channels, matrix, transformType);
}

bool BatchRenderer::CollectsUnder(const ChannelBinding& channels) const
{
    const GfxDevice& device = GetGfxDevice();
    return !device.IsPositionRequiredForTexGenAny() && !device.IsNormalRequiredForTexGenAny() &&
           (channels.GetTargetMap() & (1U << kVertexCompVertex)) != 0;
}

void BatchRenderer::DrawNow(Renderer& renderer, int subMeshIndex, const Matrix4x4f& matrix, int transformType)
{
    DrawDirectly(GetGfxDevice(), renderer, subMeshIndex, *m_Channels, matrix, transformType);
}

void BatchRenderer::Flush()
{
    if (m_Instances.size() == 1)
    {
        const BatchInstanceData& instance = m_Instances[0];
        DrawDirectly(GetGfxDevice(), *instance.renderer, instance.subMeshIndex, *m_Channels, instance.matrix,
                     instance.transformType);
    }
    else if (m_Instances.size() > 1)
    {
        if (void (*draw)(const BatchInstanceData*, int, const ChannelBinding&) = GetGfxDeviceSeams().drawBatchInstances)
            draw(m_Instances.data(), int(m_Instances.size()), *m_Channels);
    }
    m_Instances.clear();
    m_Channels = nullptr;
}
