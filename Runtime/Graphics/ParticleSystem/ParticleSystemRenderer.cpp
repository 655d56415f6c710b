#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/TriStripper.h"

namespace
{
const AABB kZeroBounds(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
} // namespace

ParticleSystemRenderer::ParticleSystemRenderer(MemLabel label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode), m_MeshIndices(kMemDefault), m_WorldBounds(kZeroBounds)
{
    SetVisible(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    m_MeshIndices.clear();
}

void ParticleSystemRenderer::RegisterClass()
{
    RegisterDerivedClass<ParticleSystemRenderer>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ParticleSystemRenderer>(label, mode, __FILE__, __LINE__); });
}

void ParticleSystemRenderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    UpdateCachedMesh();
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (!(m_MaxParticleSize > 0.0F))
        m_MaxParticleSize = 0.0F;
}

void ParticleSystemRenderer::Reset()
{
    Super::Reset();
    m_RenderMode = kBillboard;
    m_SortMode = 0;
    m_MaxParticleSize = 0.5F;
    m_CameraVelocityScale = 0.0F;
    m_VelocityScale = 0.0F;
    m_LengthScale = 2.0F;
    m_SortingFudge = 0.0F;
    m_Mesh = PPtr<Mesh>();
    m_WorldBounds = kZeroBounds;
}

void ParticleSystemRenderer::Render(int, const ChannelBinding*)
{
}

void ParticleSystemRenderer::UpdateLocalAABB()
{
    AABB local = m_WorldBounds;
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->QueryTransform())
            InverseTransformAABBPositionRotation(m_WorldBounds, transform->GetPosition(), transform->GetRotation(),
                                                 local);
    GetTransformInfoForWriting().localAABB = local;
}

void ParticleSystemRenderer::UpdateRenderer()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && gameObject->FindComponent(kClassIDParticleSystem) != nullptr)
    {
        SetVisible(true);
        BoundsChanged();
    }
    else
        SetInUpdateList(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::SetBounds(const AABB& bounds)
{
    m_WorldBounds = bounds;
    SetInUpdateList(true);
}

void ParticleSystemRenderer::UpdateCachedMesh()
{
    m_CachedMesh = nullptr;
    m_MeshIndices.clear();
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr || mesh->GetSubMeshCount() != 1)
        return;
    const SubMesh& subMesh = mesh->GetSubMesh(0);
    // A sub-mesh that claims indices beyond the buffer is not drawn.
    if (subMesh.firstByte / 2 + std::size_t(subMesh.indexCount) > std::size_t(mesh->GetIndexCount()))
        return;
    m_CachedMesh = mesh;
    const UInt16* indices = mesh->GetSubMeshBuffer16(0);
    const int indexCount = int(subMesh.indexCount);
    if (subMesh.isTriStrip != 0)
    {
        m_MeshIndices.resize_uninitialized(UInt32(CountTrianglesInStrip(indices, indexCount)) * 3);
        if (!m_MeshIndices.empty())
            Destripify(indices, indexCount, m_MeshIndices.data());
    }
    else
        m_MeshIndices.assign(indices, indices + indexCount);
}

template <class TransferFunction> void ParticleSystemRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_SortingFudge, "m_SortingFudge");
    transfer.Transfer(m_SortMode, "m_SortMode");
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystemRenderer)
