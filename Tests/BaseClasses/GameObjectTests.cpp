#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/ConsistencyErrorList.h"
#include "Runtime/BaseClasses/PersistentManagerInterface.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Tests/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace GameObjectTests;
using Orvex::Component;
using Orvex::GameObject;

namespace
{
// Passed to PrintedEntry with each expected message. Captured output is compared as a whole, so a
// change to this path or to the number beside a message breaks the test.
const char* const kGameObjectFile = "Runtime/BaseClasses/GameObject";

// Copies the object pointers in list order, so that one comparison checks both membership and
// order. The result is a snapshot that owns nothing.
std::vector<GameObject*> ListContents(GameObjectList& list)
{
    std::vector<GameObject*> result;
    for (GameObjectList::iterator it = list.begin(); it != list.end(); ++it)
        result.push_back(it->GetData());
    return result;
}

class GameObjectTest : public GameObjectFixture
{
};

TEST_F(GameObjectTest, ActivationTellsEachComponentOnceAndLinksTheUntaggedList)
{
    GameObject& gameObject = MakeGameObject("Player", false);
    StandInComponent& renderer = AddStandIn(gameObject, kClassIDMeshRenderer);
    StandInComponent& body = AddStandIn(gameObject, kClassIDRigidbody);
    // Adding the components was journaled too; from here on the journal holds only what activation
    // causes.
    Journal().clear();

    gameObject.Activate();
    // The repeated call must tell nobody: the expected journal below has a single entry for each
    // component.
    gameObject.Activate();
    EXPECT_TRUE(gameObject.IsActive());
    EXPECT_TRUE(renderer.IsActive());
    EXPECT_EQ(JournalWith("AfterLoad"),
              (std::vector<std::string>{"MeshRenderer AfterLoad 8", "Rigidbody AfterLoad 8"}));
    // No tag was set, so the object belongs in the untagged list and the tagged one stays empty.
    EXPECT_EQ(ListContents(GetActiveUntaggedGameObjects()), std::vector<GameObject*>{&gameObject});
    EXPECT_TRUE(GetActiveTaggedGameObjects().empty());

    Journal().clear();
    gameObject.Deactivate(Orvex::kNormalDeactivate);
    gameObject.Deactivate(Orvex::kNormalDeactivate);
    // The whole journal is compared here, not a filtered part, so neither deactivation may cause
    // any other notification.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"MeshRenderer Deactivate 0", "Rigidbody Deactivate 0"}));
    EXPECT_FALSE(body.IsActive());
    EXPECT_TRUE(GetActiveUntaggedGameObjects().empty());
}

TEST_F(GameObjectTest, ActivationIncludesComponentsAddedByAnEarlierComponent)
{
    GameObject& gameObject = MakeGameObject("Spawner", false);
    StandInComponent& spawner = AddStandIn(gameObject, kClassIDRigidbody);
    // The hook is set after its own component was added, so the AfterLoad calls made by that add
    // do not run it.
    spawner.onAfterLoad = [&gameObject](StandInComponent&, AfterLoadMode mode)
    {
        // The count is 2 while the object holds just its Transform and the Rigidbody. Adding the
        // collider makes it 3, so the hook cannot add a second one if it runs again.
        if (mode == kAfterLoadActivate && gameObject.GetComponentCount() == 2)
            AddComponentUnchecked(gameObject, kClassIDBoxCollider, nullptr, nullptr);
    };
    Journal().clear();

    gameObject.Activate();
    // Told by its own add (8, then 4), then once more by the activation walk,
    // which reads the count again after every component.
    EXPECT_EQ(
        JournalWith("BoxCollider AfterLoad"),
        (std::vector<std::string>{"BoxCollider AfterLoad 8", "BoxCollider AfterLoad 4", "BoxCollider AfterLoad 8"}));
}

TEST_F(GameObjectTest, AssetGameObjectIsNotActivatedAndTheRefusalIsPrinted)
{
    GameObject& gameObject = MakeGameObject("Prefab", false);
    // Being persistent is what makes Activate refuse; the object is otherwise an ordinary inactive
    // one.
    gameObject.SetIsPersistent(true);
    testing::internal::CaptureStdout();
    gameObject.Activate();
    // Capture ends before the expectations run, because gtest reports failures on standard output
    // and they would be swallowed.
    const std::string printed = testing::internal::GetCapturedStdout();
    // Undone before teardown, so that the fixture does not have to destroy an object marked as
    // persistent.
    gameObject.SetIsPersistent(false);

    EXPECT_FALSE(gameObject.IsActive());
    EXPECT_EQ(printed,
              PrintedEntry("GameObjects stored in assets can not be made active! (Prefab)", kGameObjectFile, 376));
}

TEST_F(GameObjectTest, AddedComponentIsToldAfterLoadThenOnDidAddComponent)
{
    GameObject& active = MakeGameObject("Active");
    AddStandIn(active, kClassIDMeshRenderer);
    Journal().clear();
    AddStandIn(active, kClassIDRigidbody);
    // The new component hears AfterLoad first, then the components already present hear of it,
    // then it gets a second AfterLoad. Existing components can thus rely on the newcomer having
    // had its first call.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Rigidbody AfterLoad 8", "MeshRenderer OnDidAddComponent Rigidbody",
                                                   "Rigidbody AfterLoad 4"}));

    GameObject& inactive = MakeGameObject("Inactive", false);
    AddStandIn(inactive, kClassIDMeshRenderer);
    Journal().clear();
    AddStandIn(inactive, kClassIDRigidbody);
    // Same order as on the active object; only the number in the first AfterLoad differs, 0 here
    // against 8 above.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Rigidbody AfterLoad 0", "MeshRenderer OnDidAddComponent Rigidbody",
                                                   "Rigidbody AfterLoad 4"}));
}

TEST_F(GameObjectTest, SupportedMessagesAreOnlyToldOnAnActiveGameObject)
{
    GameObject& inactive = MakeGameObject("Inactive", false);
    StandInComponent& quiet = AddStandIn(inactive, kClassIDRigidbody);
    quiet.supportedMessages = Orvex::kHasOnWillRenderObject;
    inactive.SetSupportedMessagesDirty();
    // The first read computes the mask, still without telling anyone.
    EXPECT_EQ(inactive.GetSupportedMessages(), Orvex::kHasOnWillRenderObject);
    EXPECT_TRUE(JournalWith("MaskChanged").empty());

    GameObject& active = MakeGameObject("Active");
    StandInComponent& body = AddStandIn(active, kClassIDRigidbody);
    Journal().clear();
    body.supportedMessages = Orvex::kHasCollisionStay;
    active.SetSupportedMessagesDirty();
    // On an active game object marking the mask dirty is enough: the component is told without
    // anyone reading the mask first.
    EXPECT_EQ(JournalWith("MaskChanged"), (std::vector<std::string>{"Rigidbody MaskChanged 1"}));
    // Unchanged: nobody is told again.
    Journal().clear();
    active.SetSupportedMessagesDirty();
    EXPECT_TRUE(JournalWith("MaskChanged").empty());
}

// The active lists are ordered, and tag searches return objects in that order. The steps below
// therefore depend on the sequence of SetTag calls.
TEST_F(GameObjectTest, TagChangesMoveBetweenTheActiveListsAndDriveTagSearches)
{
    GameObject& first = MakeGameObject("First");
    GameObject& second = MakeGameObject("Second");
    GameObject& hidden = MakeGameObject("Hidden", false);
    AddStandIn(first, kClassIDMeshRenderer);
    Journal().clear();

    first.SetTag(5);
    // An inactive object takes the tag but is linked into neither list, so it is missing from
    // every result below.
    hidden.SetTag(5);
    second.SetTag(5);
    EXPECT_EQ(JournalWith("OnLayersChanged"), (std::vector<std::string>{"MeshRenderer OnLayersChanged"}));
    EXPECT_EQ(ListContents(GetActiveTaggedGameObjects()), (std::vector<GameObject*>{&first, &second}));
    EXPECT_TRUE(GetActiveUntaggedGameObjects().empty());

    // A relink moves to the end even without a list change.
    first.SetTag(5);
    EXPECT_EQ(ListContents(GetActiveTaggedGameObjects()), (std::vector<GameObject*>{&second, &first}));
    // The single search returns the head of the tagged list. After the relink the order is second,
    // first, so second is found.
    EXPECT_EQ(FindGameObjectWithTag(5), &second);
    std::vector<GameObject*> found;
    FindGameObjectsWithTag(5, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{&second, &first}));

    second.SetTag(0);
    EXPECT_EQ(ListContents(GetActiveUntaggedGameObjects()), std::vector<GameObject*>{&second});
    // The second object is active and has tag 0, yet a search for 0 finds nothing: untagged
    // objects are not searchable. Tag 7 is simply carried by no object.
    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
}

// Three candidates each lack one condition: a camera without the tag, the tag without a camera,
// and a tagged camera that is disabled. Tag 5 is the one the camera search looks for.
TEST_F(GameObjectTest, MainCameraIsTheFirstEnabledCameraTaggedMainCamera)
{
    GameObject& untagged = MakeGameObject("Untagged");
    AddComponentUnchecked(untagged, kClassIDCamera, nullptr, nullptr);
    GameObject& withoutCamera = MakeGameObject("NoCamera");
    withoutCamera.SetTag(5);
    GameObject& disabled = MakeGameObject("Disabled");
    disabled.SetTag(5);
    // The cast relies on the camera class deriving from Behaviour. Its enabled flag is separate
    // from the active state of the game object, which stays active here.
    static_cast<Behaviour*>(AddComponentUnchecked(disabled, kClassIDCamera, nullptr, nullptr))->SetEnabled(false);
    EXPECT_EQ(FindMainCamera(), nullptr);

    GameObject& enabled = MakeGameObject("Enabled");
    enabled.SetTag(5);
    Component* camera = AddComponentUnchecked(enabled, kClassIDCamera, nullptr, nullptr);
    EXPECT_EQ(FindMainCamera(), camera);
    // Deactivation takes the object out of the active tagged list, so its camera is no longer
    // found even though it is still enabled.
    enabled.Deactivate(Orvex::kNormalDeactivate);
    EXPECT_EQ(FindMainCamera(), nullptr);
}

TEST_F(GameObjectTest, LayerOutOfRangeIsRefusedWithThePrintedMessage)
{
    GameObject& gameObject = MakeGameObject("Layered");
    AddStandIn(gameObject, kClassIDMeshRenderer);
    Journal().clear();

    // 31 is the highest valid layer and 32, used below, the first invalid one, so both sides of
    // the limit are covered.
    gameObject.SetLayer(31);
    EXPECT_EQ(gameObject.GetLayer(), 31u);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"MeshRenderer OnLayersChanged"}));

    Journal().clear();
    testing::internal::CaptureStdout();
    gameObject.SetLayer(32);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                           kGameObjectFile, 528));
    // A refused layer leaves the old value in place, and the components are not told.
    EXPECT_EQ(gameObject.GetLayer(), 31u);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(GameObjectTest, ComponentLookupFollowsTheListAndTheDerivation)
{
    GameObject& gameObject = MakeGameObject("Lookup");
    // The Transform sits at index 0, so the box becomes index 1 and the sphere index 2. The
    // lookups below depend on this order.
    StandInComponent& box = AddStandIn(gameObject, kClassIDBoxCollider);
    StandInComponent& sphere = AddStandIn(gameObject, kClassIDSphereCollider);

    // FindComponent accepts derived classes and returns the first match in list order. Both
    // colliders qualify and the box comes first; for kClassIDComponent everything qualifies, so
    // the Transform wins.
    EXPECT_EQ(gameObject.FindComponent(kClassIDCollider), &box);
    EXPECT_EQ(gameObject.FindComponent(kClassIDComponent), gameObject.QueryTransform());
    EXPECT_EQ(gameObject.FindComponentExactClassID(kClassIDSphereCollider), &sphere);
    // The exact lookup ignores derivation: no component is of class Collider itself, although two
    // derive from it.
    EXPECT_EQ(gameObject.FindComponentExactClassID(kClassIDCollider), nullptr);
    EXPECT_EQ(gameObject.CountDerivedComponents(kClassIDCollider), 2);
    EXPECT_EQ(gameObject.GetComponentIndex(&sphere), 2);

    // Removing index 1 takes out the box and closes the gap, which moves the sphere from 2 to 1.
    gameObject.RemoveComponentAtIndex(1);
    EXPECT_EQ(gameObject.GetComponentIndex(&sphere), 1);
    EXPECT_EQ(gameObject.GetComponentIndex(&box), -1);
    EXPECT_EQ(box.GetGameObjectPtr(), nullptr);
    // A component takes its name from its game object; once detached it falls back to its class
    // name.
    EXPECT_STREQ(box.GetName(), "BoxCollider");
    EXPECT_STREQ(sphere.GetName(), "Lookup");
    // Removal only detaches the box. Destroying the game object no longer reaches it, so it is
    // destroyed here.
    DestroyObjectImmediate(&box, false);
}

TEST_F(GameObjectTest, MessagesReachOnlyClassesWithAHandlerIncludingInheritedOnes)
{
    GameObject& gameObject = MakeGameObject("Receiver");
    AddStandIn(gameObject, kClassIDRigidbody);
    AddStandIn(gameObject, kClassIDBoxCollider);
    AddStandIn(gameObject, kClassIDMeshRenderer);
    Journal().clear();

    gameObject.SendMessageWithArgument(kOnTransformChanged, MessageData::FromInt(3));
    // BoxCollider's handler comes from Collider.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"BoxCollider OnTransformChanged 3", "MeshRenderer OnTransformChanged 3"}));
    // True as soon as some component has a handler for the message; the Rigidbody without one does
    // not matter.
    EXPECT_TRUE(gameObject.WillHandleMessage(kOnTransformChanged));
    EXPECT_FALSE(gameObject.WillHandleMessage(kOnCollisionEnter));

    Journal().clear();
    Component& body = *gameObject.FindComponent(kClassIDRigidbody);
    // Sending straight to an object whose class has no handler does nothing: the journal below has
    // no Rigidbody entry.
    SendMessageToObject(body, kOnLayersChanged, MessageData());
    SendMessageToObject(*gameObject.FindComponent(kClassIDMeshRenderer), kOnLayersChanged, MessageData());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"MeshRenderer OnLayersChanged"}));
}

// A class initialised after the tables were built registers its handlers
// and builds them again: every earlier registration stays.
TEST_F(GameObjectTest, ALaterBuildOfTheHandlerTablesKeepsEarlierRegistrations)
{
    // The parameter type is taken from the message itself, so the registration and the message
    // cannot disagree about it.
    RegisterMessageCallback(kClassIDHingeJoint, kOnJointBreak, &RecordMessage, kOnJointBreak.parameterType);
    BuildMessageHandlerTables();

    GameObject& gameObject = MakeGameObject("Receiver");
    AddStandIn(gameObject, kClassIDHingeJoint);
    AddStandIn(gameObject, kClassIDBoxCollider);
    AddStandIn(gameObject, kClassIDMeshRenderer);
    Journal().clear();
    // Covers both kinds of earlier entry after the rebuild: the collider's inherited handler and
    // the renderer's own.
    gameObject.SendMessageWithArgument(kOnTransformChanged, MessageData::FromInt(3));
    SendMessageToObject(*gameObject.FindComponent(kClassIDHingeJoint), kOnJointBreak, MessageData());
    EXPECT_EQ(Journal(), (std::vector<std::string>{"BoxCollider OnTransformChanged 3",
                                                   "MeshRenderer OnTransformChanged 3", "HingeJoint OnJointBreak"}));
}

TEST_F(GameObjectTest, AReceiverThatDestroysItsGameObjectEndsTheMessage)
{
    GameObject& gameObject = MakeGameObject("Doomed");
    AddStandIn(gameObject, kClassIDBoxCollider);
    AddStandIn(gameObject, kClassIDMeshRenderer);
    // The ID is kept because the reference dangles once the hook has destroyed the object; the
    // check after the send needs something still valid to look up.
    const InstanceID id = gameObject.GetInstanceID();
    Journal().clear();

    // The first receiver destroys the game object at once, as a script's
    // DestroyImmediate(gameObject) does: the freed second one is not told.
    MessageHook() = [id](Object&, const std::string&, MessageData&)
    {
        // Looking the object up by ID makes the hook harmless if it runs again: a destroyed object
        // yields null and is not destroyed twice.
        if (Object* doomed = Object::IDToPointer(id))
            DestroyObjectImmediate(doomed, false);
    };
    gameObject.SendMessageWithArgument(kOnTransformChanged, MessageData::FromInt(3));
    // The hook is shared between tests, so it is removed once the message has been sent.
    MessageHook() = nullptr;
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    EXPECT_EQ(JournalWith("OnTransformChanged"), (std::vector<std::string>{"BoxCollider OnTransformChanged 3"}));
}

TEST_F(GameObjectTest, MessageToEveryActiveGameObjectGoesByAscendingIDAndSkipsWhatEarlierReceiversChanged)
{
    GameObject& older = MakeGameObject("Older");
    GameObject& victim = MakeGameObject("Victim");
    GameObject& sleeper = MakeGameObject("Sleeper");
    GameObject& newer = MakeGameObject("Newer");
    GameObject& inactive = MakeGameObject("Inactive", false);
    for (GameObject* gameObject : {&older, &victim, &sleeper, &newer, &inactive})
        AddStandIn(*gameObject, kClassIDMeshRenderer, gameObject->GetName());
    Journal().clear();

    // The newest game object has the lowest ID and is reached first: it
    // destroys one game object, deactivates another and makes a new one.
    MessageHook() = [&](Object& receiver, const std::string&, MessageData&)
    {
        // The hook runs for every receiver but may act only once, on the first. Otherwise Older
        // would destroy the victim again and make a second Latecomer.
        if (static_cast<Component&>(receiver).GetGameObjectPtr() != &newer)
            return;
        DestroyObjectImmediate(&victim, false);
        sleeper.Deactivate(Orvex::kNormalDeactivate);
        AddStandIn(MakeGameObject("Latecomer"), kClassIDMeshRenderer, "Latecomer");
    };
    SendMessageToEveryActiveGameObject(kOnLevelWasLoaded, MessageData::FromInt(2));
    // Newer comes before Older by ID. Victim is gone, Sleeper was deactivated before its turn,
    // Inactive never qualified, and Latecomer did not exist when the send began, so it is not
    // reached although it is active.
    EXPECT_EQ(JournalWith("OnLevelWasLoaded"),
              (std::vector<std::string>{"Newer OnLevelWasLoaded 2", "Older OnLevelWasLoaded 2"}));
}

TEST_F(GameObjectTest, SetActiveRecursivelySetsEveryFlagBeforeTellingChildrenFirst)
{
    GameObject& root = MakeGameObject("Root");
    GameObject& child = MakeChild("Child", root);
    GameObject& grandChild = MakeChild("GrandChild", child);
    StandInComponent& rootRenderer = AddStandIn(root, kClassIDMeshRenderer, "Root");
    AddStandIn(child, kClassIDMeshRenderer, "Child");
    StandInComponent& grandChildRenderer = AddStandIn(grandChild, kClassIDMeshRenderer, "GrandChild");
    // Starts as true so that the expectation fails if the hook never runs, not only if the root is
    // told too early.
    bool rootFlagWhenToldFirst = true;
    // The grandchild is told first. If the root's flag already reads false at that moment, the
    // flags were set in a separate pass before any telling.
    grandChildRenderer.onDeactivate = [&](StandInComponent&) { rootFlagWhenToldFirst = root.IsActive(); };
    // The hook writes to this frame: it goes with the frame, before TearDown
    // destroys (and so deactivates) the hierarchy again.
    struct HookReset
    {
        StandInComponent& component;
        ~HookReset() { component.onDeactivate = nullptr; }
    } hookReset{grandChildRenderer};
    Journal().clear();

    root.SetActiveRecursively(false);
    EXPECT_FALSE(rootFlagWhenToldFirst);
    EXPECT_EQ(JournalWith("Deactivate"),
              (std::vector<std::string>{"GrandChild Deactivate 0", "Child Deactivate 0", "Root Deactivate 0"}));
    EXPECT_FALSE(child.IsActive());
    EXPECT_TRUE(GetActiveUntaggedGameObjects().empty());

    // Telling does not compare with the earlier state: true twice tells twice.
    root.SetActiveRecursively(true);
    Journal().clear();
    root.SetActiveRecursively(true);
    // This differs from calling Activate twice, where the second call is silent.
    EXPECT_EQ(JournalWith("AfterLoad"),
              (std::vector<std::string>{"GrandChild AfterLoad 8", "Child AfterLoad 8", "Root AfterLoad 8"}));
    EXPECT_TRUE(rootRenderer.IsActive());
    // Objects are linked in the order they were told, so the active list also runs from the
    // deepest child up to the root.
    EXPECT_EQ(ListContents(GetActiveUntaggedGameObjects()), (std::vector<GameObject*>{&grandChild, &child, &root}));
}

// Persistent manager for the consistency tests: IDs it was told about are
// "loadable", but loading them fails.
class FailingLoader : public PersistentManagerInterface
{
public:
    // The previous manager is saved in the initialiser list, before the body installs this one.
    // The destructor puts it back, so nested instances must end in reverse order of creation.
    explicit FailingLoader(InstanceID loadable) : m_Loadable(loadable), m_Previous(GetPersistentManagerInterface())
    {
        SetPersistentManagerInterface(this);
    }
    ~FailingLoader() override { SetPersistentManagerInterface(m_Previous); }
    // Returning null for an ID that IsInstanceIDLoadable accepts produces the case under test: a
    // component that should exist but cannot be loaded.
    Object* ReadObject(InstanceID) override { return nullptr; }
    Object* ReadObjectThreaded(InstanceID) override { return nullptr; }
    bool IsInstanceIDLoadable(InstanceID instanceID) override { return instanceID == m_Loadable; }
    void MakeObjectUnpersistent(InstanceID, int) override {}

private:
    InstanceID m_Loadable;
    PersistentManagerInterface* m_Previous;
};

// The binary form of a game object, written field by field.
class GameObjectBytes
{
public:
    // Returns itself so calls can be chained; the order of the calls becomes the order of the
    // component list.
    GameObjectBytes& Pair(ClassID classID, InstanceID component)
    {
        m_Pairs.push_back(std::make_pair(classID, component));
        return *this;
    }
    // Layout: pair count, 12 bytes for each pair, layer, name length, name, padding, tag, active
    // flag. Four pairs and the name "Loaded" give 4 + 48 + 4 + 4 + 6 = 66 bytes, padded to 68, and
    // the tag and flag bring the total to 71.
    std::vector<unsigned char> Build(const std::string& name) const
    {
        std::vector<unsigned char> bytes;
        // Appends raw memory, so numbers come out in the byte order of the machine running the
        // test.
        auto put = [&bytes](const void* data, size_t size)
        {
            const unsigned char* begin = static_cast<const unsigned char*>(data);
            bytes.insert(bytes.end(), begin, begin + size);
        };
        const SInt32 count = SInt32(m_Pairs.size());
        put(&count, 4);
        for (const auto& pair : m_Pairs)
        {
            // Each pair is three 4-byte values: the class ID, then the component reference as its
            // instance ID followed by a zero.
            const SInt32 fields[3] = {pair.first, pair.second, 0};
            put(fields, 12);
        }
        const UInt32 layer = 3;
        put(&layer, 4);
        const SInt32 length = SInt32(name.size());
        put(&length, 4);
        put(name.data(), name.size());
        // The padding is measured from the start of the buffer. Everything before the name is a
        // multiple of four, so this aligns the end of the string data.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        const UInt16 tag = 0;
        put(&tag, 2);
        // The active flag is a single byte, and nothing is padded after it.
        bytes.push_back(1);
        return bytes;
    }

private:
    std::vector<std::pair<ClassID, InstanceID>> m_Pairs;
};

TEST_F(GameObjectTest, ConsistencyCheckRepairsTheComponentListWithItsPrintedMessages)
{
    // Neither ID belongs to an object made here. The loader below accepts only failingID, so the
    // two take different paths: one is not loadable at all, the other fails while loading.
    const InstanceID missingID = -9000;
    const InstanceID failingID = 9000;
    GameObject& other = MakeGameObject("Other");
    StandInComponent& foreign = AddStandIn(other, kClassIDMeshRenderer);
    StandInComponent& orphan = MakeObject<StandInComponent>(kClassIDRigidbody);

    GameObject& loaded = MakeGameObject("Loaded", false, false);
    // Each pair stands for one kind of damage: an ID that is not loadable, a component without an
    // owner, a component owned by another object, and a failing load. No Transform is listed
    // either.
    ReadObjectFromBytes(loaded, GameObjectBytes()
                                    .Pair(kClassIDBoxCollider, missingID)
                                    .Pair(kClassIDRigidbody, orphan.GetInstanceID())
                                    .Pair(kClassIDMeshRenderer, foreign.GetInstanceID())
                                    .Pair(kClassIDSphereCollider, failingID)
                                    .Build("Loaded"));
    // The object was made inactive, so the active flag and the layer can only have come from the
    // bytes.
    EXPECT_TRUE(loaded.IsActive());
    EXPECT_EQ(loaded.GetLayer(), 3u);

    // Installed after the read and before the check, which is the step that tries to load the
    // listed components.
    FailingLoader loader(failingID);
    testing::internal::CaptureStdout();
    loaded.CheckConsistency();
    const std::string printed = testing::internal::GetCapturedStdout();

    // The messages follow the order of the list: the box is dropped, the orphan relinked, the
    // foreign renderer and the failing sphere removed. The missing Transform is reported last,
    // once the list has been gone through.
    EXPECT_EQ(
        printed,
        PrintedEntry("Component BoxCollider could not be loaded when loading game object. Cleaning up!",
                     kGameObjectFile, 450) +
            PrintedEntry("Component (Rigidbody) has a broken GameObject reference. Fixing!", kGameObjectFile, 484) +
            PrintedEntry("Failed to load component (MeshRenderer)! Removing it!", kGameObjectFile, 489) +
            PrintedEntry("Failed to load component (SphereCollider)! Removing it!", kGameObjectFile, 495) +
            PrintedEntry("Transform component could not be found on game object. Adding one!", kGameObjectFile, 512));
    // An assert, because the lines below read indexes 0 and 1. Of the four listed components only
    // the orphan stays, followed by the added Transform.
    ASSERT_EQ(loaded.GetComponentCount(), 2);
    EXPECT_EQ(loaded.GetComponentPtrAtIndex(0), &orphan);
    EXPECT_EQ(orphan.GetGameObjectPtr(), &loaded);
    EXPECT_EQ(loaded.GetComponentClassIDAtIndex(1), kClassIDTransform);
    EXPECT_EQ(foreign.GetHideFlags(), 13);
    // The renderer is dropped from the loaded list but still belongs to its real owner; only its
    // hide flags were changed, and they are reset below.
    EXPECT_EQ(foreign.GetGameObjectPtr(), &other);
    foreign.SetHideFlags(0);
}

TEST_F(GameObjectTest, ComponentConsistencyRelinksOrRecordsItsGameObject)
{
    GameObject& gameObject = MakeGameObject("Owner");
    StandInComponent& box = AddStandIn(gameObject, kClassIDBoxCollider);
    gameObject.RemoveComponentAtIndex(gameObject.GetComponentIndex(&box));
    // Read back a link to the game object that no longer lists the collider.
    std::vector<unsigned char> link(8, 0);
    const InstanceID ownerID = gameObject.GetInstanceID();
    // The first four bytes are the instance ID of the game object; the other four stay zero, as in
    // the component references written by GameObjectBytes.
    std::memcpy(link.data(), &ownerID, 4);
    // Leaves a one-sided link: the collider points at the game object, whose list does not contain
    // it.
    ReadObjectFromBytes(box, link);

    testing::internal::CaptureStdout();
    box.CheckConsistency();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              PrintedEntry("CheckConsistency: GameObject does not reference component BoxCollider. Fixing.",
                           kGameObjectFile, 912));
    // The repair appends the collider again, after the Transform at index 0.
    EXPECT_EQ(gameObject.GetComponentIndex(&box), 1);

    StandInComponent& detached = MakeObject<StandInComponent>(kClassIDRigidbody);
    // Neither object has a game object, but only the Rigidbody is recorded as an error: a
    // MonoBehaviour is allowed to exist without one.
    StandInComponent& behaviour = MakeObject<StandInComponent>(kClassIDMonoBehaviour);
    GetConsistencyErrorList().clear();
    detached.CheckConsistency();
    behaviour.CheckConsistency();
    ASSERT_EQ(GetConsistencyErrorList().size(), 1u);
    EXPECT_EQ(GetConsistencyErrorList()[0].instanceID, detached.GetInstanceID());
    EXPECT_EQ(GetConsistencyErrorList()[0].message, "GameObject pointer is invalid");
    // The error list is global, so it is emptied again to keep this entry out of later tests.
    GetConsistencyErrorList().clear();
}

TEST_F(GameObjectTest, SerializedFormHasTheStoredFieldsInOrder)
{
    GameObject& gameObject = MakeGameObject("Typed", false);
    TypeTree tree;
    GenerateTypeTree(gameObject, tree);
    EXPECT_EQ(tree.m_Type, "GameObject");
    EXPECT_EQ(tree.m_Version, 3);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Type + " " + child.m_Name);
    // Names, types and order are all compared. Reordering or renaming a stored field changes the
    // serialized form and fails here.
    EXPECT_EQ(fields, (std::vector<std::string>{"vector m_Component", "UInt32 m_Layer", "string m_Name", "UInt16 m_Tag",
                                                "UInt8 m_IsActive"}));
    // The two alignment flags are masked out so that the comparison covers only the remaining
    // flags of the field.
    EXPECT_EQ(tree.m_Children.front().m_MetaFlag & ~(kAlignBytesFlag | kAnyChildUsesAlignBytesFlag), 65601);
    const TypeTree* pair = FindTypeTreeChild(tree, "m_Component.Array.data");
    // The child lookup can return null, so this stops the test before the pointer is used.
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    const TypeTree* reference = FindTypeTreeChild(tree, "m_Component.Array.data.second");
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->m_Type, "PPtr<Component>");

    TypeTree component;
    GenerateTypeTree(*gameObject.QueryTransform(), component);
    ASSERT_FALSE(component.m_Children.empty());
    EXPECT_EQ(component.m_Children.front().m_Type, "PPtr<GameObject>");
    EXPECT_EQ(component.m_Children.front().m_Name, "m_GameObject");

    TypeTree clone;
    GenerateTypeTree(gameObject, clone, kIsCloningObject);
    // When cloning, the component list is left out of the transfer, which makes the layer the
    // first field.
    EXPECT_EQ(clone.m_Children.front().m_Name, "m_Layer");
}

TEST_F(GameObjectTest, BinaryRoundTripKeepsFieldsAndLeavesReferencesUnresolved)
{
    GameObject& source = MakeGameObject("Source");
    source.SetLayer(9);
    source.SetTag(5);
    StandInComponent& body = AddStandIn(source, kClassIDRigidbody);
    const std::vector<unsigned char> bytes = WriteObjectToBytes(source);

    GameObject& copy = MakeGameObject("", false, false);
    ReadObjectFromBytes(copy, bytes);
    EXPECT_STREQ(copy.GetName(), "Source");
    EXPECT_EQ(copy.GetLayer(), 9u);
    EXPECT_EQ(copy.GetTag(), 5);
    EXPECT_TRUE(copy.IsActive());
    EXPECT_EQ(copy.GetComponentCount(), 2);
    // The expectation above does not stop the test, so this guards the index. An assert would
    // return early and skip ClearCopiedLinks at the end.
    if (copy.GetComponentCount() == 2)
    {
        // Has to come before the next line, which looks the component up through the reference.
        EXPECT_FALSE(copy.GetComponentContainerInternal()[1].component.IsResolved());
        EXPECT_EQ(copy.GetComponentPtrAtIndex(1), &body);
    }
    // Writing the copy must give identical bytes, which also covers fields not compared one by one
    // above.
    EXPECT_EQ(WriteObjectToBytes(copy), bytes);
    // The copy lists the source's components: it must not destroy them.
    copy.ClearCopiedLinks();
    EXPECT_EQ(copy.GetComponentCount(), 0);
}
} // namespace
