// GameObject.SampleAnimation called from C# on a hierarchy without an
// Animation: transforms, a script's fields, a renderer's own material copy
// and a native component's field, each written through the curve binding.
#include "Runtime/Animation/AnimationBinder.h"
#include "Tests/Support/TestPaths.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Orvex::GameObject;

// A native component with one float field that records its after-load modes.
class SampledProbe : public Orvex::Component
{
    // GetClassIDStatic returns the ID given here; registration, AddComponent and the curve's
    // classID all go through it, so the number is written in one place.
    DECLARE_OBJECT_CLASS(SampledProbe, Orvex::Component, 213, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    SampledProbe(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}
    // Records the mode after the base class has handled it. The test clears the list once setup is
    // done and then expects a single entry, so an extra AfterLoad per sample would fail it.
    void AfterLoad(AfterLoadMode mode) override
    {
        Super::AfterLoad(mode);
        afterLoads.push_back(int(mode));
    }
    static void RegisterClass()
    {
        RegisterDerivedClass<SampledProbe>(
            [](MemLabel label, ObjectCreationMode mode) -> Object*
            { return ConstructObjectWithLabel<SampledProbe>(label, mode, __FILE__, __LINE__); });
    }

    float m_Level = 0.0F;
    std::vector<int> afterLoads;
};

// Base data is transferred first, then the level. The test's curve names its attribute with the
// same "m_Level" string, so the two must be changed together.
template <class TransferFunction> void SampledProbe::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Level, "m_Level");
}

IMPLEMENT_OBJECT_SERIALIZE(SampledProbe)

template <class T> void SetKeys(AnimationCurveTpl<T>& curve, const T& first, const T& last)
{
    // Keys at 0 and 1 make the curve one second long, and the middle of it lies halfway between
    // the two values.
    const KeyframeTpl<T> keys[] = {KeyframeTpl<T>(0.0F, first), KeyframeTpl<T>(1.0F, last)};
    curve.Assign(keys, keys + 2);
}

// Appends a curve that runs from 0 to last over one second. The reference points into the clip's
// own container, so use it before adding another curve, which may move the elements.
FloatCurve& AddFloatCurve(AnimationClip& clip, const char* path, int classID, const char* attribute, float last)
{
    clip.GetFloatCurves().emplace_back();
    FloatCurve& curve = clip.GetFloatCurves().back();
    curve.path = path;
    curve.classID = classID;
    curve.attribute = attribute;
    SetKeys(curve.curve, 0.0F, last);
    return curve;
}

TEST(SampleAnimationBinding, ScriptsPoseAHierarchyWithoutAnAnimation)
{
    RunInFreshProcess(
        []
        {
            Object::RegisterClassIDCallbacks(SampledProbe::GetClassIDStatic(), &SampledProbe::RegisterClass, nullptr,
                                             nullptr);
            // ASSERT macros return from this lambda only, which ends the body early and keeps the
            // later lines from using null pointers.
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Objects/Data/ScriptObjects"));
            GameObject& root = MakeGameObject("Root");
            GameObject& arm = MakeGameObject("Arm", &root);
            GameObject& hand = MakeGameObject("Hand", &arm);
            MonoBehaviour* fields = AddBindingScript(hand, "AnimatedFields");
            ASSERT_NE(fields, nullptr);
            std::string error;
            auto* probe =
                static_cast<SampledProbe*>(AddComponent(arm, SampledProbe::GetClassIDStatic(), nullptr, &error));
            ASSERT_NE(probe, nullptr) << error;
            auto* renderer = static_cast<Renderer*>(AddComponent(hand, kClassIDMeshRenderer, nullptr, &error));
            ASSERT_NE(renderer, nullptr) << error;
            Orvex::Material* shared = Orvex::Material::CreateMaterial(nullptr, 0);
            ASSERT_NE(shared, nullptr);
            const FastPropertyName color("_Color");
            // White with alpha 1: the curve below drives alpha alone, so red staying at 1 and
            // alpha changing can be told apart.
            shared->GetSavedProperties().m_Colors[color] = ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(shared, 0);

            // The binder's view of the script's fields.
            BoundCurve bound;
            AnimationBinder& binder = GetAnimationBinder();
            // A float binds directly and a bool through a float conversion, while "count" is
            // refused. The clip still gets a curve for "count", to be ignored when sampling.
            EXPECT_TRUE(binder.CalculateTarget(kClassIDMonoBehaviour, *fields, "level", bound));
            EXPECT_EQ(bound.targetType, UInt32(kBindFloat));
            EXPECT_TRUE(binder.CalculateTarget(kClassIDMonoBehaviour, *fields, "lit", bound));
            EXPECT_EQ(bound.targetType, UInt32(kBindFloatToBool));
            EXPECT_FALSE(binder.CalculateTarget(kClassIDMonoBehaviour, *fields, "count", bound));

            auto* clip = static_cast<AnimationClip*>(
                Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
            clip->GetPositionCurves().emplace_back();
            // Paths are relative to the sampled object, so "Root" itself is not part of them.
            clip->GetPositionCurves().back().path = "Arm/Hand";
            SetKeys(clip->GetPositionCurves().back().curve, Vector3f(0, 0, 0), Vector3f(2, 4, 6));
            clip->GetRotationCurves().emplace_back();
            clip->GetRotationCurves().back().path = "Arm";
            // A quarter turn about y: sin(45°) = 0.7071 in both y and w.
            SetKeys(clip->GetRotationCurves().back().curve, Quaternionf::identity,
                    Quaternionf(0.0F, 0.70710677F, 0.0F, 0.70710677F));
            MonoScript* script = fields->GetScript();
            AddFloatCurve(*clip, "Arm/Hand", kClassIDMonoBehaviour, "level", 6.0F).script = script;
            AddFloatCurve(*clip, "Arm/Hand", kClassIDMonoBehaviour, "lit", 1.0F).script = script;
            AddFloatCurve(*clip, "Arm/Hand", kClassIDMonoBehaviour, "count", 9.0F).script = script;
            // Names one channel of a material property. The path leads to the game object with the
            // renderer, as a material is no component of its own.
            AddFloatCurve(*clip, "Arm/Hand", kClassIDMaterial, "_Color.a", 0.5F);
            AddFloatCurve(*clip, "Arm", SampledProbe::GetClassIDStatic(), "m_Level", 2.0F);
            clip->SetWrapMode(kWrapModeRepeat);
            clip->AfterLoad(kAfterLoadInstantiateOrCode);
            // Drops modes recorded while the component was being added, leaving only those caused
            // by sampling.
            probe->afterLoads.clear();

            // Range 0..1 looped: 2.5 samples 0.5.
            float time = 2.5F;
            // Objects are passed as their managed wrappers and the float by its address, the way
            // Mono's invoke convention takes value types.
            void* arguments[] = {ScriptingObjectOf(&root), ScriptingObjectOf(clip), &time};
            ErrorLog errors;
            CallStaticMethodByName(BindingClass("SampleAnimationChecks"), "Sample", arguments);
            EXPECT_TRUE(errors.Entries().empty());

            EXPECT_EQ(hand.QueryTransform()->GetLocalPosition(), Vector3f(1, 2, 3));
            // Half of the quarter turn is 45°, and sin(22.5°) = 0.38268. The tolerance allows for
            // interpolation and normalisation error.
            EXPECT_NEAR(arm.QueryTransform()->GetLocalRotation().y, 0.38268343F, 0.001F);
            void* fieldArguments[] = {fields->GetInstance()};
            // At 0.5 "level" is 6 * 0.5 = 3. "lit" samples to 0.5, which already counts as true.
            // "count" would have been 4.5 but stays 0 because it has no binding.
            EXPECT_EQ(StringOf(CallStaticMethodByName(BindingClass("SampleAnimationChecks"), "Fields", fieldArguments)),
                      "3,true,0");
            EXPECT_FLOAT_EQ(probe->m_Level, 1.0F);
            // One sample leads to exactly one AfterLoad call on the component, with mode 0.
            EXPECT_EQ(probe->afterLoads, std::vector<int>{0});

            // The renderer got its own copy; the shared material is untouched.
            Orvex::Material* own = renderer->GetMaterial(0);
            ASSERT_NE(own, nullptr);
            EXPECT_NE(own, shared);
            // Alpha is 0.5 * 0.5 = 0.25. Red was never animated, so its 1 can only have come over
            // with the copy of the shared material.
            EXPECT_FLOAT_EQ(own->GetSavedProperties().m_Colors[color].a, 0.25F);
            EXPECT_FLOAT_EQ(own->GetSavedProperties().m_Colors[color].r, 1.0F);
            EXPECT_FLOAT_EQ(shared->GetSavedProperties().m_Colors[color].a, 1.0F);
        });
}
} // namespace
