// The Object, Component and GameObject bindings called from C# in a running
// player: results, texts and the order of their checks.
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Export/GameObjectExport.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstring>
#include <sstream>
#include <type_traits>
#include <string>
#include <vector>

namespace
{
// Runs a method of BindingChecks that returns a string. Objects go in as their pointers and values
// as addresses, and the number of arguments must match the C# parameters.
std::string CheckBinding(const char* method, std::vector<void*> arguments = {})
{
    return StringOf(CallStaticMethodByName(BindingClass("BindingChecks"), method, arguments.data()));
}

// The System.Type object of a test class, for C# parameters that take a type.
MonoObject* TypeOfBinding(const char* name, const char* nameSpace = "")
{
    return TypeOf(BindingClass(name, nameSpace));
}

// Stand-ins for component classes whose own code is not part of the player
// yet: the class table knows them by identity only.
template <ClassID kClassID> class ComponentStandIn : public Orvex::Component
{
public:
    using Orvex::Component::Component;
    ClassID GetClassID() const override { return kClassID; }
};

template <ClassID kClassID> class BehaviourStandIn : public Behaviour
{
public:
    using Behaviour::Behaviour;
    ClassID GetClassID() const override { return kClassID; }

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

template <class T> void InstallFactoryIfMissing(ClassID classID)
{
    // The table hands out const records, but the factory has to be written into the record itself,
    // since that is where component creation finds it.
    auto* record = const_cast<Object::ClassRecord*>(Object::ClassIDToRecord(classID));
    ASSERT_NE(record, nullptr) << classID;
    if (record->factory != nullptr || record->isAbstract)
        return;
    // The lambda captures nothing; T is fixed at compile time. The size is set along with it so
    // that the record describes the type the factory really constructs.
    record->factory = [](MemLabel label, ObjectCreationMode mode) -> Object*
    { return ConstructObjectWithLabel<T>(label, mode, __FILE__, __LINE__); };
    record->size = int(sizeof(T));
}

// Has to run before a test adds any of these components. Calling it again is harmless, because
// records that have a factory are skipped.
void InstallStandIns()
{
    InstallFactoryIfMissing<ComponentStandIn<kClassIDRigidbody>>(kClassIDRigidbody);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDCamera>>(kClassIDCamera);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDLight>>(kClassIDLight);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDAnimation>>(kClassIDAnimation);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDConstantForce>>(kClassIDConstantForce);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDMeshRenderer>>(kClassIDMeshRenderer);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDAudioSource>>(kClassIDAudioSource);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDGUIText>>(kClassIDGUIText);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDNetworkView>>(kClassIDNetworkView);
    InstallFactoryIfMissing<BehaviourStandIn<kClassIDGUITexture>>(kClassIDGUITexture);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDBoxCollider>>(kClassIDBoxCollider);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDSphereCollider>>(kClassIDSphereCollider);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDCapsuleCollider>>(kClassIDCapsuleCollider);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDMeshCollider>>(kClassIDMeshCollider);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDHingeJoint>>(kClassIDHingeJoint);
    InstallFactoryIfMissing<ComponentStandIn<kClassIDEllipsoidParticleEmitter>>(kClassIDEllipsoidParticleEmitter);
}

// Reports a failed add with its class ID and lets the test go on with the remaining classes.
void AddUnchecked(Orvex::GameObject& gameObject, ClassID classID)
{
    EXPECT_NE(AddComponentUnchecked(gameObject, classID, nullptr, nullptr), nullptr) << classID;
}

// Every log entry with its source, line, mode and context.
struct SourcedEntry
{
    std::string message;
    std::string file;
    int line;
    int mode;
    int instanceID;
};
// Global because the log callback is a plain function without a context argument.
std::vector<SourcedEntry> gEntries;

// The callback gets the texts by reference and could change them; this one only copies what the
// tests compare.
void RecordEntry(std::string& message, std::string&, std::string&, int, std::string& file, int& line, int mode,
                 int instanceID)
{
    gEntries.push_back({message, file, line, mode, instanceID});
}

// Records from construction to the end of the scope. The destructor clears the callback instead of
// restoring an earlier one, so two of these must not overlap.
class SourcedLog
{
public:
    SourcedLog()
    {
        // Entries outlive the object that recorded them, so leftovers of an earlier test are
        // dropped before recording starts.
        gEntries.clear();
        SetLogPreprocessCallback(&RecordEntry);
    }
    ~SourcedLog() { SetLogPreprocessCallback(nullptr); }
};

TEST(ObjectBindingTest, DeadWrappersRaiseAnEmptyNullReferenceExceptBindingsThatNeedNoObject)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& doomed = MakeGameObject("Doomed");
            // Both wrappers are fetched while the object is alive. Destroying the game object
            // takes its transform along, which leaves two wrappers without a native object.
            MonoObject* gameObject = ScriptingObjectOf(&doomed);
            MonoObject* transform = ScriptingObjectOf(doomed.QueryTransform());
            DestroyObjectImmediate(&doomed, false);

            SourcedLog log;
            const std::string outcomes = CheckBinding("DeadCalls", {gameObject, transform, TypeOfBinding("EnemyAI")});
            // The calls that do not end in an empty NullReferenceException. CompareTag is among
            // them because an undefined tag name is refused before the object is looked at.
            const std::vector<std::pair<std::string, std::string>> exceptions = {
                {"ToString", "ok:null"},     {"CompareBaseObjects", "ok:True"},
                {"Destroy", "ok"},           {"DestroyObject", "ok"},
                {"DontDestroyOnLoad", "ok"}, {"PlayAnimation", "ok"},
                {"StopAnimation", "ok"},     {"CompareTag undefined", "OrvexException(Tag: NoSuchTag is not defined!)"},
            };
            int checkedCount = 0;
            for (const auto& [binding, outcome] : ParseLines(outcomes))
            {
                // The exception is the rule; a name found in the list above replaces it.
                std::string expected = "NullReferenceException()";
                for (const auto& [name, text] : exceptions)
                    if (name == binding)
                        expected = text;
                EXPECT_EQ(outcome, expected) << binding;
                ++checkedCount;
            }
            // Without this an empty report from the script would pass, as the loop would compare
            // nothing.
            EXPECT_GT(checkedCount, 0);

            // The retired animation calls only log their errors.
            std::vector<std::string> errors;
            // Compares the mode exactly, so entries of other kinds are ignored while the two
            // errors must come in order and alone.
            for (const SourcedEntry& entry : gEntries)
                if (entry.mode == kLogEngineError)
                    errors.push_back(entry.message);
            EXPECT_EQ(errors, (std::vector<std::string>{
                                  "gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();",
                                  "gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();"}));
        });
}

TEST(ObjectBindingTest, NamesRoundTripAndNullArrivesAsEmpty)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& named = MakeGameObject("Named");
            MonoObject* wrapper = ScriptingObjectOf(&named);
            // Longer than 255 characters, so a length kept in one byte or a 256-byte buffer would
            // cut it short.
            const std::string longName(300, 'n');
            for (const std::string& name : {std::string("Zoë ✓ 名前"), longName, std::string()})
            {
                MonoString* managed = CreateScriptingStringFromStdString(name);
                EXPECT_EQ(CheckBinding("RoundTripName", {wrapper, managed}), name);
                // Checked on the native side as well, since a name that merely came back to C#
                // would not show what the object holds.
                EXPECT_EQ(std::string(named.GetName()), name);
            }
            // The loop ended with an empty name. Setting another one first makes sure that the
            // empty result below comes from the null string.
            named.SetName("before");
            EXPECT_EQ(CheckBinding("RoundTripName", {wrapper, nullptr}), "");
            EXPECT_EQ(std::string(named.GetName()), "");
        });
}

TEST(ObjectBindingTest, DescriptionsNameTheEngineClassOrTheScriptClass)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& player = MakeGameObject("Player");
            Orvex::GameObject& enemy = MakeGameObject("Enemy");
            MonoBehaviour* ai = AddBindingScript(enemy, "EnemyAI");
            Orvex::GameObject& pilot = MakeGameObject("Jet");
            MonoClass* pilotClass = BindingClass("Pilot", "Game.AI");
            std::string error;
            // Pilot lives in a namespace, so its script is made from the class itself; its
            // description must then show \"Game.AI.Pilot\" in full.
            Orvex::Component* pilotScript =
                AddComponent(pilot, kClassIDMonoBehaviour, CreateMonoScriptForClass(pilotClass), &error);
            MonoObject* dead = ScriptingObjectOf(&MakeGameObject("Gone"));
            DestroyObjectImmediate(ScriptingObjectGetCachedPtr(dead), false);

            // The name shown is that of the game object, also for a component. The brackets hold
            // the engine class, or for a script its own class rather than MonoBehaviour.
            const std::vector<std::pair<MonoObject*, std::string>> cases = {
                {ScriptingObjectOf(player.QueryTransform()), "ok:Player (OrvexEngine.Transform)"},
                {ScriptingObjectOf(&player), "ok:Player (OrvexEngine.GameObject)"},
                {ScriptingObjectOf(ai), "ok:Enemy (EnemyAI)"},
                {ScriptingObjectOf(pilotScript), "ok:Jet (Game.AI.Pilot)"},
                {dead, "ok:null"},
            };
            for (const auto& [wrapper, text] : cases)
                EXPECT_EQ(CheckBinding("Describe", {wrapper}), text);
            // The native function takes a null pointer as well and gives the same text as for a
            // destroyed object.
            EXPECT_EQ(DescribeObject(nullptr), "null");
        });
}

TEST(ObjectBindingTest, DestroyWithoutDelayDisablesTwoLevelsAndKeepsTheObjectUntilThePass)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& root = MakeGameObject("Root");
            MonoBehaviour* onRoot = AddBindingScript(root, "Plain");
            Orvex::GameObject& child = MakeGameObject("Child", &root);
            MonoBehaviour* onChild = AddBindingScript(child, "Plain");
            Orvex::GameObject& grandchild = MakeGameObject("Grandchild", &child);
            MonoBehaviour* onGrandchild = AddBindingScript(grandchild, "Plain");
            // Kept because the references to the hierarchy are no longer valid once the frame has
            // destroyed it; the ID can still be looked up.
            const InstanceID rootID = root.GetInstanceID();

            // Still alive (not equal to null) right after the call.
            EXPECT_EQ(CheckBinding("DestroyNow", {ScriptingObjectOf(&root)}), "False");
            // Root and child are the two levels that are disabled at once. The grandchild is one
            // level deeper and stays enabled until it is destroyed with the rest.
            EXPECT_FALSE(onRoot->GetEnabled());
            EXPECT_FALSE(onChild->GetEnabled());
            EXPECT_TRUE(onGrandchild->GetEnabled());
            EXPECT_NE(Object::LookupInstanceID(rootID), nullptr);
            // The destruction itself happens in this frame: the lookup finds the object before it
            // and nothing after it.
            PlayerLoop();
            EXPECT_EQ(Object::LookupInstanceID(rootID), nullptr);
            // Null and a dead wrapper are silent.
            SourcedLog log;
            EXPECT_EQ(CheckBinding("DestroyNow", {nullptr}), "True");
            // A wrapper for an ID whose object is gone: destroying it again must do nothing and
            // log nothing.
            EXPECT_EQ(CheckBinding("DestroyNow", {ScriptingObjectOfInstanceID(rootID, false)}), "True");
            EXPECT_TRUE(gEntries.empty());
        });
}

TEST(ObjectBindingTest, ComponentLookupsSeeInactiveObjectsInterfacesAndTheSearchFlags)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& inactive = MakeGameObject("Sleeper");
            MonoBehaviour* ai = AddBindingScript(inactive, "EnemyAI");
            // Deactivated after the script was added, so the direct lookups have to find a
            // component on an inactive object.
            inactive.Deactivate(Orvex::kNormalDeactivate);
            Orvex::GameObject& parent = MakeGameObject("Parent");
            AddBindingScript(parent, "EnemyAI");
            Orvex::GameObject& child = MakeGameObject("Child", &parent);
            AddBindingScript(child, "EnemyAI");
            // The hierarchy now holds two EnemyAI scripts, one of them on an inactive object. The
            // 2 in the expected text takes in the inactive one, a count of 1 leaves it out.
            child.Deactivate(Orvex::kNormalDeactivate);

            const std::string self = "Sleeper (EnemyAI)";
            EXPECT_EQ(CheckBinding("Lookups", {ScriptingObjectOf(&inactive), ScriptingObjectOf(&parent)}),
                      self + "|" + self + "|null|" + self + "|" + self + "|1|1|2|Component[]|EnemyAI[]");
            (void)ai;
        });
}

TEST(ObjectBindingTest, MessagesSkipInactiveObjectsButReachDisabledBehaviours)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& inactive = MakeGameObject("Sleeper");
            AddBindingScript(inactive, "EnemyAI");
            inactive.Deactivate(Orvex::kNormalDeactivate);
            Orvex::GameObject& holder = MakeGameObject("Holder");
            // The counterpart to the inactive object: here the game object stays active and just
            // the script is disabled, which must not keep messages away.
            AddBindingScript(holder, "EnemyAI")->SetEnabled(false);

            SourcedLog log;
            // The inactive object answers False with 0 calls, the one with the disabled script
            // True with 1 call.
            EXPECT_EQ(CheckBinding("Messages", {ScriptingObjectOf(&inactive), ScriptingObjectOf(&holder)}),
                      "False|0|True|1|False");
            // A message without a receiver is not reported, whatever the options.
            EXPECT_TRUE(gEntries.empty());
        });
}

TEST(ObjectBindingTest, TagsRaiseTheirExceptionsBeforeTheObjectIsChecked)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& tagged = MakeGameObject("Tagged");
            // A tag number with no name behind it, so that reading the tag raises the undefined
            // tag exception.
            tagged.SetTag(12345);
            MonoObject* dead = ScriptingObjectOf(&MakeGameObject("Gone"));
            DestroyObjectImmediate(ScriptingObjectGetCachedPtr(dead), false);
            // An unknown tag name raises its own exception even through the dead wrapper, where a
            // check of the object first would have given a NullReferenceException. The calls that
            // succeed come last.
            EXPECT_EQ(CheckBinding("Tags", {ScriptingObjectOf(&tagged), dead}),
                      "OrvexException(Tag: NoSuchTag is not defined!)|"
                      "OrvexException(GameObject has undefined tag!)|"
                      "OrvexException(Tag: NoSuchTag is not defined!)|"
                      "ok:Player|ok:True|ok:Tagged (OrvexEngine.GameObject)|ok:1");
        });
}

TEST(ObjectBindingTest, FindSeesOnlyActiveGameObjects)
{
    RunInScriptPlayer(
        []
        {
            MakeGameObject("Hidden").Deactivate(Orvex::kNormalDeactivate);
            Orvex::GameObject& shown = MakeGameObject("Shown");
            // A child is found by its bare name, just like a root object.
            MakeGameObject("Inner", &shown);
            EXPECT_EQ(CheckBinding("Finds", {nullptr, nullptr}),
                      "null|Shown (OrvexEngine.GameObject)|Inner (OrvexEngine.GameObject)");
        });
}

TEST(ObjectBindingTest, CreatingAndCopyingFromScripts)
{
    RunInScriptPlayer(
        []
        {
            // Copying a copy appends the suffix once more, hence \"Tree(Clone)(Clone)\". Copying
            // null is an ArgumentException, not a NullReferenceException.
            EXPECT_EQ(CheckBinding("Creation"), "Tree(Clone)|Tree(Clone)(Clone)|[]|New Game Object|True|"
                                                "New Game Object (OrvexEngine.Transform)|1|"
                                                "ArgumentException(The object to copy is null.)|null|null|"
                                                "Transform,EnemyAI,Plain,");
        });
}

TEST(ObjectBindingTest, APlacedCopyTakesThePositionAndRotationGivenByAddress)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& tree = MakeGameObject("Tree");
            // Called directly because the result is an object rather than a string. The temporary
            // vector lives until the end of the full expression, so its data stays valid
            // throughout the call.
            MonoObject* copy = CallStaticMethodByName(BindingClass("BindingChecks"), "PlacedCopy",
                                                      std::vector<void*>{ScriptingObjectOf(&tree)}.data());
            auto* placed = static_cast<Orvex::GameObject*>(ScriptingObjectGetCachedPtr(copy));
            ASSERT_NE(placed, nullptr);
            EXPECT_EQ(std::string(placed->GetName()), "Tree(Clone)");
            const Vector3f position = placed->QueryTransform()->GetPosition();
            EXPECT_EQ(position, Vector3f(1.0F, 2.0F, 3.0F));
            const Quaternionf rotation = placed->QueryTransform()->GetRotation();
            // y = 1 and w = 0 is a half turn about the y axis. The float comparison allows four
            // units in the last place, which next to zero is practically nothing: a w of about
            // 4e-8 from a rounded cosine would fail.
            EXPECT_FLOAT_EQ(rotation.y, 1.0F);
            EXPECT_FLOAT_EQ(rotation.w, 0.0F);
        });
}

TEST(ObjectBindingTest, PrimitivesGetTheirComponentsInOrderAndTheirResourcesByName)
{
    RunInScriptPlayer(
        []
        {
            // Primitives need colliders, and without a factory in the class table those could not
            // be created.
            InstallStandIns();
            // Static because the lambdas below capture nothing and can reach only static storage.
            // It is cleared since it would keep its contents if the test ran again in the same
            // process.
            static std::vector<std::string> received;
            received.clear();
            // Replaces the loading of meshes and materials by recording what was asked for, so the
            // test needs no resources.
            PrimitiveResourceSeams& seams = GetPrimitiveResourceSeams();
            seams.setSharedMesh = [](Orvex::Component& filter, Object*, const char* name)
            { received.push_back(filter.GetClassName() + " " + name); };
            seams.setMaterial = [](Orvex::Component& renderer, int index, Object*, const char* name)
            { received.push_back(renderer.GetClassName() + " " + std::to_string(index) + " " + name); };

            // The last two values are no primitive types. They must give null and also leave no
            // trace in the recorded requests.
            const std::vector<std::pair<int, std::string>> cases = {
                {0, "Sphere:Transform,MeshFilter,SphereCollider,Renderer,"},
                {2, "Cylinder:Transform,MeshFilter,Collider,Renderer,"},
                {3, "Cube:Transform,MeshFilter,BoxCollider,Renderer,"},
                {7, "null"},
                {-1, "null"},
            };
            for (const auto& [type, text] : cases)
            {
                // A copy that is not const, since its address is passed as a void pointer.
                int value = type;
                EXPECT_EQ(CheckBinding("Primitive", {&value}), text) << type;
            }
            // Two requests for each of the three valid types, the mesh first and then the material
            // for slot 0.
            EXPECT_EQ(received,
                      (std::vector<std::string>{"MeshFilter New-Sphere.fbx", "MeshRenderer 0 Default-Diffuse.mat",
                                                "MeshFilter New-Cylinder.fbx", "MeshRenderer 0 Default-Diffuse.mat",
                                                "MeshFilter Cube.fbx", "MeshRenderer 0 Default-Diffuse.mat"}));
            // The cylinder's collider is the capsule's class.
            Orvex::GameObject* cylinder = CreatePrimitive(kPrimitiveCylinder);
            ASSERT_NE(cylinder, nullptr);
            // Index 2 follows the Transform at 0 and the MeshFilter at 1. The C# text above says
            // just Collider, so the exact class is checked natively.
            EXPECT_EQ(cylinder->GetComponentClassIDAtIndex(2), kClassIDCapsuleCollider);
        });
}

TEST(ObjectBindingTest, RefusedAddsArePlainLogEntriesOfTheExportSource)
{
    RunInScriptPlayer(
        []
        {
            InstallStandIns();
            Orvex::GameObject& target = MakeGameObject("Target");
            // Starts after the target is created, so the entries come from the script's calls.
            SourcedLog log;
            const std::string result = CheckBinding("Adds", {ScriptingObjectOf(&target)});
            EXPECT_EQ(result, "null|null|Target (OrvexEngine.Rigidbody)|null|Target (Plain)|5");
            std::vector<std::string> plain;
            for (const SourcedEntry& entry : gEntries)
            {
                // Refusals logged elsewhere, such as the layer message looked for below, carry
                // another source and are not counted here.
                if (entry.file != "Runtime/Export/GameObjectExport")
                    continue;
                // The refusals are ordinary log entries, not errors, and name the target as their
                // context, so that the log can lead to the object concerned.
                EXPECT_EQ(entry.mode, kLogEngineLog) << entry.message;
                EXPECT_EQ(entry.instanceID, target.GetInstanceID()) << entry.message;
                plain.push_back(std::to_string(entry.line) + " " + entry.message);
            }
            // An ASSERT because the lines below index the three entries directly.
            ASSERT_EQ(plain.size(), 3u);
            EXPECT_EQ(plain[0], "29 Can't add component because class 'NoSuchClass' doesn't exist!");
            EXPECT_EQ(plain[1], "29 Can't add component because 'GameObject' is not derived from Component.");
            // Just the source line of the third refusal is pinned; its wording may change without
            // failing the test.
            EXPECT_EQ(plain[2].substr(0, 3), "69 ");
            bool layerRefused = false;
            // Searched among all entries, whatever their source, mode or position.
            for (const SourcedEntry& entry : gEntries)
                layerRefused |= entry.message ==
                                "A game object can only be in one layer. The layer needs to be in the range [0...31]";
            EXPECT_TRUE(layerRefused);
        });
}

TEST(ObjectBindingTest, EveryAccessorGivesAnObjectOfItsDeclaredClass)
{
    RunInScriptPlayer(
        []
        {
            InstallStandIns();
            Orvex::GameObject& full = MakeGameObject("Full");
            // One component per class, put on a single object so that a single script call can
            // read every accessor. They are added without the usual checks.
            for (ClassID classID :
                 {kClassIDRigidbody, kClassIDCamera, kClassIDLight, kClassIDAnimation, kClassIDConstantForce,
                  kClassIDMeshRenderer, kClassIDAudioSource, kClassIDGUIText, kClassIDNetworkView, kClassIDGUITexture,
                  kClassIDBoxCollider, kClassIDHingeJoint, kClassIDEllipsoidParticleEmitter})
                AddUnchecked(full, classID);
            // The first 15 names are read through the game object, the other 10 through its
            // transform. Concrete classes show up under the accessor's class: the MeshRenderer as
            // Renderer, the EllipsoidParticleEmitter as ParticleEmitter.
            EXPECT_EQ(
                CheckBinding("AccessorClasses", {ScriptingObjectOf(&full), ScriptingObjectOf(full.QueryTransform())}),
                "Transform,Rigidbody,Camera,Light,Animation,ConstantForce,Renderer,AudioSource,GUIText,"
                "NetworkView,GUIText,GUITexture,BoxCollider,HingeJoint,ParticleEmitter,GameObject,Transform,"
                "Rigidbody,Camera,Animation,Renderer,AudioSource,GUITexture,BoxCollider,ParticleEmitter,");
            // The same 25 accessors on an object with nothing added: a dash stands for null, and
            // only the transform and the game object remain.
            Orvex::GameObject& bare = MakeGameObject("Bare");
            EXPECT_EQ(
                CheckBinding("AccessorClasses", {ScriptingObjectOf(&bare), ScriptingObjectOf(bare.QueryTransform())}),
                "Transform,-,-,-,-,-,-,-,-,-,-,-,-,-,-,GameObject,Transform,-,-,-,-,-,-,-,-,");
        });
}

TEST(ObjectBindingTest, CollisionNamesTheBodysGameObjectElseTheColliders)
{
    RunInScriptPlayer(
        []
        {
            InstallStandIns();
            // Body and collider sit on different objects, so the name in the answer tells which of
            // the two was used.
            Orvex::GameObject& bodyOwner = MakeGameObject("Body");
            Orvex::Component* body = AddComponentUnchecked(bodyOwner, kClassIDRigidbody, nullptr, nullptr);
            Orvex::GameObject& colliderOwner = MakeGameObject("Shape");
            Orvex::Component* collider = AddComponentUnchecked(colliderOwner, kClassIDBoxCollider, nullptr, nullptr);

            MonoClass* collisionClass = GetMonoManager().FindClass("Collision", true);
            ASSERT_NE(collisionClass, nullptr);
            // Allocates without running a constructor and leaves the fields zeroed, so m_Rigidbody
            // is null for the first check.
            MonoObject* collision = mono_object_new(mono_domain_get(), collisionClass);
            // For a field of reference type Mono takes the object pointer itself, not the address
            // of a variable that holds it.
            mono_field_set_value(collision, mono_class_get_field_from_name(collisionClass, "m_Collider"),
                                 ScriptingObjectOf(collider));
            EXPECT_EQ(CheckBinding("OtherGameObject", {collision}), "Shape (OrvexEngine.GameObject)");
            mono_field_set_value(collision, mono_class_get_field_from_name(collisionClass, "m_Rigidbody"),
                                 ScriptingObjectOf(body));
            EXPECT_EQ(CheckBinding("OtherGameObject", {collision}), "Body (OrvexEngine.GameObject)");
            // A destroyed body counts as none.
            DestroyObjectImmediate(body, false);
            EXPECT_EQ(CheckBinding("OtherGameObject", {collision}), "Shape (OrvexEngine.GameObject)");
        });
}
// Value-type results leave a binding as the native struct returned by value:
// the platform's C calling convention then matches the managed struct's.
static_assert(std::is_trivially_copyable_v<Quaternionf> && std::is_standard_layout_v<Quaternionf>);
static_assert(std::is_trivially_copyable_v<Matrix4x4f> && std::is_standard_layout_v<Matrix4x4f>);

// Values whose every bit shows: negative zero, a denormal and distinct
// payloads per element.
Quaternionf ProbeRotation()
{
    // 1.0e-40 lies below the smallest normal float, about 1.18e-38, so it would turn into zero if
    // denormals were flushed on the way.
    return Quaternionf(-0.0F, 1.0e-40F, 3.25F, -7.5e12F);
}

Matrix4x4f ProbeMatrix()
{
    Matrix4x4f matrix;
    // Gives each element its own value, 0.125 at index 0, -1.375 at 1 and down to -22.375 at 15,
    // so swapped rows and columns or shifted elements show.
    for (int index = 0; index < 16; ++index)
        matrix.m_Data[index] = float(index) * -1.5F + 0.125F;
    // Replaces the -7.375 of the formula, since negative zero tells whether the sign bit survives.
    matrix.m_Data[5] = -0.0F;
    return matrix;
}

TEST(ObjectBindingTest, ValueTypeResultsArriveBitForBit)
{
    RunInScriptPlayer(
        []
        {
            // Registered before the managed readers run, because Mono looks the native function up
            // by this name when the managed side needs it.
            mono_add_internal_call("NativeProbes::Rotation", reinterpret_cast<const void*>(&ProbeRotation));
            mono_add_internal_call("NativeProbes::Matrix", reinterpret_cast<const void*>(&ProbeMatrix));
            MonoClass* probes = BindingClass("NativeProbes");
            // A value type returned through an invoke arrives boxed, hence the unboxing below
            // before its bytes are compared.
            MonoObject* rotation = CallStaticMethodByName(probes, "ReadRotation", nullptr);
            MonoObject* matrix = CallStaticMethodByName(probes, "ReadMatrix", nullptr);
            ASSERT_NE(rotation, nullptr);
            ASSERT_NE(matrix, nullptr);
            const Quaternionf expectedRotation = ProbeRotation();
            const Matrix4x4f expectedMatrix = ProbeMatrix();
            // Compares bytes because == holds negative and positive zero equal and would miss a
            // lost sign.
            EXPECT_EQ(std::memcmp(mono_object_unbox(rotation), &expectedRotation, sizeof(Quaternionf)), 0);
            EXPECT_EQ(std::memcmp(mono_object_unbox(matrix), &expectedMatrix, sizeof(Matrix4x4f)), 0);
        });
}
} // namespace
