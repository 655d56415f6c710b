// An Animation component animating a script behaviour's fields in a running
// player: float and bool fields bind, an int field does not, and destroying
// the behaviour while the animation plays drops the bindings before it goes.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Orvex::GameObject;

// Appends a float curve with the same value at its keys for 0 s and 1 s, so a sample anywhere
// between them gives that value and the expected result needs no interpolation. The curve is
// filled through a reference to the new last element, so nothing may be appended before that is
// done.
void AddConstantCurve(AnimationClip& clip, const char* path, int classID, const char* attribute, float value,
                      MonoScript* script)
{
    clip.GetFloatCurves().emplace_back();
    FloatCurve& curve = clip.GetFloatCurves().back();
    curve.path = path;
    curve.classID = classID;
    curve.attribute = attribute;
    curve.script = script;
    const KeyframeTpl<float> keys[] = {KeyframeTpl<float>(0.0F, value), KeyframeTpl<float>(1.0F, value)};
    curve.curve.Assign(keys, keys + 2);
}

TEST(AnimationScriptFields, FloatAndBoolFieldsAnimateAndADestroyedBehaviourLeavesTheBindings)
{
    RunInFreshProcess(
        []
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Objects/Data/ScriptObjects"));
            GameObject& root = MakeGameObject("Root");
            GameObject& hand = MakeGameObject("Hand", &root);
            MonoBehaviour* fields = AddBindingScript(hand, "AnimatedFields");
            ASSERT_NE(fields, nullptr);
            std::string error;
            // The Animation sits on the root and the script on the child, so the path "Hand" leads
            // the curves to both the behaviour and the transform.
            auto* animation = static_cast<Animation*>(AddComponent(root, kClassIDAnimation, nullptr, &error));
            ASSERT_NE(animation, nullptr) << error;

            auto* clip = static_cast<AnimationClip*>(
                Object::Produce(kClassIDAnimationClip, 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetName("glow");
            clip->SetWrapMode(2);
            MonoScript* script = fields->GetScript();
            AddConstantCurve(*clip, "Hand", kClassIDMonoBehaviour, "level", 6.0F, script);
            AddConstantCurve(*clip, "Hand", kClassIDMonoBehaviour, "lit", 1.0F, script);
            // If this curve were bound, the field check below would read 9 where it expects 0.
            AddConstantCurve(*clip, "Hand", kClassIDMonoBehaviour, "count", 9.0F, script);
            // The position curve needs no script: it is the third binding now, and the one that
            // can come back once the behaviour is gone.
            clip->GetPositionCurves().emplace_back();
            clip->GetPositionCurves().back().path = "Hand";
            const KeyframeTpl<Vector3f> keys[] = {KeyframeTpl<Vector3f>(0.0F, Vector3f(0, 3, 0)),
                                                  KeyframeTpl<Vector3f>(1.0F, Vector3f(0, 3, 0))};
            clip->GetPositionCurves().back().curve.Assign(keys, keys + 2);
            clip->AfterLoad(kAfterLoadInstantiateOrCode);
            animation->GetClips().push_back(PPtr<AnimationClip>(clip));
            animation->Play("glow", 0);

            // Both updates count from one reading of the clock, at 0.25 s and 0.5 s, inside the
            // curves' one second.
            const double start = GetTimeManager().GetCurTime();
            // Three of the four curves bind here: level, lit and the position.
            animation->UpdateAnimation(start + 0.25);
            // level and lit bind, count does not.
            EXPECT_EQ(animation->GetBoundCurves().size(), 3u);
            // A script method reads the fields back from the instance: level is 6, lit is true
            // from a curve value of 1, count is still 0.
            void* fieldArguments[] = {fields->GetInstance()};
            EXPECT_EQ(StringOf(CallStaticMethodByName(BindingClass("SampleAnimationChecks"), "Fields", fieldArguments)),
                      "6,true,0");

            // Destruction empties the whole list, the position's binding included, so the next
            // update has to bind afresh.
            DestroyObjectImmediate(fields, false);
            EXPECT_TRUE(animation->GetBoundCurves().empty());
            // Clears the position, so that the last check passes only if the update after the
            // destruction writes (0, 3, 0).
            hand.QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));
            // Binding again finds no behaviour for the three script curves, which leaves the
            // position alone.
            animation->UpdateAnimation(start + 0.5);
            EXPECT_EQ(animation->GetBoundCurves().size(), 1u);
            EXPECT_EQ(hand.QueryTransform()->GetLocalPosition(), Vector3f(0, 3, 0));
        });
}
} // namespace
