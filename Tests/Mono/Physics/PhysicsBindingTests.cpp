// The physics bindings called from C# in a running player, on scenes of the
// test's own: ray casts against the native queries, collider shapes and
// flags, joints, rigid bodies, the collision messages with the Collision
// each body sees, and what destroyed components raise.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Joint.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/PhysicsReports.h"
#include "Runtime/Dynamics/PhysicsSDK.h"
#include "Runtime/Dynamics/RaycastHit.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SphereCollider.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/Math/Ray.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Scripting/ScriptingObjectConversion.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Support/CubeMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
// Calls the physics bindings through C# methods in PhysicsScripts.dll and holds the results
// against the native manager, components and physics kit in the same scene. Each test runs its
// body in a player started in a fresh process. Make builds the objects, WrapperOf or
// ScriptingObjectOf gives their managed side, and Check with its typed forms calls a static script
// method and unpacks the result. Messages are checked through probe scripts that write to a
// journal, read with TakeJournal after Step has advanced the simulation. Because casts leave their
// found flag in a static field, LastFound has to be read before the next cast.
const char kScripts[] = "PhysicsScripts.dll";
// What scripts pass for an unbounded cast; the native queries here are given the largest finite
// float instead.
const float kInfinity = std::numeric_limits<float>::infinity();

void RunInPlayer(const std::function<void()>& body)
{
    RunInFreshProcess(
        [&]
        {
            ASSERT_TRUE(StartPlayer(TestsBuildFolder() + "/Mono/Physics/Data/ScriptPhysics"));
            body();
        });
}

// A missing class is recorded as a failure but does not stop the test, so the caller still goes on
// with the null.
MonoClass* ScriptClass(const char* name)
{
    MonoClass* klass = GetMonoManager().FindClassInAssembly(kScripts, "", name);
    EXPECT_NE(klass, nullptr) << name;
    return klass;
}

// Value types go in as addresses and objects as the managed pointer itself. The vector is taken by
// value so that data() gives the writable array the call wants.
MonoObject* Check(const char* method, std::vector<void*> arguments = {})
{
    return CallStaticMethodByName(ScriptClass("PhysicsChecks"), method, arguments.data());
}

// Copies sizeof(T) raw bytes out of the box, so T needs the size and layout of the managed type; a
// script bool is therefore read as MonoBoolean. A null result records a failure and gives a zeroed
// value.
template <class T> T Value(MonoObject* boxed)
{
    EXPECT_NE(boxed, nullptr);
    T value{};
    if (boxed != nullptr)
        std::memcpy(&value, mono_object_unbox(boxed), sizeof(T));
    return value;
}

template <class T> T CheckValue(const char* method, std::vector<void*> arguments = {})
{
    return Value<T>(Check(method, std::move(arguments)));
}

// The cast to a string is unchecked, so the named method has to return one.
std::string CheckText(const char* method, std::vector<void*> arguments = {})
{
    return MonoStringToUTF8(reinterpret_cast<MonoString*>(Check(method, std::move(arguments))));
}

// Tests also call this and drop the result, so that lines from setting up a scene do not count as
// messages of the steps that follow.
std::string TakeJournal()
{
    return MonoStringToUTF8(
        reinterpret_cast<MonoString*>(CallStaticMethodByName(ScriptClass("Journal"), "Take", nullptr)));
}

// The managed hit record: the engine's values, then the collider's wrapper.
struct ScriptHit
{
    // The order and sizes of the fields must match the managed struct, because whole records are
    // copied as bytes. The engine's values take 12 + 12 + 4 + 4 + 8 = 40 bytes, which places the
    // collider reference at offset 40.
    Vector3f point;
    Vector3f normal;
    UInt32 faceID;
    float distance;
    float uv[2];
    // A bare managed reference, null on a miss. The tests compare it by identity with a wrapper or
    // turn it back into the native collider.
    MonoObject* collider;
};

bool LastFound()
{
    // Static fields belong to a domain, so the value is read through the class's vtable in the
    // current one. It tells only about the latest cast that wrote it.
    MonoClass* klass = ScriptClass("PhysicsChecks");
    MonoClassField* field = mono_class_get_field_from_name(klass, "Found");
    MonoBoolean found = 0;
    mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &found);
    return found != 0;
}

// The script's hit equals the native one, field by field, and names the
// native hit's collider by its wrapper.
void ExpectSameHit(const ScriptHit& script, const RaycastHit& native)
{
    // Compared without tolerance: both hits come from the same query on an unchanged scene, so a
    // difference in the last bit would mean that the values were altered on the way.
    EXPECT_EQ(script.point, native.point);
    EXPECT_EQ(script.normal, native.normal);
    EXPECT_EQ(script.faceID, native.faceID);
    EXPECT_EQ(script.distance, native.distance);
    EXPECT_EQ(script.uv[0], native.uv.x);
    EXPECT_EQ(script.uv[1], native.uv.y);
    // Works as an identity check because asking for the wrapper of the same native object gives
    // the same managed object.
    EXPECT_EQ(script.collider, ScriptingObjectOf(native.collider));
}

// Copies the records out of a managed array, whose value-type elements lie one after another. A
// null array is a failure, while an empty one is a proper result for a cast that hits nothing.
std::vector<ScriptHit> HitsOf(MonoObject* array)
{
    std::vector<ScriptHit> hits;
    MonoArray* elements = reinterpret_cast<MonoArray*>(array);
    EXPECT_NE(elements, nullptr);
    if (elements == nullptr)
        return hits;
    hits.resize(mono_array_length(elements));
    // Skips the copy for an empty array, which has no element 0 to take the address of.
    if (!hits.empty())
        std::memcpy(hits.data(), mono_array_addr_with_size(elements, sizeof(ScriptHit), 0),
                    hits.size() * sizeof(ScriptHit));
    return hits;
}

Orvex::GameObject& Make(const char* name, std::initializer_list<const char*> components,
                        const Vector3f& position = Vector3f(0, 0, 0), const Vector3f& scale = Vector3f(1, 1, 1),
                        int layer = 0)
{
    // The layer, position and scale are set before the components are added, so colliders and
    // bodies come into being in their final place and layer.
    Orvex::GameObject& gameObject = CreateGameObject(name, {"Transform"});
    gameObject.SetLayer(layer);
    gameObject.QueryTransform()->SetLocalPosition(position);
    gameObject.QueryTransform()->SetLocalScale(scale);
    // The names are given in the order wanted: a Rigidbody stands before the HingeJoint that works
    // on it.
    AddComponentsByName(gameObject, components);
    return gameObject;
}

// The component has to exist, as the result of the lookup is dereferenced unchecked. Asking for a
// base class works too: Get<Orvex::Joint> is used on objects that hold a HingeJoint.
template <class T> T& Get(Orvex::GameObject& gameObject)
{
    return *static_cast<T*>(gameObject.FindComponent(T::GetClassIDStatic()));
}

template <class T> MonoObject* WrapperOf(Orvex::GameObject& gameObject)
{
    return ScriptingObjectOf(&Get<T>(gameObject));
}

// Attaches the named script class to the object. An error text from the add is reported with the
// class name, but the pointer is returned all the same.
MonoBehaviour* AddProbe(Orvex::GameObject& gameObject, const char* className)
{
    MonoScript* script = ScriptOfClass(ScriptClass(className));
    std::string error;
    Orvex::Component* added = AddComponent(gameObject, kClassIDMonoBehaviour, script, &error);
    EXPECT_EQ(error, "") << className;
    return static_cast<MonoBehaviour*>(added);
}

// Advances the simulation by hand, one fixed step of 0.02 s per pass, so the tests decide when
// bodies move and messages arrive.
void Step(int steps = 1)
{
    for (int step = 0; step < steps; ++step)
        GetPhysicsManager().FixedUpdate();
}

TEST(PhysicsBindingTest, SceneRayCastsFromScriptsMatchTheNativeQueries)
{
    RunInPlayer(
        []
        {
            // Lane x = 0: A (layer 0) at z 5, B (layer 8) at z 10. Lane x = 3:
            // L on layer 2 at z 2, F far away at z 5000.
            Make("A", {"BoxCollider"}, Vector3f(0, 0, 5));
            Make("B", {"BoxCollider"}, Vector3f(0, 0, 10), Vector3f(1, 1, 1), 8);
            Make("L", {"BoxCollider"}, Vector3f(3, 0, 2), Vector3f(1, 1, 1), 2);
            Make("F", {"BoxCollider"}, Vector3f(3, 0, 5000));

            struct Case
            {
                const char* name;
                Vector3f origin;
                Vector3f direction;
                float distance;
                int layerMask;
                const char* expected; // the collider's game object, or null for a miss
            };
            // The boxes are one unit wide, so A's near face is at z 4.5 and a reach of 4 stops
            // short of it. ~1 clears the bit for layer 0, letting the ray pass A and meet B. -1
            // has each bit set, layer 2 included. A direction of length 1e-5 still counts as zero
            // and finds nothing.
            const Case cases[] = {
                {"closest", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, -1, "A"},
                {"long direction", Vector3f(0, 0, 0), Vector3f(0, 0, 3), kInfinity, -1, "A"},
                {"short distance", Vector3f(0, 0, 0), Vector3f(0, 0, 1), 4.0F, -1, nullptr},
                {"mask without layer 0", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, ~1, "B"},
                {"empty mask", Vector3f(0, 0, 0), Vector3f(0, 0, 1), kInfinity, 0, nullptr},
                {"layer 2 in the mask", Vector3f(3, 0, 0), Vector3f(0, 0, 1), kInfinity, -1, "L"},
                {"zero direction", Vector3f(0, 0, 0), Vector3f(0, 0, 0), kInfinity, -1, nullptr},
                {"direction at the limit", Vector3f(0, 0, 0), Vector3f(0, 0, 1e-5F), kInfinity, -1, nullptr},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Vector3f origin = c.origin;
                Vector3f direction = c.direction;
                float distance = c.distance;
                int layerMask = c.layerMask;
                const ScriptHit hit = CheckValue<ScriptHit>("CastRay", {&origin, &direction, &distance, &layerMask});
                EXPECT_EQ(LastFound(), c.expected != nullptr);
                if (c.expected == nullptr)
                {
                    // On a miss the record names no collider, and there is no native hit to
                    // compare with.
                    EXPECT_EQ(hit.collider, nullptr);
                    continue;
                }
                RaycastHit native;
                // The direction is normalised here, as the scene query takes a unit one. The cases
                // that hit all have an infinite distance, so the largest float can stand for it.
                ASSERT_TRUE(GetPhysicsManager().Raycast(Ray(c.origin, NormalizeVector3(c.direction)),
                                                        std::numeric_limits<float>::max(), native, c.layerMask));
                ExpectSameHit(hit, native);
                EXPECT_EQ(native.collider->GetGameObject().GetName(), std::string(c.expected));

                // The ray form gives the same.
                Ray ray(c.origin, c.direction);
                // The same cast through the overload that takes a ray, held against the native hit
                // found above.
                const ScriptHit along = CheckValue<ScriptHit>("CastRayAlong", {&ray, &distance, &layerMask});
                ExpectSameHit(along, native);
            }

            // The short form: an unbounded ray on every layer but layer 2.
            Ray lane(Vector3f(3, 0, 0), Vector3f(0, 0, 1));
            // L at z 2 is nearer but is passed over for its layer, and F at z 5000 shows that the
            // default reach is not cut short.
            const ScriptHit far = CheckValue<ScriptHit>("CastRayDefault", {&lane});
            EXPECT_TRUE(LastFound());
            EXPECT_EQ(ScriptingObjectToObject<Collider>(far.collider)->GetGameObject().GetName(), std::string("F"));

            // A miss into a record that named a collider clears it.
            Vector3f origin(0, 0, 0), towards(0, 0, 1), away(0, 0, -1);
            EXPECT_EQ(CheckText("HitThenMiss", {&origin, &towards, &away}), "True True False True");
        });
}

TEST(PhysicsBindingTest, CastRayAllGivesEveryHitInTheNativeOrder)
{
    RunInPlayer(
        []
        {
            Make("A", {"BoxCollider"}, Vector3f(0, 0, 5));
            Make("B", {"BoxCollider"}, Vector3f(0, 0, 10), Vector3f(1, 1, 1), 8);
            Make("C", {"SphereCollider"}, Vector3f(0, 0, 15));
            struct Case
            {
                const char* name;
                Vector3f direction;
                float distance;
                int layerMask;
                std::size_t count;
            };
            // A reach of 12 takes in A at z 5 and B at z 10, but not C at z 15. Clearing bit 8
            // drops B and leaves A and C. A zero direction gives an empty array rather than null.
            const Case cases[] = {
                {"every collider", Vector3f(0, 0, 2), kInfinity, -1, 3},
                {"within the distance", Vector3f(0, 0, 1), 12.0F, -1, 2},
                {"mask without layer 8", Vector3f(0, 0, 1), kInfinity, ~(1 << 8), 2},
                {"zero direction", Vector3f(0, 0, 0), kInfinity, -1, 0},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Vector3f origin(0, 0, 0);
                Vector3f direction = c.direction;
                float distance = c.distance;
                int layerMask = c.layerMask;
                const std::vector<ScriptHit> hits =
                    HitsOf(Check("CastRayAll", {&origin, &direction, &distance, &layerMask}));
                // Stops the body on a wrong count, because the loops below index both lists with
                // the same number.
                ASSERT_EQ(hits.size(), c.count);
                if (c.count == 0)
                    continue;
                // The minimum turns infinity into the largest float and leaves 12 as it is. The
                // hits are then compared index by index, so the script must keep the native order
                // even where that is not by distance.
                const std::vector<RaycastHit> native = GetPhysicsManager().RaycastAll(
                    Ray(origin, NormalizeVector3(direction)), std::min(distance, std::numeric_limits<float>::max()),
                    layerMask);
                ASSERT_EQ(native.size(), hits.size());
                for (std::size_t index = 0; index < hits.size(); ++index)
                    ExpectSameHit(hits[index], native[index]);
                Ray ray(origin, direction);
                const std::vector<ScriptHit> along = HitsOf(Check("CastRayAllAlong", {&ray, &distance, &layerMask}));
                ASSERT_EQ(along.size(), native.size());
                for (std::size_t index = 0; index < along.size(); ++index)
                    ExpectSameHit(along[index], native[index]);
            }
            Vector3f origin(0, 0, 0), direction(0, 0, 1);
            EXPECT_TRUE(CheckValue<MonoBoolean>("TwoCastsGiveTwoArrays", {&origin, &direction}));
        });
}

TEST(PhysicsBindingTest, ColliderCastRayTestsThatColliderAloneWithTheRayAsGiven)
{
    RunInPlayer(
        []
        {
            // Stands between the origin and Back. A scene cast would stop here, while a cast on
            // Back's collider has to ignore it.
            Orvex::GameObject& front = Make("Front", {"BoxCollider"}, Vector3f(0, 0, 5));
            Orvex::GameObject& back = Make("Back", {"BoxCollider"}, Vector3f(0, 0, 10));
            MonoObject* backWrapper = WrapperOf<BoxCollider>(back);
            struct Case
            {
                const char* name;
                Vector3f direction;
                float distance;
            };
            // Back's near face is at z 9.5. With the direction (0, 0, 2), a distance of 6 would
            // reach z 12 if counted in direction lengths but only z 6 if counted in units, so that
            // case tells the two readings apart.
            const Case cases[] = {
                {"through the front box", Vector3f(0, 0, 1), 100.0F},
                {"unnormalised", Vector3f(0, 0, 2), 6.0F},
                {"unnormalised, short", Vector3f(0, 0, 2), 4.0F},
                {"short of it", Vector3f(0, 0, 1), 5.0F},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Ray ray(Vector3f(0, 0, 0), c.direction);
                float distance = c.distance;
                const ScriptHit hit = CheckValue<ScriptHit>("ColliderCastRay", {backWrapper, &ray, &distance});
                RaycastHit native;
                // The expected outcome is asked of the native collider rather than listed, with
                // the direction left unnormalised on both sides.
                const bool found = Get<BoxCollider>(back).Raycast(ray, c.distance, native);
                EXPECT_EQ(LastFound(), found);
                if (found)
                {
                    // The hit must name the very wrapper the call was made on.
                    EXPECT_EQ(hit.collider, backWrapper);
                    EXPECT_EQ(hit.point, native.point);
                    EXPECT_EQ(hit.distance, native.distance);
                }
                else
                    EXPECT_EQ(hit.collider, nullptr);
            }
            // A ray beside the collider misses it.
            Ray beside(Vector3f(3, 0, 0), Vector3f(0, 0, 1));
            float far = 100.0F;
            const ScriptHit miss = CheckValue<ScriptHit>("ColliderCastRay", {WrapperOf<BoxCollider>(front), &beside, &far});
            EXPECT_FALSE(LastFound());
            EXPECT_EQ(miss.collider, nullptr);
        });
}

// The collider a ray from the origin along +z meets first, or "".
std::string FirstAlong(const Vector3f& origin)
{
    // Looks along 1000 units on every layer, well past the boxes at z 5 and z 20. Returning a
    // name, or an empty string for a miss, lets one comparison cover both outcomes.
    RaycastHit hit;
    if (!GetPhysicsManager().Raycast(Ray(origin, Vector3f(0, 0, 1)), 1000.0F, hit, -1))
        return "";
    return hit.collider->GetGameObject().GetName();
}

TEST(PhysicsBindingTest, CollidersAreReshapedAndSwitchedFromScripts)
{
    RunInPlayer(
        []
        {
            Orvex::GameObject& box = Make("Box", {"BoxCollider"}, Vector3f(0, 0, 5));
            Make("Behind", {"BoxCollider"}, Vector3f(0, 0, 20));
            // Placed at y 50, away from the rays cast below, so it cannot become the first hit.
            Orvex::GameObject& trigger = Make("Trigger", {"BoxCollider"}, Vector3f(0, 50, 0));
            // Set natively and read from the script, with the plain box as the opposite case.
            Get<BoxCollider>(trigger).SetIsTrigger(true);
            EXPECT_TRUE(CheckValue<MonoBoolean>("IsTrigger", {WrapperOf<BoxCollider>(trigger)}));
            EXPECT_FALSE(CheckValue<MonoBoolean>("IsTrigger", {WrapperOf<BoxCollider>(box)}));

            // enabled false takes the box out of ray casts, true brings it back.
            MonoObject* boxWrapper = WrapperOf<BoxCollider>(box);
            // Off comes first, so the second pass shows the box coming back. While it is off, the
            // ray goes on to Behind at z 20.
            for (const bool enabled : {false, true})
            {
                // The binding reads a managed bool through a pointer, so the flag is stored in
                // Mono's own type for it.
                MonoBoolean flag = enabled;
                Check("SetEnabled", {boxWrapper, &flag});
                EXPECT_EQ(FirstAlong(Vector3f(0, 0, 0)), enabled ? "Box" : "Behind");
            }

            // size: a ray beside the box hits once the box is wide enough.
            EXPECT_EQ(FirstAlong(Vector3f(2, 0, 0)), "");
            // A width of 5 spans x from -2.5 to 2.5 and so covers the ray at x 2; the default
            // width of 1 reaches only 0.5.
            Vector3f wide(5, 1, 1);
            Check("SetSize", {boxWrapper, &wide});
            EXPECT_EQ(CheckValue<Vector3f>("Size", {boxWrapper}), wide);
            EXPECT_EQ(Get<BoxCollider>(box).GetSize(), wide);
            EXPECT_EQ(FirstAlong(Vector3f(2, 0, 0)), "Box");
            // center: moved aside, the box leaves the ray that hit it.
            Vector3f aside(0, 10, 0);
            Check("SetCenter", {boxWrapper, &aside});
            EXPECT_EQ(FirstAlong(Vector3f(0, 0, 0)), "Behind");

            // Extents are half the size, both ways.
            Vector3f extents(1, 2, 3);
            // Half sizes of (1, 2, 3) have to read back as a size of (2, 4, 6), which shows that
            // both properties work on one stored value.
            Check("SetExtents", {boxWrapper, &extents});
            EXPECT_EQ(CheckValue<Vector3f>("Size", {boxWrapper}), Vector3f(2, 4, 6));
            EXPECT_EQ(CheckValue<Vector3f>("Extents", {boxWrapper}), extents);

            // radius: round trip, and the sphere grows into a ray beside it.
            Orvex::GameObject& sphere = Make("Sphere", {"SphereCollider"}, Vector3f(30, 0, 5));
            MonoObject* sphereWrapper = WrapperOf<SphereCollider>(sphere);
            // The ray passes 1.5 to the side of the sphere's centre at x 30, so the starting
            // radius misses it and a radius of 2 takes it in.
            EXPECT_EQ(FirstAlong(Vector3f(31.5F, 0, 0)), "");
            float radius = 2.0F;
            Check("SetRadius", {sphereWrapper, &radius});
            EXPECT_EQ(CheckValue<float>("Radius", {sphereWrapper}), 2.0F);
            EXPECT_EQ(FirstAlong(Vector3f(31.5F, 0, 0)), "Sphere");
        });
}

TEST(PhysicsBindingTest, MeshCollidersTakeTheirMeshAndConvexFlagFromScripts)
{
    RunInPlayer(
        []
        {
            // Two separate meshes built by the same helper, so they are told apart by instance ID
            // and not by their form.
            Mesh* first = MakeCollisionCubeMesh();
            Mesh* second = MakeCollisionCubeMesh();
            Orvex::GameObject& holder = Make("Holder", {"MeshCollider"}, Vector3f(0, 0, 5));
            MeshCollider& collider = Get<MeshCollider>(holder);
            collider.SetSharedMesh(first->GetInstanceID());
            ASSERT_NE(collider.GetShape(), nullptr);
            MonoObject* wrapper = ScriptingObjectOf(&collider);

            // The same mesh: the shape stays as it is.
            NxShape* shape = collider.GetShape();
            Check("SetSharedMesh", {wrapper, ScriptingObjectOf(first)});
            EXPECT_EQ(collider.GetShape(), shape);
            EXPECT_EQ(collider.GetCookedMeshID(), first->GetInstanceID());

            // Another mesh: built again from it.
            Check("SetSharedMesh", {wrapper, ScriptingObjectOf(second)});
            EXPECT_EQ(collider.GetSharedMesh().GetInstanceID(), second->GetInstanceID());
            // The cooked ID tells which mesh the shape was built from, apart from the one the
            // collider refers to; after a change both have to name the new mesh.
            EXPECT_EQ(collider.GetCookedMeshID(), second->GetInstanceID());
            ASSERT_NE(collider.GetShape(), nullptr);
            EXPECT_EQ(GetPhysicsSDK()->getShapeType(collider.GetShape()), kNxShapeMesh);

            // convex: the shape is made again as a hull.
            MonoBoolean convex = 1;
            // The shape is fetched from the collider again after this call, because a rebuild may
            // leave an earlier pointer dangling.
            Check("SetConvex", {wrapper, &convex});
            EXPECT_TRUE(collider.GetConvex());
            ASSERT_NE(collider.GetShape(), nullptr);
            EXPECT_EQ(GetPhysicsSDK()->getShapeType(collider.GetShape()), kNxShapeConvex);

            // Null: no mesh, no shape.
            Check("SetSharedMesh", {wrapper, nullptr});
            EXPECT_EQ(collider.GetSharedMesh().GetInstanceID(), 0);
            EXPECT_EQ(collider.GetShape(), nullptr);
        });
}

TEST(PhysicsBindingTest, JointBreakLimitsFromScripts)
{
    RunInPlayer(
        []
        {
            struct Case
            {
                const char* name;
                float limit;
                bool breaks;
            };
            const Case cases[] = {{"infinite", kInfinity, false}, {"small", 0.01F, true}};
            // The first hanger is still in the scene when the second is made, so each gets a place
            // 10 units further along.
            float x = 0.0F;
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                // A heavy body hanging on a hinge to the world, pulled down
                // hard.
                Orvex::GameObject& hanger = Make(c.name, {"Rigidbody", "BoxCollider", "HingeJoint"}, Vector3f(x, 5, 0));
                x += 10.0F;
                AddProbe(hanger, "JointBreakProbe");
                Get<Rigidbody>(hanger).SetMass(100.0F);
                // The ID is kept instead of a pointer because a break destroys the joint; looking
                // the ID up afterwards gives null without touching the freed object.
                const InstanceID joint = Get<Orvex::Joint>(hanger).GetInstanceID();
                MonoObject* wrapper = ScriptingObjectOf(&Get<Orvex::Joint>(hanger));
                float limit = c.limit;
                Check("SetBreakForce", {wrapper, &limit});
                Check("SetBreakTorque", {wrapper, &limit});
                // Empties the journal, so that what is read after the loop comes from these steps
                // only.
                TakeJournal();
                for (int step = 0; step < 20; ++step)
                {
                    // Applied anew in each pass, since a force in this mode acts for one step and
                    // is then used up.
                    Vector3f pull(0, -1e6F, 0);
                    int mode = kNxForce;
                    Check("AddForce", {ScriptingObjectOf(&Get<Rigidbody>(hanger)), &pull, &mode});
                    Step();
                }
                EXPECT_EQ(Object::IDToPointer(joint) == nullptr, c.breaks);
                // The whole journal is compared, so the break has to be reported exactly once
                // although the pull goes on for the remaining steps. With an infinite limit it
                // must stay empty.
                EXPECT_EQ(TakeJournal(), c.breaks ? std::string(c.name) + " OnJointBreak" : "");
            }
        });
}

TEST(PhysicsBindingTest, RigidBodiesAreMovedAndSetFromScripts)
{
    RunInPlayer(
        []
        {
            Orvex::GameObject& mover = Make("Mover", {"Rigidbody", "BoxCollider"}, Vector3f(0, 10, 0));
            Rigidbody& body = Get<Rigidbody>(mover);
            // Without gravity the velocity stays as set, and the distance moved in one step
            // follows from it alone.
            body.SetUseGravity(false);
            MonoObject* wrapper = ScriptingObjectOf(&body);

            // velocity round-trips and moves the body.
            Vector3f velocity(1, 2, 3);
            Check("SetVelocity", {wrapper, &velocity});
            EXPECT_EQ(CheckValue<Vector3f>("Velocity", {wrapper}), velocity);
            // One step of 0.02 s moves the body 1 × 0.02 = 0.02 along x and 3 × 0.02 = 0.06 along
            // z.
            Step();
            EXPECT_NEAR(mover.QueryTransform()->GetPosition().x, 0.02F, 1e-4F);
            EXPECT_NEAR(mover.QueryTransform()->GetPosition().z, 0.06F, 1e-4F);

            // drag reads the kit's damping.
            float drag = 0.75F;
            Check("SetDrag", {wrapper, &drag});
            // Compared with what the body and the kit report rather than with 0.75, so the script
            // has to read the value actually in use.
            EXPECT_EQ(CheckValue<float>("Drag", {wrapper}), body.GetDrag());
            EXPECT_EQ(body.GetDrag(), GetPhysicsSDK()->getLinearDamping(body.GetActor()));
            drag = 0.0F;
            Check("SetDrag", {wrapper, &drag});

            // isKinematic reads the kit body's flag.
            body.SetIsKinematic(true);
            EXPECT_TRUE(CheckValue<MonoBoolean>("IsKinematic", {wrapper}));
            MonoBoolean kinematic = 0;
            Check("SetIsKinematic", {wrapper, &kinematic});
            EXPECT_FALSE(body.IsKinematic());

            // centerOfMass moves the pivot.
            Vector3f center(0.25F, 0, 0);
            Check("SetCenterOfMass", {wrapper, &center});
            EXPECT_EQ(GetPhysicsSDK()->getCMassLocalPosition(body.GetActor()), center);
        });
}

TEST(PhysicsBindingTest, AddForceInEachModeChangesTheVelocityAsTheKitDoes)
{
    RunInPlayer(
        []
        {
            struct Case
            {
                int mode;
                bool kinematic;
                float deltaX; // after one step of 0.02 s, mass 2, force 10
            };
            // Force is scaled by time and mass: 10 / 2 × 0.02 = 0.1. Impulse is divided by mass
            // only: 10 / 2 = 5. Velocity change uses neither and gives 10, and acceleration uses
            // time only: 10 × 0.02 = 0.2. The smooth modes come to the same totals after one step.
            // A kinematic body takes no impulse at all.
            const Case cases[] = {
                {kNxForce, false, 0.1F},          {kNxImpulse, false, 5.0F},
                {kNxVelocityChange, false, 10.0F}, {kNxSmoothImpulse, false, 5.0F},
                {kNxSmoothVelocityChange, false, 10.0F}, {kNxAcceleration, false, 0.2F},
                {kNxImpulse, true, 0.0F},
            };
            float x = 0.0F;
            for (const Case& c : cases)
            {
                SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.kinematic ? " kinematic" : ""));
                Orvex::GameObject& pushed = Make("Pushed", {"Rigidbody", "SphereCollider"}, Vector3f(x, 0, 0));
                x += 10.0F;
                Rigidbody& body = Get<Rigidbody>(pushed);
                // Gravity and mass are fixed before the push, as the expected values hold for a
                // mass of 2 with no other force at work.
                body.SetUseGravity(false);
                body.SetMass(2.0F);
                body.SetIsKinematic(c.kinematic);
                const Vector3f before = pushed.QueryTransform()->GetPosition();
                Vector3f force(10, 0, 0);
                int mode = c.mode;
                Check("AddForce", {ScriptingObjectOf(&body), &force, &mode});
                Step();
                EXPECT_NEAR(body.GetVelocity().x, c.deltaX, 1e-4F);
                if (c.kinematic)
                {
                    // The velocity alone would not show a body that was shifted, so the position
                    // is checked as well, without tolerance.
                    EXPECT_EQ(pushed.QueryTransform()->GetPosition(), before);
                }
                DestroyObjectImmediate(&pushed, false);
            }
        });
}

TEST(PhysicsBindingTest, DetectCollisionsOffLetsABodyFallThroughTheFloor)
{
    RunInPlayer(
        []
        {
            // The floor is one unit high, so its top is at y 0.5 and a crate of the same height
            // rests with its centre at y 1.0.
            Make("Floor", {"BoxCollider"}, Vector3f(0, 0, 0), Vector3f(20, 1, 20));
            for (const bool detect : {true, false})
            {
                SCOPED_TRACE(detect);
                Orvex::GameObject& crate = Make("Crate", {"Rigidbody", "BoxCollider"}, Vector3f(0, 1.5F, 0));
                MonoBoolean flag = detect;
                Check("SetDetectCollisions", {ScriptingObjectOf(&Get<Rigidbody>(crate)), &flag});
                // 100 steps are 2 s: time enough to settle from y 1.5, or to fall far below -5
                // when nothing stops the crate.
                Step(100);
                const float y = crate.QueryTransform()->GetPosition().y;
                if (detect)
                    EXPECT_NEAR(y, 1.0F, 0.05F);
                else
                    EXPECT_LT(y, -5.0F);
                // Removed so that the next pass drops its crate onto an empty floor.
                DestroyObjectImmediate(&crate, false);
            }
        });
}

// What a script should journal for a collision message, from the native
// record as the receiving side sees it.
std::string Bits(float value)
{
    // Writes the bit pattern as hex, for example 1.0 as 3f800000, so comparing text compares the
    // floats exactly and even tells 0 from -0. The copy through memcpy avoids reading a float
    // through an integer pointer.
    UInt32 bits;
    std::memcpy(&bits, &value, sizeof(bits));
    // Eight hex digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof(text), "%08x", bits);
    return text;
}
std::string Bits(const Vector3f& v)
{
    return Bits(v.x) + "," + Bits(v.y) + "," + Bits(v.z);
}
// A missing component gives the word "null", which a journal line shows where the other side has
// no rigid body.
std::string NameOf(const Orvex::Component* component)
{
    return component != nullptr ? std::string(component->GetGameObject().GetName()) : "null";
}

// The message callback is a plain function that cannot capture a test's locals, so its lines are
// gathered here. Tests clear the list themselves before each phase.
std::vector<std::string>& NativeLines()
{
    static std::vector<std::string> lines;
    return lines;
}

// Writes one line for each message a native receiver gets, built to match the script probe's
// journal line character by character. A change of wording or order here therefore needs the same
// change in the probe.
void RecordNative(Object* receiver, int messageID, MessageData& data)
{
    const Collision& collision = *data.GetPointer<Collision>();
    // The view comes from the record alone, without the receiver, so it is taken here while the
    // message is being delivered.
    const CollisionSideView side = GetCollisionSideView(collision);
    // Whatever is neither Enter nor Stay is labelled Exit, which holds because the callback is
    // registered for just these three messages.
    const char* event = messageID == kOnCollisionEnter.messageID  ? "Enter"
                        : messageID == kOnCollisionStay.messageID ? "Stay"
                                                                  : "Exit";
    // gameObject names the rigid body's object when the other side has one and falls back to the
    // collider's object, as with the static floor.
    std::string line = NameOf(static_cast<Orvex::Component*>(receiver)) + " " + event +
                       " collider=" + NameOf(side.collider) +
                       " gameObject=" + NameOf(side.rigidbody != nullptr ? static_cast<Orvex::Component*>(side.rigidbody)
                                                                          : side.collider) +
                       " rigidbody=" + NameOf(side.rigidbody) + " velocity=" + Bits(side.relativeVelocity);
    for (std::size_t index = 0; index < collision.contacts.size(); ++index)
    {
        // Contacts are read through the side view rather than straight from the record, so that
        // they come out as the receiver should see them.
        const ContactPoint contact = side.GetContact(collision, index);
        line += " | " + Bits(contact.point) + " " + Bits(contact.normal) + " " + NameOf(contact.colliderA) + " " +
                NameOf(contact.colliderB);
    }
    NativeLines().push_back(line);
}

// Empty text gives an empty list, and a closing line break adds no empty entry, so a silent step
// compares equal to an empty native list.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

TEST(PhysicsBindingTest, CollisionMessagesGiveEachBodyItsOwnViewOfTheRecord)
{
    RunInPlayer(
        []
        {
            // Native receivers beside the scripts, on the same game objects.
            for (const MessageIdentifier* message : {&kOnCollisionEnter, &kOnCollisionStay, &kOnCollisionExit})
                RegisterMessageCallback(ConstantForce::GetClassIDStatic(), *message, &RecordNative,
                                        message->parameterType);
            // Rebuilt after the registrations, so that the new callbacks take part when messages
            // are delivered.
            BuildMessageHandlerTables();

            struct Case
            {
                const char* name;
                bool staticFloor;
            };
            const Case cases[] = {{"on a static floor", true}, {"on a body", false}};
            float x = 0.0F;
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.name);
                Orvex::GameObject& floor = Make("Floor", {"BoxCollider"}, Vector3f(x, 0, 0), Vector3f(4, 1, 4));
                if (!c.staticFloor)
                {
                    // The body is made kinematic so that the floor stays in place when the crate
                    // lands on it.
                    AddComponentByName(floor, "Rigidbody", nullptr);
                    Get<Rigidbody>(floor).SetIsKinematic(true);
                }
                // Serves here as the carrier of the native callbacks. In the static case the floor
                // has no Rigidbody beside it, unlike the crate, and the component is added by the
                // unchecked call.
                AddComponentUnchecked(floor, ConstantForce::GetClassIDStatic(), nullptr, nullptr);
                AddProbe(floor, "CollisionProbe");
                // A second script on the floor, whose Enter handler takes no argument and journals
                // "Floor Enter()".
                AddProbe(floor, "PlainCollisionProbe");
                // The crate starts with its underside at y 0.7 and the floor's top is at y 0.5, so
                // it falls 0.2 before the two touch.
                Orvex::GameObject& crate =
                    Make("Crate", {"Rigidbody", "BoxCollider", "ConstantForce"}, Vector3f(x, 1.2F, 0));
                AddProbe(crate, "CollisionProbe");
                x += 10.0F;
                TakeJournal();
                NativeLines().clear();

                // Until the crate lands: Enter (and Stay) to both.
                std::vector<std::string> script;
                // Ends with the step that brings the first native message. script is replaced in
                // each pass and so holds the lines of that same step; 100 is only a limit for a
                // crate that never lands.
                for (int step = 0; step < 100 && NativeLines().empty(); ++step)
                {
                    Step();
                    script = Lines(TakeJournal());
                }
                std::vector<std::string> native = NativeLines();
                ASSERT_FALSE(native.empty());
                // This line has no native counterpart, so it is counted once and taken out before
                // the two lists are compared.
                EXPECT_EQ(std::count(script.begin(), script.end(), "Floor Enter()"), 1);
                script.erase(std::remove(script.begin(), script.end(), "Floor Enter()"), script.end());
                // Sorted because the order in which the bodies and receivers are served is not
                // what this test checks.
                std::sort(script.begin(), script.end());
                std::sort(native.begin(), native.end());
                EXPECT_EQ(script, native);
                bool crateEnter = false, floorEnter = false;
                for (const std::string& line : native)
                {
                    // The crate's view is checked only up to the collider, as the rest depends on
                    // the case: a static floor has no rigid body. The floor sees the crate in all
                    // three places both times.
                    crateEnter |= line.rfind("Crate Enter collider=Floor", 0) == 0;
                    floorEnter |= line.rfind("Floor Enter collider=Crate gameObject=Crate rigidbody=Crate", 0) == 0;
                }
                EXPECT_TRUE(crateEnter);
                EXPECT_TRUE(floorEnter);

                // Resting: Stay to both, as the native receivers see it.
                NativeLines().clear();
                Step();
                script = Lines(TakeJournal());
                native = NativeLines();
                std::sort(script.begin(), script.end());
                std::sort(native.begin(), native.end());
                EXPECT_EQ(script, native);
                EXPECT_NE(std::find_if(native.begin(), native.end(),
                                       [](const std::string& line) { return line.find(" Stay ") != std::string::npos; }),
                          native.end());

                // Thrown up and away: Exit to both.
                NativeLines().clear();
                // The upward speed of 20 lifts the crate by about 0.4 in one step, enough to part
                // the bodies soon.
                Get<Rigidbody>(crate).SetVelocity(Vector3f(0, 20, 0));
                bool exited = false;
                for (int step = 0; step < 20 && !exited; ++step)
                {
                    // Script and native lines have to agree in each step of this loop, including
                    // steps before the parting. The native list is emptied every time because the
                    // journal is emptied by being read.
                    Step();
                    script = Lines(TakeJournal());
                    native = NativeLines();
                    NativeLines().clear();
                    std::sort(script.begin(), script.end());
                    std::sort(native.begin(), native.end());
                    EXPECT_EQ(script, native);
                    for (const std::string& line : native)
                        exited |= line.find(" Exit ") != std::string::npos;
                }
                EXPECT_TRUE(exited);
                DestroyObjectImmediate(&crate, false);
                DestroyObjectImmediate(&floor, false);
            }
        });
}

TEST(PhysicsBindingTest, DestroyedComponentsRaiseFromEveryInstanceBinding)
{
    RunInPlayer(
        []
        {
            Orvex::GameObject& holder =
                Make("Holder", {"Rigidbody", "BoxCollider", "SphereCollider", "MeshCollider", "HingeJoint"});
            // The order has to be the one in which the script method takes its parameters. The
            // wrappers are collected while the components still exist.
            std::vector<void*> wrappers = {
                WrapperOf<BoxCollider>(holder), WrapperOf<SphereCollider>(holder), WrapperOf<MeshCollider>(holder),
                ScriptingObjectOf(&Get<Orvex::Joint>(holder)), WrapperOf<Rigidbody>(holder)};
            // A first run on live components has to pass without an exception, so that those seen
            // later can be put down to the destruction alone.
            const std::string live = CheckText("EachInstanceBinding", wrappers);
            EXPECT_EQ(live.find("Exception"), std::string::npos) << live;
            // Destroying the game object takes its five components with it, while the wrappers
            // stay behind on the managed side.
            DestroyObjectImmediate(&holder, false);
            const std::string text = CheckText("EachInstanceBinding", wrappers);
            std::istringstream lines(text);
            std::string line;
            int count = 0;
            while (std::getline(lines, line))
            {
                ++count;
                // The outcome follows the first '='. A line without one is compared whole and
                // fails, because find then gives npos and adding 1 wraps round to 0.
                EXPECT_EQ(line.substr(line.find('=') + 1), "NullReferenceException()") << line;
            }
            // Makes sure that the script went through its whole list; a text that ended early
            // would otherwise pass with fewer lines.
            EXPECT_EQ(count, 21);
        });
}
} // namespace
