#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Graphics/ParticleSystem/ClampVelocityModule.h"
#include "Runtime/Graphics/ParticleSystem/CollisionModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ForceModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Graphics/ParticleSystem/RotationBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/RotationModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeBySpeedModule.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"
#include "Runtime/Graphics/ParticleSystem/SubModule.h"
#include "Runtime/Graphics/ParticleSystem/UVModule.h"
#include "Runtime/Graphics/ParticleSystem/VelocityModule.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

namespace
{
// The system seed counter; the first system loaded without a seed gets 4920.
UInt32 gSystemSeedCounter = 4919;

// Each side of the bounds grows by this share of the largest particle size.
constexpr float kBoundsSizeFactor = 1.42F * 0.5F;

// The built-in material a new system's renderer starts with.
constexpr const char* kDefaultParticleMaterial = "Default-Particle.mat";

// A module's nested structure, then its clamps (with every visitor).
template <class Module, class TransferFunction> void TransferModule(Module& module, TransferFunction& transfer)
{
    transfer.Transfer(module, Module::GetTypeString());
    module.CheckConsistency();
}

ParticleSystemRenderer* FindRenderer(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    return static_cast<ParticleSystemRenderer*>(gameObject->FindComponent(kClassIDParticleSystemRenderer));
}
} // namespace

ParticleSystem::ParticleSystem(MemLabel label, ObjectCreationMode mode)
    : Orvex::Component(label, mode), m_Settings(std::make_unique<ParticleSystemSettings>()),
      m_State(std::make_unique<ParticleSystemState>()), m_ShapeModule(this),
      m_SizeModule(std::make_unique<SizeModule>()), m_RotationModule(std::make_unique<RotationModule>()),
      m_ColorModule(std::make_unique<ColorModule>()), m_UVModule(std::make_unique<UVModule>()),
      m_VelocityModule(std::make_unique<VelocityModule>()), m_ForceModule(std::make_unique<ForceModule>()),
      m_ClampVelocityModule(std::make_unique<ClampVelocityModule>()),
      m_SizeBySpeedModule(std::make_unique<SizeBySpeedModule>()),
      m_RotationBySpeedModule(std::make_unique<RotationBySpeedModule>()),
      m_ColorBySpeedModule(std::make_unique<ColorBySpeedModule>()),
      m_CollisionModule(std::make_unique<CollisionModule>()), m_SubModule(std::make_unique<SubModule>()),
      m_UpdateListNode(this)
{
}

ParticleSystem::~ParticleSystem()
{
    m_State.reset();
    m_Settings.reset();
    m_SizeModule.reset();
    m_RotationModule.reset();
    m_ColorModule.reset();
    m_UVModule.reset();
    m_VelocityModule.reset();
    m_ForceModule.reset();
    m_ClampVelocityModule.reset();
    m_SizeBySpeedModule.reset();
    m_RotationBySpeedModule.reset();
    m_ColorBySpeedModule.reset();
    m_CollisionModule.reset();
    m_SubModule.reset();
    m_UpdateListNode.RemoveFromList();
}

void ParticleSystem::RegisterClass()
{
    RegisterDerivedClass<ParticleSystem>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ParticleSystem>(label, mode, __FILE__, __LINE__); });
}

void ParticleSystem::InitializeClass()
{
    RegisterMessageCallback(
        kClassIDParticleSystem, kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.OnMeshDeleted(); },
        kOnDidModifyMeshDelete.parameterType);
    RegisterMessageCallback(
        kClassIDParticleSystem, kOnDidModifyMesh,
        [](Object* receiver, int, MessageData&)
        { static_cast<ParticleSystem*>(receiver)->m_ShapeModule.BuildTriangleTable(); },
        kOnDidModifyMesh.parameterType);
}

void ParticleSystem::CleanupClass()
{
    GetUpdateList().clear();
}

ParticleSystem::UpdateList& ParticleSystem::GetUpdateList()
{
    static UpdateList list;
    return list;
}

UInt32 ParticleSystem::GetSeedCounter()
{
    return gSystemSeedCounter;
}

// Object -------------------------------------------------------------------------

void ParticleSystem::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    const UInt32 seed = m_Settings->randomSeed;
    m_InitialModule.GetRandom().SetSeed(seed != 0 ? seed : ++gSystemSeedCounter);
    m_ShapeModule.AfterLoad(seed);
    if (!IsActive())
        return;
    if (Transform* transform = GetGameObject().QueryTransform())
        m_State->previousPosition = transform->GetPosition();
    if (IsWorldRunning() && m_Settings->playOnAwake)
        Play(true);
    GetUpdateList().push_back(m_UpdateListNode);
}

void ParticleSystem::ResetFull()
{
    Super::ResetFull();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || FindRenderer(*this) != nullptr)
        return;
    std::string error;
    Orvex::Component* added = AddComponent(*gameObject, kClassIDParticleSystemRenderer, nullptr, &error);
    if (added == nullptr)
    {
        LogMessage(error.c_str(), 0, __FILE__, __LINE__, kLogEngineLog, GetInstanceID(), 0);
        return;
    }
    ParticleSystemRenderer& renderer = static_cast<ParticleSystemRenderer&>(*added);
    Object* resource = GetBuiltinResourceManager().GetResource(kClassIDMaterial, kDefaultParticleMaterial);
    Orvex::Material* material = resource != nullptr && IsDerivedFrom(resource, kClassIDMaterial)
                                    ? static_cast<Orvex::Material*>(resource)
                                    : nullptr;
    if (renderer.GetMaterialCount() < 1)
        renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
}

void ParticleSystem::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    m_UpdateListNode.RemoveFromList();
}

// Playing -----------------------------------------------------------------------

void ParticleSystem::Play(bool allowPrewarm)
{
    ParticleSystemState& state = *m_State;
    if (state.isSubEmitter)
        return;
    state.stopEmission = false;
    state.playing = true;
    if (!state.needsRestart)
        return;
    if (!m_Settings->prewarm)
        state.delayRemaining = m_Settings->startDelay;
    // A looping prewarmed system played with allowPrewarm is first simulated
    // as if it had been running; that runs the frame update, which the
    // update issue brings. Until then prewarm only skips the start delay.
    static_cast<void>(allowPrewarm);
    state.playing = true;
    state.time = 0.0F;
    state.accumulatedTime = 0.0F;
    state.emission = ParticleSystemEmissionState();
    GetUpdateList().push_back(m_UpdateListNode);
}

void ParticleSystem::Stop()
{
    m_State->needsRestart = true;
    m_State->stopEmission = true;
}

void ParticleSystem::Clear()
{
    m_Particles.Resize(0);
    if (m_State->stopEmission)
        m_State->playing = false;
    m_UpdateListNode.RemoveFromList();
    CalculateBounds();
    UpdateRendererBounds();
}

ColorRGBAf ParticleSystem::GetStartColor() const
{
    return ColorRGBAf(m_InitialModule.startColor.maxColor);
}

void ParticleSystem::SetStartColor(const ColorRGBAf& color)
{
    m_InitialModule.startColor.maxColor = ColorRGBA32::FromColorRGBAf(color);
}

ParticleSystemSpace ParticleSystem::GetSpace() const
{
    ParticleSystemSpace space;
    space.particlesInWorldSpace = !m_Settings->moveWithTransform;
    space.emitterMatrix = m_State->emitterMatrix;
    return space;
}

// For the renderer ----------------------------------------------------------------

void ParticleSystem::CalculateRenderValues(const ParticleSystemParticles& particles, ParticleSystemRenderValues& out)
{
    const std::size_t count = particles.Count();
    std::copy(particles.color.begin(), particles.color.begin() + count, out.colors);
    std::copy(particles.size.begin(), particles.size.begin() + count, out.sizes);
    if (m_ColorModule->GetEnabled())
        m_ColorModule->Update(particles, out.colors);
    if (m_ColorBySpeedModule->GetEnabled())
        m_ColorBySpeedModule->Update(particles, out.colors);
    if (m_SizeModule->GetEnabled())
        m_SizeModule->Update(particles, out.sizes);
    if (m_SizeBySpeedModule->GetEnabled())
        m_SizeBySpeedModule->Update(particles, out.sizes);
    if (m_UVModule->GetEnabled() && out.frames != nullptr)
        m_UVModule->Update(particles, out.frames);
}

void ParticleSystem::CalculateBounds()
{
    MinMaxAABB& bounds = m_State->bounds;
    const std::size_t count = m_Particles.Count();
    if (count == 0)
    {
        bounds = MinMaxAABB(Vector3f(0.0F, 0.0F, 0.0F), Vector3f(0.0F, 0.0F, 0.0F));
        return;
    }
    bounds.Init();
    for (std::size_t i = 0; i < count; ++i)
        bounds.Encapsulate(m_Particles.position[i]);
    const float grow = m_State->maxSize * kBoundsSizeFactor;
    const Vector3f margin(grow, grow, grow);
    bounds.m_Min = bounds.m_Min - margin;
    bounds.m_Max = bounds.m_Max + margin;
}

void ParticleSystem::UpdateRendererBounds()
{
    ParticleSystemState& state = *m_State;
    if (m_Particles.Count() == 0 && state.playing && state.stopEmission)
    {
        state.playing = false;
        m_UpdateListNode.RemoveFromList();
    }
    ParticleSystemRenderer* renderer = FindRenderer(*this);
    if (renderer == nullptr)
        return;
    AABB box(state.bounds);
    if (m_Settings->moveWithTransform)
    {
        if (Transform* transform = GetGameObject().QueryTransform())
            TransformAABBPositionRotation(box, transform->GetPosition(), transform->GetRotation(), box);
    }
    renderer->SetBounds(box);
}

// The stored form -----------------------------------------------------------------

template <class TransferFunction> void ParticleSystem::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    ParticleSystemSettings& settings = *m_Settings;
    transfer.Transfer(settings.lengthInSec, "lengthInSec");
    transfer.Transfer(settings.startDelay, "startDelay");
    transfer.Transfer(settings.speed, "speed");
    transfer.Transfer(settings.randomSeed, "randomSeed");
    transfer.Transfer(settings.looping, "looping");
    transfer.Transfer(settings.prewarm, "prewarm");
    transfer.Transfer(settings.playOnAwake, "playOnAwake");
    transfer.Transfer(settings.moveWithTransform, "moveWithTransform");
    settings.Clamp();

    // Always present and always evaluated: written as enabled.
    m_InitialModule.SetEnabled(true);
    TransferModule(m_InitialModule, transfer);
    TransferModule(m_ShapeModule, transfer);
    TransferModule(m_EmissionModule, transfer);
    TransferModule(*m_SizeModule, transfer);
    TransferModule(*m_RotationModule, transfer);
    TransferModule(*m_ColorModule, transfer);
    TransferModule(*m_UVModule, transfer);
    TransferModule(*m_VelocityModule, transfer);
    TransferModule(*m_ForceModule, transfer);
    TransferModule(*m_ClampVelocityModule, transfer);
    TransferModule(*m_SizeBySpeedModule, transfer);
    TransferModule(*m_RotationBySpeedModule, transfer);
    TransferModule(*m_ColorBySpeedModule, transfer);
    TransferModule(*m_CollisionModule, transfer);
    TransferModule(*m_SubModule, transfer);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleSystem)
