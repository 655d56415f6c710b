// Per-particle costs of the modular particle system. Curve evaluation over
// 100 000 particles, each at its own age and random factor: a three-key
// MinMaxCurve on its polynomial path, the same curve through the general
// AnimationCurve evaluation, and, as the raw baseline of the same run, a bare
// Horner loop over the polynomial's coefficients. Render values of 10 000
// particles with the colour and size modules on, beside a bare loop of the
// same byte and float products.

#include "Runtime/Graphics/ParticleSystem/ColorModule.h"
#include "Runtime/Graphics/ParticleSystem/ParticleSystem.h"
#include "Runtime/Graphics/ParticleSystem/SizeModule.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
// Each benchmark builds its input and curves before its timed loop, so only evaluation is
// measured. The three curve benchmarks share one set of random ages, created on first use, and sum
// their results to keep the work observable. The two render benchmarks each fill a RenderInput
// from the same seed and write into its output arrays. Item counts are iterations times particles,
// which lets the figures be read per particle across the different sizes.
constexpr int kCurveParticles = 100000;
constexpr int kRenderParticles = 10000;

// Keys at 0, 0.5 and 1: optimised, with a split at 0.5.
void SetThreeKeys(AnimationCurve& curve)
{
    Keyframe keys[3] = {Keyframe(0.0F, 0.0F), Keyframe(0.5F, 2.0F), Keyframe(1.0F, 1.0F)};
    // Only slopes facing into the 0 to 1 range are set. The curve leaves 0 at slope 4, is flat at
    // its peak of 2, and reaches 1 at slope -2.
    keys[0].outSlope = 4.0F;
    keys[1].inSlope = keys[1].outSlope = 0.0F;
    keys[2].inSlope = -2.0F;
    curve.Assign(keys, keys + 3);
}

struct CurveInput
{
    std::vector<float> ages;
    std::vector<float> randoms;
    CurveInput() : ages(kCurveParticles), randoms(kCurveParticles)
    {
        // The fixed seed repeats the same sequence on every run. Age and random factor are drawn
        // in turn, so adding a draw here changes all later values.
        Rand rand(3);
        for (int i = 0; i < kCurveParticles; ++i)
        {
            ages[std::size_t(i)] = rand.GetFloat();
            randoms[std::size_t(i)] = rand.GetFloat();
        }
    }
};

const CurveInput& GetCurveInput()
{
    // Built by the first caller and then shared. Callers fetch it before their timed loop, which
    // keeps the 200 000 draws out of the measurement.
    static const CurveInput input;
    return input;
}

MinMaxCurve MakeCurve()
{
    MinMaxCurve curve;
    curve.SetMinMaxState(kMinMaxCurve);
    curve.SetScalar(2.0F);
    SetThreeKeys(curve.GetMaxCurve());
    // This comes last, once the state, scalar and keys it builds from are in place.
    curve.BuildCurves();
    return curve;
}

void BM_MinMaxCurvePolynomial(benchmark::State& state)
{
    const CurveInput& input = GetCurveInput();
    MinMaxCurve curve = MakeCurve();
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (int i = 0; i < kCurveParticles; ++i)
            sum += curve.Evaluate(input.ages[std::size_t(i)], input.randoms[std::size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCurveParticles);
}
BENCHMARK(BM_MinMaxCurvePolynomial);

void BM_AnimationCurveEvaluate(benchmark::State& state)
{
    const CurveInput& input = GetCurveInput();
    AnimationCurve curve;
    SetThreeKeys(curve);
    for (auto _ : state)
    {
        // The factor 2 stands in for the scalar MakeCurve sets, since a plain AnimationCurve is
        // used here.
        float sum = 0.0F;
        for (int i = 0; i < kCurveParticles; ++i)
            sum += 2.0F * curve.Evaluate(input.ages[std::size_t(i)]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCurveParticles);
}
BENCHMARK(BM_AnimationCurveEvaluate);

// The raw baseline: the polynomial's own coefficients in a bare loop.
void BM_BareHornerBaseline(benchmark::State& state)
{
    const CurveInput& input = GetCurveInput();
    // The polynomial is held by value because the curve returned by MakeCurve is destroyed at the
    // end of this statement.
    const PolynomialCurve polynomial = MakeCurve().GetMaxPolynomial();
    for (auto _ : state)
    {
        float sum = 0.0F;
        for (int i = 0; i < kCurveParticles; ++i)
        {
            const float t = input.ages[std::size_t(i)];
            // An age equal to the split takes the first segment. The second segment is evaluated
            // from the split, so with a split at 0.5 an age of 0.75 gives x = 0.25.
            const float* c = t <= polynomial.split ? polynomial.segments[0] : polynomial.segments[1];
            const float x = t <= polynomial.split ? t : t - polynomial.split;
            // Coefficients run from the cubic term down to the constant.
            sum += ((c[0] * x + c[1]) * x + c[2]) * x + c[3];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kCurveParticles);
}
BENCHMARK(BM_BareHornerBaseline);

struct RenderInput
{
    ParticleSystemParticles particles;
    std::vector<ColorRGBA32> colors = std::vector<ColorRGBA32>(kRenderParticles);
    std::vector<float> sizes = std::vector<float>(kRenderParticles);
    RenderInput()
    {
        // The arrays must have their full length before the indexed writes below.
        particles.Resize(kRenderParticles);
        Rand rand(5);
        for (int i = 0; i < kRenderParticles; ++i)
        {
            const std::size_t k = std::size_t(i);
            particles.color[k] = ColorRGBA32(200, 150, 100, 255);
            particles.size[k] = 1.0F + rand.GetFloat();
            particles.randomSeed[k] = rand.GetFloat();
            particles.startLifetime[k] = 2.0F;
            // Lifetime is the time remaining. A draw of 0.25 leaves 0.5 of 2 seconds, which is age
            // 0.75. It stays within the start lifetime, so ages stay between 0 and 1.
            particles.lifetime[k] = 2.0F * rand.GetFloat();
            particles.velocity[k] = Vector3f(0.0F, 1.0F, 0.0F);
            particles.animatedVelocity[k] = Vector3f(0.0F, 0.0F, 0.0F);
        }
    }
};

void BM_CalculateRenderValues(benchmark::State& state)
{
    RenderInput input;
    auto system = std::make_unique<ParticleSystem>(kMemBaseObject, kCreateObjectDefault);
    system->GetColorModule().SetEnabled(true);
    system->GetColorModule().gradient.maxColor = ColorRGBA32(128, 200, 255, 128);
    system->GetSizeModule().SetEnabled(true);
    SetThreeKeys(system->GetSizeModule().curve.GetMaxCurve());
    system->GetSizeModule().curve.SetMinMaxState(kMinMaxCurve);
    system->GetSizeModule().curve.BuildCurves();
    ParticleSystemRenderValues values;
    // These pointers lead into the vectors of input, which must neither be resized nor destroyed
    // while values is in use.
    values.colors = input.colors.data();
    values.sizes = input.sizes.data();
    for (auto _ : state)
    {
        system->CalculateRenderValues(input.particles, values);
        benchmark::DoNotOptimize(input.colors.data());
        benchmark::DoNotOptimize(input.sizes.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderParticles);
}
BENCHMARK(BM_CalculateRenderValues);

// The raw baseline: copy, byte product with one colour, size times the
// polynomial at the particle's age, in one bare loop.
void BM_BareRenderLoopBaseline(benchmark::State& state)
{
    RenderInput input;
    MinMaxCurve curve;
    curve.SetMinMaxState(kMinMaxCurve);
    SetThreeKeys(curve.GetMaxCurve());
    curve.BuildCurves();
    const PolynomialCurve polynomial = curve.GetMaxPolynomial();
    // Same colour as the gradient's maxColor in BM_CalculateRenderValues; change both together to
    // keep the comparison fair.
    const ColorRGBA32 tint(128, 200, 255, 128);
    const ParticleSystemParticles& particles = input.particles;
    for (auto _ : state)
    {
        for (int i = 0; i < kRenderParticles; ++i)
        {
            const std::size_t k = std::size_t(i);
            // The product goes to a separate array, so the tint does not build up over iterations.
            input.colors[k] = particles.color[k] * tint;
            const float age = (particles.startLifetime[k] - particles.lifetime[k]) / particles.startLifetime[k];
            const float value = polynomial.Evaluate(age);
            // Negative curve values give size 0.
            input.sizes[k] = particles.size[k] * (value > 0.0F ? value : 0.0F);
        }
        benchmark::DoNotOptimize(input.colors.data());
        benchmark::DoNotOptimize(input.sizes.data());
    }
    state.SetItemsProcessed(state.iterations() * kRenderParticles);
}
BENCHMARK(BM_BareRenderLoopBaseline);
} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
