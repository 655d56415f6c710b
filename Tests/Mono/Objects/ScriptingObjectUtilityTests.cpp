// Finding objects and components by managed type, script messages,
// destruction and tags, with behaviours of the test scripts in a running
// player.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassTable.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Player/PlayerTestSupport.h"
#include "Tests/Mono/Objects/ObjectsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

namespace
{
MonoClass* EngineClass(const char* name)
{
    return GetMonoManager().FindClass(name, true);
}

// Turns objects into IDs in the same order, with 0 standing for a null entry. Comparing IDs keeps
// the expected lists independent of pointer values.
std::vector<InstanceID> IDsOf(const std::vector<Object*>& objects)
{
    std::vector<InstanceID> ids;
    for (const Object* object : objects)
        ids.push_back(object != nullptr ? object->GetInstanceID() : 0);
    return ids;
}

// For lists written in braces. Unlike the overload above it dereferences every element, so none
// may be null.
template <class T> std::vector<InstanceID> IDsOf(std::initializer_list<T*> objects)
{
    std::vector<InstanceID> ids;
    for (const T* object : objects)
        ids.push_back(object->GetInstanceID());
    return ids;
}

bool Contains(const std::vector<Object*>& objects, const Object* object)
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

// Each object besides the first two breaks one condition: inactive, from a file, or hidden.
// kFindAnyObjects leaves out just the hidden one, kFindActiveSceneObjects leaves out all three,
// and kFindObjectsWithHidden keeps everything. The Silent behaviour never matches Receiver, while
// SubReceiver does because it derives from it.
TEST(ScriptObjectUtilityTest, FindObjectsOfTypeModesFilterSceneFileHiddenAndInactiveObjects)
{
    RunInScriptPlayer(
        []
        {
            MonoBehaviour* active = AddScript(MakeGameObject("Active"), "Receiver");
            MonoBehaviour* derived = AddScript(MakeGameObject("Derived"), "SubReceiver");
            Orvex::GameObject& sleeping = MakeGameObject("Sleeping");
            MonoBehaviour* onInactive = AddScript(sleeping, "Receiver");
            sleeping.Deactivate(Orvex::kNormalDeactivate);
            MonoBehaviour* fromFile = AddScript(MakeGameObject("FromFile"), "Receiver");
            // The flag is set on the behaviour, not on its game object, and that is enough for
            // kFindActiveSceneObjects to leave it out.
            fromFile->SetIsPersistent(true);
            MonoBehaviour* hidden = AddScript(MakeGameObject("Hidden"), "Receiver");
            hidden->SetHideFlags(kDontSave);
            MonoBehaviour* other = AddScript(MakeGameObject("Other"), "Silent");
            MonoBehaviour* scriptObject = MakeScriptObject("Settings");
            ASSERT_EQ(scriptObject->GetScriptType(), kScriptTypeScriptableObjectDerived);

            MonoObject* receiver = TypeOf(ScriptsClass("Receiver"));
            struct Case
            {
                int mode;
                std::vector<InstanceID> expected;
            };
            const Case cases[] = {
                {kFindAnyObjects, IDsOf({active, derived, onInactive, fromFile})},
                {kFindActiveSceneObjects, IDsOf({active, derived})},
                {kFindObjectsWithHidden, IDsOf({active, derived, onInactive, fromFile, hidden})},
            };
            for (const Case& test : cases)
            {
                // The search returns its results in ascending ID order, while the lists above
                // follow creation order, so a sorted copy is compared.
                std::vector<InstanceID> expected = test.expected;
                std::sort(expected.begin(), expected.end());
                EXPECT_EQ(IDsOf(ObjectsOf(FindAllObjectsOfType(receiver, test.mode))), expected) << test.mode;
            }
            // The array has the requested class as its element class.
            MonoArray* array = FindAllObjectsOfType(receiver, kFindActiveSceneObjects);
            // A MonoArray starts with a MonoObject header, which is why the cast is valid. The
            // element class decides whether C# code can cast the result to Receiver[].
            EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(array))),
                      ScriptsClass("Receiver"));

            // A script object has no game object and is kept in mode 1.
            std::vector<Object*> scriptObjects =
                ObjectsOf(FindAllObjectsOfType(TypeOf(ScriptsClass("Settings")), kFindActiveSceneObjects));
            EXPECT_EQ(IDsOf(scriptObjects), IDsOf({scriptObject}));
            // By an engine class: every behaviour in ascending ID order, the
            // other script's too.
            std::vector<Object*> behaviours = ObjectsOf(FindAllObjectsOfType(
                TypeOf(GetScriptingClassTable().GetClass(kScriptingMonoBehaviour)), kFindActiveSceneObjects));
            EXPECT_TRUE(Contains(behaviours, other));
            // A script object's wrapper is a ScriptableObject, no MonoBehaviour.
            EXPECT_FALSE(Contains(behaviours, scriptObject));
            // The inactive filter applies to a search by engine class just as it does to one by
            // script class.
            EXPECT_FALSE(Contains(behaviours, onInactive));
            EXPECT_TRUE(std::is_sorted(behaviours.begin(), behaviours.end(),
                                       [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }));
        });
}

TEST(ScriptObjectUtilityTest, FindObjectsOfTypeTakesMoreObjectsThanItsStackBufferHolds)
{
    RunInScriptPlayer(
        []
        {
            // 2 000 bytes of pointers hold 250 wrappers on a 64-bit host.
            std::vector<InstanceID> expected;
            // 600 objects exceed the 250 pointers of a 64-bit host, and also the 500 that 2 000
            // bytes would hold with 4-byte pointers.
            for (int index = 0; index < 600; ++index)
                expected.push_back(AddScript(MakeGameObject("Many"), "Marked")->GetInstanceID());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(IDsOf(ObjectsOf(FindAllObjectsOfType(TypeOf(ScriptsClass("Marked")), kFindActiveSceneObjects))),
                      expected);
        });
}

// Both refusals return null and log an error, each with its own message. The second one names the
// offending class, here String.
TEST(ScriptObjectUtilityTest, FindObjectsOfTypeRefusesAMissingTypeAndOneNotDerivedFromObject)
{
    RunInScriptPlayer(
        []
        {
            ErrorLog log;
            EXPECT_EQ(FindAllObjectsOfType(nullptr, kFindAnyObjects), nullptr);
            EXPECT_EQ(FindAllObjectsOfType(TypeOf(mono_get_string_class()), kFindAnyObjects), nullptr);
            EXPECT_EQ(log.Count("FindAllObjectsOfType: Invalid Type"), 1);
            EXPECT_EQ(log.Count("FindAllObjectsOfType: The type has to be derived from OrvexEngine.Object. Type is "
                                "String."),
                      1);
        });
}

// The walk is depth first: a game object's own components come before those of its children, and
// children follow in the order they were added. Expected lists are compared unsorted, so this
// order is part of what callers can rely on.
TEST(ScriptObjectUtilityTest, ComponentSearchesByEngineClassScriptClassAndInterface)
{
    RunInScriptPlayer(
        []
        {
            // root (A Receiver, B Marked)
            //   sleeping, inactive (C Receiver)
            //     below (E Receiver)
            //   awake (D SubReceiver)
            Orvex::GameObject& root = MakeGameObject("Root");
            MonoBehaviour* a = AddScript(root, "Receiver");
            MonoBehaviour* b = AddScript(root, "Marked");
            Orvex::GameObject& sleeping = MakeGameObject("Sleeping", &root);
            MonoBehaviour* c = AddScript(sleeping, "Receiver");
            Orvex::GameObject& below = MakeGameObject("Below", &sleeping);
            MonoBehaviour* e = AddScript(below, "Receiver");
            Orvex::GameObject& awake = MakeGameObject("Awake", &root);
            MonoBehaviour* d = AddScript(awake, "SubReceiver");
            // Only the flag of this one game object is cleared. "Below" keeps its own active flag
            // although its parent is now inactive, and that matters for the active-only cases.
            sleeping.Deactivate(Orvex::kNormalDeactivate);
            Transform* rootTransform = root.QueryTransform();
            Transform* belowTransform = below.QueryTransform();
            Transform* awakeTransform = awake.QueryTransform();

            struct Case
            {
                const char* label;
                MonoClass* klass;
                bool firstOnly;
                bool recursive;
                bool includeInactive;
                std::vector<InstanceID> expected;
            };
            MonoClass* transform = EngineClass("Transform");
            MonoClass* receiver = ScriptsClass("Receiver");
            // The active-only searches drop C but still find E: the walk passes through the
            // inactive game object and tests each object's own flag, not those of its ancestors.
            // With first only the search stops at A although C, E and D match too. Behaviour as a
            // base class finds the scripts but not the Transform, and a null class finds nothing.
            const Case cases[] = {
                {"engine class, own", transform, false, false, true, IDsOf({rootTransform})},
                {"engine class, recursive, active only", transform, false, true, false,
                 IDsOf({rootTransform, belowTransform, awakeTransform})},
                {"engine base class", EngineClass("Behaviour"), false, false, true, IDsOf<MonoBehaviour>({a, b})},
                {"script class, recursive, inactive included", receiver, false, true, true,
                 IDsOf<MonoBehaviour>({a, c, e, d})},
                {"script class, recursive, active only", receiver, false, true, false, IDsOf<MonoBehaviour>({a, e, d})},
                {"script class, first only", receiver, true, true, true, IDsOf<MonoBehaviour>({a})},
                {"derived script class", ScriptsClass("SubReceiver"), false, true, true, IDsOf<MonoBehaviour>({d})},
                {"interface", ScriptsClass("IMarked"), false, true, true, IDsOf<MonoBehaviour>({b})},
                {"MonoBehaviour itself", GetScriptingClassTable().GetClass(kScriptingMonoBehaviour), false, false, true,
                 IDsOf<MonoBehaviour>({a, b})},
                {"engine class without components", EngineClass("Camera"), false, true, true, {}},
                {"no class", nullptr, false, true, true, {}},
            };
            for (const Case& test : cases)
            {
                // A new vector for every case, so no result of an earlier search can be counted
                // again.
                std::vector<Orvex::Component*> found;
                FindComponentsByScriptType(root, test.klass, test.firstOnly, test.recursive, test.includeInactive,
                                           found);
                // A vector of Component pointers does not convert to one of Object pointers, so
                // the elements are copied into a new vector for IDsOf.
                EXPECT_EQ(IDsOf(std::vector<Object*>(found.begin(), found.end())), test.expected) << test.label;
            }

            // The managed forms.
            EXPECT_EQ(ScriptingObjectGetCachedPtr(FindComponentForScriptByType(sleeping, TypeOf(receiver))), c);
            // Marked sits on the root, the parent of this game object. The search covers the game
            // object's own components and returns null when none matches.
            EXPECT_EQ(FindComponentForScriptByType(awake, TypeOf(ScriptsClass("Marked"))), nullptr);
            // With the first flag true the array's element class is the requested one. With false,
            // as in the call further down, it is Component, whatever type was searched for.
            MonoArray* typed = GetComponentsForScript(root, TypeOf(receiver), true, true, false);
            EXPECT_EQ(IDsOf(ObjectsOf(typed)), IDsOf<MonoBehaviour>({a, e, d}));
            EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(typed))),
                      receiver);
            MonoArray* plain = GetComponentsForScript(root, TypeOf(receiver), false, false, true);
            EXPECT_EQ(mono_class_get_element_class(mono_object_get_class(reinterpret_cast<MonoObject*>(plain))),
                      GetScriptingClassTable().GetClass(kScriptingComponent));
        });
}

TEST(ScriptObjectUtilityTest, ComponentByEngineClassNameOrScriptClassName)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& holder = MakeGameObject("Holder");
            AddScript(holder, "Silent");
            MonoBehaviour* derived = AddScript(holder, "SubReceiver");
            // Brings the Marked script into use on another game object, so the null expected for
            // "Marked" means that this holder lacks it and not that the name is unknown.
            AddScript(MakeGameObject("Elsewhere"), "Marked");
            struct Case
            {
                const char* name;
                Object* expected;
            };
            // The three null results have different causes: a script class this holder does not
            // carry, a name that matches no class, and an engine class that is not a component.
            const Case cases[] = {
                {"Transform", holder.QueryTransform()},
                {"SubReceiver", derived},
                // A base script class finds the derived behaviour.
                {"Receiver", derived},
                {"Marked", nullptr},
                {"NoSuchClass", nullptr},
                // A registered class that is no component.
                {"GameObject", nullptr},
            };
            // Receiver needs a script asset to be found by name.
            AddScript(MakeGameObject("Registers Receiver"), "Receiver");
            for (const Case& test : cases)
                EXPECT_EQ(ScriptingObjectGetCachedPtr(GetComponentByName(holder, test.name)), test.expected)
                    << test.name;
        });
}

TEST(ScriptObjectUtilityTest, SendMessageSkipsAnInactiveGameObjectButBroadcastReachesItsActiveChildren)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& parent = MakeGameObject("Parent");
            MonoBehaviour* onParent = AddScript(parent, "Receiver");
            Orvex::GameObject& child = MakeGameObject("Child", &parent);
            MonoBehaviour* onChild = AddScript(child, "Receiver");
            MonoBehaviour* disabled = AddScript(child, "SubReceiver");
            disabled->SetEnabled(false);
            // Clears the parent's own flag only. The child's flag stays set, which is why the
            // broadcast below still reaches it.
            parent.Deactivate(Orvex::kNormalDeactivate);

            // The return value tells whether a behaviour received the message. The inactive parent
            // is skipped although its Receiver has the method.
            EXPECT_FALSE(SendScriptMessage(parent, "Hello", nullptr));
            EXPECT_EQ(TakeJournal(), "");
            EXPECT_TRUE(BroadcastScriptMessage(parent, "Hello", nullptr));
            // Disabled behaviours are called too.
            EXPECT_EQ(TakeJournal(), "Hello:" + IDText(*onChild) + " Hello:" + IDText(*disabled));

            parent.Activate();
            // Upwards begins with the game object itself, whose behaviours are called in the order
            // they were added, and then goes on to the parent.
            EXPECT_TRUE(SendScriptMessageUpwards(child, "Hello", nullptr));
            EXPECT_EQ(TakeJournal(),
                      "Hello:" + IDText(*onChild) + " Hello:" + IDText(*disabled) + " Hello:" + IDText(*onParent));
            // The parent is active again here, so false now means that none of its behaviours has
            // such a method.
            EXPECT_FALSE(SendScriptMessage(parent, "NoSuchMethod", nullptr));

            // The argument reaches the method; the managed name form too.
            MonoObject* text = reinterpret_cast<MonoObject*>(CreateScriptingString("word"));
            // The method name is a managed string in this form, as it comes from C#. The argument
            // is any managed object; the script journals the string as ":s:word".
            EXPECT_TRUE(SendMessageFromScript(parent, CreateScriptingString("Ping"), text));
            EXPECT_EQ(TakeJournal(), "Ping:" + IDText(*onParent) + ":s:word");
        });
}

TEST(ScriptObjectUtilityTest, AMessageThatDestroysObjectsEndsOrSkipsTheirPartOfTheWalk)
{
    RunInScriptPlayer(
        []
        {
            // The second behaviour's game object is gone when its turn comes.
            Orvex::GameObject& doomed = MakeGameObject("Doomed");
            // Must be added before the Receiver: behaviours are called in order of addition, and
            // the test needs the destruction to happen while one is still waiting.
            AddScript(doomed, "SelfDestroyer");
            AddScript(doomed, "Receiver");
            // Taken before the message is sent, because the reference is no longer valid once the
            // script has destroyed the game object.
            const InstanceID doomedID = doomed.GetInstanceID();
            EXPECT_TRUE(SendScriptMessage(doomed, "Hello", nullptr));
            // The Receiver on the same game object was next in line but leaves no entry: the walk
            // ends with the object it was walking. The result is still true, since one behaviour
            // did handle the message.
            EXPECT_EQ(TakeJournal(), "SelfDestroyer");
            EXPECT_EQ(Object::LookupInstanceID(doomedID), nullptr);

            // Broadcast: a child destroyed by its parent's script is skipped,
            // the next child still reached.
            Orvex::GameObject& parent = MakeGameObject("Parent");
            AddScript(parent, "ChildDestroyer");
            // The child to be destroyed comes first, so the broadcast has to step over it to reach
            // the second one.
            AddScript(MakeGameObject("First", &parent), "Receiver");
            MonoBehaviour* second = AddScript(MakeGameObject("Second", &parent), "Receiver");
            EXPECT_TRUE(BroadcastScriptMessage(parent, "Hello", nullptr));
            EXPECT_EQ(TakeJournal(), "ChildDestroyer Hello:" + IDText(*second));
        });
}

TEST(ScriptObjectUtilityTest, DestroyWithoutDelayDisablesTwoLevelsAtOnceAndDestroysInTheNextPass)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& root = MakeGameObject("Root");
            MonoBehaviour* onRoot = AddScript(root, "Receiver");
            Orvex::GameObject& child = MakeGameObject("Child", &root);
            MonoBehaviour* onChild = AddScript(child, "Receiver");
            Orvex::GameObject& grandchild = MakeGameObject("Grandchild", &child);
            MonoBehaviour* onGrandchild = AddScript(grandchild, "Receiver");
            // IDs are read while the objects exist. After the destroying pass the references and
            // pointers above dangle, and only a lookup by ID may be used.
            const InstanceID rootID = root.GetInstanceID();
            const InstanceID grandchildID = grandchild.GetInstanceID();

            // A delay of 0 disables the behaviours on the game object and on its direct children
            // at once. The grandchild is a third level and stays enabled until the pass destroys
            // it with the rest.
            DestroyObjectFromScript(ScriptingObjectOf(&root), 0.0F);
            EXPECT_FALSE(onRoot->GetEnabled());
            EXPECT_FALSE(onChild->GetEnabled());
            EXPECT_TRUE(onGrandchild->GetEnabled());
            // Disabled but not yet destroyed: code that runs before the next pass can still reach
            // the object.
            EXPECT_NE(Object::LookupInstanceID(rootID), nullptr);
            // One run of the player loop carries out the pending destruction, for the whole
            // hierarchy below the root.
            PlayerLoop();
            EXPECT_EQ(Object::LookupInstanceID(rootID), nullptr);
            EXPECT_EQ(Object::LookupInstanceID(grandchildID), nullptr);

            // A behaviour alone: disabled at once, destroyed by the pass; its
            // game object stays.
            Orvex::GameObject& holder = MakeGameObject("Holder");
            MonoBehaviour* single = AddScript(holder, "Receiver");
            const InstanceID singleID = single->GetInstanceID();
            DestroyObjectFromScript(ScriptingObjectOf(single), 0.0F);
            EXPECT_FALSE(single->GetEnabled());
            PlayerLoop();
            EXPECT_EQ(Object::LookupInstanceID(singleID), nullptr);
            // The one component left is the holder's Transform.
            EXPECT_EQ(holder.GetComponentCount(), 1);

            // With a delay nothing is disabled now; a dead wrapper does nothing.
            MonoBehaviour* later = AddScript(holder, "Receiver");
            // With 5 seconds to go the behaviour keeps working, so its enabled state must not
            // change at the time of the call.
            DestroyObjectFromScript(ScriptingObjectOf(later), 5.0F);
            EXPECT_TRUE(later->GetEnabled());
            DestroyObjectFromScript(nullptr, 0.0F);
        });
}

TEST(ScriptObjectUtilityTest, DisableAllComponentsDisablesEveryBehaviourInOrder)
{
    RunInScriptPlayer(
        []
        {
            Orvex::GameObject& holder = MakeGameObject("Holder");
            MonoBehaviour* first = AddScript(holder, "Receiver");
            MonoBehaviour* second = AddScript(holder, "Silent");
            // Takes effect directly: both behaviours read as disabled as soon as the call returns,
            // without a pass of the player loop.
            DisableAllComponents(holder);
            EXPECT_FALSE(first->GetEnabled());
            EXPECT_FALSE(second->GetEnabled());
        });
}

TEST(ScriptObjectUtilityTest, AnUndefinedTagRaisesWithItsName)
{
    RunInScriptPlayer(
        []
        {
            // TagOf returns text in either case: the tag's number when it is defined, or the
            // exception's type and message when it is not. The "%s" in the undefined name has to
            // come back unchanged, which fails if the name is ever used as a format string.
            struct Case
            {
                const char* name;
                const char* expected;
            };
            const Case cases[] = {
                {"MainCamera", "5"},
                {"Untagged", "0"},
                {"No%sSuchTag", "OrvexException: Tag: No%sSuchTag is not defined!"},
            };
            for (const Case& test : cases)
            {
                // A string is a reference, so the managed object goes into the argument array
                // directly. It is created anew for each case.
                void* arguments[] = {CreateScriptingString(test.name)};
                EXPECT_EQ(StringOf(CallScripts("TestHooks", "TagOf", arguments)), test.expected) << test.name;
            }
        });
}
} // namespace
