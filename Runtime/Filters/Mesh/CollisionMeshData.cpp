#include "Runtime/Filters/Mesh/CollisionMeshData.h"

#include <atomic>

namespace
{
std::atomic<const CollisionMeshData::Hooks*> gHooks{nullptr};
}

const CollisionMeshData::Hooks* CollisionMeshData::SetHooks(const Hooks* hooks)
{
    return gHooks.exchange(hooks);
}

CollisionMeshData::~CollisionMeshData()
{
    ReleaseShapes();
}

void CollisionMeshData::ReleaseShapes()
{
    if (m_Convex == nullptr && m_Triangles == nullptr)
        return;
    const Hooks* hooks = gHooks.load();
    if (hooks != nullptr && hooks->releaseShapes != nullptr)
        hooks->releaseShapes(*this);
    m_Convex = nullptr;
    m_Triangles = nullptr;
}
