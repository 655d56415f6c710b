// The animation update of 100 characters, each with 60 bones and three
// blending states whose clips hold a rotation and a position curve of 30 keys
// per bone, in time per frame; beside the raw baseline of the same run: a bare
// loop that evaluates the same curves with SampleClamped and writes the
// weighted sums into plain arrays (no binding, masks or transform messages).

#include "Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "PlatformDependent/iPhonePlayer/PlatformClock.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Animation/AnimationHierarchySupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// Builds a set of synthetic clips and times two ways of posing a crowd with them. The engine side
// makes a TimeManager, an AnimationManager and the character hierarchies, then steps a hand-driven
// clock and lets the managers update. The baseline reads the curves straight from its clips and
// blends them by hand. Both sides take their clips from MakeCharacterClips, so a change to the
// keys or the counts reaches both, and both count characters as items. Setup and teardown stay
// outside the timed loops.
constexpr int kCharacters = 100;
constexpr int kBones = 60;
constexpr int kStates = 3;
constexpr int kKeys = 30;

// Gives one spelling of a bone's name to both the child objects and the curve paths. The bones
// hang directly under the root, so the bare name, such as Bone7, is the whole path; with two
// spellings the curves would name no existing child.
std::string BoneName(int bone)
{
    return "Bone" + std::to_string(bone);
}

// Clip c: every bone turns about y and moves along x over 30 keys, 1 s long.
std::vector<AnimationClip*> MakeCharacterClips()
{
    std::vector<AnimationClip*> clips;
    for (int c = 0; c < kStates; ++c)
    {
        auto* clip = static_cast<AnimationClip*>(
            Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
        clip->SetName(("move" + std::to_string(c)).c_str());
        clip->SetWrapMode(2);
        for (int bone = 0; bone < kBones; ++bone)
        {
            std::vector<KeyframeTpl<Quaternionf>> rotations;
            std::vector<KeyframeTpl<Vector3f>> positions;
            for (int key = 0; key < kKeys; ++key)
            {
                // Dividing by kKeys - 1 puts the first key at 0 and the last at exactly 1, so
                // kKeys must be at least 2.
                const float t = float(key) / float(kKeys - 1);
                // Clips turn at different rates and bones start at different angles: in clip 2,
                // bone 10 goes from 0.1 to 3.1 radians.
                const float angle = t * float(c + 1) + float(bone) * 0.01F;
                rotations.emplace_back(t, Quaternionf(0.0F, std::sin(angle * 0.5F), 0.0F, std::cos(angle * 0.5F)));
                positions.emplace_back(t, Vector3f(t * float(c + 1), float(bone), 0.0F));
            }
            clip->GetRotationCurves().emplace_back();
            clip->GetRotationCurves().back().path = BoneName(bone);
            clip->GetRotationCurves().back().curve.Assign(rotations.data(), rotations.data() + rotations.size());
            clip->GetPositionCurves().emplace_back();
            clip->GetPositionCurves().back().path = BoneName(bone);
            clip->GetPositionCurves().back().curve.Assign(positions.data(), positions.data() + positions.size());
        }
        // Comes after the curves of all the bones are in, so the clip's load step meets the
        // complete data.
        clip->AfterLoad(kAfterLoadDefault);
        clips.push_back(clip);
    }
    return clips;
}

void BM_AnimationSampleCharacters(benchmark::State& run)
{
    InitializeAnimationBenchmarksOnce();
    // Declared before the scope that takes it, so the scope ends first when the function returns.
    ManualPlatformClock clock;
    ScopedPlatformClock clockScope(clock);
    clock.SetStopped(true);
    auto* time =
        static_cast<TimeManager*>(Object::Produce(kClassIDTimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    time->AfterLoad(kAfterLoadDefault);
    time->SetMaximumDeltaTime(1000.0F);
    SetGameManager(ManagerContext::kTimeManager, time);
    auto* manager = static_cast<AnimationManager*>(
        Object::Produce(kClassIDAnimationManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManager(ManagerContext::kAnimationManager, manager);

    std::vector<AnimationClip*> clips = MakeCharacterClips();
    std::vector<Orvex::GameObject*> characters;
    for (int i = 0; i < kCharacters; ++i)
    {
        Orvex::GameObject& root = AnimationTests::MakeAnimatedGameObject("Character", nullptr);
        for (int bone = 0; bone < kBones; ++bone)
            AnimationTests::MakeAnimatedGameObject(BoneName(bone), &root);
        std::string error;
        auto* animation = static_cast<Animation*>(AddComponent(root, kClassIDAnimation, nullptr, &error));
        for (AnimationClip* clip : clips)
            animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        // The clips go into the list before the states are built; the loop below then gives each
        // state full weight, so that no clip drops out of the blend.
        animation->BuildAnimationStates();
        for (AnimationState* state : animation->GetStates())
        {
            state->SetEnabled(true);
            state->SetWeight(1.0F);
        }
        characters.push_back(&root);
    }
    for (auto _ : run)
    {
        // The clock moves first, then the TimeManager, then the AnimationManager, so the animation
        // runs on the new time. The step is 1/60 s however long the iteration really takes.
        clock.Advance(1.0 / 60.0);
        time->Update();
        manager->Update();
    }
    run.SetItemsProcessed(run.iterations() * kCharacters);
    // Characters go first, while the managers and the clips their components refer to still exist.
    // Each manager leaves its context slot before it is destroyed, so the slot keeps no dangling
    // pointer.
    for (Orvex::GameObject* character : characters)
        DestroyGameObjectHierarchy(*character);
    SetGameManager(ManagerContext::kAnimationManager, nullptr);
    DestroySingleObject(manager);
    SetGameManager(ManagerContext::kTimeManager, nullptr);
    DestroySingleObject(time);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
BENCHMARK(BM_AnimationSampleCharacters)->Unit(benchmark::kMicrosecond);

// The same curve evaluation and weighted sums into plain pose arrays.
void BM_AnimationSampleCharactersBaseline(benchmark::State& run)
{
    InitializeAnimationBenchmarksOnce();
    std::vector<AnimationClip*> clips = MakeCharacterClips();
    std::vector<Quaternionf> rotations(std::size_t(kCharacters * kBones));
    std::vector<Vector3f> positions(std::size_t(kCharacters * kBones));
    // Equal weights that add up to 1, so the summed position needs no division afterwards.
    const float weight = 1.0F / float(kStates);
    float now = 0.0F;
    for (auto _ : run)
    {
        now += 1.0F / 60.0F;
        // Keeps the fraction only, which loops the 1 s clips: 2.25 s is sampled at 0.25.
        const float wrapped = now - std::floor(now);
        for (int character = 0; character < kCharacters; ++character)
        {
            for (int bone = 0; bone < kBones; ++bone)
            {
                Quaternionf rotation(0.0F, 0.0F, 0.0F, 0.0F);
                Vector3f position(0.0F, 0.0F, 0.0F);
                for (AnimationClip* clip : clips)
                {
                    const Quaternionf q = clip->GetRotationCurves()[std::size_t(bone)].curve.SampleClamped(wrapped);
                    // q and -q are the same rotation, so a sample that points away from the sum is
                    // subtracted; added, it would cancel part of it. The first clip meets a zero
                    // sum, whose dot product is 0, and goes in with the plain weight.
                    rotation += q * (Dot(rotation, q) < 0.0F ? -weight : weight);
                    position += clip->GetPositionCurves()[std::size_t(bone)].curve.SampleClamped(wrapped) * weight;
                }
                // A weighted sum of differing unit quaternions is shorter than 1, hence the
                // normalising. Slots run character by character: character 2, bone 5 lands at 125.
                rotations[std::size_t(character * kBones + bone)] = NormalizeSafeQuaternion(rotation);
                positions[std::size_t(character * kBones + bone)] = position;
            }
        }
        // Marks the pose arrays as used, so the compiler cannot drop the loops that fill them.
        benchmark::DoNotOptimize(rotations.data());
        benchmark::DoNotOptimize(positions.data());
    }
    run.SetItemsProcessed(run.iterations() * kCharacters);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
BENCHMARK(BM_AnimationSampleCharactersBaseline)->Unit(benchmark::kMicrosecond);
} // namespace
