/*
 * Takes the memory of short-lived mesh renderers from one shared pool and empties the lists that
 * own them. The class's new and delete both go through that pool, and drawing is forwarded through
 * a function slot. The list helper deletes a tail of entries and leaves the list at a known
 * length.
 */
#include "Runtime/Camera/IntermediateRenderer.h"

#include "Runtime/Utilities/MemoryPool.h"

#include <new>

void (*IntermediateRenderer::s_DrawMesh)(IntermediateRenderer&, int, const ChannelBinding*) = nullptr;

namespace
{
constexpr int kPoolChunkSize = 65536;
}

MemoryPool& IntermediateRenderer::GetPool()
{
    static MemoryPool pool(true, "IntermediateRenderer", int(sizeof(IntermediateRenderer)), kPoolChunkSize,
                           kMemRenderer);
    return pool;
}

void* IntermediateRenderer::operator new(size_t size)
{
    void* memory = GetPool().Allocate(size);
    // A plain operator new may not return null, since the constructor would then run on it, so a
    // failed pool allocation becomes an exception.
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void IntermediateRenderer::operator delete(void* memory)
{
    GetPool().Deallocate(memory);
}

IntermediateRenderer::IntermediateRenderer(const Matrix4x4f& matrix, const AABB& localBounds, const AABB& worldBounds,
                                           Mesh* mesh, PPtr<Orvex::Material> material, int layer)
    : BaseRenderer(kRendererMesh), m_Mesh(mesh), m_Material(material)
{
    m_TransformInfo.worldMatrix = matrix;
    m_TransformInfo.localAABB = localBounds;
    m_TransformInfo.worldAABB = worldBounds;
    ClearDirtyFlags();
    m_Node.renderer = this;
    m_Node.layer = layer;
}

IntermediateRenderer::~IntermediateRenderer() = default;

void IntermediateRenderer::Render(int subsetIndex, const ChannelBinding* channels)
{
    if (s_DrawMesh != nullptr && m_Mesh != nullptr)
        s_DrawMesh(*this, subsetIndex, channels);
}

void ClearIntermediateRenderers(IntermediateRendererList& list, size_t firstIndex)
{
    for (size_t index = firstIndex; index < list.size(); ++index)
        delete list[index];
    const size_t oldSize = list.size();
    list.resize_uninitialized(firstIndex);
    // Slots gained by the resize are unset. With 2 entries and firstIndex 5, slots 2 to 4 become
    // null here; otherwise a later clear would delete garbage pointers.
    for (size_t index = oldSize; index < firstIndex; ++index)
        list[index] = nullptr;
}
