// Reading a compressed clip: decompressing 60 rotation curves of 300 keys
// each, in keys per second, beside the raw baseline of the same run: the bare
// unpacking of the same packed vectors (times, rotations, slopes) into flat
// buffers. Binding: BindCurves for 60 paths with four curves each (rotation,
// position, scale and a float field), beside the same number of bare
// FindRelativeTransformWithPath calls.

#include "Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Tests/Animation/AnimationHierarchySupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Each iteration covers 60 * 300 = 18,000 keys in both clip reading benchmarks, so their rates
// compare directly.
constexpr int kCurveCount = 60;
constexpr int kKeysPerCurve = 300;
constexpr int kPathCount = 60;

// Builds the curves in a temporary clip, has the clip compress them into a separate result, and
// destroys the clip before returning that result.
AnimationClip::CompressedQuaternionCurves MakeCompressedCurves()
{
    // Must come before the first Object::Produce. Either reading benchmark may be the first to
    // run, and repeated calls do nothing.
    InitializeAnimationBenchmarksOnce();
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    for (int c = 0; c < kCurveCount; ++c)
    {
        clip->GetRotationCurves().emplace_back();
        QuaternionCurve& curve = clip->GetRotationCurves().back();
        curve.path = "Bone" + std::to_string(c);
        std::vector<KeyframeTpl<Quaternionf>> keys;
        for (int k = 0; k < kKeysPerCurve; ++k)
        {
            // Adding c shifts the phase, so no two curves hold the same keys: key 0 of curve 5 has
            // angle 0.05, key 0 of curve 6 has 0.06. Sine and cosine of one angle keep every
            // quaternion at unit length.
            const float angle = 0.01F * float(k + c);
            KeyframeTpl<Quaternionf> key(float(k) / 30.0F, Quaternionf(std::sin(angle), 0.0F, 0.0F, std::cos(angle)));
            // The slope is the value differentiated by the angle: at angle 0 the value is (0, 0,
            // 0, 1) and the slope (1, 0, 0, 0). In and out slopes are equal, so no key has a
            // tangent break.
            key.inSlope = key.outSlope = Quaternionf(std::cos(angle), 0.0F, 0.0F, -std::sin(angle));
            keys.push_back(key);
        }
        curve.curve.Assign(keys.data(), keys.data() + keys.size());
    }
    AnimationClip::CompressedQuaternionCurves compressed;
    clip->CompressRotationCurves(compressed);
    DestroySingleObject(clip);
    return compressed;
}

const AnimationClip::CompressedQuaternionCurves& CompressedCurves()
{
    // Built on the first call and kept for the process, so both reading benchmarks work on
    // identical packed data. They call this before their timed loops, which keeps the build out of
    // the measurement.
    static const AnimationClip::CompressedQuaternionCurves curves = MakeCompressedCurves();
    return curves;
}

void ReportKeys(benchmark::State& state)
{
    // One iteration counts as 18,000 items, not one.
    state.SetItemsProcessed(state.iterations() * kCurveCount * kKeysPerCurve);
    // kIsRate makes the library divide the total by the elapsed time, so the counter holds the key
    // total here and not a rate.
    state.counters["keys_per_second"] =
        benchmark::Counter(double(state.iterations()) * kCurveCount * kKeysPerCurve, benchmark::Counter::kIsRate);
}
} // namespace

void DecompressClip(benchmark::State& state)
{
    const AnimationClip::CompressedQuaternionCurves& compressed = CompressedCurves();
    // One clip receives the result of every iteration; creating and destroying it stays outside
    // the timing.
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    for (auto _ : state)
    {
        clip->DecompressRotationCurves(compressed);
        benchmark::DoNotOptimize(clip->GetRotationCurves().data());
    }
    DestroySingleObject(clip);
    ReportKeys(state);
}
BENCHMARK(DecompressClip);

// Baseline: the same vectors unpacked into flat buffers, nothing else.
void BareUnpacking(benchmark::State& state)
{
    const AnimationClip::CompressedQuaternionCurves& compressed = CompressedCurves();
    // The buffers hold one curve and each of the 60 curves overwrites them. The unpack calls get a
    // bare pointer without a size, so these lengths must cover the longest curve.
    std::vector<UInt32> times(kKeysPerCurve);
    std::vector<Quaternionf> values(kKeysPerCurve);
    // Eight floats per key leave room for an in and an out slope of four components each, 2,400 in
    // all.
    std::vector<float> slopes(8 * kKeysPerCurve);
    for (auto _ : state)
    {
        for (const CompressedAnimationCurve& curve : compressed)
        {
            curve.m_Times.UnpackInts(times.data());
            curve.m_Values.UnpackQuats(values.data());
            curve.m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
        }
        benchmark::DoNotOptimize(slopes.data());
    }
    ReportKeys(state);
}
BENCHMARK(BareUnpacking);

namespace
{
// A root with kPathCount children, each with one child: paths "Limb<i>/Tip".
struct BindingScene
{
    // Also the mark that the scene is built: Scene() fills it only while this is null.
    Orvex::GameObject* root = nullptr;
    std::vector<std::string> paths;
};

// Builds the hierarchy on the first call and returns the same one afterwards. Neither binding
// benchmark destroys it, since the other may still need it.
BindingScene& Scene()
{
    static BindingScene scene;
    if (scene.root != nullptr)
        return scene;
    InitializeAnimationBenchmarksOnce();
    scene.root = &AnimationTests::MakeAnimatedGameObject("Root", nullptr);
    for (int i = 0; i < kPathCount; ++i)
    {
        Orvex::GameObject& limb = AnimationTests::MakeAnimatedGameObject("Limb" + std::to_string(i), scene.root);
        AnimationTests::MakeAnimatedGameObject("Tip", &limb);
        // Must match the names given above. Paths are relative to the root and so leave out
        // "Root"; i = 7 gives "Limb7/Tip".
        scene.paths.push_back("Limb" + std::to_string(i) + "/Tip");
    }
    return scene;
}
} // namespace

// Fills the clip once, then times building the key table together with binding it, 60 * 4 = 240
// curves per iteration.
void BindFourCurvesPerPath(benchmark::State& state)
{
    BindingScene& scene = Scene();
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
    for (const std::string& path : scene.paths)
    {
        clip->GetRotationCurves().emplace_back();
        clip->GetRotationCurves().back().path = path;
        clip->GetPositionCurves().emplace_back();
        clip->GetPositionCurves().back().path = path;
        clip->GetScaleCurves().emplace_back();
        clip->GetScaleCurves().back().path = path;
        clip->GetFloatCurves().emplace_back();
        clip->GetFloatCurves().back().path = path;
        // A float curve names its target by class and attribute; the other three kinds need only a
        // path here.
        clip->GetFloatCurves().back().classID = kClassIDTransform;
        clip->GetFloatCurves().back().attribute = "m_LocalPosition.x";
    }
    Transform& root = *scene.root->QueryTransform();
    AnimationBinder& binder = GetAnimationBinder();
    // These outputs live outside the loop and are handed to every BindCurves call again, while the
    // key table starts empty each time.
    AnimationBinder::BoundCurves bound;
    AnimationBinder::MaterialBindings materials;
    AnimationBinder::Transforms tops;
    int changeMask = 0;
    for (auto _ : state)
    {
        CurveBindingKeyTable table;
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            table.Insert(MakeCurveBindingKey(curve));
        // Position and scale curves share the type Vector3Curve, so separately named key functions
        // tell them apart, not an overload.
        for (Vector3Curve& curve : clip->GetPositionCurves())
            table.Insert(MakePositionCurveBindingKey(curve));
        for (Vector3Curve& curve : clip->GetScaleCurves())
            table.Insert(MakeScaleCurveBindingKey(curve));
        for (FloatCurve& curve : clip->GetFloatCurves())
            table.Insert(MakeCurveBindingKey(curve));
        binder.BindCurves(table, root, bound, materials, tops, changeMask);
        benchmark::DoNotOptimize(bound.data());
    }
    DestroySingleObject(clip);
    state.SetItemsProcessed(state.iterations() * kPathCount * 4);
}
BENCHMARK(BindFourCurvesPerPath);

// Baseline: one path lookup per curve, nothing else.
void BarePathLookups(benchmark::State& state)
{
    BindingScene& scene = Scene();
    Transform& root = *scene.root->QueryTransform();
    for (auto _ : state)
    {
        // Four passes over 60 paths give 240 lookups, the item count of the binding benchmark.
        // Repeating the whole list keeps equal paths from being looked up back to back.
        for (int repeat = 0; repeat < 4; ++repeat)
            for (const std::string& path : scene.paths)
                benchmark::DoNotOptimize(root.FindRelativeTransformWithPath(path.c_str()));
    }
    state.SetItemsProcessed(state.iterations() * kPathCount * 4);
}
BENCHMARK(BarePathLookups);
