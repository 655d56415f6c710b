#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"

// A component that can be switched on and off and that takes part in the
// per-frame hooks. It is registered with its behaviour managers exactly while
// it is enabled and its game object is active; the subclass decides which
// managers (AddToManager / RemoveFromManager link and unlink its list nodes).
class Behaviour : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(Behaviour, Orvex::Component, kClassIDBehaviour, true)
    DECLARE_OBJECT_SERIALIZE()

public:
    // Enabled, not registered.
    Behaviour(MemLabel label, ObjectCreationMode mode);
    ~Behaviour() override;

    // Object: registers the behaviour when it is enabled and active (after
    // loading, creation, copying and the game object's activation).
    void AfterLoad(AfterLoadMode mode) override;
    // Orvex::Component: the game object stops being active, or the behaviour
    // is about to be destroyed; it leaves its managers.
    void Deactivate(Orvex::DeactivateOperation operation) override;

    // The per-frame hooks, called by the behaviour managers.
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

    // The user's switch; registers or unregisters as the new state wants.
    virtual void SetEnabled(bool enabled);
    bool GetEnabled() const { return m_Enabled != 0; }
    // Whether the behaviour is currently registered with its managers.
    bool IsAddedToManager() const { return m_IsAdded != 0; }

    // Registers the behaviour when gameObjectActive and enabled, unregisters
    // it otherwise; nothing when that is already its state. The added flag
    // takes the new state before the subclass is called.
    void UpdateEnabledState(bool gameObjectActive);

    static void RegisterClass();

protected:
    // The subclass links its list nodes into the managers it needs.
    virtual void AddToManager() = 0;
    // The subclass unlinks them.
    virtual void RemoveFromManager() = 0;

private:
    UInt8 m_Enabled;
    UInt8 m_IsAdded;
};

template <class TransferFunction> void Behaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", kHideInEditorMask | kEditorDisplaysCheckBoxMask);
    transfer.Align();
}
