/*
 * Mirrors a flare source into one flare manager entry, reached through m_Handle. AddToManager must
 * obtain the handle before UpdateFlare can push state through it, and RemoveFromManager puts back
 * the -1 that AfterLoad tests. The setters change only the component, so a new value reaches the
 * entry at the next UpdateFlare.
 */
#include "Runtime/Camera/LensFlare.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/FlareManager.h"
#include "Runtime/Camera/LayerMask.h"

LensFlare::LensFlare(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

LensFlare::~LensFlare() = default;

void LensFlare::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(1.0F, 1.0F, 1.0F, 0.0F);
    m_Brightness = 1.0F;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

void LensFlare::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if ((mode & kAfterLoadFromDisk) == 0 && m_Handle != -1)
        UpdateFlare();
}

void LensFlare::AddToManager()
{
    m_Handle = FlareManager::Get().AddFlare();
    UpdateFlare();
}

void LensFlare::RemoveFromManager()
{
    FlareManager::Get().DeleteFlare(m_Handle);
    m_Handle = -1;
}

void LensFlare::UpdateFlare()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    const Transform* transform = GetGameObject().QueryTransform();
    Vector3f position(0.0F, 0.0F, 0.0F);
    // The same argument carries a direction or a point, so it has meaning only together with
    // m_Directional.
    if (transform != nullptr)
        position = m_Directional ? transform->TransformDirection(Vector3f(0.0F, 0.0F, 1.0F)) : transform->GetPosition();
    FlareManager::Get().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Brightness, m_Color,
                                    LayerMaskOf(GetGameObject().GetLayer()), m_IgnoreLayers.m_Bits);
}

IMPLEMENT_OBJECT_SERIALIZE(LensFlare)
