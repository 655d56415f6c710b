#include "Runtime/Misc/GameObjectUtility.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

using namespace GameObjectTests;
using Orvex::Component;
using Orvex::GameObject;

namespace
{
// Expected log entries name this path and a line number. Both have to agree with what the logging
// code passes, so a changed number there means changing it here too.
const char* const kUtilityFile = "Runtime/Misc/GameObjectUtility";

// Lists the class IDs in component order, so a comparison checks the order of adding as well as
// the set.
std::vector<ClassID> ComponentClasses(const GameObject& gameObject)
{
    std::vector<ClassID> classes;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        classes.push_back(gameObject.GetComponentClassIDAtIndex(i));
    return classes;
}

// Takes a stand-in's factory away for the scope: the class cannot be produced.
class ScopedUnproducibleClass
{
public:
    // The record is shared by the whole process, hence the cast to change it. Members are
    // initialised in the order of their declaration, so m_Record must stay ahead of m_Factory,
    // whose initialiser reads through it.
    explicit ScopedUnproducibleClass(ClassID classID)
        : m_Record(const_cast<Object::ClassRecord*>(Object::ClassIDToRecord(classID))), m_Factory(m_Record->factory)
    {
        m_Record->factory = nullptr;
    }
    // Restoring in the destructor also covers a test that returns early from a failed ASSERT;
    // later tests need the factory again.
    ~ScopedUnproducibleClass() { m_Record->factory = m_Factory; }

private:
    Object::ClassRecord* m_Record;
    ObjectFactory m_Factory;
};

class GameObjectUtilityTest : public GameObjectFixture
{
protected:
    // A MonoScript named like its class.
    Object& MakeScript(const std::string& name, ScriptClassHost::Script info)
    {
        NamedObject& script = MakeObject<NamedObject>(kClassIDMonoScript);
        script.SetName(name.c_str());
        // The host is told about the script object itself, so several scripts of the same name can
        // carry different information.
        m_Host.SetScript(&script, info);
        return script;
    }

    // gtest builds a new fixture for each test, so classes and scripts do not carry over from one
    // to the next.
    ScriptClassHost m_Host;
};

TEST_F(GameObjectUtilityTest, AddComponentRefusesWithTheReasonAsText)
{
    GameObject& gameObject = MakeGameObject("Player");
    AddComponent(gameObject, kClassIDBoxCollider, nullptr, nullptr);
    GameObject& prefab = MakeGameObject("Prefab", false);
    // The game object is made both not editable and persistent, which gets it refused as a
    // generated prefab.
    prefab.SetHideFlags(kNotEditable);
    prefab.SetIsPersistent(true);
    GameObject& fresh = MakeGameObject("Fresh");

    struct Case
    {
        GameObject* target;
        ClassID classID;
        const char* reason;
    };
    // Class ID 7 gives an empty name, which is why the quotes in its message are empty. Collider
    // does derive from Component and is refused only for being abstract. The second BoxCollider
    // and the second Transform are refused as duplicates.
    const Case cases[] = {
        {&gameObject, kClassIDMaterial, "Can't add component because 'Material' is not derived from Component."},
        {&gameObject, 7, "Can't add component because '' is not derived from Component."},
        {&gameObject, kClassIDBoxCollider,
         "Can't add component 'BoxCollider' to Player because such a component is already added to the game object!"},
        {&gameObject, kClassIDTransform,
         "Can't add component 'Transform' to Player because such a component is already added to the game object!"},
        {&prefab, kClassIDRigidbody,
         "Can't add component 'Rigidbody' to Prefab because the game object is a generated prefab and can only be "
         "modified through an AssetPostprocessor."},
        {&fresh, kClassIDCollider,
         "Cannot add component of type 'Collider' because it is abstract. Add component of type that is derived from "
         "'Collider' instead."},
    };
    for (const Case& testCase : cases)
    {
        // A refusal must change nothing, so the list is recorded first and compared after the
        // call.
        const std::vector<ClassID> before = ComponentClasses(*testCase.target);
        std::string error;
        EXPECT_EQ(AddComponent(*testCase.target, testCase.classID, nullptr, &error), nullptr) << testCase.reason;
        EXPECT_EQ(error, testCase.reason);
        EXPECT_EQ(ComponentClasses(*testCase.target), before);
    }
    // Neither collider derives from the other.
    EXPECT_NE(AddComponent(gameObject, kClassIDSphereCollider, nullptr, nullptr), nullptr);
    // Classes that allow multiples.
    EXPECT_NE(AddComponent(gameObject, kClassIDAudioSource, nullptr, nullptr), nullptr);
    EXPECT_NE(AddComponent(gameObject, kClassIDAudioSource, nullptr, nullptr), nullptr);
    // The mark is taken off again so that the fixture's clean-up meets an ordinary object.
    prefab.SetIsPersistent(false);
}

TEST_F(GameObjectUtilityTest, RequiredClassesAreAddedFirstAndDepthFirst)
{
    GameObject& gameObject = MakeGameObject("Door");
    // Making the game object is not part of the check, so its entries are dropped.
    Journal().clear();
    Component* joint = AddComponent(gameObject, kClassIDHingeJoint, nullptr, nullptr);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(ComponentClasses(gameObject),
              (std::vector<ClassID>{kClassIDTransform, kClassIDRigidbody, kClassIDHingeJoint}));
    // The rigid body gets both of its after-load calls before the joint gets its first, so a
    // component can count on what it requires when it is loaded.
    EXPECT_EQ(JournalWith("AfterLoad"), (std::vector<std::string>{"Rigidbody AfterLoad 8", "Rigidbody AfterLoad 4",
                                                                  "HingeJoint AfterLoad 8", "HingeJoint AfterLoad 4"}));

    // A layer on a bare game object brings its camera, which brings the
    // Transform.
    GameObject& bare = MakeGameObject("Bare", true, false);
    ASSERT_NE(AddComponent(bare, kClassIDGUILayer, nullptr, nullptr), nullptr);
    // The list shows the chain in reverse: the layer was asked for, the camera is there because
    // the layer needs it, and the Transform, first in the list, because the camera does.
    EXPECT_EQ(ComponentClasses(bare), (std::vector<ClassID>{kClassIDTransform, kClassIDCamera, kClassIDGUILayer}));
}

TEST_F(GameObjectUtilityTest, RequiredClassThatFailsIsLoggedAndFailsTheAdd)
{
    GameObject& gameObject = MakeGameObject("Hud");
    ScopedUnproducibleClass noCamera(kClassIDCamera);
    // The marker text shows whether the call writes to the string. It does not: the failure of a
    // required class goes to the log, and the caller sees only the null result.
    std::string error = "untouched";
    testing::internal::CaptureStdout();
    EXPECT_EQ(AddComponent(gameObject, kClassIDGUILayer, nullptr, &error), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("Can't add component because the component 'Camera' can't be produced.", kUtilityFile, 176));
    EXPECT_EQ(error, "untouched");
    // The layer must not be left on the game object without its camera.
    EXPECT_EQ(ComponentClasses(gameObject), std::vector<ClassID>{kClassIDTransform});
}

TEST_F(GameObjectUtilityTest, ScriptBehavioursNeedAUsableScript)
{
    ScriptClassHost::Class* behaviour = m_Host.AddClass("Mover");
    ScriptClassHost::Class* contract = m_Host.AddClass("IMover");
    // An interface is reported with the same script type as an abstract class, so this mark on the
    // class is what selects the other message.
    contract->isInterface = true;
    ScriptClassHost::Class* generic = m_Host.AddClass("Pool`1");
    generic->isGeneric = true;
    GameObject& gameObject = MakeGameObject("Scripted");

    struct Case
    {
        int type;
        bool isEditorScript;
        ScriptClassHost::Class* klass;
        const char* reason;
    };
    // Some rows also fix the order of the tests. The second and the sixth share the type
    // kScriptTypeNotDerived, but the second is an editor script and gets that message, so this is
    // tested before the base class. In the last two rows the type is acceptable, and the class
    // itself, null or generic, is what causes the refusal.
    const Case cases[] = {
        {kScriptTypeClassNotFound, false, nullptr,
         "Can't add script behaviour Mover. The scripts file name does not match the name of the class defined in "
         "the script!"},
        {kScriptTypeNotDerived, true, behaviour,
         "Can't add script behaviour Mover because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {kScriptTypeNotInitialized, false, behaviour,
         "Script Mover has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {kScriptTypeClassIsAbstract, false, contract,
         "Can't add script behaviour Mover. The script can't be an interface!"},
        {kScriptTypeClassIsAbstract, false, behaviour,
         "Can't add script behaviour Mover. The script class can't be abstract!"},
        {kScriptTypeNotDerived, false, behaviour,
         "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
        {kScriptTypeScriptableObjectDerived, false, behaviour,
         "Can't add script behaviour Mover. The script needs to derive from MonoBehaviour!"},
        {kScriptTypeMonoBehaviourDerived, false, nullptr,
         "Can't add script behaviour 'Mover'. The script needs to derive from MonoBehaviour!"},
        {kScriptTypeMonoBehaviourDerived, false, generic,
         "Can't add script behaviour 'Mover'. Generic MonoBehaviours are not supported."},
    };
    std::string error;
    // With no script at all there is no name to report, so the message differs from those below.
    EXPECT_EQ(AddComponent(gameObject, kClassIDMonoBehaviour, nullptr, &error), nullptr);
    EXPECT_EQ(error, "Can't add script behaviour because the script couldn't be found.");
    for (const Case& testCase : cases)
    {
        // Each case gets a new script called "Mover", so the messages can differ only by the
        // information attached to it.
        Object& script =
            MakeScript("Mover", ScriptClassHost::Script{testCase.type, testCase.isEditorScript, testCase.klass});
        EXPECT_EQ(AddComponent(gameObject, kClassIDMonoBehaviour, &script, &error), nullptr) << testCase.reason;
        EXPECT_EQ(error, testCase.reason);
    }
    // Ten refusals in a row leave the game object with nothing but its Transform.
    EXPECT_EQ(ComponentClasses(gameObject), std::vector<ClassID>{kClassIDTransform});

    Object& script = MakeScript("Mover", ScriptClassHost::Script{kScriptTypeMonoBehaviourDerived, false, behaviour});
    Component* first = AddComponent(gameObject, kClassIDMonoBehaviour, &script, nullptr);
    // The same script may be added twice, unlike the colliders in the first test.
    Component* second = AddComponent(gameObject, kClassIDMonoBehaviour, &script, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_Host.GetBehaviourScript(first), &script);
    // A behaviour is shown under the name of its script and not of its engine class.
    EXPECT_EQ(GetComponentDisplayName(*first), "Mover (Script)");
}

TEST_F(GameObjectUtilityTest, ScriptRequirementsAddEngineAndScriptClassesAndLogWhatCannotBeAdded)
{
    // Binding ties a class on the script side to an engine class ID, so a script can require an
    // engine component.
    ScriptClassHost::Class* rigidbody = m_Host.BindNativeClass(kClassIDRigidbody, "Rigidbody");
    ScriptClassHost::Class* collider = m_Host.BindNativeClass(kClassIDCollider, "Collider");
    // The base link lets a BoxCollider satisfy a requirement for Collider in the second half of
    // the test.
    m_Host.BindNativeClass(kClassIDBoxCollider, "BoxCollider")->base = collider;
    ScriptClassHost::Class* helper = m_Host.AddClass("Helper", "Game");
    ScriptClassHost::Class* unknown = m_Host.AddClass("Unknown", "Game");
    ScriptClassHost::Class* mover = m_Host.AddClass("Mover", "Game");
    // Five requirements with different outcomes. Rigidbody and Helper are added. Collider is
    // abstract, so the log lists the concrete colliders to choose from. The null entry and
    // Unknown, which has no script, leave no output.
    m_Host.Require(mover, {rigidbody, nullptr, helper, unknown, collider});
    // The engine's namespace is matched without regard to case.
    rigidbody->classNamespace = "orvexengine";
    Object& helperScript =
        MakeScript("Helper", ScriptClassHost::Script{kScriptTypeMonoBehaviourDerived, false, helper});
    // Helper is needed only as a requirement, so its script has to be published to be found. The
    // script of Mover is passed in directly.
    m_Host.Publish(&helperScript);
    Object& moverScript = MakeScript("Mover", ScriptClassHost::Script{kScriptTypeMonoBehaviourDerived, false, mover});
    GameObject& gameObject = MakeGameObject("Vehicle");

    testing::internal::CaptureStdout();
    Component* added = AddComponent(gameObject, kClassIDMonoBehaviour, &moverScript, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("Adding component failed. Add required component of type 'MeshCollider' or 'BoxCollider' or "
                           "'SphereCollider' or 'CapsuleCollider' or 'CharacterController' to the game object "
                           "'Vehicle' first.",
                           kUtilityFile, 312));
    // A script requirement that cannot be met is logged but does not stop the add. This differs
    // from engine classes, where a missing camera makes the whole call fail.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ComponentClasses(gameObject), (std::vector<ClassID>{kClassIDTransform, kClassIDRigidbody,
                                                                  kClassIDMonoBehaviour, kClassIDMonoBehaviour}));
    // Index 2 is the helper, ahead of the behaviour that asked for it at index 3.
    EXPECT_EQ(m_Host.GetBehaviourScript(gameObject.GetComponentPtrAtIndex(2)), &helperScript);
    // The test for a script class works on an engine component too, through the class bound to its
    // ID.
    EXPECT_TRUE(IsComponentOfScriptClass(*gameObject.GetComponentPtrAtIndex(1), ScriptClassHost::ToHandle(rigidbody)));
    EXPECT_FALSE(IsComponentOfScriptClass(*gameObject.GetComponentPtrAtIndex(1), ScriptClassHost::ToHandle(helper)));

    // Satisfied requirements add nothing the second time; a collider does.
    AddComponent(gameObject, kClassIDBoxCollider, nullptr, nullptr);
    testing::internal::CaptureStdout();
    ASSERT_NE(AddComponent(gameObject, kClassIDMonoBehaviour, &moverScript, nullptr), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Four components from the first add, the box collider, and one more Mover make six. A second
    // rigid body or helper would raise the count.
    EXPECT_EQ(gameObject.GetComponentCount(), 6);
}

TEST_F(GameObjectUtilityTest, AddingByNameFindsClassesAndScriptsAndLogsFailuresWithTheirLines)
{
    ScriptClassHost::Class* mover = m_Host.AddClass("Mover");
    Object& script = MakeScript("Mover", ScriptClassHost::Script{kScriptTypeMonoBehaviourDerived, false, mover});
    // Only the name is given below, so the script must be published for the lookup to reach it.
    m_Host.Publish(&script);
    GameObject& gameObject = MakeGameObject("Named");

    std::string error;
    // The name may carry the engine's namespace. The refusal of Material below shows that messages
    // use the bare class name.
    EXPECT_NE(AddComponentByName(gameObject, "OrvexEngine.Rigidbody", &error), nullptr);
    EXPECT_EQ(AddComponentByName(gameObject, "Nope", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'Nope' doesn't exist!");
    EXPECT_EQ(AddComponentByName(gameObject, "OrvexEngine.Material", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because 'Material' is not derived from Component.");
    // No engine class is called "Mover", so the name leads to the published script.
    Component* behaviour = AddComponentByName(gameObject, "Mover", &error);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(m_Host.GetBehaviourScript(behaviour), &script);

    GameObject& listed = MakeGameObject("Listed", true, false);
    testing::internal::CaptureStdout();
    // Traced through the list: "Nope" is logged and skipped, "MeshFilter" is added and brings the
    // Transform with it, so "Transform" is then refused as a duplicate. The null ends the list,
    // and "Rigidbody" is never reached.
    AddComponentsByName(listed, {"Nope", "MeshFilter", "Transform", nullptr, "Rigidbody"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("Can't add component because class 'Nope' doesn't exist!", kUtilityFile, 375) +
                  PrintedEntry("Can't add component 'Transform' to Listed because such a component is already added "
                               "to the game object!",
                               kUtilityFile, 383));
    EXPECT_EQ(ComponentClasses(listed), (std::vector<ClassID>{kClassIDTransform, kClassIDMeshFilter}));
    // With the null in front nothing is added, so the count stays at 2.
    AddComponentsByName(listed, {nullptr, "Rigidbody"});
    EXPECT_EQ(listed.GetComponentCount(), 2);
}

TEST_F(GameObjectUtilityTest, RemovalIsRefusedWhileAnotherComponentDependsOnIt)
{
    ScriptClassHost::Class* rigidbody = m_Host.BindNativeClass(kClassIDRigidbody, "Rigidbody");
    ScriptClassHost::Class* mover = m_Host.AddClass("Mover");
    m_Host.Require(mover, {rigidbody});
    Object& script = MakeScript("Mover", ScriptClassHost::Script{kScriptTypeMonoBehaviourDerived, false, mover});
    GameObject& gameObject = MakeGameObject("Door");
    // Only the joint is added by hand. The rigid body under test is the one it brought along,
    // found again through the game object.
    Component& body = *AddComponent(gameObject, kClassIDHingeJoint, nullptr, nullptr)
                           ->GetGameObject()
                           .FindComponent(kClassIDRigidbody);
    Component& behaviour = *AddComponent(gameObject, kClassIDMonoBehaviour, &script, nullptr);

    std::string error;
    // Both dependents are named in the order of the component list, the script behaviour by its
    // display name.
    EXPECT_FALSE(CanRemoveComponent(body, &error));
    EXPECT_EQ(error, "Can't remove Rigidbody because HingeJoint, Mover (Script) depends on it");
    EXPECT_TRUE(CanRemoveComponent(behaviour, &error));
    // Success clears the text left by the refusal before it.
    EXPECT_EQ(error, "");
    // The Transform has a message of its own, which sends the caller to the game object and does
    // not list dependents.
    EXPECT_FALSE(CanRemoveComponent(*gameObject.QueryTransform(), &error));
    EXPECT_EQ(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                     "'Destroy' on the game object instead. Destroying the transform component is not allowed.");

    // A second rigid body (as loading may leave) satisfies the dependents.
    AddComponentUnchecked(gameObject, kClassIDRigidbody, nullptr, nullptr);
    EXPECT_TRUE(CanRemoveComponent(body, &error));

    // Destroying refuses through the same test and prints the reason.
    testing::internal::CaptureStdout();
    DestroyObjectImmediate(gameObject.QueryTransform(), false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("Can't destroy Transform component. If you want to destroy the game object please call "
                           "'Destroy' on the game object instead. Destroying the transform component is not allowed.",
                           kUtilityFile, 972));
    EXPECT_NE(gameObject.QueryTransform(), nullptr);

    // A component no game object lists cannot be removed, and nothing is said.
    StandInComponent& loose = MakeObject<StandInComponent>(kClassIDBoxCollider);
    // Unlike the success above, this refusal leaves the string as it was, so a caller must go by
    // the return value.
    error = "untouched";
    EXPECT_FALSE(CanRemoveComponent(loose, &error));
    EXPECT_EQ(error, "untouched");
}

TEST_F(GameObjectUtilityTest, DestroyingAComponentDeactivatesWarnsAndUnlistsIt)
{
    GameObject& gameObject = MakeGameObject("Holder");
    StandInComponent& box = AddStandIn(gameObject, kClassIDBoxCollider);
    StandInComponent& sphere = AddStandIn(gameObject, kClassIDSphereCollider);
    Journal().clear();

    DestroyObjectImmediate(&box, false);
    // The component is told twice, first of its deactivation and then of its destruction, before
    // it is deleted. The sphere next to it hears nothing.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"BoxCollider Deactivate 2", "BoxCollider WillDestroy", "BoxCollider Deleted"}));
    EXPECT_EQ(ComponentClasses(gameObject), (std::vector<ClassID>{kClassIDTransform, kClassIDSphereCollider}));

    // A component destroyed by its own Deactivate: the outer call stops.
    bool once = false;
    // The hook destroys its own component from inside Deactivate. The flag is set before the
    // nested call, so if that call deactivates the component again the hook does nothing and the
    // recursion ends.
    sphere.onDeactivate = [&once](StandInComponent& self)
    {
        if (!once)
        {
            once = true;
            DestroyObjectImmediate(&self, false);
        }
    };
    LogCapture log;
    DestroyObjectImmediate(&sphere, false);
    // The outer call has to notice that the component is gone. It must neither touch it again nor
    // log a second destruction.
    EXPECT_TRUE(log.Empty());
    EXPECT_EQ(ComponentClasses(gameObject), std::vector<ClassID>{kClassIDTransform});

    // Without a game object: told, then deleted.
    StandInComponent& loose = MakeObject<StandInComponent>(kClassIDRigidbody);
    Journal().clear();
    DestroyObjectImmediate(&loose, false);
    // There is no Deactivate entry, in contrast to the box collider above that belonged to a game
    // object.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Rigidbody WillDestroy", "Rigidbody Deleted"}));
}

TEST_F(GameObjectUtilityTest, HierarchyIsToldParentFirstAndDeletedChildrenFirst)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeChild("Child", root);
    GameObject& grandChild = MakeChild("GrandChild", child);
    GameObject& sibling = MakeChild("Sibling", root);
    // The last argument is the name used in the journal. All four components are rigid bodies and
    // could not be told apart by class.
    AddStandIn(root, kClassIDRigidbody, "Root");
    AddStandIn(child, kClassIDRigidbody, "Child");
    AddStandIn(grandChild, kClassIDRigidbody, "GrandChild");
    AddStandIn(sibling, kClassIDRigidbody, "Sibling");
    Transform& keeper = *MakeGameObject("Keeper").QueryTransform();
    // The keeper outlives the root, so its child list shows whether the destroyed root was
    // unlinked from it.
    root.QueryTransform()->SetParent(&keeper, kNoSetParentOption);
    Journal().clear();

    DestroyObjectImmediate(&root, false);
    // There are two passes. The first tells Root, Child, GrandChild and Sibling, each deactivated
    // and then warned. The second deletes GrandChild, Child, Sibling and Root. Nothing is deleted
    // until everything has been told, so a component may still reach the rest of the hierarchy
    // while it is being warned.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"Root Deactivate 3", "Root WillDestroy", "Child Deactivate 3",
                                        "Child WillDestroy", "GrandChild Deactivate 3", "GrandChild WillDestroy",
                                        "Sibling Deactivate 3", "Sibling WillDestroy", "GrandChild Deleted",
                                        "Child Deleted", "Sibling Deleted", "Root Deleted"}));
    EXPECT_EQ(keeper.GetChildrenCount(), 0);
}

TEST_F(GameObjectUtilityTest, SecondDestructionsAndForbiddenOnesAreLoggedAndIgnored)
{
    GameObject& gameObject = MakeGameObject("Doomed");
    StandInComponent& body = AddStandIn(gameObject, kClassIDRigidbody);
    StandInComponent& box = AddStandIn(gameObject, kClassIDBoxCollider);
    const std::string twice =
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";
    // While its game object is being destroyed, the body asks for the destruction of a sibling
    // component and of the game object itself. Each request must be dropped with one message, and
    // the outer call still finishes its work.
    body.onWillDestroy = [&](StandInComponent&)
    {
        DestroyObjectImmediate(&box, false);
        DestroyObjectImmediate(&gameObject, false);
    };
    testing::internal::CaptureStdout();
    DestroyObjectImmediate(&gameObject, false);
    // The text is the same for both, so the line numbers show which path refused: first the
    // component, then the game object.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry(twice, kUtilityFile, 965) + PrintedEntry(twice, kUtilityFile, 1029));

    // A script behaviour already told of its destruction.
    GameObject& scripted = MakeGameObject("Scripted");
    StandInComponent& behaviour = AddStandIn(scripted, kClassIDMonoBehaviour);
    m_Host.MarkBeingDestroyed(&behaviour);
    testing::internal::CaptureStdout();
    DestroyObjectImmediate(&behaviour, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), PrintedEntry(twice, kUtilityFile, 955));
    // Index 1, right after the Transform: the ignored call has not taken the behaviour off the
    // list.
    EXPECT_EQ(scripted.GetComponentIndex(&behaviour), 1);

    // Not during physics callbacks.
    SetInsidePhysicsCallbacks(true);
    testing::internal::CaptureStdout();
    DestroyObjectImmediate(&scripted, false);
    // The state is switched off before anything is checked, so that it does not affect the
    // clean-up or later tests.
    SetInsidePhysicsCallbacks(false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("Destroying object immediately is not permitted during physics trigger and contact "
                           "callbacks. You must use Destroy instead.",
                           kUtilityFile, 940));
    // The refusal comes before any work is done, so the game object has not even been deactivated.
    EXPECT_TRUE(scripted.IsActive());

    // Never an asset bundle; any other object is simply destroyed.
    NamedObject& bundle = MakeObject<NamedObject>(kClassIDAssetBundle);
    testing::internal::CaptureStdout();
    DestroyObjectImmediate(&bundle, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to destroy "
                           "an asset bundle.",
                           kUtilityFile, 1041));
    const InstanceID bundleID = bundle.GetInstanceID();
    EXPECT_NE(Object::LookupInstanceID(bundleID), nullptr);
    // The next line destroys the bundle by another call that does not refuse it, so the fixture
    // must first let go of the ID.
    Forget(bundleID);
    DestroySingleObject(&bundle);

    NamedObject& script = MakeObject<NamedObject>(kClassIDMonoScript);
    const InstanceID scriptID = script.GetInstanceID();
    DestroyObjectImmediate(&script, false);
    EXPECT_EQ(Object::LookupInstanceID(scriptID), nullptr);
    // Null is accepted and there is nothing to destroy.
    DestroyObjectImmediate(nullptr, false);
}

TEST_F(GameObjectUtilityTest, DelayedDestructionWaitsForTheNextPass)
{
    TimeManager& time = MakeObject<TimeManager>(kClassIDTimeManager);
    DelayedCallManager& calls = MakeObject<DelayedCallManager>(kClassIDDelayedCallManager);
    // Delayed destruction needs the clock and the call queue, so both managers are installed for
    // this test.
    SetGameManager(ManagerContext::kTimeManager, &time);
    SetGameManager(ManagerContext::kDelayedCallManager, &calls);
    GameObject& gameObject = MakeGameObject("Later");
    const InstanceID instanceID = gameObject.GetInstanceID();

    // Even a delay of zero does not destroy at once: the object is still found under its ID until
    // the queue is updated.
    DestroyObjectDelayed(&gameObject, 0.0F);
    EXPECT_EQ(Object::LookupInstanceID(instanceID), &gameObject);
    calls.Update(kRunDynamicFrameRate);
    EXPECT_EQ(Object::LookupInstanceID(instanceID), nullptr);
    // The call has run and must not stay queued for an object that no longer exists.
    EXPECT_EQ(calls.GetCallCount(), 0);

    // The managers belong to this test, so their slots are emptied before the fixture cleans up
    // and no pointer to them remains.
    SetGameManager(ManagerContext::kTimeManager, nullptr);
    SetGameManager(ManagerContext::kDelayedCallManager, nullptr);
}

TEST_F(GameObjectUtilityTest, LockedDeleteTellsNobody)
{
    GameObject& gameObject = MakeGameObject("Unused");
    AddStandIn(gameObject, kClassIDRigidbody);
    AddStandIn(gameObject, kClassIDBoxCollider);
    const InstanceID instanceID = gameObject.GetInstanceID();
    Journal().clear();

    DeleteGameObjectAndComponentsLocked(gameObject);
    // Only the deletions appear, in component order, with no Deactivate or WillDestroy. Code that
    // relies on those calls to let go of something does not run on this path.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Rigidbody Deleted", "BoxCollider Deleted"}));
    EXPECT_EQ(Object::LookupInstanceID(instanceID), nullptr);
    // No deactivation was announced, yet the game object must still be gone from the list of
    // active ones, or a dangling entry would remain.
    EXPECT_TRUE(GetActiveUntaggedGameObjects().empty());
}
} // namespace
