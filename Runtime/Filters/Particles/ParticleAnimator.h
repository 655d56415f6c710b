#pragma once

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Filters/Particles/Particle.h"
#include "Runtime/Filters/Particles/ParticleEmitterInfo.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rand.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeUtility.h"

#include <vector>

// Makes the particles of the legacy emitter on its game object live: ages
// them and removes the dead, runs their colour through five colours, pushes
// them with a force, damping, a random force and a spin about an axis, moves,
// grows and turns them. Has no update of its own: the emitter calls Update
// after emitting. Can destroy its game object once the particles are gone.
// Main thread only.
class ParticleAnimator : public Orvex::Component
{
    DECLARE_OBJECT_CLASS(ParticleAnimator, Orvex::Component, kClassIDParticleAnimator, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    enum AutodestructState
    {
        kAutodestructOff = 0,
        kAutodestructOn = 1,
        // Has seen particles: destroys the game object once they are gone.
        kAutodestructArmed = 2,
    };

    ParticleAnimator(MemLabel label, ObjectCreationMode mode);

    // One step of dt seconds over the emitter's particles and info.
    void Update(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime);
    // False when off or while the world is not running; true when armed; when
    // on, true exactly when the emitter has emitted before and is not
    // emitting now.
    bool WillAutoDestruct(const ParticleEmitterInfo& info) const;

    int GetAutodestructState() const { return m_Autodestruct; }
    void SetAutodestruct(bool on) { m_Autodestruct = on ? kAutodestructOn : kAutodestructOff; }

    // The animator unit's generator (random force), seeded with 2 at start-up
    // and by every replacing level load.
    static Rand& GetRandom();

    static void RegisterClass();

    bool m_DoesAnimateColor = true;
    // From birth (0) to death (4).
    ColorRGBA32 m_ColorAnimation[5] = {ColorRGBA32(255, 255, 255, 10), ColorRGBA32(255, 255, 255, 180),
                                       ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 255, 255, 180),
                                       ColorRGBA32(255, 255, 255, 10)};
    Vector3f m_WorldRotationAxis = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_LocalRotationAxis = Vector3f(0.0F, 0.0F, 0.0F);
    float m_SizeGrow = 0.0F;
    Vector3f m_RndForce = Vector3f(0.0F, 0.0F, 0.0F);
    Vector3f m_Force = Vector3f(0.0F, 0.0F, 0.0F);
    float m_Damping = 1.0F;
    bool m_StopSimulation = false;

private:
    void AnimateParticles(std::vector<Particle>& particles, ParticleEmitterInfo& info, float deltaTime);

    int m_Autodestruct = kAutodestructOff;
};

template <class TransferFunction> void ParticleAnimator::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DoesAnimateColor, "Does Animate Color?");
    transfer.Align();
    transfer.Transfer(m_ColorAnimation[0], "colorAnimation[0]", kDebugPropertyMask);
    transfer.Transfer(m_ColorAnimation[1], "colorAnimation[1]", kDebugPropertyMask);
    transfer.Transfer(m_ColorAnimation[2], "colorAnimation[2]", kDebugPropertyMask);
    transfer.Transfer(m_ColorAnimation[3], "colorAnimation[3]", kDebugPropertyMask);
    transfer.Transfer(m_ColorAnimation[4], "colorAnimation[4]", kDebugPropertyMask);
    transfer.Transfer(m_WorldRotationAxis, "worldRotationAxis");
    transfer.Transfer(m_LocalRotationAxis, "localRotationAxis");
    transfer.Transfer(m_SizeGrow, "sizeGrow", kDebugPropertyMask);
    transfer.Transfer(m_RndForce, "rndForce", kDebugPropertyMask);
    transfer.Transfer(m_Force, "force", kDebugPropertyMask);
    transfer.Transfer(m_Damping, "damping", kDebugPropertyMask);
    transfer.Transfer(m_StopSimulation, "stopSimulation", kHideInEditorMask);
    // Stored as a bool: reading "on" keeps an armed animator armed.
    bool autodestruct = m_Autodestruct != kAutodestructOff;
    transfer.Transfer(autodestruct, "autodestruct");
    if (transfer.IsReading())
    {
        if (!autodestruct)
            m_Autodestruct = kAutodestructOff;
        else if (m_Autodestruct != kAutodestructArmed)
            m_Autodestruct = kAutodestructOn;
    }
}
