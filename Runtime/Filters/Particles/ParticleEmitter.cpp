/*
 * Creates particles frame by frame and drives the other particle components of the game object.
 * UpdateAllEmitters calls Update, which fills the shared info, lets TimedEmit turn the emission
 * rate into a count, then runs the animator and queues the renderer. Emit, reached from TimedEmit
 * or called directly, grows the array and has the concrete emitter fill the new tail through
 * SetupParticles. The two emitter positions span the path new particles are spread along, so they
 * must be current before any are placed.
 */
#include "Runtime/Filters/Particles/ParticleEmitter.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/RandomSampling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
List<ParticleEmitterNode>& GetEmitterList()
{
    static List<ParticleEmitterNode> emitters;
    return emitters;
}

constexpr float kMaxParticleEnergy = 1e20F;
constexpr float kTwoPi = 6.2831855F;

float ClampEnergy(float energy)
{
    return std::min(std::max(energy, 0.0F), kMaxParticleEnergy);
}

float FrameDeltaTime()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetDeltaTime() : 0.0F;
}
} // namespace

ParticleEmitter::ParticleEmitter(MemLabel label, ObjectCreationMode mode) : Super(label, mode), m_EmittersNode(this)
{
}

ParticleEmitter::~ParticleEmitter() = default;

void ParticleEmitter::RegisterClass()
{
    RegisterDerivedClass<ParticleEmitter>(nullptr);
}

Rand& ParticleEmitter::GetRandom()
{
    static Rand generator(5);
    return generator;
}

void ParticleEmitter::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (IsActive())
        ResetEmitterPos();
    if (m_OneShot)
        m_Particles.clear();
    UpdateListMembership();
}

void ParticleEmitter::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // After reactivation, an animator that is on but not armed waits for a new emission before it
    // may destroy the object.
    m_Info.hasEmitted = false;
    m_EmittersNode.RemoveFromList();
}

void ParticleEmitter::UpdateListMembership()
{
    // Only activity counts, not m_Emit: an emitter switched off stays listed, so its remaining
    // particles go on ageing.
    if (IsActive())
    {
        if (!m_EmittersNode.IsInList())
            GetEmitterList().push_back(m_EmittersNode);
    }
    else
        m_EmittersNode.RemoveFromList();
}

void ParticleEmitter::SetEmit(bool emit)
{
    if (emit == m_Emit)
        return;
    m_Emit = emit;
    UpdateListMembership();
    // The position is not followed while emission is off. Without the reset the next particles
    // would be strewn along everything travelled meanwhile.
    if (emit)
        ResetEmitterPos();
}

void ParticleEmitter::ResetEmitterPos()
{
    Transform* transform =
        m_UseWorldSpace && GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    m_EmitterPos = transform != nullptr ? transform->GetPosition() : Vector3f(0.0F, 0.0F, 0.0F);
    m_PreviousEmitterPos = m_EmitterPos;
}

void ParticleEmitter::UpdateAllEmitters()
{
    const float deltaTime = FrameDeltaTime();
    if (deltaTime < 0.0001F)
        return;
    List<ParticleEmitterNode>& emitters = GetEmitterList();
    for (auto it = emitters.begin(); it != emitters.end();)
    {
        ParticleEmitter& emitter = **it;
        ++it;
        emitter.Update(deltaTime);
    }
}

void ParticleEmitter::Update(float deltaTime)
{
    if (!IsActive() || !m_Enabled)
        return;
    // The animator reads these values later in this update and replaces maxParticleSize; without
    // an animator the plain maximum size stands.
    m_Info.maxEmitterParticleSize = m_MaxSize;
    m_Info.maxParticleSize = m_MaxSize;
    m_Info.maxEnergy = ClampEnergy(m_MaxEnergy);
    m_Info.useWorldSpace = m_UseWorldSpace;
    m_Info.emitting = m_Emit;
    if (m_Emit)
        m_Info.hasEmitted = true;

    Orvex::GameObject& gameObject = GetGameObject();
    ParticleAnimator* animator = static_cast<ParticleAnimator*>(gameObject.FindComponent(kClassIDParticleAnimator));
    if (m_Emit)
    {
        // An armed animator destroys the object once it sees an empty array. A new one-shot burst
        // here would refill the array first and put that off again and again.
        const bool skip = animator != nullptr && m_OneShot && m_Particles.empty() && animator->WillAutoDestruct(m_Info);
        if (!skip)
            TimedEmit(deltaTime);
    }
    if (animator != nullptr)
        animator->Update(m_Particles, m_Info, deltaTime);
    if (Renderer* renderer = static_cast<Renderer*>(gameObject.FindComponent(kClassIDParticleRenderer)))
        renderer->SetInUpdateList(true);
}

void ParticleEmitter::TimedEmit(float deltaTime)
{
    // Room for the largest expected population: a one-shot's burst rounded to nearest, otherwise
    // emission times life rounded up, so 2.5 per second living 1 s gives 3.
    const float wanted = m_OneShot ? std::min(m_MaxEmission, float(kMaxParticles)) + 0.5F
                                   : std::min(m_MaxEmission * m_MaxEnergy, float(kMaxParticles)) + 0.99999994F;
    const UInt32 capacity = SaturatingCount(wanted);
    m_Particles.reserve(capacity);

    float rate = RangedRandom(GetRandom(), m_MinEmission, m_MaxEmission);
    rate = std::min(rate, float(capacity));

    UInt32 count = 0;
    if (!m_OneShot)
    {
        // The fraction is carried to the next frame: rate 10 with steps of 0.25 s gives 2.5, so 2
        // particles and 0.5 left, then 3.0, so 3 particles.
        const float amount = rate * deltaTime + m_EmissionRemainder;
        count = SaturatingCount(amount);
        m_EmissionRemainder = amount - float(count);
    }
    else if (m_Particles.empty())
        count = SaturatingCount(rate + 0.5F);
    // Timed emission stays within the reserved room and so causes no reallocation. Particles cut
    // here are dropped, as the remainder is already settled.
    count = UInt32(std::min<size_t>(count, m_Particles.capacity() - m_Particles.size()));

    if (m_UseWorldSpace)
    {
        m_PreviousEmitterPos = m_EmitterPos;
        m_EmitterPos = GetGameObject().QueryTransform()->GetPosition();
    }
    else
    {
        m_PreviousEmitterPos = Vector3f(0.0F, 0.0F, 0.0F);
        m_EmitterPos = Vector3f(0.0F, 0.0F, 0.0F);
    }
    if (count > 0)
        Emit(int(std::min<UInt32>(count, UInt32(kMaxParticles))), deltaTime > 0.00001F ? 1.0F / deltaTime : 1.0F);
}

void ParticleEmitter::Emit(int count, float inverseDeltaTime)
{
    // Script code passes any int; a negative count would shrink the array.
    if (count <= 0)
        return;
    // The first emission starts with both positions at the emitter; otherwise its particles could
    // be spread from the initial zero position.
    if (m_ResetPending)
    {
        ResetEmitterPos();
        m_ResetPending = false;
    }
    const size_t oldSize = m_Particles.size();
    const size_t newSize = std::min(oldSize + size_t(count), kMaxParticles);
    if (newSize <= oldSize)
        return;
    m_Particles.resize(newSize);

    Transform& transform = *GetGameObject().QueryTransform();
    Matrix3x3f rotation;
    Vector3f velocity;
    if (m_UseWorldSpace)
    {
        m_EmitterPos = transform.GetPosition();
        QuaternionToMatrix3x3(transform.GetRotation(), rotation);
        // Moving 0.1 units in a 0.02 s frame with scale 0.05 adds 0.1 × 50 × 0.05 = 0.25 units per
        // second.
        const Vector3f moved = m_EmitterPos - m_PreviousEmitterPos;
        velocity = rotation.MultiplyVector3(m_LocalVelocity) + m_WorldVelocity +
                   moved * (m_EmitterVelocityScale * inverseDeltaTime);
    }
    else
    {
        rotation.SetIdentity();
        velocity = m_LocalVelocity + transform.InverseTransformDirection(m_WorldVelocity);
    }
    SetupParticles(m_Particles, velocity, rotation, oldSize);
}

void ParticleEmitter::SetupEnergyAndPath(Rand& generator, Particle& particle, const Vector3f& velocity, float deltaTime)
{
    const float energy = ClampEnergy(RangedRandom(generator, m_MinEnergy, m_MaxEnergy));
    particle.startEnergy = energy;
    // The animator's step in the frame of birth takes deltaTime off again; the small extra lets
    // even a particle of zero energy outlive that step.
    particle.energy = energy + deltaTime + 0.001F;
    // Two independent draws, one along the particle's own flight and one along the emitter's path,
    // keep a frame's particles from starting in one clump. Reordering draws changes the results
    // for a given seed.
    const float along = RangedRandom(generator, 0.0F, deltaTime);
    const float spread = generator.GetFloat();
    particle.position = m_PreviousEmitterPos + velocity * along;
    particle.position = particle.position + (m_EmitterPos - m_PreviousEmitterPos) * spread;
    particle.velocity = velocity;
}

void ParticleEmitter::SetupRest(Rand& generator, Particle& particle, const Matrix3x3f& rotation)
{
    const Vector3f sphere = RandomPointInsideUnitSphere(generator);
    particle.velocity = particle.velocity + rotation.MultiplyVector3(Scale(sphere, m_RndVelocity));
    particle.rotation = 0.0F;
    // No number is drawn when the flag is off, so switching it shifts every later draw.
    if (m_RndRotation)
        particle.rotation = RangedRandom(generator, 0.0F, kTwoPi);
    const float spin = RangedRandom(generator, -m_RndAngularVelocity, m_RndAngularVelocity);
    particle.angularVelocity = (m_AngularVelocity + spin) / 360.0F * kTwoPi;
    particle.color = ColorRGBA32(255, 255, 255, 255);
    particle.size = RangedRandom(generator, m_MinSize, m_MaxSize);
    // Only the centre is added, as the renderer widens the box by the particle size. The emitter's
    // own offset must already be in the position.
    m_Info.aabb.Encapsulate(particle.position);
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleEmitter)
