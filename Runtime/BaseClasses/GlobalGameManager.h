#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializeUtility.h"

// A manager that lives for the whole run, loaded once from the main data
// file. Has no fields; its name is its class name.
class GlobalGameManager : public GameManager
{
    DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager, kClassIDGlobalGameManager, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    GlobalGameManager(MemLabel label, ObjectCreationMode mode);
    ~GlobalGameManager() override;

    const char* GetName() const override { return GetClassName().c_str(); }

    static void RegisterClass();
};

// No fields of its own.
template <class TransferFunction> void GlobalGameManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}
