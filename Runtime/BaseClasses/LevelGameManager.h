#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

// A manager that belongs to the loaded level and is replaced with it. Has no
// fields; its name is its class name.
class LevelGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(LevelGameManager, GameManager, kClassIDLevelGameManager, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    LevelGameManager(MemLabel label, ObjectCreationMode mode);
    ~LevelGameManager() override;

    const char* GetName() const override { return GetClassName().c_str(); }

    static void RegisterClass();
};

// No fields of its own.
template <class TransferFunction> void LevelGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
