#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstddef>

// The live particles of one system as parallel arrays, all of one length (the
// particle count), each under the default memory label. axisOfRotation and
// emissionFraction exist only while their flag is set. Removal moves the last
// particle into the hole, so the order of particles is not kept. Positions
// are in the system's local space when it moves with its transform, else in
// world space.
struct ParticleSystemParticles
{
    // Bytes per particle of an external block (AssignExternal): the ten
    // arrays every set has, and with both optional arrays.
    static constexpr std::size_t kBytesPerParticle = 64;
    static constexpr std::size_t kBytesPerParticleWithOptional = 80;

    ParticleSystemParticles();

    std::size_t Count() const { return position.size(); }
    // Every array (the optional ones when present) to count elements; new
    // elements are not initialised.
    void Resize(std::size_t count);
    // Room for count particles in every array (the optional ones when
    // present) without the out-of-memory report; false when the allocator
    // refuses one of them. The count is unchanged either way, so a later
    // Resize up to count allocates nothing only after a true answer.
    bool TryReserve(std::size_t count);
    // Particle from's elements into slot to.
    void CopyParticle(std::size_t from, std::size_t to);
    // Exchanges two particles in every array.
    void SwapParticles(std::size_t a, std::size_t b);
    // All of other's particles into this set from offset on; this set holds
    // at least offset + other.Count() particles. Optional arrays that only
    // this set has get (0, 1, 0) and 0.
    void CopyFrom(const ParticleSystemParticles& other, std::size_t offset);
    // Makes every array a view of block: count elements of position,
    // velocity, animatedVelocity, rotation, angularVelocity, size, color,
    // randomSeed, lifetime, startLifetime, then axisOfRotation and
    // emissionFraction when their flags are set. The block (4-byte aligned,
    // kBytesPerParticle or kBytesPerParticleWithOptional bytes per particle
    // as the flags ask) outlives the views; growing a view copies it first.
    void AssignExternal(void* block, std::size_t count);
    // Bytes AssignExternal reads for count particles with the current flags.
    std::size_t GetExternalBlockSize(std::size_t count) const;
    // Sets usesAxisOfRotation (once): every existing particle gets (0, 1, 0).
    void EnableAxisOfRotation();
    // Sets usesEmissionFraction (once): every existing particle gets 0.
    void EnableEmissionFraction();

    dynamic_array<Vector3f> position;
    dynamic_array<Vector3f> velocity;
    dynamic_array<Vector3f> animatedVelocity;
    dynamic_array<Vector3f> axisOfRotation;
    dynamic_array<float> rotation;
    dynamic_array<float> angularVelocity;
    dynamic_array<float> size;
    dynamic_array<ColorRGBA32> color;
    // The particle's random factor in [0, 1], drawn once at birth.
    dynamic_array<float> randomSeed;
    // Seconds of life left; the particle dies below 0.
    dynamic_array<float> lifetime;
    dynamic_array<float> startLifetime;
    dynamic_array<float> emissionFraction;
    bool usesAxisOfRotation = false;
    bool usesEmissionFraction = false;
};

// The arrays of a particle set that the simulation's loops read and write,
// as plain pointers: a copy on the stack keeps them in registers, where the
// stores of the loop cannot change them. Valid while the set's arrays
// neither grow nor move.
struct ParticleArrays
{
    explicit ParticleArrays(ParticleSystemParticles& particles)
        : position(particles.position.data()), velocity(particles.velocity.data()),
          animatedVelocity(particles.animatedVelocity.data()), rotation(particles.rotation.data()),
          angularVelocity(particles.angularVelocity.data()), randomSeed(particles.randomSeed.data()),
          lifetime(particles.lifetime.data()), startLifetime(particles.startLifetime.data())
    {
    }

    Vector3f* position;
    Vector3f* velocity;
    Vector3f* animatedVelocity;
    float* rotation;
    float* angularVelocity;
    float* randomSeed;
    float* lifetime;
    float* startLifetime;
};

// (startLifetime - lifetime) / startLifetime of particle i of a set or of
// its arrays.
template <class Particles> inline float NormalizedAge(const Particles& particles, std::size_t i)
{
    return (particles.startLifetime[i] - particles.lifetime[i]) / particles.startLifetime[i];
}
