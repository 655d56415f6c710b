/*
 * Loading, deactivation and the user's switch all end in UpdateEnabledState, which compares the
 * wanted state with m_IsAdded and calls the subclass only on a difference.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/GameCode/BehaviourManager.h"

Behaviour::Behaviour(MemLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), m_Enabled(1), m_IsAdded(0)
{
}

Behaviour::~Behaviour() = default;

void Behaviour::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    UpdateEnabledState(IsActive());
}

void Behaviour::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Passing false forces removal whatever IsActive() returns; m_Enabled keeps the user's choice.
    UpdateEnabledState(false);
}

void Behaviour::SetEnabled(bool enabled)
{
    if ((m_Enabled != 0) == enabled)
        return;
    m_Enabled = enabled ? 1 : 0;
    UpdateEnabledState(IsActive());
}

void Behaviour::UpdateEnabledState(bool gameObjectActive)
{
    const bool wanted = gameObjectActive && m_Enabled != 0;
    if (wanted == (m_IsAdded != 0))
        return;
    // Set before the subclass runs, so a nested call wanting the same state returns early.
    m_IsAdded = wanted ? 1 : 0;
    if (wanted)
        AddToManager();
    else
        RemoveFromManager();
}

void Behaviour::RegisterClass()
{
    RegisterDerivedClass<Behaviour>(nullptr);
}

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)
