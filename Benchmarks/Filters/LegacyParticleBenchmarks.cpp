// The legacy particles on the null device at the emitter's cap of 16 250.
//
// One frame of an ellipsoid emitter, its animator and its renderer (the
// emitter pass: nothing to emit, the animator's step over every particle;
// the renderer's update and one billboard draw) beside, in the same run, the
// raw baseline: one plain loop over plain arrays doing the animation's own
// work per particle (energy, colour blend, damping, force, position).
// Reported: particles per second of both and their ratio.
//
// The sorted mode's gnome sort over 16 250 depths that are already in order
// and that are reversed (its worst case, about 1.3 × 10^8 swaps), beside
// std::stable_sort of the same depths with their particles. Reported: the
// time of each and their ratio.

#include "Benchmarks/Filters/CameraScene.h"
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/Math/Color.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int kCount = int(ParticleEmitter::kMaxParticles);
constexpr float kFrame = 1.0F / 60.0F;
// Lives long enough that no particle dies while measured.
constexpr float kEnergy = 1.0e6F;

// The animation's work over plain arrays: what the animator does per
// particle, without the component, the random force, the spin or the bounds.
struct PlainParticles
{
    std::vector<Vector3f> position;
    std::vector<Vector3f> velocity;
    std::vector<float> energy;
    std::vector<float> startEnergy;
    std::vector<ColorRGBA32> color;
};

void BareAnimationLoop(PlainParticles& particles, const ColorRGBA32* table, float damping, const Vector3f& force,
                       float deltaTime)
{
    const float damp = std::pow(damping, deltaTime);
    const Vector3f forceStep = force * deltaTime;
    const size_t count = particles.energy.size();
    for (size_t i = 0; i < count; ++i)
    {
        const float energy = particles.energy[i] - deltaTime;
        particles.energy[i] = energy;
        const float u = std::min(energy * 4.0F / particles.startEnergy[i], 4.0F - 0.00001F);
        const int k = u > 0.0F ? int(u) : 0;
        const int f = int((u - float(k)) * 255.0F + 0.5F);
        particles.color[i] = LerpColorRGBA32(table[k], table[k + 1], f);
        particles.velocity[i] = particles.velocity[i] * damp + forceStep;
        particles.position[i] = particles.position[i] + particles.velocity[i] * deltaTime;
    }
}

void BM_LegacyParticleFrame(benchmark::State& state)
{
    CameraScene scene;
    Orvex::GameObject* gameObject = MakeGameObject("Particles", false);
    auto* emitter = static_cast<EllipsoidParticleEmitter*>(
        AddComponentUnchecked(*gameObject, kClassIDEllipsoidParticleEmitter, nullptr, nullptr));
    auto* animator =
        static_cast<ParticleAnimator*>(AddComponentUnchecked(*gameObject, kClassIDParticleAnimator, nullptr, nullptr));
    auto* renderer =
        static_cast<ParticleRenderer*>(AddComponentUnchecked(*gameObject, kClassIDParticleRenderer, nullptr, nullptr));
    emitter->m_MinEnergy = kEnergy;
    emitter->m_MaxEnergy = kEnergy;
    emitter->m_RndVelocity = Vector3f(1.0F, 1.0F, 1.0F);
    emitter->SetMaxEmission(float(kCount));
    animator->m_Force = Vector3f(0.0F, -0.1F, 0.0F);
    animator->m_Damping = 0.9F;
    gameObject->Activate();
    scene.NextFrame();
    emitter->Emit(kCount, 0.0F);
    const ChannelBinding channels;

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        scene.NextFrame();
        ParticleEmitter::UpdateAllEmitters();
        Renderer::UpdateAllRenderers();
        renderer->Render(0, &channels);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["particles"] = double(emitter->GetParticles().size());

    PlainParticles plain;
    for (const Particle& particle : emitter->GetParticles())
    {
        plain.position.push_back(particle.position);
        plain.velocity.push_back(particle.velocity);
        plain.energy.push_back(particle.energy);
        plain.startEnergy.push_back(particle.startEnergy);
        plain.color.push_back(particle.color);
    }
    ColorRGBA32 table[5];
    for (int i = 0; i < 5; ++i)
        table[i] = animator->m_ColorAnimation[4 - i];
    const auto baselineStart = std::chrono::steady_clock::now();
    for (benchmark::IterationCount pass = 0; pass < state.iterations(); ++pass)
    {
        BareAnimationLoop(plain, table, animator->m_Damping, animator->m_Force, kFrame);
        benchmark::DoNotOptimize(plain.position.data());
        benchmark::ClobberMemory();
    }
    const double baseline = std::chrono::duration<double>(std::chrono::steady_clock::now() - baselineStart).count();
    const double total = double(kCount) * double(state.iterations());
    state.counters["particles_per_s"] = seconds > 0.0 ? total / seconds : 0.0;
    state.counters["baseline_particles_per_s"] = baseline > 0.0 ? total / baseline : 0.0;
    state.counters["ratio_to_baseline"] = baseline > 0.0 ? seconds / baseline : 0.0;
    DestroyObjectImmediate(gameObject, false);
}

// Depth i of kCount: ascending, or reversed (descending).
std::vector<float> MakeDepths(bool reversed)
{
    std::vector<float> depths(kCount);
    for (int i = 0; i < kCount; ++i)
        depths[size_t(i)] = float(reversed ? kCount - i : i);
    return depths;
}

struct DepthAndParticle
{
    float depth;
    Particle particle;
};

void BM_GnomeSort(benchmark::State& state)
{
    const bool reversed = state.range(0) != 0;
    const std::vector<float> depths = MakeDepths(reversed);
    std::vector<Particle> particles(kCount);
    for (int i = 0; i < kCount; ++i)
        particles[size_t(i)].size = float(i);

    double sortSeconds = 0.0;
    double stableSeconds = 0.0;
    for (auto _ : state)
    {
        std::vector<float> sortDepths = depths;
        std::vector<Particle> sortParticles = particles;
        auto start = std::chrono::steady_clock::now();
        ParticleRenderer::SortByDepth(sortDepths.data(), sortParticles.data(), sortDepths.size());
        sortSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(sortParticles.data());

        std::vector<DepthAndParticle> pairs(kCount);
        for (int i = 0; i < kCount; ++i)
            pairs[size_t(i)] = DepthAndParticle{depths[size_t(i)], particles[size_t(i)]};
        start = std::chrono::steady_clock::now();
        std::stable_sort(pairs.begin(), pairs.end(),
                         [](const DepthAndParticle& a, const DepthAndParticle& b) { return a.depth < b.depth; });
        stableSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(pairs.data());
        if (pairs.front().particle.size != sortParticles.front().size)
            state.SkipWithError("the two sorts disagree");
    }
    const double iterations = double(state.iterations());
    state.counters["gnome_ms"] = sortSeconds / iterations * 1000.0;
    state.counters["stable_sort_ms"] = stableSeconds / iterations * 1000.0;
    state.counters["ratio_to_stable_sort"] = stableSeconds > 0.0 ? sortSeconds / stableSeconds : 0.0;
}
} // namespace

BENCHMARK(BM_LegacyParticleFrame)->Unit(benchmark::kMicrosecond);
// 0: depths already in order; 1: reversed.
BENCHMARK(BM_GnomeSort)->ArgName("reversed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
