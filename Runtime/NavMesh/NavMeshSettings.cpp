#include "Runtime/NavMesh/NavMeshSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Misc/PlayerLoopSeams.h"
#include "Runtime/NavMesh/CrowdManager.h"

namespace
{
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
    // The navigation-mesh asset (its tiled mesh, terrain records and
    // height-mesh flag) has no class here, so m_NavMesh yields nothing and
    // the crowd of the level before is released.
    manager->SetNavMesh(nullptr, nullptr, false);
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
    GetPlayerLoopSeams().updateNavMeshAgents = nullptr;
    CrowdManager::Destroy();
}

IMPLEMENT_OBJECT_SERIALIZE(NavMeshSettings)
