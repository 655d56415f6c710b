/*
 * Mirrors a component's colour, size and position into the level's halo manager under an integer
 * handle, which AddToManager obtains and RemoveFromManager gives up.
 */
#include "Runtime/Camera/Halo.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LayerMask.h"

Halo::Halo(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

Halo::~Halo() = default;

void Halo::Reset()
{
    Super::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0F;
}

void Halo::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Handle 0 means not registered, so there is no entry to refresh.
    if ((mode & kAfterLoadFromDisk) == 0 && m_Handle != 0)
        UpdateHalo();
}

void Halo::AddToManager()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr)
        return;
    m_Handle = manager->AddHalo();
    UpdateHalo();
}

void Halo::RemoveFromManager()
{
    if (HaloManager* manager = GetHaloManagerPtr())
        manager->DeleteHalo(m_Handle);
    // Cleared even without a manager: AddHalo can give a deleted last handle out again, and a
    // stale copy would then write to another halo.
    m_Handle = 0;
}

void Halo::UpdateHalo()
{
    HaloManager* manager = GetHaloManagerPtr();
    if (manager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    const Transform* transform = GetGameObject().QueryTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
    manager->UpdateHalo(m_Handle, position, m_Color, m_Size, LayerMaskOf(GetGameObject().GetLayer()));
}

IMPLEMENT_OBJECT_SERIALIZE(Halo)
