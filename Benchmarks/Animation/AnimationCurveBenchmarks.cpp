// Curve evaluation per call: Evaluate and SampleClamped on a 60-key curve,
// stepped at 60 Hz and at random times, each with its cache hit rate. Beside
// them, in the same run, the raw baselines: the bare cubic of one precomputed
// segment, and a bisection plus Hermite evaluation without any cache.

#include "Runtime/Animation/AnimationCurve.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kKeyCount = 60;
// Keys every 0.5 s: a 29.5 s curve.
constexpr float kKeySpacing = 0.5F;
constexpr int kTimeCount = 4096;

AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < kKeyCount; ++i)
    {
        Keyframe key(float(i) * kKeySpacing, float((i * 7) % 11));
        key.inSlope = float(i % 3) - 1.0F;
        key.outSlope = key.inSlope;
        curve.AddKey(key);
    }
    return curve;
}

// Times of playback at 60 Hz across the key range, and random times in it.
std::vector<float> SteppedTimes()
{
    std::vector<float> times(kTimeCount);
    const float length = float(kKeyCount - 1) * kKeySpacing;
    for (int i = 0; i < kTimeCount; ++i)
        times[i] = Repeat(float(i) / 60.0F, length);
    return times;
}

std::vector<float> RandomTimes()
{
    std::mt19937 generator(80);
    std::uniform_real_distribution<float> distribution(0.0F, float(kKeyCount - 1) * kKeySpacing);
    std::vector<float> times(kTimeCount);
    for (float& t : times)
        t = distribution(generator);
    return times;
}

const std::vector<float>& Times(int kind)
{
    static const std::vector<float> stepped = SteppedTimes();
    static const std::vector<float> random = RandomTimes();
    return kind == 0 ? stepped : random;
}

const char* KindLabel(int kind)
{
    return kind == 0 ? "stepped 60 Hz" : "random";
}

// The share of calls a cache served, measured outside the timed loop.
template <class Call> double HitRate(const std::vector<float>& times, Call call)
{
    AnimationCurve curve = MakeCurve();
    int hits = 0;
    for (float t : times)
    {
        hits += call(curve, t) ? 1 : 0;
    }
    return double(hits) / double(times.size());
}

void ReportPerCall(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations());
    state.counters["ns_per_call"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// One of the two cached evaluations over the times of the kind in state.range(0).
template <bool Clamped> void CachedEvaluation(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const std::vector<float>& times = Times(kind);
    AnimationCurve curve = MakeCurve();
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Clamped ? curve.SampleClamped(times[i]) : curve.Evaluate(times[i]));
        i = (i + 1) & (kTimeCount - 1);
    }
    ReportPerCall(state);
    state.counters["hit_rate"] = HitRate(times,
                                         [](AnimationCurve& c, float t)
                                         {
                                             const bool hit =
                                                 (Clamped ? c.GetClampCache() : c.GetWrapCache()).Contains(t);
                                             Clamped ? c.SampleClamped(t) : c.Evaluate(t);
                                             return hit;
                                         });
    state.SetLabel(KindLabel(kind));
}

static void BM_Evaluate(benchmark::State& state)
{
    CachedEvaluation<false>(state);
}
BENCHMARK(BM_Evaluate)->Arg(0)->Arg(1);

static void BM_SampleClamped(benchmark::State& state)
{
    CachedEvaluation<true>(state);
}
BENCHMARK(BM_SampleClamped)->Arg(0)->Arg(1);

// Baseline: the cubic of one segment computed beforehand, nothing else.
static void BM_BareCubicOfOneSegment(benchmark::State& state)
{
    const std::vector<float>& times = Times(0);
    AnimationCurve curve = MakeCurve();
    CurveSegmentCacheTpl<float> segment;
    AnimationCurve::CalculateCacheData(curve.GetKey(10), curve.GetKey(11), segment.coefficients);
    segment.startTime = curve.GetKey(10).time;
    segment.endTime = curve.GetKey(11).time;
    std::size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(segment.Evaluate(times[i]));
        i = (i + 1) & (kTimeCount - 1);
    }
    ReportPerCall(state);
    state.SetLabel("baseline");
}
BENCHMARK(BM_BareCubicOfOneSegment);

// Baseline: every call bisects the keys and evaluates the Hermite form.
static void BM_BisectionAndHermiteUncached(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const std::vector<float>& times = Times(kind);
    AnimationCurve curve = MakeCurve();
    const Keyframe* keys = curve.GetKeys().data();
    const int count = curve.GetKeyCount();
    std::size_t i = 0;
    for (auto _ : state)
    {
        const float t = times[i];
        const Keyframe* upper =
            std::upper_bound(keys, keys + count, t, [](float time, const Keyframe& key) { return time < key.time; });
        const int rhs = std::min(int(upper - keys), count - 1);
        const int lhs = std::max(rhs - 1, 0);
        const float dx = keys[rhs].time - keys[lhs].time;
        const float s = dx != 0.0F ? (t - keys[lhs].time) / dx : 0.0F;
        benchmark::DoNotOptimize(
            HermiteValue(s, keys[lhs].value, keys[lhs].outSlope * dx, keys[rhs].inSlope * dx, keys[rhs].value));
        i = (i + 1) & (kTimeCount - 1);
    }
    ReportPerCall(state);
    state.SetLabel(std::string("baseline, ") + KindLabel(kind));
}
BENCHMARK(BM_BisectionAndHermiteUncached)->Arg(0)->Arg(1);

BENCHMARK_MAIN();
