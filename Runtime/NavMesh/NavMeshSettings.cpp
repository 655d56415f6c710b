/*
 * Passes a level's navigation mesh to the crowd manager and ties that manager's lifetime to the
 * class callbacks. AfterLoad turns the stored reference into mesh data through the shared
 * resolver, so a resolver installed later affects only later loads.
 */
#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/NavMesh/CrowdManager.h"

namespace
{
NavMeshSettings::NavMeshResolver gNavMeshResolver = nullptr;

Object* ProduceNavMeshSettings(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<NavMeshSettings>(label, mode, __FILE__, __LINE__);
}

void UpdateNavMeshAgentsStep()
{
    if (CrowdManager* manager = GetCrowdManager())
        manager->UpdateNavMeshAgents();
}
} // namespace

NavMeshSettings::NavMeshSettings(MemLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
}

NavMeshSettings::~NavMeshSettings() = default;

void NavMeshSettings::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (mode == kAfterLoadDefault && IsWorldRunning())
        return;
    CrowdManager* manager = GetCrowdManager();
    if (manager == nullptr)
        return;
    NavMeshAssetData asset;
    const InstanceID navMesh = m_NavMesh.GetInstanceID();
    // Order matters: a zero ID or null resolver stops before the call, and asset.mesh is tested
    // only after the resolver succeeds. Success with a null mesh still clears the crowd's mesh.
    if (navMesh != 0 && gNavMeshResolver != nullptr && gNavMeshResolver(navMesh, &asset) && asset.mesh != nullptr)
        manager->SetNavMesh(asset.mesh, asset.records, asset.heightMesh);
    else
        manager->SetNavMesh(nullptr, nullptr, false);
}

NavMeshSettings::NavMeshResolver NavMeshSettings::SetNavMeshResolver(NavMeshResolver resolver)
{
    NavMeshResolver previous = gNavMeshResolver;
    gNavMeshResolver = resolver;
    return previous;
}

void NavMeshSettings::RegisterClass()
{
    RegisterDerivedClass<NavMeshSettings>(&ProduceNavMeshSettings);
}

void NavMeshSettings::InitializeClass()
{
    CrowdManager::Create();
    GetPlayerLoopSeams().updateNavMeshAgents = &UpdateNavMeshAgentsStep;
}

void NavMeshSettings::CleanupClass()
{
    // Cleared before Destroy, the reverse of InitializeClass, so the player loop holds no crowd
    // step once the manager is gone.
    GetPlayerLoopSeams().updateNavMeshAgents = nullptr;
    CrowdManager::Destroy();
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)
