#pragma once

// Test doubles for the game-object tests of BaseClasses and Misc: stand-in
// components registered under the class table's own IDs (renderers, colliders
// and the like do not exist yet), a journal of what the components are told,
// message handlers that record deliveries, a scripting host that answers the
// script-component queries, and a fixture that makes game objects and
// destroys what is left of them.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/BaseClasses/Support/InMemoryScriptingHost.h"
#include "Tests/BaseClasses/Support/ObjectModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace GameObjectTests
{
// What components were told, in order: "<label> <event> <argument>".
inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// The journal entries that contain text.
inline std::vector<std::string> JournalWith(const std::string& text)
{
    std::vector<std::string> result;
    for (const std::string& entry : Journal())
    {
        if (entry.find(text) != std::string::npos)
            result.push_back(entry);
    }
    return result;
}

// Called for every recorded message delivery (receiver, message name, data).
inline std::function<void(Object&, const std::string&, MessageData&)>& MessageHook()
{
    static std::function<void(Object&, const std::string&, MessageData&)> hook;
    return hook;
}

// A component of any class in the table that records what it is told. The
// label (the registered class name unless set) names it in the journal.
class StandInComponent : public Orvex::Component
{
public:
    StandInComponent(MemLabel label, ObjectCreationMode mode) : Orvex::Component(label, mode) {}

    void AfterLoad(AfterLoadMode mode) override
    {
        Orvex::Component::AfterLoad(mode);
        Record("AfterLoad", std::to_string(int(mode)));
        if (onAfterLoad)
            onAfterLoad(*this, mode);
    }
    void Deactivate(Orvex::DeactivateOperation operation) override
    {
        Record("Deactivate", std::to_string(int(operation)));
        if (onDeactivate)
            onDeactivate(*this);
    }
    void WillDestroyComponent() override
    {
        Record("WillDestroy", "");
        if (onWillDestroy)
            onWillDestroy(*this);
    }
    void SupportedMessagesDidChange(int mask) override { Record("MaskChanged", std::to_string(mask)); }
    int GetSupportedMessages() override { return supportedMessages; }

    std::string GetLabel() const { return label.empty() ? GetClassName() : label; }
    void Record(const char* event, const std::string& argument) const
    {
        std::string entry = GetLabel() + " " + event;
        if (!argument.empty())
            entry += " " + argument;
        Journal().push_back(entry);
    }

    std::string label;
    int supportedMessages = 0;
    std::function<void(StandInComponent&, AfterLoadMode)> onAfterLoad;
    std::function<void(StandInComponent&)> onDeactivate;
    std::function<void(StandInComponent&)> onWillDestroy;
};

template <ClassID kClassID> class StandIn : public StandInComponent
{
public:
    using StandInComponent::StandInComponent;
    // Recorded here, while the class ID is still this class's.
    ~StandIn() override { Record("Deleted", ""); }
    ClassID GetClassID() const override { return kClassID; }
};

// A camera: a behaviour that joins no manager.
class StandInCamera : public Behaviour
{
public:
    using Behaviour::Behaviour;
    ClassID GetClassID() const override { return kClassIDCamera; }

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// An asset of any class in the table (scripts, asset bundles).
template <ClassID kClassID> class StandInAsset : public NamedObject
{
public:
    using NamedObject::NamedObject;
    ClassID GetClassID() const override { return kClassID; }
};

// The registry has no operation that replaces a factory: the stand-in takes
// the place of the factory-less identity record of a class whose own code is
// not built here. The class keeps its ID, name, base and abstract flag.
template <class T> void InstallStandInFactory(ClassID classID)
{
    Object::ClassRecord* record = const_cast<Object::ClassRecord*>(Object::ClassIDToRecord(classID));
    ASSERT_NE(record, nullptr) << classID;
    ASSERT_FALSE(record->isAbstract) << classID;
    record->factory = [](MemLabel label, ObjectCreationMode mode) -> Object*
    { return ConstructObjectWithLabel<T>(label, mode, __FILE__, __LINE__); };
    record->size = int(sizeof(T));
}

inline void RecordMessage(Object* receiver, int messageID, MessageData& data)
{
    const std::string name = GetMessageHandler().GetMessageName(messageID);
    std::string argument;
    if (data.type == kIntParameter)
        argument = std::to_string(data.GetInt());
    else if (data.type == kClassIDComponent)
        argument = static_cast<StandInComponent*>(data.GetPointer<Orvex::Component>())->GetLabel();
    static_cast<StandInComponent*>(receiver)->Record(name.c_str(), argument);
    if (MessageHook())
        MessageHook()(*receiver, name, data);
}

// Classes with a stand-in. MeshRenderer handles the messages the tests send;
// Collider (abstract) handles "OnTransformChanged", which its subclasses
// inherit when the tables are built.
inline void InitializeGameObjectTestClasses()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       InitializeObjectModelForTests();
                       InstallStandInFactory<StandInCamera>(kClassIDCamera);
                       InstallStandInFactory<StandIn<kClassIDMeshRenderer>>(kClassIDMeshRenderer);
                       InstallStandInFactory<StandIn<kClassIDMeshFilter>>(kClassIDMeshFilter);
                       InstallStandInFactory<StandIn<kClassIDRigidbody>>(kClassIDRigidbody);
                       InstallStandInFactory<StandIn<kClassIDHingeJoint>>(kClassIDHingeJoint);
                       InstallStandInFactory<StandIn<kClassIDMeshCollider>>(kClassIDMeshCollider);
                       InstallStandInFactory<StandIn<kClassIDBoxCollider>>(kClassIDBoxCollider);
                       InstallStandInFactory<StandIn<kClassIDSphereCollider>>(kClassIDSphereCollider);
                       InstallStandInFactory<StandIn<kClassIDCapsuleCollider>>(kClassIDCapsuleCollider);
                       InstallStandInFactory<StandIn<kClassIDCharacterController>>(kClassIDCharacterController);
                       InstallStandInFactory<StandIn<kClassIDAudioSource>>(kClassIDAudioSource);
                       InstallStandInFactory<StandIn<kClassIDGUILayer>>(kClassIDGUILayer);
                       InstallStandInFactory<StandIn<kClassIDMonoBehaviour>>(kClassIDMonoBehaviour);
                       InstallStandInFactory<StandInAsset<kClassIDMonoScript>>(kClassIDMonoScript);
                       InstallStandInFactory<StandInAsset<kClassIDAssetBundle>>(kClassIDAssetBundle);

                       for (const MessageIdentifier* message :
                            {&kOnTransformChanged, &kOnLayersChanged, &kOnDidAddComponent, &kOnLevelWasLoaded})
                           RegisterMessageCallback(kClassIDMeshRenderer, *message, &RecordMessage,
                                                   message->parameterType);
                       RegisterMessageCallback(kClassIDCollider, kOnTransformChanged, &RecordMessage, kIntParameter);
                       BuildMessageHandlerTables();
                   });
}

// A scripting host with script classes: classes are records owned by the
// host, scripts and behaviours are bound in tables.
class ScriptClassHost : public InMemoryScriptingHost
{
public:
    struct Class
    {
        std::string name;
        std::string classNamespace;
        Class* base = nullptr;
        bool isInterface = false;
        bool isGeneric = false;
        bool requiresNothing = true;
        std::vector<Class*> required;
    };
    struct Script
    {
        int type = kScriptTypeMonoBehaviourDerived;
        bool isEditorScript = false;
        Class* klass = nullptr;
    };

    Class* AddClass(const std::string& name, const std::string& classNamespace = "", Class* base = nullptr)
    {
        m_Classes.push_back(std::make_unique<Class>());
        Class* klass = m_Classes.back().get();
        klass->name = name;
        klass->classNamespace = classNamespace;
        klass->base = base;
        return klass;
    }
    void Require(Class* klass, std::vector<Class*> required)
    {
        klass->required = std::move(required);
        klass->requiresNothing = false;
    }
    // The managed engine class of a native class.
    Class* BindNativeClass(ClassID classID, const std::string& name)
    {
        Class* klass = AddClass(name, "OrvexEngine");
        m_NativeClasses[classID] = klass;
        return klass;
    }
    void SetScript(Object* script, Script info) { m_Scripts[script] = info; }
    // Scripts the scripting manager knows (FindScriptByClass / ...ByClassName).
    void Publish(Object* script) { m_Published.push_back(script); }
    void MarkBeingDestroyed(Object* behaviour) { m_BeingDestroyed.push_back(behaviour); }

    static ScriptingClassPtr ToHandle(Class* klass) { return reinterpret_cast<ScriptingClassPtr>(klass); }
    static Class* FromHandle(ScriptingClassPtr klass) { return reinterpret_cast<Class*>(klass); }

    int GetScriptType(Object* script) override { return m_Scripts.at(script).type; }
    bool IsEditorScript(Object* script) override { return m_Scripts.at(script).isEditorScript; }
    ScriptingClassPtr GetScriptClass(Object* script) override { return ToHandle(m_Scripts.at(script).klass); }
    Object* GetBehaviourScript(Object* behaviour) override
    {
        auto found = m_Behaviours.find(behaviour);
        return found != m_Behaviours.end() ? found->second : nullptr;
    }
    ScriptingClassPtr GetBehaviourScriptClass(Object* behaviour) override
    {
        Object* script = GetBehaviourScript(behaviour);
        return script != nullptr ? GetScriptClass(script) : nullptr;
    }
    bool IsBehaviourBeingDestroyed(Object* behaviour) override
    {
        return std::find(m_BeingDestroyed.begin(), m_BeingDestroyed.end(), behaviour) != m_BeingDestroyed.end();
    }
    void SetBehaviourScript(Object* behaviour, Object* script) override { m_Behaviours[behaviour] = script; }
    std::string GetClassName(ScriptingClassPtr klass) override { return FromHandle(klass)->name; }
    std::string GetClassNamespace(ScriptingClassPtr klass) override { return FromHandle(klass)->classNamespace; }
    bool IsInterfaceClass(ScriptingClassPtr klass) override { return FromHandle(klass)->isInterface; }
    bool IsGenericClass(ScriptingClassPtr klass) override { return FromHandle(klass)->isGeneric; }
    bool IsSubclassOrSame(ScriptingClassPtr klass, ScriptingClassPtr base) override
    {
        for (Class* current = FromHandle(klass); current != nullptr; current = current->base)
        {
            if (current == FromHandle(base))
                return true;
        }
        return false;
    }
    ScriptingClassPtr ClassIDToScriptingClass(ClassID classID) override
    {
        auto found = m_NativeClasses.find(classID);
        return found != m_NativeClasses.end() ? ToHandle(found->second) : nullptr;
    }
    bool GetRequiredComponents(ScriptingClassPtr klass, std::vector<ScriptingClassPtr>& out) override
    {
        out.clear();
        Class* record = FromHandle(klass);
        if (record->requiresNothing)
            return false;
        for (Class* required : record->required)
            out.push_back(ToHandle(required));
        return true;
    }
    Object* FindScriptByClass(ScriptingClassPtr klass) override
    {
        for (Object* script : m_Published)
        {
            if (GetScriptClass(script) == klass)
                return script;
        }
        return nullptr;
    }
    Object* FindScriptByClassName(const std::string& className) override
    {
        for (Object* script : m_Published)
        {
            Class* klass = m_Scripts.at(script).klass;
            if (klass != nullptr && klass->name == className)
                return script;
        }
        return nullptr;
    }

private:
    std::vector<std::unique_ptr<Class>> m_Classes;
    std::map<ClassID, Class*> m_NativeClasses;
    std::map<Object*, Script> m_Scripts;
    std::map<Object*, Object*> m_Behaviours;
    std::vector<Object*> m_Published;
    std::vector<Object*> m_BeingDestroyed;
};

// The console text of one error entry as the log prints it.
inline std::string PrintedEntry(const std::string& message, const char* file, int line)
{
    return message + "\n \n(Filename: " + file + " Line: " + std::to_string(line) + ")\n\n";
}

// Makes game objects for a test and destroys whatever is left of them.
class GameObjectFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        InitializeGameObjectTestClasses();
        Journal().clear();
        MessageHook() = nullptr;
    }

    void TearDown() override
    {
        MessageHook() = nullptr;
        for (InstanceID instanceID : m_Made)
        {
            Object* object = Object::LookupInstanceID(instanceID);
            if (object == nullptr)
                continue;
            if (IsDerivedFrom(object, kClassIDGameObject))
            {
                // Destroy whole hierarchies from their roots only.
                Transform* transform = static_cast<Orvex::GameObject*>(object)->QueryTransform();
                if (transform != nullptr && transform->GetParent() != nullptr)
                    continue;
            }
            DestroyObjectImmediate(object, true);
        }
        // Children whose roots went first are gone with them; the rest now.
        for (InstanceID instanceID : m_Made)
            DestroyObjectImmediate(Object::LookupInstanceID(instanceID), true);
        EXPECT_TRUE(GetActiveTaggedGameObjects().empty());
        EXPECT_TRUE(GetActiveUntaggedGameObjects().empty());
    }

    // A game object set up as code makes one (Reset, name, AfterLoad 4), with
    // a Transform unless told otherwise, activated when asked.
    Orvex::GameObject& MakeGameObject(const std::string& name, bool active = true, bool withTransform = true)
    {
        Orvex::GameObject* gameObject = static_cast<Orvex::GameObject*>(
            Object::Produce(kClassIDGameObject, 0, kMemBaseObject, kCreateObjectDefault));
        m_Made.push_back(gameObject->GetInstanceID());
        gameObject->Reset();
        gameObject->SetName(name.c_str());
        gameObject->AfterLoad(kAfterLoadInstantiateOrCode);
        if (active)
            gameObject->Activate();
        if (withTransform)
            AddComponentUnchecked(*gameObject, kClassIDTransform, nullptr, nullptr);
        return *gameObject;
    }

    // A child game object below father's Transform.
    Orvex::GameObject& MakeChild(const std::string& name, Orvex::GameObject& father, bool active = true)
    {
        Orvex::GameObject& child = MakeGameObject(name, active);
        child.QueryTransform()->SetParent(father.QueryTransform(), kNoSetParentOption);
        return child;
    }

    // Adds a stand-in without rule checks and labels it.
    StandInComponent& AddStandIn(Orvex::GameObject& gameObject, ClassID classID, const std::string& label = "")
    {
        Orvex::Component* component = AddComponentUnchecked(gameObject, classID, nullptr, nullptr);
        EXPECT_NE(component, nullptr);
        StandInComponent& standIn = *static_cast<StandInComponent*>(component);
        standIn.label = label;
        return standIn;
    }

    // An object of the table's class made and destroyed with the fixture.
    template <class T> T& MakeObject(ClassID classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Made.push_back(object->GetInstanceID());
        return *static_cast<T*>(object);
    }

    void Forget(InstanceID instanceID)
    {
        m_Made.erase(std::remove(m_Made.begin(), m_Made.end(), instanceID), m_Made.end());
    }

    std::vector<InstanceID> m_Made;
};
} // namespace GameObjectTests
