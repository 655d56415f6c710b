#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/NavMesh/HeightMeshQuery.h"
#include "Runtime/Serialize/ForeignPPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

inline constexpr char kNavMeshPPtrName[] = "PPtr<NavMesh>";
// The baked navigation-mesh asset: no class of this engine, so a reference is
// kept by its instance ID only and never yields the asset.
typedef Orvex::ForeignPPtr<kNavMeshPPtrName> NavMeshPPtr;

class dtNavMesh;

// What a navigation-mesh asset hands to the crowd: the library's tiled mesh
// (its tiles added through NavMeshTileCheck's entries), the terrains heights
// may come from, and whether the mesh was baked with a height mesh. The asset
// owns all of it.
struct NavMeshAssetData
{
    dtNavMesh* mesh = nullptr;
    const TerrainHeightRecords* records = nullptr;
    bool heightMesh = false;
};

// A level's navigation settings: the level's navigation mesh, handed to the
// crowd manager when the settings are loaded. Its class callbacks make and
// destroy the process-wide crowd manager and fill the player loop's crowd
// step.
class NavMeshSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(NavMeshSettings, LevelGameManager, kClassIDNavMeshSettings, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    NavMeshSettings(MemLabel label, ObjectCreationMode mode);
    ~NavMeshSettings() override;

    // Object: a manager made at run time (mode 0) while the world runs does
    // nothing. Otherwise the level's mesh goes to the crowd manager; a
    // reference that yields no asset (always, without a resolver) releases
    // the crowd of the level before.
    void AfterLoad(AfterLoadMode mode) override;

    const NavMeshPPtr& GetNavMesh() const { return m_NavMesh; }
    void SetNavMesh(const NavMeshPPtr& navMesh) { m_NavMesh = navMesh; }

    // The asset's data for a navigation-mesh reference; false when it yields
    // no asset. The asset class is not part of this engine yet: the class
    // that brings it installs its resolver; without one (the default) no
    // reference resolves.
    typedef bool (*NavMeshResolver)(InstanceID navMesh, NavMeshAssetData* data);
    // Installs a resolver (null: none) and returns the one before.
    static NavMeshResolver SetNavMeshResolver(NavMeshResolver resolver);

    static void RegisterClass();
    // Makes the crowd manager and fills the player loop's crowd step.
    static void InitializeClass();
    // Empties the crowd step and destroys the crowd manager.
    static void CleanupClass();

private:
    NavMeshPPtr m_NavMesh;
};

template <class TransferFunction> void NavMeshSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NavMesh, "m_NavMesh");
}
