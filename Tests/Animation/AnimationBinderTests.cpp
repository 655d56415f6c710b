/*
 * Follows animation curves from their names to the fields they write. A curve is turned into a
 * key, a table gives equal keys one slot, and the binder resolves a slot to an object, a pointer
 * and a type word, or drops it when there is no target. The tests take the stages one by one
 * (hash, table, single attribute, whole table, time wrapping) and end with a clip sampled onto a
 * small hierarchy, where all of them work together.
 */
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationWrapTime.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Animation/AnimationClipTestSupport.h"
#include "Tests/Animation/AnimationHierarchySupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace AnimationTests;
using Orvex::GameObject;

// Root, Root/Arm (with a probe), Root/Arm/Hand, destroyed at the end.
class AnimationBinderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeAnimationTests();
        // Parents are made first, since each call hangs the new object under the one passed in.
        m_Root = &MakeAnimatedGameObject("Root", nullptr);
        m_Arm = &MakeAnimatedGameObject("Arm", m_Root);
        m_Hand = &MakeAnimatedGameObject("Hand", m_Arm);
        std::string error;
        // The cast passes a null result through, so the check below still catches a failed add. A
        // fatal failure here skips the test body, but TearDown runs all the same.
        m_Probe = static_cast<AnimatedProbe*>(AddComponent(*m_Arm, AnimatedProbe::GetClassIDStatic(), nullptr, &error));
        ASSERT_NE(m_Probe, nullptr) << error;
    }
    void TearDown() override { DestroyGameObjectHierarchy(*m_Root); }

    Transform& RootTransform() { return *m_Root->QueryTransform(); }

    GameObject* m_Root = nullptr;
    GameObject* m_Arm = nullptr;
    GameObject* m_Hand = nullptr;
    AnimatedProbe* m_Probe = nullptr;
};

TEST(CurveBindingKey, HashesAreElfHashesOfSignedBytes)
{
    EXPECT_EQ(HashCurveName("m_LocalRotation"), 0x05F1BE8Eu);
    EXPECT_EQ(UInt32(TransformCurveKeyHash("Arm/Hand", "m_LocalRotation")), 0x0CF25A4Eu);
    // The byte E9 counts as -23, so the sum is 0xFFFFFFE9; folding its top four bits back in gives
    // 0xFFFFFF19, and clearing them 0x0FFFFF19. Read as unsigned, the byte would hash to 0xE9 and
    // no longer match.
    EXPECT_EQ(HashCurveName("\xE9"), 0x0FFFFF19u);
    // Keys that differ only in the middle argument can share a hash, so an equal hash alone does
    // not make two keys equal.
    EXPECT_EQ(FloatCurveKeyHash("x", 0, "x"), 2);
    EXPECT_EQ(FloatCurveKeyHash("x", 1, "x"), 2);
}

TEST(CurveBindingKey, ACurveKeepsItsHashAndTwoClipsShareOneKey)
{
    ObjectHandle<AnimationClip> first = MakeClip();
    ObjectHandle<AnimationClip> second = MakeClip();
    QuaternionCurve& a = AddRotationCurve(*first, "Arm/Hand", {{0.0F, Quaternionf::identity}});
    QuaternionCurve& b = AddRotationCurve(*second, "Arm/Hand", {{0.0F, Quaternionf::identity}});
    AddFloatCurve(*second, "Arm/Hand", 4, "m_LocalRotation.x", {});
    // Named without a component, this curve has the same path and attribute as the rotation
    // curves, so it must land in their slot 0. The one above, with .x, is a target of its own and
    // gets slot 1.
    AddFloatCurve(*second, "Arm/Hand", 4, "m_LocalRotation", {});
    CurveBindingKeyTable table;
    EXPECT_EQ(table.Insert(MakeCurveBindingKey(a)), 0);
    // Making the key has stored the hash in the curve itself.
    EXPECT_EQ(a.bindingHash, 0x0CF25A4E);
    EXPECT_EQ(table.Insert(MakeCurveBindingKey(b)), 0);
    EXPECT_EQ(table.Insert(MakeCurveBindingKey(second->GetFloatCurves()[0])), 1);
    // A float curve on a transform's rotation names the same target.
    EXPECT_EQ(table.Insert(MakeCurveBindingKey(second->GetFloatCurves()[1])), 0);
    EXPECT_EQ(table.GetCount(), 2);
    // A value that no hashing of this path and attribute gave: finding it in the new key shows
    // that the stored hash is reused and not computed again.
    a.bindingHash = 99;
    EXPECT_EQ(MakeCurveBindingKey(a).hash, 99);
}

// One attribute string and what it must be taken apart into: the number in leading brackets (0
// without them), the kind, the component and the bare property name. When binds is false the
// remaining fields are not compared.
struct MaterialCase
{
    const char* attribute;
    bool binds;
    UInt32 index;
    UInt32 kind;
    int component;
    const char* property;
};

TEST_F(AnimationBinderTest, MaterialAttributesGiveIndexKindComponentAndProperty)
{
    // Colour letters and x, y, z, w count the same components, so .z and .b both give 2. Scale and
    // offset share one four-part value, scale first: offset.y is component 3. An index too large
    // for 32 bits stops at 0xFFFFFFFF and does not wrap round to some small, valid material. A
    // bracket left open, an unknown letter or nothing after the dot refuses the whole attribute.
    const MaterialCase cases[] = {
        {"_Color.a", true, 0, kBindMaterialColor, 3, "_Color"},
        {"[1]._Color.a", true, 1, kBindMaterialColor, 3, "_Color"},
        {"_Color.r", true, 0, kBindMaterialColor, 0, "_Color"},
        {"_Color.g", true, 0, kBindMaterialColor, 1, "_Color"},
        {"_Tint.z", true, 0, kBindMaterialColor, 2, "_Tint"},
        {"_MainTex.offset.y", true, 0, kBindMaterialScaleOffset, 3, "_MainTex"},
        {"_MainTex.offset.x", true, 0, kBindMaterialScaleOffset, 2, "_MainTex"},
        {"_MainTex.scale.x", true, 0, kBindMaterialScaleOffset, 0, "_MainTex"},
        {"_MainTex.scale.y", true, 0, kBindMaterialScaleOffset, 1, "_MainTex"},
        {"_MainTex.rotation", true, 0, kBindMaterialTexEnvFloat, 0, "_MainTex"},
        {"_Shininess", true, 0, kBindMaterialFloat, 0, "_Shininess"},
        {"[99999999999]._Color", true, 0xFFFFFFFFu, kBindMaterialFloat, 0, "_Color"},
        {"orvex_LightColor0.b", true, 0, kBindMaterialColor, 2, "orvex_LightColor0"},
        {"[2", false, 0, 0, 0, ""},
        {"_Color.q", false, 0, 0, 0, ""},
        {"_Color.", false, 0, 0, 0, ""},
    };
    AnimationBinder& binder = GetAnimationBinder();
    for (const MaterialCase& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        ASSERT_EQ(binder.CalculateTarget(kClassIDMaterial, RootTransform(), c.attribute, bound), c.binds);
        if (!c.binds)
            continue;
        EXPECT_EQ(bound.targetIndex, c.index);
        // Kind and component are packed into one word: the mask below leaves only the top four and
        // the lowest four bits for them.
        EXPECT_EQ(GetBindingKind(bound.targetType), c.kind);
        EXPECT_EQ(GetBindingComponent(bound.targetType), c.component);
        // Nothing but kind and component in the type word.
        EXPECT_EQ(bound.targetType & 0x0FFFFFF0u, 0u);
        EXPECT_EQ(bound.property, FastPropertyName(c.property));
    }
    BoundCurve builtin;
    ASSERT_TRUE(binder.CalculateTarget(kClassIDMaterial, RootTransform(), "orvex_LightColor0.b", builtin));
    EXPECT_TRUE(builtin.property.IsBuiltinVector());
}

TEST_F(AnimationBinderTest, FieldsBindByTheirTypeTreeType)
{
    AnimationBinder& binder = GetAnimationBinder();
    Transform& arm = *m_Arm->QueryTransform();
    BoundCurve bound;
    // The three whole transform attributes have kinds of their own and point at the full field.
    // One component of the same field, further down, is bound as a plain float at that member's
    // address.
    ASSERT_TRUE(binder.CalculateTarget(kClassIDTransform, arm, "m_LocalPosition", bound));
    EXPECT_EQ(bound.targetType, UInt32(kBindTransformPosition));
    EXPECT_EQ(bound.targetPointer, arm.GetLocalPositionField());
    ASSERT_TRUE(binder.CalculateTarget(kClassIDTransform, arm, "m_LocalRotation", bound));
    EXPECT_EQ(bound.targetType, UInt32(kBindTransformRotation));
    EXPECT_EQ(bound.targetPointer, arm.GetLocalRotationField());
    ASSERT_TRUE(binder.CalculateTarget(kClassIDTransform, arm, "m_LocalScale", bound));
    EXPECT_EQ(bound.targetType, UInt32(kBindTransformScale));
    EXPECT_EQ(bound.targetPointer, arm.GetLocalScaleField());
    // Another transform attribute goes the type-tree way.
    ASSERT_TRUE(binder.CalculateTarget(kClassIDTransform, arm, "m_LocalPosition.y", bound));
    EXPECT_EQ(bound.targetType, UInt32(kBindFloat));
    EXPECT_EQ(bound.targetPointer, &arm.GetLocalPositionField()->y);

    ASSERT_TRUE(binder.CalculateTarget(213, *m_Probe, "m_Level", bound));
    EXPECT_EQ(bound.targetType, UInt32(kBindFloat));
    EXPECT_EQ(bound.targetPointer, &m_Probe->m_Level);
    ASSERT_TRUE(binder.CalculateTarget(213, *m_Probe, "m_Lit", bound));
    // The curve still delivers a float, but the target is a bool: the separate kind keeps a
    // four-byte float from being written over it.
    EXPECT_EQ(bound.targetType, UInt32(kBindFloatToBool));
    EXPECT_EQ(bound.targetPointer, &m_Probe->m_Lit);
    EXPECT_FALSE(binder.CalculateTarget(213, *m_Probe, "m_Count", bound));
    // A byte binds only when marked as a yes/no value.
    EXPECT_FALSE(binder.CalculateTarget(213, *m_Probe, "m_Byte", bound));
    EXPECT_FALSE(binder.CalculateTarget(213, *m_Probe, "m_Missing", bound));
}

TEST_F(AnimationBinderTest, BindCurvesDropsWhatItCannotBindSilentlyAndNumbersTheRestAgain)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    // Keys are time and value pairs. One is enough here, because binding looks at names and
    // targets and samples nothing.
    const std::pair<float, Quaternionf> rotationKey{0.0F, Quaternionf::identity};
    const std::pair<float, Vector3f> vectorKey{0.0F, Vector3f(0, 0, 0)};
    AddRotationCurve(*clip, "Arm", {rotationKey});
    AddVector3Curve(clip->GetPositionCurves(), "Arm/Hand", {vectorKey});
    // Four of the eight curves have no target: this path does not exist, Hand has no probe,
    // m_Count is of a type that does not bind, and Arm has no renderer for the material colour.
    AddVector3Curve(clip->GetScaleCurves(), "Arm/Missing", {vectorKey});
    AddFloatCurve(*clip, "Arm", 213, "m_Level", {});
    AddFloatCurve(*clip, "Arm/Hand", 213, "m_Level", {});
    AddFloatCurve(*clip, "Arm", 213, "m_Count", {});
    AddFloatCurve(*clip, "Arm", 213, "m_Lit", {});
    AddFloatCurve(*clip, "Arm", 21, "_Color.a", {});
    // Keys point into the curves: made once the curve lists stand.
    CurveBindingKeyTable table;
    table.Insert(MakeCurveBindingKey(clip->GetRotationCurves()[0]));
    table.Insert(MakePositionCurveBindingKey(clip->GetPositionCurves()[0]));
    table.Insert(MakeScaleCurveBindingKey(clip->GetScaleCurves()[0]));
    for (FloatCurve& curve : clip->GetFloatCurves())
        table.Insert(MakeCurveBindingKey(curve));
    ASSERT_EQ(table.GetCount(), 8);

    AnimationBinder::BoundCurves bound;
    AnimationBinder::MaterialBindings materials;
    // The outputs start with stale contents (a top transform, a mask of -1, marks of 7), so that a
    // call which only added to them would fail the checks below.
    AnimationBinder::Transforms tops{&RootTransform()};
    int changeMask = -1;
    RootTransform().SetMarkFlags(7);
    LogCapture log;
    GetAnimationBinder().BindCurves(table, RootTransform(), bound, materials, tops, changeMask);
    EXPECT_TRUE(log.Empty());

    // Slots 0, 1, 3 and 6 survive and become 0 to 3 in their old order. The bound curves run
    // parallel to the table: entry n belongs to key n.
    ASSERT_EQ(table.GetCount(), 4);
    ASSERT_EQ(bound.size(), 4u);
    EXPECT_STREQ(table.GetKey(0).attribute, "m_LocalRotation");
    EXPECT_STREQ(table.GetKey(1).attribute, "m_LocalPosition");
    EXPECT_STREQ(table.GetKey(2).attribute, "m_Level");
    EXPECT_STREQ(table.GetKey(3).attribute, "m_Lit");
    // Lookup must follow the new numbers too; a table that only closed the gaps in its list would
    // still answer with the old slots.
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_EQ(table.Find(table.GetKey(slot)), slot);
    EXPECT_EQ(bound[0].targetObject, m_Arm->QueryTransform());
    EXPECT_EQ(bound[1].targetPointer, m_Hand->QueryTransform()->GetLocalPositionField());
    EXPECT_EQ(bound[2].targetObject, m_Probe);
    EXPECT_EQ(bound[3].targetType, UInt32(kBindFloatToBool));
    EXPECT_TRUE(materials.empty());
    EXPECT_EQ(changeMask, 1 | 2);
    // Arm is above Hand: the only top transform. The root's marks were
    // cleared.
    EXPECT_EQ(tops, AnimationBinder::Transforms{m_Arm->QueryTransform()});
    EXPECT_EQ(RootTransform().GetMarkFlags(), 0u);
    // Hand keeps its mark although it is not listed as a top transform, since Arm above it covers
    // it.
    EXPECT_EQ(m_Hand->QueryTransform()->GetMarkFlags(), 1u);
}

TEST_F(AnimationBinderTest, EachMaterialOfARendererIsBoundOnce)
{
    std::string error;
    auto* renderer = static_cast<Renderer*>(AddComponent(*m_Hand, kClassIDMeshRenderer, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error;
    // Valid material indices are therefore 0 and 1.
    renderer->SetMaterialCount(2);
    ObjectHandle<AnimationClip> clip = MakeClip();
    for (const char* attribute : {"_Color.a", "[1]._Color.a", "_Color.r", "[99999999999]._Color"})
        AddFloatCurve(*clip, "Arm/Hand", 21, attribute, {});
    CurveBindingKeyTable table;
    for (FloatCurve& curve : clip->GetFloatCurves())
        table.Insert(MakeCurveBindingKey(curve));
    AnimationBinder::BoundCurves bound;
    AnimationBinder::MaterialBindings materials;
    AnimationBinder::Transforms tops;
    int changeMask = 0;
    GetAnimationBinder().BindCurves(table, RootTransform(), bound, materials, tops, changeMask);
    ASSERT_EQ(bound.size(), 4u);
    // Three entries for four curves: _Color.a and _Color.r both mean material 0 of this renderer
    // and share one.
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_EQ(bound[0].targetIndex, 0u);
    EXPECT_EQ(bound[1].targetIndex, 1u);
    EXPECT_EQ(bound[2].targetIndex, 0u);
    // After BindCurves targetIndex no longer holds the material's number but a position in the
    // materials list: this curve has 2, and the entry there carries the material index 0xFFFFFFFF.
    EXPECT_EQ(bound[3].targetIndex, 2u);
    EXPECT_EQ(materials[1].materialIndex, 1u);
    EXPECT_EQ(materials[2].materialIndex, 0xFFFFFFFFu);
    EXPECT_EQ(materials[0].renderer, renderer);
    // Material curves move no transform, so there is no top transform to report and the change
    // mask stays 0.
    EXPECT_TRUE(tops.empty());
    EXPECT_EQ(changeMask, 0);
    // Past the material count nothing is reached.
    EXPECT_EQ(GetBoundMaterial(materials[2]), nullptr);
    // Index 2 is the first one past a count of 2. The entry above tests the far end: taken as a
    // signed number, 0xFFFFFFFF would be -1 and slip under a plain upper bound.
    EXPECT_EQ(GetBoundMaterial(MaterialBinding{2, renderer}), nullptr);
}

TEST(AnimationWrapTime, WrapsByMode)
{
    struct Case
    {
        float t;
        int mode;
        float expected;
    };
    // All times are wrapped into the range 0 to 1. Repeat keeps the fraction and counts negative
    // times back from the end, so -0.25 gives 0.75; ping-pong runs backwards in its second pass,
    // so 1.25 gives 2 - 1.25 = 0.75. The default mode leaves 2.5 as it is.
    const Case cases[] = {
        {0.5F, kWrapModeRepeat, 0.5F},     {2.5F, kWrapModeRepeat, 0.5F},  {-0.25F, kWrapModeRepeat, 0.75F},
        {1.5F, kWrapModeClamp, 1.0F},      {-1.0F, kWrapModeClamp, 0.0F},  {3.0F, kWrapModeClampForever, 1.0F},
        {1.25F, kWrapModePingPong, 0.75F}, {2.5F, kWrapModeDefault, 2.5F}, {1.0F, 7, 1.0F},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(WrapTime(c.t, 0.0F, 1.0F, c.mode), c.expected) << c.t << " mode " << c.mode;
}

TEST_F(AnimationBinderTest, OneShotSamplingPosesTheHierarchyAtTheWrappedTime)
{
    ObjectHandle<AnimationClip> clip = MakeClip();
    // An eighth of a turn about y, halfway between identity and the quarter turn below.
    const Quaternionf half(0.0F, 0.38268343F, 0.0F, 0.92387953F);
    const Quaternionf turned(0.0F, 0.70710677F, 0.0F, 0.70710677F);
    AddRotationCurve(*clip, "Arm", {{0.0F, Quaternionf::identity}, {1.0F, turned}});
    // One key: not sampled.
    AddRotationCurve(*clip, "Arm/Hand", {{0.0F, turned}});
    AddVector3Curve(clip->GetPositionCurves(), "Arm/Hand", {{0.0F, Vector3f(0, 0, 0)}, {1.0F, Vector3f(2, 4, 6)}});
    // The empty path names the object being sampled, here the root.
    AddVector3Curve(clip->GetScaleCurves(), "", {{0.0F, Vector3f(1, 1, 1)}, {1.0F, Vector3f(3, 3, 3)}});
    AddFloatCurve(*clip, "Arm", 213, "m_Level", {{0.0F, 0.0F}, {1.0F, 8.0F}});
    // Halfway the curve gives only 0.005, yet the bool must become true: any value but zero
    // counts, with no rounding and no threshold at one half.
    AddFloatCurve(*clip, "Arm", 213, "m_Lit", {{0.0F, 0.0F}, {1.0F, 0.01F}});
    AddFloatCurve(*clip, "Arm/Missing", 213, "m_Level", {{0.0F, 0.0F}, {1.0F, 8.0F}});
    clip->SetWrapMode(kWrapModeRepeat);
    // A clip made by code computes its range after its after-load step.
    clip->AfterLoad(kAfterLoadInstantiateOrCode);
    // Forgets the calls recorded so far, so that the last check counts only those made by
    // sampling.
    m_Probe->afterLoads.clear();
    LogCapture log;
    // Repeat takes 2.5 to 0.5 in the clip's range of 0 to 1, so each sampled curve is read at its
    // midpoint.
    SampleAnimationOnGameObject(*m_Root, *clip, 2.5F, clip->GetWrapMode());
    EXPECT_TRUE(log.Empty());

    const Quaternionf arm = m_Arm->QueryTransform()->GetLocalRotation();
    // Hermite with zero slopes at the midpoint is the plain average,
    // normalised.
    EXPECT_NEAR(arm.y, half.y, 0.02F);
    EXPECT_NEAR(arm.x * arm.x + arm.y * arm.y + arm.z * arm.z + arm.w * arm.w, 1.0F, 1e-5F);
    EXPECT_EQ(m_Hand->QueryTransform()->GetLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(m_Hand->QueryTransform()->GetLocalPosition(), Vector3f(1, 2, 3));
    // This doubling also reaches Hand: its local height of 2 becomes the world height of 4 checked
    // below, as Arm's turn about y leaves heights alone.
    EXPECT_EQ(RootTransform().GetLocalScale(), Vector3f(2, 2, 2));
    // The world matrix follows the written pose.
    EXPECT_FLOAT_EQ(m_Hand->QueryTransform()->GetPosition().y, 4.0F);
    EXPECT_FLOAT_EQ(m_Probe->m_Level, 4.0F);
    EXPECT_TRUE(m_Probe->m_Lit);
    // Two float curves reached the probe, m_Level and m_Lit, and two after-load calls were
    // recorded.
    EXPECT_EQ(m_Probe->afterLoads, (std::vector<int>{0, 0}));
}
} // namespace
