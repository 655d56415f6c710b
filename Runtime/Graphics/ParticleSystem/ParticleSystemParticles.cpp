/*
 * Keeps a set of particle arrays in step, so that one index means the same particle in each of
 * them. Whole-set operations hand a small generic lambda to the visitors, which apply it to the
 * ten base arrays in a fixed order and then to the optional arrays whose flag is set. That order
 * doubles as the memory layout when the arrays become views of one external block. Copying between
 * two sets pairs just the base arrays, because the flags of the two may differ.
 */
#include "Runtime/Graphics/ParticleSystem/ParticleSystemParticles.h"

#include <cstdint>
#include <utility>

static_assert(sizeof(Vector3f) == 12 && sizeof(ColorRGBA32) == 4 && sizeof(float) == 4,
              "the particle records hold no pointer and keep their sizes");
// Three vectors take 36 bytes, six floats 24 and the colour 4, which makes 64. A new base array
// must change this sum, the constant and VisitBaseArrays together.
static_assert(3 * sizeof(Vector3f) + 6 * sizeof(float) + sizeof(ColorRGBA32) ==
                  ParticleSystemParticles::kBytesPerParticle,
              "an external block holds 64 bytes per particle");

namespace
{
template <class T> void ViewBlock(dynamic_array<T>& array, std::uint8_t*& cursor, std::size_t count)
{
    T* first = reinterpret_cast<T*>(cursor);
    array.assign_external(first, first + count);
    // The cursor is a reference, so the next array's view starts where this one ends: for 10
    // particles, position covers bytes 0 to 119 and velocity starts at 120.
    cursor += sizeof(T) * count;
}

template <class T> void SwapElements(dynamic_array<T>& array, std::size_t a, std::size_t b)
{
    std::swap(array[a], array[b]);
}

template <class T> void CopyElements(dynamic_array<T>& to, const dynamic_array<T>& from, std::size_t offset)
{
    // Writes into existing elements and never grows the target, so the caller must have resized it
    // first.
    for (std::size_t i = 0; i < from.size(); ++i)
        to[offset + i] = from[i];
}

template <class T> void Fill(dynamic_array<T>& array, std::size_t first, std::size_t end, const T& value)
{
    for (std::size_t i = first; i < end; ++i)
        array[i] = value;
}

// Calls visit with the same array of each set, for the ten arrays every set
// has, in the order of an external block.
template <class Visit, class... Sets> void VisitBaseArrays(Visit&& visit, Sets&... sets)
{
    // Reordering these calls changes where each array lies in an external block.
    visit(sets.position...);
    visit(sets.velocity...);
    visit(sets.animatedVelocity...);
    visit(sets.rotation...);
    visit(sets.angularVelocity...);
    visit(sets.size...);
    visit(sets.color...);
    visit(sets.randomSeed...);
    visit(sets.lifetime...);
    visit(sets.startLifetime...);
}

// VisitBaseArrays, then the optional arrays the set has.
template <class Visit> void VisitArrays(Visit&& visit, ParticleSystemParticles& particles)
{
    VisitBaseArrays(visit, particles);
    if (particles.usesAxisOfRotation)
        visit(particles.axisOfRotation);
    if (particles.usesEmissionFraction)
        visit(particles.emissionFraction);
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
    VisitArrays([n](auto& array) { array.resize_uninitialized(n); }, *this);
}

bool ParticleSystemParticles::TryReserve(std::size_t count)
{
    // Tested before the conversion to size_type, so an oversized count is refused instead of being
    // narrowed.
    if (count > 0x7FFFFFFFu)
        return false;
    const auto n = dynamic_array<float>::size_type(count);
    bool granted = true;
    // After the first refusal the && skips the remaining arrays; those already reserved keep their
    // larger capacity.
    VisitArrays([n, &granted](auto& array) { granted = granted && array.try_reserve(n); }, *this);
    return granted;
}

void ParticleSystemParticles::CopyParticle(std::size_t from, std::size_t to)
{
    VisitArrays([from, to](auto& array) { array[to] = array[from]; }, *this);
}

void ParticleSystemParticles::SwapParticles(std::size_t a, std::size_t b)
{
    VisitArrays([a, b](auto& array) { SwapElements(array, a, b); }, *this);
}

void ParticleSystemParticles::CopyFrom(const ParticleSystemParticles& other, std::size_t offset)
{
    VisitBaseArrays([offset](auto& to, const auto& from) { CopyElements(to, from, offset); }, *this, other);
    // With offset 10 and 5 incoming particles, end is 15 and the defaults below fill slots 10 to
    // 14.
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
    // With only the emission fraction enabled, 100 particles need 68 x 100 = 6800 bytes.
    return bytes * count;
}

void ParticleSystemParticles::AssignExternal(void* block, std::size_t count)
{
    std::uint8_t* cursor = static_cast<std::uint8_t*>(block);
    // The flags must be set before this call, since they decide which optional arrays receive a
    // view.
    VisitArrays([&cursor, count](auto& array) { ViewBlock(array, cursor, count); }, *this);
}

void ParticleSystemParticles::EnableAxisOfRotation()
{
    // Returning early keeps axes that were already written from being reset to the default.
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
    // The resize leaves new elements uninitialised, so without this fill existing particles would
    // hold indeterminate fractions.
    Fill(emissionFraction, 0, Count(), 0.0F);
}
