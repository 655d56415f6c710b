// The Transform bindings and the compiled Transform members called from C# in
// a running player, against the native Transform they drive.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptBindingRegistration.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"
#include "Tests/Player/PlayerTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/loader.h>
#include <mono/metadata/object.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Orvex::GameObject;

// Each entry of arguments goes to the script method as a raw pointer: an object or string is
// passed as the managed pointer itself, a float or bool as the address of a C++ variable. Those
// variables must therefore stay alive until the call returns, and the entries must match the C#
// parameters in order, number and type, which the compiler can't check here.
std::string CheckTransform(const char* method, std::vector<void*> arguments = {})
{
    return StringOf(CallStaticMethodByName(BindingClass("TransformChecks"), method, arguments.data()));
}

// Dereferences at once, so the game object must be alive and have a transform. The reference dies
// with the game object.
Transform& TransformOf(GameObject& gameObject)
{
    return *gameObject.QueryTransform();
}

// Goes through the native transform, so the game object must still be alive. Tests that need a
// wrapper of a destroyed transform take it first and destroy the game object afterwards.
MonoObject* Wrapper(GameObject& gameObject)
{
    return ScriptingObjectOf(gameObject.QueryTransform());
}

// Called from C# as an internal call. It destroys the child's whole game object immediately, so
// the parent's child list is already shorter when control returns to the script. A wrapper without
// a native object, or an index at or past the child count, does nothing.
void DestroyChildNow(MonoObject* transform, int index)
{
    auto* object = static_cast<Transform*>(ScriptingObjectGetCachedPtr(transform));
    if (object != nullptr && index < object->GetChildrenCount())
        DestroyObjectImmediate(object->GetChild(index).GetGameObjectPtr(), false);
}

void RunInTransformPlayer(const std::function<void()>& body)
{
    // The lambda holds body by reference, so it has to run before this function returns.
    RunInScriptPlayer(
        [&]
        {
            // Mono looks an internal call up by this exact name when the script first uses it, so
            // the hook is registered inside the running player and before body.
            mono_add_internal_call("TransformHooks::DestroyChildNow", reinterpret_cast<const void*>(&DestroyChildNow));
            body();
        });
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream stream(text);
    std::string part;
    // getline yields no part after a trailing separator and none for an empty text, but keeps
    // empty parts in the middle: "a,b," gives two parts, "a,,b" gives three. The part counts
    // asserted in the tests rely on this.
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    return parts;
}

// The floats of a "x,y,z" text as C# printed them (round-trip format).
std::vector<float> Floats(const std::string& text)
{
    std::vector<float> values;
    for (const std::string& part : Split(text, ','))
        values.push_back(std::strtof(part.c_str(), nullptr));
    return values;
}

std::vector<float> Floats(const Vector3f& v)
{
    return {v.x, v.y, v.z};
}

// The order x, y, z, w has to match the order in which the script prints a quaternion, since the
// two are compared element by element.
std::vector<float> Floats(const Quaternionf& q)
{
    return {q.x, q.y, q.z, q.w};
}

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what,
                float tolerance = 1e-5F)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, and the calling test
    // runs on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " [" << i << "]";
}

// The same rotation, whichever sign the quaternion has.
void ExpectSameRotation(const Quaternionf& actual, const Quaternionf& expected, const std::string& what)
{
    // For unit quaternions the dot product is the cosine of half the angle between the rotations,
    // and q and -q differ only in its sign, which fabs removes. The tolerance on a cosine is wide
    // in degrees: a dot of 0.99999 is still a difference of about half a degree. Both inputs must
    // be normalised.
    const float dot = actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w;
    EXPECT_NEAR(std::fabs(dot), 1.0F, 1e-5F) << what;
}

// The three components differ in size, and one is negative, so a swapped axis or a lost sign
// changes the result. The Pose script method is handed only the wrapper, so it has to use the same
// point on its side.
const Vector3f kProbe(1.0F, -2.0F, 0.5F);

TEST(TransformBindingTest, EveryBindingThroughADestroyedTransformRaisesAnEmptyNullReference)
{
    RunInTransformPlayer(
        []
        {
            GameObject& doomed = MakeGameObject("Doomed");
            GameObject& live = MakeGameObject("Live");
            // Taken while the transform is alive. The managed object outlives the native one,
            // which is exactly the state each call below is made in.
            MonoObject* dead = Wrapper(doomed);
            DestroyObjectImmediate(&doomed, false);

            // The bare member names of the registered Transform bindings, for example "GetChild"
            // from "OrvexEngine.Transform::GetChild". The prefix is stripped because DeadCalls
            // reports its calls without it.
            std::set<std::string> registered;
            const std::string prefix = "OrvexEngine.Transform::";
            for (const std::string& name : CollectScriptBindingNames())
                if (name.compare(0, prefix.size(), prefix) == 0)
                    registered.insert(name.substr(prefix.size()));
            // Pins the number of bindings. Adding or removing one fails here until the number is
            // updated, and the coverage loop below then asks for a matching call in DeadCalls.
            EXPECT_EQ(registered.size(), 31U);

            std::set<std::string> covered;
            for (const auto& [call, outcome] : ParseLines(CheckTransform("DeadCalls", {dead, Wrapper(live)})))
            {
                EXPECT_EQ(outcome, "NullReferenceException()") << call;
                covered.insert(call);
            }
            // Compares in one direction: a registered binding that DeadCalls never tried is
            // reported by name. Without this loop a forgotten binding would pass unnoticed, as
            // only the outcomes that came back are checked above.
            for (const std::string& name : registered)
                EXPECT_EQ(covered.count(name), 1U) << "not called: " << name;
            // The live transform was left alone by the calls that failed.
            EXPECT_EQ(TransformOf(live).GetParent(), nullptr);
        });
}

TEST(TransformBindingTest, GettersAndConversionsCarryTheNativeValuesAndTheLocalRotationIsReadAsStored)
{
    RunInTransformPlayer(
        []
        {
            GameObject& parent = MakeGameObject("Parent");
            GameObject& child = MakeGameObject("Child", &parent);
            Transform& father = TransformOf(parent);
            Transform& t = TransformOf(child);
            // The parent is moved, turned and scaled, so local and world values of the child
            // differ and a getter that returned the wrong space would show. Angles given to
            // EulerToQuaternion are in radians.
            father.SetLocalTRS(Vector3f(1.0F, 2.0F, 3.0F), EulerToQuaternion(Vector3f(0.3F, 0.5F, 0.1F)),
                               Vector3f(2.0F, 2.0F, 2.0F));
            t.SetLocalTRS(Vector3f(0.5F, -1.0F, 2.0F), EulerToQuaternion(Vector3f(-0.2F, 1.1F, 0.4F)),
                          Vector3f(1.0F, 3.0F, 0.5F));

            const std::vector<std::string> lines = Split(CheckTransform("Pose", {Wrapper(child)}), '\n');
            // One line per entry of the expected list, in the same order: seven getters, two
            // matrices and four conversions that the script prints twice each, 7 + 2 + 8 = 17. A
            // failure returns from the lambda before a wrong index can be used.
            ASSERT_EQ(lines.size(), 17U);
            // Get takes the row first and then the column, so (0, 3) is the x translation and (3,
            // 3) is 1. With rows and columns swapped on the way to C#, (0, 3) would read 0
            // instead.
            const Matrix4x4f world = t.GetLocalToWorldMatrix();
            const Matrix4x4f local = t.GetWorldToLocalMatrix();
            // Each value crosses as it is: bit for bit.
            const std::vector<std::vector<float>> expected = {
                Floats(t.GetPosition()),
                Floats(t.GetLocalPosition()),
                Floats(t.GetRotation()),
                Floats(t.GetLocalRotation()),
                Floats(t.GetLocalEulerAngles()),
                Floats(t.GetLocalScale()),
                Floats(t.GetWorldScaleLossy()),
                {world.Get(0, 0), world.Get(0, 3), world.Get(3, 3)},
                {local.Get(0, 0), local.Get(0, 3), local.Get(3, 3)},
                Floats(t.TransformPoint(kProbe)),
                Floats(t.TransformPoint(kProbe)),
                Floats(t.InverseTransformPoint(kProbe)),
                Floats(t.InverseTransformPoint(kProbe)),
                Floats(t.TransformDirection(kProbe)),
                Floats(t.TransformDirection(kProbe)),
                Floats(t.InverseTransformDirection(kProbe)),
                Floats(t.InverseTransformDirection(kProbe)),
            };
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(Floats(lines[i]), expected[i]) << "line " << i << ": " << lines[i];

            // Read as stored; set from C#, normalised.
            t.SetLocalRotationUnnormalized(Quaternionf(0.0F, 0.0F, 0.0F, 2.0F));
            EXPECT_EQ(Floats(CheckTransform("LocalRotationRoundTrip", {Wrapper(child)})),
                      (std::vector<float>{0, 0, 0, 2}));
            EXPECT_EQ(Floats(t.GetLocalRotation()), (std::vector<float>{0, 0, 0, 1}));

            // The setters: world position, local Euler angles, local scale.
            float px = 4.0F, py = 5.0F, pz = 6.0F, angle = 90.0F, scale = 0.5F;
            CheckTransform("SetPose", {Wrapper(child), &px, &py, &pz, &angle, &scale});
            // The world position is converted through the parent's rotation and scale of 2 and
            // back again, hence a tolerance. The local scale is stored without conversion and is
            // compared exactly.
            ExpectNear(Floats(t.GetPosition()), {4.0F, 5.0F, 6.0F}, "position", 1e-4F);
            ExpectNear(Floats(t.GetLocalEulerAngles()), {0.0F, 90.0F, 0.0F}, "local Euler angles", 1e-3F);
            EXPECT_EQ(Floats(t.GetLocalScale()), (std::vector<float>{0.5F, 0.5F, 0.5F}));
        });
}

TEST(TransformBindingTest, ParentingKeepsTheWorldPoseAndRefusalsAreSilent)
{
    RunInTransformPlayer(
        []
        {
            GameObject& parent = MakeGameObject("P");
            GameObject& self = MakeGameObject("T", &parent);
            GameObject& child = MakeGameObject("C", &self);
            GameObject& doomed = MakeGameObject("D");
            TransformOf(parent).SetLocalTRS(Vector3f(1.0F, 2.0F, 3.0F), EulerToQuaternion(Vector3f(0.0F, 0.7F, 0.0F)),
                                            Vector3f(2.0F, 2.0F, 2.0F));
            TransformOf(self).SetLocalPosition(Vector3f(1.0F, 0.0F, 0.0F));
            // Read before the script changes the parent. With the parent at (1, 2, 3), turned 0.7
            // radians about Y and scaled by 2, the local (1, 0, 0) lies at about (2.53, 2, 1.71).
            // Had only the local position been kept, the new root would sit at (1, 0, 0).
            const Vector3f world = TransformOf(self).GetPosition();
            MonoObject* dead = Wrapper(doomed);
            DestroyObjectImmediate(&doomed, false);

            const std::vector<std::string> lines =
                Split(CheckTransform("Parenting", {Wrapper(self), dead, Wrapper(child)}), '\n');
            ASSERT_EQ(lines.size(), 4U);
            // A destroyed parent makes a root that keeps its world position.
            const std::vector<std::string> first = Split(lines[0], '|');
            ASSERT_EQ(first.size(), 3U) << lines[0];
            EXPECT_EQ(first[0], "ok:null");
            EXPECT_EQ(first[1], "T (OrvexEngine.Transform)");
            ExpectNear(Floats(first[2]), Floats(world), "world position", 1e-5F);
            // Both ends of the link are checked natively: the child has no parent any more, and
            // the old parent no longer lists it.
            EXPECT_EQ(TransformOf(self).GetParent(), nullptr);
            EXPECT_EQ(TransformOf(parent).GetChildrenCount(), 0);
            // Its own child and itself are refused without an exception.
            EXPECT_EQ(lines[1], "ok:null|T (OrvexEngine.Transform)");
            EXPECT_EQ(lines[2], "ok:null");
            EXPECT_EQ(lines[3], "ok:null|C (OrvexEngine.Transform)");
        });
}

TEST(TransformBindingTest, DetachChildrenKeepsWorldPosesAndStepsPastARefusedChild)
{
    RunInTransformPlayer(
        []
        {
            // The first pass detaches all three children, the second has the middle one refuse.
            // Each pass builds its own hierarchy.
            for (const bool refuseOne : {false, true})
            {
                GameObject& parent = MakeGameObject("P");
                TransformOf(parent).SetLocalTRS(Vector3f(1.0F, 2.0F, 3.0F),
                                                EulerToQuaternion(Vector3f(0.4F, 0.2F, 0.0F)),
                                                Vector3f(2.0F, 2.0F, 2.0F));
                std::vector<Transform*> children;
                for (int i = 0; i < 3; ++i)
                {
                    GameObject& child = MakeGameObject("Child", &parent);
                    // Every child gets a different pose, so poses mixed up between children would
                    // show. For i = 2 the local position is (2, 1, -1), the turn about Y 0.6
                    // radians and the Y scale 2.5.
                    TransformOf(child).SetLocalTRS(Vector3f(float(i), 1.0F, -1.0F),
                                                   EulerToQuaternion(Vector3f(0.0F, 0.3F * float(i), 0.1F)),
                                                   Vector3f(1.0F, 0.5F + float(i), 1.0F));
                    children.push_back(&TransformOf(child));
                }
                struct Pose
                {
                    Vector3f position;
                    Quaternionf rotation;
                    Vector3f scale;
                };
                // World poses have to be recorded before the detach, because afterwards there is
                // nothing left to compare with.
                std::vector<Pose> before;
                for (Transform* child : children)
                    before.push_back({child->GetPosition(), child->GetRotation(), child->GetWorldScaleLossy()});
                // A game object marked as being destroyed refuses a change of parent. It is the
                // middle child on purpose of the check: a detach that stopped at the refusal, or
                // lost its place there, would leave the last child attached.
                if (refuseOne)
                    children[1]->GetGameObject().WillDestroyGameObject();

                CheckTransform("Detach", {Wrapper(parent)});
                const Transform& father = TransformOf(parent);
                for (size_t i = 0; i < children.size(); ++i)
                {
                    const std::string what = std::string(refuseOne ? "refused " : "") + "child " + std::to_string(i);
                    if (refuseOne && i == 1)
                    {
                        // The refused child stays linked to its parent, which is why the final
                        // count is 1 in this pass. Its pose isn't compared.
                        EXPECT_EQ(children[i]->GetParent(), &father) << what;
                        continue;
                    }
                    EXPECT_EQ(children[i]->GetParent(), nullptr) << what;
                    ExpectNear(Floats(children[i]->GetPosition()), Floats(before[i].position), what + " position");
                    ExpectSameRotation(children[i]->GetRotation(), before[i].rotation, what + " rotation");
                    ExpectNear(Floats(children[i]->GetWorldScaleLossy()), Floats(before[i].scale), what + " scale");
                }
                EXPECT_EQ(father.GetChildrenCount(), refuseOne ? 1 : 0);
            }
        });
}

TEST(TransformBindingTest, GetChildChecksItsIndexAndFindWalksPaths)
{
    RunInTransformPlayer(
        []
        {
            // Creation order is child order, so A has index 0 and B index 1. Leaf sits one level
            // deeper, below B, and E has no children at all.
            GameObject& parent = MakeGameObject("P");
            MakeGameObject("A", &parent);
            GameObject& b = MakeGameObject("B", &parent);
            MakeGameObject("Leaf", &b);
            GameObject& empty = MakeGameObject("E");

            const std::string outOfBounds = "OrvexException(Transform child out of bounds)";
            // The first five lines are index lookups and show that an index out of range raises an
            // exception. The last line holds four path lookups, where a miss gives null instead.
            EXPECT_EQ(Split(CheckTransform("Children", {Wrapper(parent), Wrapper(empty)}), '\n'),
                      (std::vector<std::string>{
                          outOfBounds, "ok:A (OrvexEngine.Transform)", "ok:B (OrvexEngine.Transform)", outOfBounds,
                          outOfBounds, "2,2,0",
                          "Leaf (OrvexEngine.Transform)|B (OrvexEngine.Transform)|null|P (OrvexEngine.Transform)"}));
        });
}

TEST(TransformBindingTest, LookAtFallsBackToTheForwardRotationAndIsChildOfChecksThisFirst)
{
    RunInTransformPlayer(
        []
        {
            GameObject& parent = MakeGameObject("P");
            GameObject& self = MakeGameObject("T", &parent);
            GameObject& target = MakeGameObject("Target");
            GameObject& doomed = MakeGameObject("D");
            Transform& t = TransformOf(self);
            // This position and the target's fix the numbers used further down: (4, -2, 5) - (1,
            // 1, 1) = (3, -3, 4) is the direction the live target must give.
            t.SetPosition(Vector3f(1.0F, 1.0F, 1.0F));
            TransformOf(target).SetPosition(Vector3f(4.0F, -2.0F, 5.0F));
            MonoObject* dead = Wrapper(doomed);
            DestroyObjectImmediate(&doomed, false);

            // Straight up with up (0, 1, 0): no look rotation exists, the
            // forward axis is turned onto the direction.
            float x = 1.0F, y = 5.0F, z = 1.0F;
            // The direction is (1, 5, 1) - (1, 1, 1) = (0, 4, 0), parallel to the up vector. Only
            // the forward axis is checked, because the roll about it isn't determined by the
            // direction.
            CheckTransform("LookAtPoint", {Wrapper(self), &x, &y, &z});
            ExpectNear(Floats(RotateVectorByQuat(t.GetRotation(), Vector3f::zAxis)), {0.0F, 1.0F, 0.0F}, "forward");

            // A target at the transform's own position changes nothing; nor
            // does a destroyed target transform.
            t.SetRotation(EulerToQuaternion(Vector3f(0.1F, 0.2F, 0.3F)));
            const std::vector<float> turned = Floats(t.GetRotation());
            // Passing the address of x three times gives the point (1, 1, 1), the transform's own
            // position, so the direction has length zero.
            EXPECT_EQ(Floats(CheckTransform("LookAtPoint", {Wrapper(self), &x, &x, &x})), turned);
            EXPECT_EQ(Floats(CheckTransform("LookAtTransform", {Wrapper(self), dead})), turned);
            EXPECT_EQ(Floats(CheckTransform("LookAtTransform", {Wrapper(self), nullptr})), turned);

            // A live target: the native look rotation towards its position.
            Quaternionf expected;
            // The function writes its result through the pointer and returns false when no
            // rotation exists, so the return value is asserted before expected is used.
            ASSERT_TRUE(LookRotationToQuaternion(Vector3f(3.0F, -3.0F, 4.0F), Vector3f::yAxis, &expected));
            EXPECT_EQ(Floats(CheckTransform("LookAtTransform", {Wrapper(self), Wrapper(target)})), Floats(expected));
            float ux = 1.0F, uy = 0.0F, uz = 0.0F;
            // The point is now (1, 1, 9), which makes the direction (0, 0, 8). World X as the up
            // vector gives a rolled result that differs from the default up of world Y, so an
            // ignored up argument would show.
            x = 1.0F, y = 1.0F, z = 9.0F;
            ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0.0F, 0.0F, 8.0F), Vector3f::xAxis, &expected));
            EXPECT_EQ(Floats(CheckTransform("LookAtPointWithUp", {Wrapper(self), &x, &y, &z, &ux, &uy, &uz})),
                      Floats(expected));

            const std::string nullReference = "NullReferenceException()";
            EXPECT_EQ(CheckTransform("ChildOf", {Wrapper(self), Wrapper(self)}), "ok:True");
            EXPECT_EQ(CheckTransform("ChildOf", {Wrapper(self), Wrapper(parent)}), "ok:True");
            EXPECT_EQ(CheckTransform("ChildOf", {Wrapper(parent), Wrapper(self)}), "ok:False");
            // Unlike the look-at calls above, which ignore a destroyed target, a destroyed
            // transform raises here on either side of the call.
            EXPECT_EQ(CheckTransform("ChildOf", {Wrapper(self), dead}), nullReference);
            EXPECT_EQ(CheckTransform("ChildOf", {dead, Wrapper(self)}), nullReference);
        });
}

TEST(TransformBindingTest, RotationsAboutAxesMatchTheNativeTransform)
{
    RunInTransformPlayer(
        []
        {
            GameObject& parent = MakeGameObject("P");
            // The turned parent makes local and world axes differ. Under an unturned parent both
            // variants would give the same rotation, and a swapped flag would go unnoticed.
            TransformOf(parent).SetLocalRotation(EulerToQuaternion(Vector3f(0.3F, 0.0F, 0.2F)));
            for (const bool local : {false, true})
            {
                // Two twins with the same parent and pose: one is turned by the script, the other
                // by the native call, and the results are compared.
                GameObject& scripted = MakeGameObject("S", &parent);
                GameObject& native = MakeGameObject("N", &parent);
                for (Transform* t : {&TransformOf(scripted), &TransformOf(native)})
                    t->SetLocalTRS(Vector3f(1.0F, 2.0F, 0.0F), EulerToQuaternion(Vector3f(0.5F, 0.0F, 0.0F)),
                                   Vector3f::one);
                // The axis (0, 2, 1) has a length of about 2.24, so the comparison also covers an
                // axis that isn't normalised.
                float x = 0.0F, y = 2.0F, z = 1.0F, radians = 0.8F;
                // A copy that isn't const, since the address of a const bool doesn't convert to
                // the void* the argument list holds.
                bool inLocal = local;
                CheckTransform("RotateAround", {Wrapper(scripted), &x, &y, &z, &radians, &inLocal});
                if (local)
                    TransformOf(native).RotateAroundLocal(Vector3f(x, y, z), radians);
                else
                    TransformOf(native).RotateAround(Vector3f(x, y, z), radians);
                // Exact equality without a tolerance: the script call is expected to do the very
                // same arithmetic as the native one.
                EXPECT_EQ(Floats(TransformOf(scripted).GetLocalRotation()),
                          Floats(TransformOf(native).GetLocalRotation()))
                    << (local ? "local" : "world");
            }
        });
}

TEST(TransformBindingTest, ChildEnumeratorYieldsByIndexRestartsAndSeesRemovals)
{
    RunInTransformPlayer(
        []
        {
            GameObject& parent = MakeGameObject("P");
            for (const char* name : {"A", "B", "C"})
                MakeGameObject(name, &parent);
            // Parts are separated by "|". In the third one C follows A directly: the enumerator
            // keeps an index and not a copy of the list, and with one of the first two children
            // gone, index 1 is C.
            EXPECT_EQ(CheckTransform("Enumerate", {Wrapper(parent)}),
                      "A,B,C,|B,A|A,C,|OrvexException(Transform child out of bounds)");
            // The runtime's own exception, with its message: raised before
            // the engine is entered.
            const std::vector<std::string> outcomes = Split(CheckTransform("NullEnumerator", {Wrapper(parent)}), '|');
            ASSERT_EQ(outcomes.size(), 2U);
            for (const std::string& outcome : outcomes)
            {
                // rfind from position 0 is a test for the start of the text. An empty message is
                // what the bindings raise, so the second check tells the runtime's own exception
                // from theirs.
                EXPECT_EQ(outcome.rfind("NullReferenceException(", 0), 0U) << outcome;
                EXPECT_NE(outcome, "NullReferenceException()");
            }
        });
}

// The search skips an inactive game object's own components but goes on
// into its children, depth first in child order.
TEST(TransformBindingTest, FirstComponentInChildrenSearchesThroughAnInactiveParent)
{
    RunInTransformPlayer(
        []
        {
            // Root and Second carry the script too, so the expected Nested proves two things:
            // Root's own component was skipped while inactive, and First's subtree was searched
            // before its sibling Second. A search level by level would have found Second.
            GameObject& root = MakeGameObject("Root");
            AddBindingScript(root, "EnemyAI");
            GameObject& first = MakeGameObject("First", &root);
            GameObject& nested = MakeGameObject("Nested", &first);
            AddBindingScript(nested, "EnemyAI");
            GameObject& second = MakeGameObject("Second", &root);
            AddBindingScript(second, "EnemyAI");
            root.Deactivate(Orvex::kNormalDeactivate);

            EXPECT_EQ(CheckTransform("FirstInChildren", {ScriptingObjectOf(&root)}),
                      "Nested (EnemyAI)|Nested (EnemyAI)|null");
        });
}
// The single-precision degree factor of the compiled members.
constexpr float kDegreesToRadians = 0.0174532924F;

// Takes degrees and uses the same single-precision factor as the compiled members, so both sides
// start from the same radians: 90 gives about 1.5708.
Quaternionf EulerDegrees(float x, float y, float z)
{
    return EulerToQuaternion(Vector3f(x, y, z) * kDegreesToRadians);
}

// The offset is added to the world position, so callers turn a local offset into world space
// first, with TransformDirection.
void MoveBy(Transform& t, const Vector3f& offset)
{
    t.SetPosition(t.GetPosition() + offset);
}

// Each compiled operation on one transform, the same operation written with
// the native Transform on its twin: the results agree within rounding.
TEST(TransformScriptTest, CompiledOperationsAgreeWithTheNativeTransform)
{
    RunInTransformPlayer(
        []
        {
            GameObject& parent = MakeGameObject("P");
            TransformOf(parent).SetLocalTRS(Vector3f(-1.0F, 0.5F, 2.0F), EulerToQuaternion(Vector3f(0.2F, 0.4F, 0.1F)),
                                            Vector3f::one);
            GameObject& other = MakeGameObject("Other");
            TransformOf(other).SetLocalTRS(Vector3f(5.0F, 5.0F, 5.0F), EulerToQuaternion(Vector3f(0.0F, 0.7F, 0.3F)),
                                           Vector3f::one);
            GameObject& doomed = MakeGameObject("Doomed");
            MonoObject* dead = Wrapper(doomed);
            DestroyObjectImmediate(&doomed, false);
            Transform& space = TransformOf(other);

            const Vector3f x = Vector3f::xAxis;
            const Vector3f xyz(1.0F, 2.0F, 3.0F);
            const Vector3f axis(0.3F, 1.0F, -0.2F);
            const Quaternionf yaw = EulerDegrees(0.0F, 90.0F, 0.0F);
            // What the script gets as its second transform: null, a live one, or the wrapper of a
            // destroyed one.
            enum Other
            {
                kNone,
                kLive,
                kDead
            };
            struct Row
            {
                // The script's Apply method selects the operation by this text, so it must match
                // the C# side exactly. The numbers used in native have to match there as well.
                const char* operation;
                Other other;
                std::function<void(Transform&)> native;
            };
            // The order of the factors decides the axis: multiplied on the right, the yaw turns
            // about the transform's own Y axis, and on the left, as in worldYaw, about the
            // world's.
            const auto localYaw = [&](Transform& n) { n.SetLocalRotation(n.GetLocalRotation() * yaw); };
            const auto worldYaw = [&](Transform& n) { n.SetRotation(yaw * n.GetRotation()); };
            // Rows with the same native lambda must give the same result. The two "space 7" rows
            // differ from each other: the move behaves like the plain row in the transform's own
            // space, the turn like the world row. The lambdas capture locals by reference, so the
            // table must not outlive this scope.
            const std::vector<Row> rows = {
                {"MoveBy", kNone, [&](Transform& n) { MoveBy(n, n.TransformDirection(x)); }},
                {"MoveBy world", kNone, [&](Transform& n) { MoveBy(n, x); }},
                {"MoveBy space 7", kNone, [&](Transform& n) { MoveBy(n, n.TransformDirection(x)); }},
                {"MoveBy xyz", kNone, [&](Transform& n) { MoveBy(n, n.TransformDirection(xyz)); }},
                {"MoveBy xyz world", kNone, [&](Transform& n) { MoveBy(n, xyz); }},
                {"MoveRelativeTo", kLive, [&](Transform& n) { MoveBy(n, space.TransformDirection(x)); }},
                {"MoveRelativeTo", kNone, [&](Transform& n) { MoveBy(n, x); }},
                {"MoveRelativeTo", kDead, [&](Transform& n) { MoveBy(n, x); }},
                {"MoveRelativeTo xyz", kLive, [&](Transform& n) { MoveBy(n, space.TransformDirection(xyz)); }},
                {"MoveRelativeTo xyz", kNone, [&](Transform& n) { MoveBy(n, xyz); }},
                {"RotateByEuler", kNone, localYaw},
                {"RotateByEuler xyz", kNone, localYaw},
                {"RotateByEuler world", kNone, worldYaw},
                {"RotateByEuler space 7", kNone, worldYaw},
                {"RotateByEuler xyz world", kNone, worldYaw},
                {"RotateAboutAxis", kNone,
                 [&](Transform& n) { n.RotateAround(n.TransformDirection(axis), 30.0F * kDegreesToRadians); }},
                {"RotateAboutAxis world", kNone,
                 [&](Transform& n) { n.RotateAround(axis, 30.0F * kDegreesToRadians); }},
                {"RotateAboutPoint", kNone,
                 [&](Transform& n)
                 {
                     const Vector3f point(2.0F, -1.0F, 0.5F);
                     // The quaternion needs a unit axis, and (0.3, 1, -0.2) has a length of about
                     // 1.06, so it is normalised first.
                     const Quaternionf q = AxisAngleToQuaternion(NormalizeVector3(axis), 45.0F * kDegreesToRadians);
                     // The position swings round the point first, then the transform itself turns
                     // by the same 45 degrees. With only one of the two steps it would orbit
                     // without turning, or turn on the spot.
                     n.SetPosition(point + RotateVectorByQuat(q, n.GetPosition() - point));
                     n.RotateAround(axis, 45.0F * kDegreesToRadians);
                 }},
                {"EulerAngles", kNone, [&](Transform& n) { n.SetRotation(EulerDegrees(10.0F, 20.0F, 30.0F)); }},
                {"WorldAxisX", kNone,
                 [&](Transform& n) { n.SetRotation(FromToQuaternionSafe(x, RotateVectorByQuat(n.GetRotation(), x))); }},
                {"WorldAxisY", kNone,
                 [&](Transform& n)
                 { n.SetRotation(FromToQuaternionSafe(Vector3f::yAxis, Vector3f(1.0F, 1.0F, 0.0F))); }},
                {"WorldAxisZ", kNone,
                 [&](Transform& n)
                 {
                     Quaternionf q;
                     // The assertion leaves just this lambda, so a failure skips SetRotation and q
                     // is never used without a value.
                     ASSERT_TRUE(LookRotationToQuaternion(Vector3f(0.0F, 1.0F, 1.0F), Vector3f::yAxis, &q));
                     n.SetRotation(q);
                 }},
                // A zero forward: the look rotation gives the identity.
                {"WorldAxisZ zero", kNone, [&](Transform& n) { n.SetRotation(Quaternionf::identity); }},
                {"LookAt", kLive,
                 [&](Transform& n)
                 {
                     Quaternionf q;
                     ASSERT_TRUE(LookRotationToQuaternion(space.GetPosition() - n.GetPosition(), Vector3f::yAxis, &q));
                     n.SetRotation(q);
                 }},
                {"LookAt", kDead, [](Transform&) {}},
                {"LookAt", kNone, [](Transform&) {}},
            };
            for (const Row& row : rows)
            {
                const std::string what = std::string(row.operation) + " other " + std::to_string(row.other);
                // New twins for every row, destroyed at its end, so no row starts from the pose
                // another one left behind.
                GameObject& scripted = MakeGameObject("S", &parent);
                GameObject& native = MakeGameObject("N", &parent);
                for (GameObject* twin : {&scripted, &native})
                    TransformOf(*twin).SetLocalTRS(xyz, EulerToQuaternion(Vector3f(0.5F, 0.0F, 0.35F)), Vector3f::one);
                // Kept for the last check of the row. Two twins that both stayed still would agree
                // with each other, so the row also has to show that the rotation changed, or that
                // it stayed exactly as it was.
                const Quaternionf before = TransformOf(scripted).GetRotation();

                MonoString* operation = CreateScriptingString(row.operation);
                MonoObject* otherWrapper = row.other == kLive ? Wrapper(other) : row.other == kDead ? dead : nullptr;
                CheckTransform("Apply", {operation, Wrapper(scripted), otherWrapper});
                row.native(TransformOf(native));

                ExpectNear(Floats(TransformOf(scripted).GetPosition()), Floats(TransformOf(native).GetPosition()),
                           what + " position", 1e-4F);
                ExpectSameRotation(TransformOf(scripted).GetRotation(), TransformOf(native).GetRotation(),
                                   what + " rotation");
                // The rows that must not turn, and the ones that must.
                if (std::string(row.operation).rfind("Move", 0) == 0 || row.other == kDead ||
                    (row.other == kNone && std::string(row.operation) == "LookAt"))
                    EXPECT_EQ(Floats(TransformOf(scripted).GetRotation()), Floats(before)) << what;
                else
                    EXPECT_NE(Floats(TransformOf(scripted).GetRotation()), Floats(before)) << what;
                DestroyObjectImmediate(&scripted, false);
                DestroyObjectImmediate(&native, false);
            }
        });
}

TEST(TransformScriptTest, AxisGettersAndSettersFollowTheRotation)
{
    RunInTransformPlayer(
        []
        {
            GameObject& rolled = MakeGameObject("Rolled");
            Transform& t = TransformOf(rolled);
            // The game object has no parent, so this world rotation is also the local one, and the
            // Euler angles read back are those 40 degrees about X.
            t.SetRotation(EulerDegrees(40.0F, 0.0F, 0.0F));

            const std::vector<std::string> parts = Split(CheckTransform("Axes", {Wrapper(rolled)}), '|');
            ASSERT_EQ(parts.size(), 4U);
            ExpectNear(Floats(parts[0]), {40.0F, 0.0F, 0.0F}, "Euler angles", 1e-3F);
            ExpectNear(Floats(parts[1]), Floats(RotateVectorByQuat(t.GetRotation(), Vector3f::xAxis)), "x axis");
            ExpectNear(Floats(parts[2]), Floats(RotateVectorByQuat(t.GetRotation(), Vector3f::yAxis)), "y axis");
            ExpectNear(Floats(parts[3]), Floats(RotateVectorByQuat(t.GetRotation(), Vector3f::zAxis)), "z axis");

            // The X axis set to itself: the roll about it is dropped.
            CheckTransform("Apply", {CreateScriptingString("WorldAxisX"), Wrapper(rolled), nullptr});
            // A roll of 40 degrees about X leaves the X axis at (1, 0, 0). Setting the axis builds
            // the shortest rotation from world X onto it, which is the identity here.
            ExpectSameRotation(t.GetRotation(), Quaternionf::identity, "unrolled");
        });
}

// A behaviour added from a script moves its game object along world X and
// turns it about its own Y axis in Update: frame after frame the world
// matrix follows, and nothing is logged as an error.
TEST(TransformScriptTest, ABehaviourMovesAndTurnsItsGameObjectFrameByFrame)
{
    RunInTransformPlayer(
        []
        {
            GameObject& mover = MakeGameObject("Mover");
            // Created before the script is added, so errors from adding it are collected as well
            // as those from the frames.
            ErrorLog log;
            void* arguments[] = {ScriptingObjectOf(&mover)};
            CallStaticMethodByName(BindingClass("TransformMover"), "AddTo", arguments);
            const Transform& t = TransformOf(mover);
            for (int frame = 1; frame <= 5; ++frame)
            {
                PlayerLoop();
                const Matrix4x4f world = t.GetLocalToWorldMatrix();
                // Each pass of the player loop is one Update, which moves by 1 and turns by 10
                // degrees. After frame 3 the x translation is 3 and the angle 30 degrees, so the
                // cosine is about 0.866 and the sine 0.5.
                const float angle = 10.0F * float(frame) * kDegreesToRadians;
                // The translation grows by a full unit along X although the object keeps turning.
                // A move along its own X axis would bend away and fall short from the second step
                // on.
                EXPECT_NEAR(world.Get(0, 3), float(frame), 1e-5F) << "frame " << frame;
                EXPECT_NEAR(world.Get(1, 3), 0.0F, 1e-5F) << "frame " << frame;
                EXPECT_NEAR(world.Get(0, 0), std::cos(angle), 1e-5F) << "frame " << frame;
                // The opposite signs at (0, 2) and (2, 0) fix the direction of the turn. The
                // cosine alone would be the same for a turn the other way.
                EXPECT_NEAR(world.Get(0, 2), std::sin(angle), 1e-5F) << "frame " << frame;
                EXPECT_NEAR(world.Get(2, 0), -std::sin(angle), 1e-5F) << "frame " << frame;
            }
            EXPECT_TRUE(log.Entries().empty()) << log.Text();
        });
}
} // namespace
