#pragma once

#include "Runtime/BaseClasses/LevelGameManager.h"
#include "Runtime/Serialize/ForeignPPtr.h"
#include "Runtime/Serialize/SerializeUtility.h"

inline constexpr char kNavMeshPPtrName[] = "PPtr<NavMesh>";
// The baked navigation-mesh asset: no class of this engine, so a reference is
// kept by its instance ID only and never yields the asset.
typedef Orvex::ForeignPPtr<kNavMeshPPtrName> NavMeshPPtr;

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
    // reference that yields no asset (always, here) releases the crowd of the
    // level before.
    void AfterLoad(AfterLoadMode mode) override;

    const NavMeshPPtr& GetNavMesh() const { return m_NavMesh; }
    void SetNavMesh(const NavMeshPPtr& navMesh) { m_NavMesh = navMesh; }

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
