#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

#include <cstdint>
#include <utility>

static_assert(sizeof(Vector3f) == 12 && sizeof(ColorRGBA32) == 4 && sizeof(float) == 4,
              "the particle records hold no pointer and keep their sizes");
static_assert(3 * sizeof(Vector3f) + 6 * sizeof(float) + sizeof(ColorRGBA32) ==
                  ParticleSystemParticles::kBytesPerParticle,
              "an external block holds 64 bytes per particle");

namespace
{
template <class T> void ViewBlock(dynamic_array<T>& array, std::uint8_t*& cursor, std::size_t count)
{
    T* first = reinterpret_cast<T*>(cursor);
    array.assign_external(first, first + count);
    cursor += sizeof(T) * count;
}

template <class T> void SwapElements(dynamic_array<T>& array, std::size_t a, std::size_t b)
{
    std::swap(array[a], array[b]);
}

template <class T> void CopyElements(dynamic_array<T>& to, const dynamic_array<T>& from, std::size_t offset)
{
    for (std::size_t i = 0; i < from.size(); ++i)
        to[offset + i] = from[i];
}

template <class T> void Fill(dynamic_array<T>& array, std::size_t first, std::size_t end, const T& value)
{
    for (std::size_t i = first; i < end; ++i)
        array[i] = value;
}
} // namespace

ParticleSystemParticles::ParticleSystemParticles()
    : position(kMemDefault), velocity(kMemDefault), animatedVelocity(kMemDefault), axisOfRotation(kMemDefault),
      rotation(kMemDefault), angularVelocity(kMemDefault), size(kMemDefault), color(kMemDefault),
      randomSeed(kMemDefault), lifetime(kMemDefault), startLifetime(kMemDefault), emissionFraction(kMemDefault)
{
}

void ParticleSystemParticles::Resize(std::size_t count)
{
    const auto n = dynamic_array<float>::size_type(count);
    position.resize_uninitialized(n);
    velocity.resize_uninitialized(n);
    animatedVelocity.resize_uninitialized(n);
    rotation.resize_uninitialized(n);
    angularVelocity.resize_uninitialized(n);
    size.resize_uninitialized(n);
    color.resize_uninitialized(n);
    randomSeed.resize_uninitialized(n);
    lifetime.resize_uninitialized(n);
    startLifetime.resize_uninitialized(n);
    if (usesAxisOfRotation)
        axisOfRotation.resize_uninitialized(n);
    if (usesEmissionFraction)
        emissionFraction.resize_uninitialized(n);
}

void ParticleSystemParticles::CopyParticle(std::size_t from, std::size_t to)
{
    position[to] = position[from];
    velocity[to] = velocity[from];
    animatedVelocity[to] = animatedVelocity[from];
    rotation[to] = rotation[from];
    angularVelocity[to] = angularVelocity[from];
    size[to] = size[from];
    color[to] = color[from];
    randomSeed[to] = randomSeed[from];
    lifetime[to] = lifetime[from];
    startLifetime[to] = startLifetime[from];
    if (usesAxisOfRotation)
        axisOfRotation[to] = axisOfRotation[from];
    if (usesEmissionFraction)
        emissionFraction[to] = emissionFraction[from];
}

void ParticleSystemParticles::SwapParticles(std::size_t a, std::size_t b)
{
    SwapElements(position, a, b);
    SwapElements(velocity, a, b);
    SwapElements(animatedVelocity, a, b);
    SwapElements(rotation, a, b);
    SwapElements(angularVelocity, a, b);
    SwapElements(size, a, b);
    SwapElements(color, a, b);
    SwapElements(randomSeed, a, b);
    SwapElements(lifetime, a, b);
    SwapElements(startLifetime, a, b);
    if (usesAxisOfRotation)
        SwapElements(axisOfRotation, a, b);
    if (usesEmissionFraction)
        SwapElements(emissionFraction, a, b);
}

void ParticleSystemParticles::CopyFrom(const ParticleSystemParticles& other, std::size_t offset)
{
    CopyElements(position, other.position, offset);
    CopyElements(velocity, other.velocity, offset);
    CopyElements(animatedVelocity, other.animatedVelocity, offset);
    CopyElements(rotation, other.rotation, offset);
    CopyElements(angularVelocity, other.angularVelocity, offset);
    CopyElements(size, other.size, offset);
    CopyElements(color, other.color, offset);
    CopyElements(randomSeed, other.randomSeed, offset);
    CopyElements(lifetime, other.lifetime, offset);
    CopyElements(startLifetime, other.startLifetime, offset);
    const std::size_t end = offset + other.Count();
    if (usesAxisOfRotation)
    {
        if (other.usesAxisOfRotation)
            CopyElements(axisOfRotation, other.axisOfRotation, offset);
        else
            Fill(axisOfRotation, offset, end, Vector3f(0.0F, 1.0F, 0.0F));
    }
    if (usesEmissionFraction)
    {
        if (other.usesEmissionFraction)
            CopyElements(emissionFraction, other.emissionFraction, offset);
        else
            Fill(emissionFraction, offset, end, 0.0F);
    }
}

std::size_t ParticleSystemParticles::GetExternalBlockSize(std::size_t count) const
{
    std::size_t bytes = kBytesPerParticle;
    if (usesAxisOfRotation)
        bytes += sizeof(Vector3f);
    if (usesEmissionFraction)
        bytes += sizeof(float);
    return bytes * count;
}

void ParticleSystemParticles::AssignExternal(void* block, std::size_t count)
{
    std::uint8_t* cursor = static_cast<std::uint8_t*>(block);
    ViewBlock(position, cursor, count);
    ViewBlock(velocity, cursor, count);
    ViewBlock(animatedVelocity, cursor, count);
    ViewBlock(rotation, cursor, count);
    ViewBlock(angularVelocity, cursor, count);
    ViewBlock(size, cursor, count);
    ViewBlock(color, cursor, count);
    ViewBlock(randomSeed, cursor, count);
    ViewBlock(lifetime, cursor, count);
    ViewBlock(startLifetime, cursor, count);
    if (usesAxisOfRotation)
        ViewBlock(axisOfRotation, cursor, count);
    if (usesEmissionFraction)
        ViewBlock(emissionFraction, cursor, count);
}

void ParticleSystemParticles::EnableAxisOfRotation()
{
    if (usesAxisOfRotation)
        return;
    usesAxisOfRotation = true;
    axisOfRotation.resize_uninitialized(dynamic_array<Vector3f>::size_type(Count()));
    Fill(axisOfRotation, 0, Count(), Vector3f(0.0F, 1.0F, 0.0F));
}

void ParticleSystemParticles::EnableEmissionFraction()
{
    if (usesEmissionFraction)
        return;
    usesEmissionFraction = true;
    emissionFraction.resize_uninitialized(dynamic_array<float>::size_type(Count()));
    Fill(emissionFraction, 0, Count(), 0.0F);
}
