// Sampling of an Animation component: layer weights, blending by type, the
// active-state table and its overflow, the bindings' life and the transform
// messages.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Animation/AnimationHierarchySupport.h"
#include "Tests/Animation/AnimationPlaybackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace AnimationTests;

// Checks how an Animation component turns clips into values on game objects. The first test hands
// bare states to the weight function; the others share a fixture with a root, a child bone and a
// probe component, where clips are listed, states are built from them and sampling writes the
// targets. Curves have to be filled in before the states are built, and their records must then
// stay in place, because bound states point straight at them. A weight row is a set of parallel
// vectors: entry i of each belongs to state i.
struct WeightCase
{
    const char* name;
    std::vector<int> layers;
    std::vector<float> weights;
    std::vector<UInt8> included;
    std::vector<float> expected;
};

// A layer takes its weight out of what the layers before it left, then the results are scaled to
// sum to 1. In the split row the first state takes 0.5, the third counts as a new layer and takes
// 0.5 of the remaining 0.5, so 0.5 and 0.25 over 0.75 give 2/3 and 1/3. In the merged row the two
// included states count as one layer and share equally. With nothing included the sum is 0 and the
// weights stay 0 instead of being divided by it.
TEST(AnimationWeights, LayersTakeTheirShareFirstAndTheResultIsNormalised)
{
    const WeightCase cases[] = {
        {"one state at full strength", {0}, {0.2F}, {1}, {1.0F}},
        {"one layer", {0, 0}, {1.0F, 3.0F}, {1, 1}, {0.25F, 0.75F}},
        {"upper layer half", {1, 0}, {0.5F, 1.0F}, {1, 1}, {0.5F, 0.5F}},
        {"upper layer whole", {1, 0}, {1.0F, 1.0F}, {1, 1}, {1.0F, 0.0F}},
        // An excluded state moves the previous layer: two layers merge...
        {"merged by an excluded state", {2, 1, 1}, {0.5F, 1.0F, 0.5F}, {1, 0, 1}, {0.5F, 0.0F, 0.5F}},
        // ... and one layer splits.
        {"split by an excluded state", {1, 0, 1}, {0.5F, 1.0F, 0.5F}, {1, 0, 1}, {2.0F / 3.0F, 0.0F, 1.0F / 3.0F}},
        {"nothing included", {0, 0}, {1.0F, 1.0F}, {0, 0}, {0.0F, 0.0F}},
    };
    for (const WeightCase& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Owns the states for the length of the row; the second vector only lends raw pointers in
        // the form CalculateWeights takes.
        std::vector<std::unique_ptr<AnimationState>> owned;
        std::vector<AnimationState*> states;
        for (std::size_t i = 0; i < row.layers.size(); ++i)
        {
            owned.push_back(std::make_unique<AnimationState>());
            owned.back()->SetLayer(row.layers[i]);
            owned.back()->SetWeight(row.weights[i]);
            states.push_back(owned.back().get());
        }
        // Starts at -1, a value no row expects, so an entry that CalculateWeights leaves unwritten
        // fails, including the excluded ones that must come back as 0.
        std::vector<float> weights(states.size(), -1.0F);
        Animation::CalculateWeights(states.data(), int(states.size()), row.included.data(), weights.data());
        for (std::size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], row.expected[i], 1e-6F) << i;
    }
}

// A quaternion holds the sine and cosine of half the angle, hence pi / 360 and not pi / 180: 90
// degrees gives half = 0.785 and y = w = 0.707.
Quaternionf RotationAboutY(float degrees)
{
    const float half = degrees * 3.14159265F / 360.0F;
    return Quaternionf(0.0F, std::sin(half), 0.0F, std::cos(half));
}

// Root carries both the Animation and the probe, so curves with an empty path reach the probe and
// curves with the path "Bone" reach the child. The clips belong to the fixture; the component
// merely refers to them.
class AnimationBlendingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to run first: the probe's class must be registered before AddComponent can create
        // one by its class id.
        InitializeAnimationTests();
        m_Notifications = ProduceForTest<NotificationManager>();
        SetGameManager(ManagerContext::kNotificationManager, m_Notifications.get());
        m_Manager = ProduceForTest<AnimationManager>();
        SetGameManager(ManagerContext::kAnimationManager, m_Manager.get());
        m_Root = &MakeAnimatedGameObject("Animated", nullptr);
        m_Bone = &MakeAnimatedGameObject("Bone", m_Root);
        std::string error;
        m_Animation = static_cast<Animation*>(AddComponent(*m_Root, kClassIDAnimation, nullptr, &error));
        m_Probe =
            static_cast<AnimatedProbe*>(AddComponent(*m_Root, AnimatedProbe::GetClassIDStatic(), nullptr, &error));
    }
    void TearDown() override
    {
        // The hierarchy goes while both managers are still installed, and the managers are then
        // withdrawn in the reverse order of SetUp. The handles release the managers and clips
        // later, with the fixture itself, so the component never outlives its clips.
        DestroyGameObjectHierarchy(*m_Root);
        SetGameManager(ManagerContext::kAnimationManager, nullptr);
        SetGameManager(ManagerContext::kNotificationManager, nullptr);
    }

    // A looping clip of range 0 .. 1 named name, listed on the component.
    AnimationClip& AddClip(const char* name)
    {
        m_Clips.push_back(MakeClip());
        // Refers to the clip and not to its handle, so it stays good when a later AddClip makes
        // m_Clips grow.
        AnimationClip& clip = *m_Clips.back();
        clip.SetName(name);
        clip.SetWrapMode(2);
        return clip;
    }
    // Lists the clips, builds the states and plays each at the weight.
    void Play(std::initializer_list<float> weights)
    {
        for (auto& clip : m_Clips)
        {
            // The curves must be complete by now: the after-load step and the building of the
            // states both work on the finished clip.
            clip->AfterLoad(kAfterLoadDefault);
            m_Animation->GetClips().push_back(PPtr<AnimationClip>(clip.get()));
        }
        m_Animation->BuildAnimationStates();
        // Weights are handed out in the order of the state list, which follows the order of the
        // AddClip calls. The iterator is not checked against its end, so a caller passes one
        // weight for each clip.
        auto weight = weights.begin();
        for (AnimationState* state : m_Animation->GetStates())
        {
            state->SetEnabled(true);
            state->SetWeight(*weight++);
        }
    }
    Transform& BoneTransform() { return *m_Bone->QueryTransform(); }

    ObjectHandle<NotificationManager> m_Notifications;
    ObjectHandle<AnimationManager> m_Manager;
    Orvex::GameObject* m_Root = nullptr;
    Orvex::GameObject* m_Bone = nullptr;
    Animation* m_Animation = nullptr;
    AnimatedProbe* m_Probe = nullptr;
    std::vector<ObjectHandle<AnimationClip>> m_Clips;
};

// Both keys of a curve hold the same value, so the sampled result depends on the weights and not
// on the time.
TEST_F(AnimationBlendingTest, StatesBlendByWeightAndCurvesPresentInOneStateTakeItsValue)
{
    AnimationClip& walk = AddClip("walk");
    AddVector3Curve(walk.GetPositionCurves(), "Bone", {{0.0F, Vector3f(4, 0, 0)}, {1.0F, Vector3f(4, 0, 0)}});
    AddVector3Curve(walk.GetScaleCurves(), "Bone", {{0.0F, Vector3f(2, 2, 2)}, {1.0F, Vector3f(2, 2, 2)}});
    AnimationClip& run = AddClip("run");
    AddVector3Curve(run.GetPositionCurves(), "Bone", {{0.0F, Vector3f(0, 8, 0)}, {1.0F, Vector3f(0, 8, 0)}});
    Play({1.0F, 3.0F});
    m_Animation->Sample();
    // Weights 1 and 3 become 0.25 and 0.75, so x is 4 * 0.25 = 1 and y is 8 * 0.75 = 6.
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(1, 6, 0));
    // Scale is only in walk: walk's value alone.
    EXPECT_EQ(BoneTransform().GetLocalScale(), Vector3f(2, 2, 2));
    // One state of weight 0.2 plays at full strength.
    m_Animation->GetStates()[1]->SetEnabled(false);
    m_Animation->GetStates()[0]->SetWeight(0.2F);
    m_Animation->Sample();
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(4, 0, 0));
}

// A quaternion and its negation are the same rotation, so a blend has to bring both inputs to one
// sign before adding them. Here left is about (y 0.996, w 0.087) and right is stored as (y -0.996,
// w 0.087). With right negated the w parts cancel and y remains, which is 180 degrees; added as
// stored, the y parts would cancel and leave no rotation at all.
TEST_F(AnimationBlendingTest, RotationsOnOppositeHemispheresBlendTheShortWay)
{
    AnimationClip& left = AddClip("left");
    AddRotationCurve(left, "Bone", {{0.0F, RotationAboutY(170.0F)}, {1.0F, RotationAboutY(170.0F)}});
    AnimationClip& right = AddClip("right");
    // 190 degrees, written on the other hemisphere.
    const Quaternionf q = RotationAboutY(190.0F);
    AddRotationCurve(right, "Bone",
                     {{0.0F, Quaternionf(-q.x, -q.y, -q.z, -q.w)}, {1.0F, Quaternionf(-q.x, -q.y, -q.z, -q.w)}});
    Play({1.0F, 1.0F});
    m_Animation->Sample();
    const Quaternionf blended = BoneTransform().GetLocalRotation();
    // Either sign of y stands for the same half turn, so only its size is compared.
    EXPECT_NEAR(std::fabs(blended.y), 1.0F, 1e-5F);
    EXPECT_NEAR(blended.w, 0.0F, 1e-5F);
}

// The limit is exclusive and works on the absolute value: 0.001 is still false, while 0.0011 and
// -0.0011 are both true.
TEST_F(AnimationBlendingTest, BoolFieldsAreTrueBeyondAThousandthAndFieldOwnersGetAfterLoad)
{
    const struct
    {
        float value;
        bool lit;
    } cases[] = {{0.001F, false}, {0.0011F, true}, {-0.0011F, true}, {0.0F, false}};
    AnimationClip& clip = AddClip("light");
    AddFloatCurve(clip, "", AnimatedProbe::GetClassIDStatic(), "m_Lit", {{0.0F, 0.0F}, {1.0F, 0.0F}});
    AddFloatCurve(clip, "", AnimatedProbe::GetClassIDStatic(), "m_Level", {{0.0F, 3.0F}, {1.0F, 3.0F}});
    // Taken after both curves are added, because adding the second can move the first within the
    // clip's list.
    FloatCurve& lit = clip.GetFloatCurves()[0];
    Play({1.0F});
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.value);
        // The keys are replaced inside the curve that is already bound, so the next Sample sees
        // them without new states or bindings.
        SetKeys(lit.curve, {{0.0F, row.value}, {1.0F, row.value}});
        // Starts from the opposite of the expected value, so a Sample that fails to write the
        // field cannot pass.
        m_Probe->m_Lit = !row.lit;
        m_Probe->afterLoads.clear();
        m_Animation->Sample();
        EXPECT_EQ(m_Probe->m_Lit, row.lit);
        EXPECT_FLOAT_EQ(m_Probe->m_Level, 3.0F);
        // One target: once, after every curve.
        EXPECT_EQ(m_Probe->afterLoads, std::vector<int>{0});
    }
}

// The active-state table holds 32 states, and the length of the list decides, not the number of
// enabled states: 32 playing plus 1 idle overflows just as 33 playing does. Either way the blend
// must give the pose that the playing states share.
TEST_F(AnimationBlendingTest, MoreThanThirtyTwoStatesInTheListBlendOverAllStates)
{
    const struct
    {
        int playing;
        int idle;
        bool overflow;
    } cases[] = {{33, 0, true}, {32, 1, true}, {32, 0, false}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.playing + row.idle);
        // Keeps the pointers in creation order, so the clean-up does not depend on the order the
        // list has after sampling. 40 entries are enough for the largest row, 33.
        AnimationState* states[40];
        // The idle state's name sorts after the playing ones.
        ObjectHandle<AnimationClip> clips[2] = {MakeClip(), MakeClip()};
        clips[0]->SetName("pose");
        clips[1]->SetName("idle");
        for (auto& clip : clips)
        {
            AddVector3Curve(clip->GetPositionCurves(), "Bone", {{0.0F, Vector3f(1, 2, 3)}, {1.0F, Vector3f(1, 2, 3)}});
            clip->AfterLoad(kAfterLoadDefault);
        }
        m_Animation->GetClips().clear();
        for (int i = 0; i < row.playing + row.idle; ++i)
            m_Animation->GetClips().push_back(PPtr<AnimationClip>(clips[i < row.playing ? 0 : 1].get()));
        // Empties the list before building, so that the states made for this row are the only ones
        // in it.
        m_Animation->GetStates().clear();
        m_Animation->BuildAnimationStates();
        for (int i = 0; i < row.playing + row.idle; ++i)
        {
            states[i] = m_Animation->GetStates()[std::size_t(i)];
            states[i]->SetEnabled(i < row.playing);
            states[i]->SetWeight(1.0F);
        }
        // Clears what the previous row wrote; without it a Sample that does nothing would still
        // find the expected position.
        BoneTransform().SetLocalPosition(Vector3f(0, 0, 0));
        m_Animation->Sample();
        const Vector3f position = BoneTransform().GetLocalPosition();
        // A tolerance is needed because the position is a sum of 32 or 33 weighted terms, and a
        // share such as 1/33 has no exact float.
        EXPECT_NEAR(position.x, 1.0F, 1e-5F);
        EXPECT_NEAR(position.y, 2.0F, 1e-5F);
        EXPECT_NEAR(position.z, 3.0F, 1e-5F);
        EXPECT_EQ(m_Animation->GetStateCount(), row.playing + row.idle);
        // Both clips move the same attribute of the same bone, so the states share one binding
        // however many there are. In the row without overflow all 32 bits of its mask are set, one
        // for each state.
        ASSERT_EQ(m_Animation->GetBoundCurves().size(), 1u);
        // The masks are only built for a table that did not overflow.
        EXPECT_EQ(m_Animation->GetBoundCurves()[0].stateMask, row.overflow ? 0u : 0xFFFFFFFFu);
        // The row deletes its own states, while the clips they were built from are still alive,
        // and then empties the list so that no deleted pointer stays in it.
        for (int i = 0; i < row.playing + row.idle; ++i)
            delete states[i];
        m_Animation->GetStates().clear();
    }
}

TEST_F(AnimationBlendingTest, AStateThatEndsLeavesItsLastFrameAndSampleNeverBuildsStates)
{
    AnimationTestTime time;
    AnimationClip& walk = AddClip("walk");
    // Replaces the looping mode from AddClip, since a looping clip would never reach an end.
    walk.SetWrapMode(1);
    AddVector3Curve(walk.GetPositionCurves(), "Bone", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(3, 0, 0)}});
    walk.AfterLoad(kAfterLoadDefault);
    m_Animation->GetClips().push_back(PPtr<AnimationClip>(&walk));
    // The clip is listed but no state exists yet, so Sample has nothing to play and must leave
    // both the count and the bone at zero.
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetStateCount(), 0);
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(0, 0, 0));

    m_Animation->Play("walk", 0);
    m_Animation->UpdateAnimation(time.Now() + 0.5);
    // Half a second is the middle of the only segment, from 0 to 3, which gives 1.5.
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(1.5F, 0, 0));
    // This update jumps from 0.5 past the clip's end at 1. The state stops in the same call, yet
    // its last key must still be written, or the bone would stay at 1.5.
    m_Animation->UpdateAnimation(time.Now() + 1.7);
    EXPECT_FALSE(m_Animation->IsPlaying());
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(3, 0, 0));
}

// A slot stands for one target attribute and each state keeps an array with one curve pointer per
// slot. Both clips turn the bone, so slot 0 has a curve in both states; only run moves it, so slot
// 1 is null for walk.
TEST_F(AnimationBlendingTest, ClipsSharingAPathShareASlotAndEachStatePointsAtItsOwnCurve)
{
    AnimationClip& walk = AddClip("walk");
    QuaternionCurve& walkTurn =
        AddRotationCurve(walk, "Bone", {{0.0F, Quaternionf::identity}, {1.0F, Quaternionf::identity}});
    AnimationClip& run = AddClip("run");
    AddVector3Curve(run.GetPositionCurves(), "Bone", {{0.0F, Vector3f(1, 0, 0)}, {1.0F, Vector3f(1, 0, 0)}});
    QuaternionCurve& runTurn =
        AddRotationCurve(run, "Bone", {{0.0F, Quaternionf::identity}, {1.0F, Quaternionf::identity}});
    // A float curve naming a pose attribute shares the position's key but
    // never fills its slot.
    AddFloatCurve(run, "Bone", kClassIDTransform, "m_LocalPosition", {{0.0F, 5.0F}, {1.0F, 5.0F}});
    Play({1.0F, 1.0F});
    m_Animation->Sample();
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 2u);
    AnimationState* walkState = m_Animation->FindState("walk");
    AnimationState* runState = m_Animation->FindState("run");
    // Addresses are compared, not values: a state points at the record inside its own clip, so the
    // two equal curves still count as different.
    EXPECT_EQ(walkState->GetCurves()[0], &walkTurn.curve);
    EXPECT_EQ(runState->GetCurves()[0], &runTurn.curve);
    EXPECT_EQ(walkState->GetCurves()[1], nullptr);
    EXPECT_EQ(runState->GetCurves()[1], &run.GetPositionCurves()[0].curve);
    // An x of 5 would mean that the float curve had been taken for the position.
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(1, 0, 0));
    // The bone is listed once although two of its attributes are bound.
    EXPECT_EQ(m_Animation->GetTopAnimatedTransforms(), AnimationBinder::Transforms{&BoneTransform()});
}

// A path that finds no object is left out of the table without an error. Adding the object later
// changes nothing by itself, because Sample reuses the bindings it has until the rebuild flag is
// set.
TEST_F(AnimationBlendingTest, AMissingChildStaysUnboundUntilTheBindingsAreRebuilt)
{
    AnimationClip& clip = AddClip("reach");
    AddVector3Curve(clip.GetPositionCurves(), "Bone/Hand", {{0.0F, Vector3f(0, 1, 0)}, {1.0F, Vector3f(0, 1, 0)}});
    Play({1.0F});
    m_Animation->Sample();
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
    Orvex::GameObject& hand = MakeAnimatedGameObject("Hand", m_Bone);
    m_Animation->Sample();
    EXPECT_EQ(hand.QueryTransform()->GetLocalPosition(), Vector3f(0, 0, 0));
    // The flag is added to the present ones, so that other pending work is not lost.
    m_Animation->SetDirtyFlags(m_Animation->GetDirtyFlags() | Animation::kRebuildBindings);
    m_Animation->Sample();
    EXPECT_EQ(hand.QueryTransform()->GetLocalPosition(), Vector3f(0, 1, 0));
}

TEST_F(AnimationBlendingTest, ADestroyedTargetEmptiesTheBindingsAndTheRestBindAgain)
{
    AnimationClip& clip = AddClip("glow");
    AddFloatCurve(clip, "", AnimatedProbe::GetClassIDStatic(), "m_Level", {{0.0F, 2.0F}, {1.0F, 2.0F}});
    AddVector3Curve(clip.GetPositionCurves(), "Bone", {{0.0F, Vector3f(0, 0, 7)}, {1.0F, Vector3f(0, 0, 7)}});
    Play({1.0F});
    m_Animation->Sample();
    ASSERT_EQ(m_Animation->GetBoundCurves().size(), 2u);
    // The loss of one target empties the whole table, the bone's binding included, and asks for a
    // rebuild. m_Probe dangles from here on and must not be used again in this test.
    DestroyObjectImmediate(m_Probe, false);
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
    EXPECT_NE(m_Animation->GetDirtyFlags() & Animation::kRebuildBindings, 0);
    // Moves the bone away from the animated value, so that z = 7 can only come from the new
    // binding.
    BoneTransform().SetLocalPosition(Vector3f(0, 0, 0));
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 1u);
    EXPECT_EQ(BoneTransform().GetLocalPosition(), Vector3f(0, 0, 7));
    // Deactivation drops the bindings as well.
    m_Root->Deactivate(Orvex::kNormalDeactivate);
    EXPECT_TRUE(m_Animation->GetBoundCurves().empty());
}

// Three curves on two transforms lead to one message at the root, whose mask joins the bits of
// what is bound. The masks are 10, and 26 when physics animation adds 16.
TEST_F(AnimationBlendingTest, TopTransformsAreToldOnceWithTheBoundAttributes)
{
    const struct
    {
        bool animatePhysics;
        int mask;
    } cases[] = {{false, 2 | 8}, {true, 2 | 8 | 16}};
    AnimationClip& clip = AddClip("turn");
    AddRotationCurve(clip, "", {{0.0F, Quaternionf::identity}, {1.0F, RotationAboutY(90.0F)}});
    AddRotationCurve(clip, "Bone", {{0.0F, Quaternionf::identity}, {1.0F, RotationAboutY(90.0F)}});
    AddVector3Curve(clip.GetScaleCurves(), "", {{0.0F, Vector3f(1, 1, 1)}, {1.0F, Vector3f(2, 2, 2)}});
    Play({1.0F});
    for (const auto& row : cases)
    {
        m_Animation->SetAnimatePhysics(row.animatePhysics);
        m_Probe->transformChanges.clear();
        m_Animation->Sample();
        // The braces make a vector with the mask as its single element, so a second message fails
        // the comparison as surely as a wrong mask.
        EXPECT_EQ(m_Probe->transformChanges, std::vector<int>{row.mask});
    }
}

// A material curve names the object that has the renderer. Without a prefix it drives material 0,
// and "[1]." selects the material at index 1. Sampling gives the renderer copies of its own, so
// the shared material keeps its values.
TEST_F(AnimationBlendingTest, MaterialCurvesReachTheRenderersOwnMaterialsByIndex)
{
    std::string error;
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Bone, kClassIDMeshRenderer, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error;
    const FastPropertyName color("_Color");
    ObjectHandle<Orvex::Material> shared(Orvex::Material::CreateMaterial(nullptr, 0));
    // Every channel starts at 1, so one that no curve drives can be told from the animated 0.25
    // and 0.5.
    shared->GetSavedProperties().m_Colors[color] = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(shared.get(), 0);
    renderer->SetMaterial(shared.get(), 1);
    AnimationClip& clip = AddClip("fade");
    AddFloatCurve(clip, "Bone", kClassIDMaterial, "_Color.a", {{0.0F, 0.25F}, {1.0F, 0.25F}});
    AddFloatCurve(clip, "Bone", kClassIDMaterial, "[1]._Color.g", {{0.0F, 0.5F}, {1.0F, 0.5F}});
    // Past the material count: bound, but nothing is written.
    AddFloatCurve(clip, "Bone", kClassIDMaterial, "[2]._Color.b", {{0.0F, 0.0F}, {1.0F, 0.0F}});
    Play({1.0F});
    m_Animation->Sample();
    EXPECT_EQ(m_Animation->GetBoundCurves().size(), 3u);
    Orvex::Material* first = renderer->GetMaterial(0);
    Orvex::Material* second = renderer->GetMaterial(1);
    // Both slots started with the same shared material, so these checks stop the test before it
    // reads values that could belong to the shared one.
    ASSERT_NE(first, shared.get());
    ASSERT_NE(second, shared.get());
    EXPECT_FLOAT_EQ(first->GetSavedProperties().m_Colors[color].a, 0.25F);
    EXPECT_FLOAT_EQ(first->GetSavedProperties().m_Colors[color].g, 1.0F);
    EXPECT_FLOAT_EQ(second->GetSavedProperties().m_Colors[color].g, 0.5F);
    EXPECT_FLOAT_EQ(second->GetSavedProperties().m_Colors[color].a, 1.0F);
    EXPECT_FLOAT_EQ(shared->GetSavedProperties().m_Colors[color].a, 1.0F);
}
} // namespace
