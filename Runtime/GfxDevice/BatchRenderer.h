#pragma once

#include "Runtime/Math/Matrix4x4.h"

#include <vector>

class ChannelBinding;
class GfxDevice;
class Renderer;

// One renderer instance waiting in a batch collector.
struct BatchInstanceData
{
    Matrix4x4f matrix;
    Renderer* renderer = nullptr;
    int subMeshIndex = 0;
    int transformType = 0;
};

// The renderer's type byte as the batch collector reads it: the
// getRendererType seam's answer, unknown (0) without the seam.
int ReadBatchRendererType(Renderer& renderer);

// The batch collector of a forward render-loop pass: gathers consecutive
// renderer instances drawn with the same pass (the same channel assignment
// object) and, at Flush, draws a lone instance directly and hands several to
// the mesh renderer's batch drawing. Instances that cannot be batched are
// drawn at once. Lives on the stack of one pass, is flushed at its end, and
// reserves its array once. Main thread only.
class BatchRenderer
{
public:
    BatchRenderer();
    ~BatchRenderer() = default;
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // A channel assignment other than the one collected under flushes first.
    // The instance is collected only when no texture unit's texgen needs
    // positions or normals, the assignment's targets include the vertex
    // position and the renderer is a mesh renderer (type 1); any other is
    // drawn at once with its matrix, ahead of those collected, which stay.
    // channels must outlive the collected instances.
    void Add(Renderer& renderer, int subMeshIndex, const ChannelBinding& channels, const Matrix4x4f& matrix,
             int transformType);
    // Add with the renderer's type byte already read through the
    // getRendererType seam (ReadBatchRendererType), for callers that read it
    // once per renderer rather than once per draw.
    void AddWithType(Renderer& renderer, int rendererType, int subMeshIndex, const ChannelBinding& channels,
                     const Matrix4x4f& matrix, int transformType);
    // Starts a run of instances drawn with one pass's set-up under channels
    // (taken as AddWithType takes them, flushing what was collected under
    // others): whether a mesh renderer's instance added now would be
    // collected rather than drawn at once. The device's texgen state and the
    // assignment's targets decide, and neither changes during the run; the
    // device and the renderer-drawing seam are kept for the run's direct
    // draws.
    bool BeginRun(const ChannelBinding& channels);
    // AddWithType for the instances after the first of such a run; collects
    // is what BeginRun said.
    void AddToRun(Renderer& renderer, int rendererType, int subMeshIndex, const Matrix4x4f& matrix, int transformType,
                  bool collects)
    {
        if (collects && rendererType == kMeshRendererType)
            m_Instances.push_back(BatchInstanceData{matrix, &renderer, subMeshIndex, transformType});
        else
            DrawInRun(renderer, subMeshIndex, matrix, transformType);
    }
    // Draws what was collected, then empties the collector and forgets the
    // channel assignment.
    void Flush();

    const std::vector<BatchInstanceData>& GetInstances() const { return m_Instances; }
    const ChannelBinding* GetChannels() const { return m_Channels; }

private:
    // The renderer type byte of a mesh renderer, the one type collected.
    static constexpr int kMeshRendererType = 1;
    // Collects under channels from now on, first drawing what was collected
    // under another assignment.
    void UseChannels(const ChannelBinding& channels);
    // One instance of a run drawn at once.
    void DrawInRun(Renderer& renderer, int subMeshIndex, const Matrix4x4f& matrix, int transformType);

    std::vector<BatchInstanceData> m_Instances;
    const ChannelBinding* m_Channels = nullptr;
    // What BeginRun kept for the run's direct draws.
    GfxDevice* m_RunDevice = nullptr;
    void (*m_RunRender)(Renderer& renderer, int subMeshIndex, const ChannelBinding& channels) = nullptr;
};
