#pragma once

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandlerTable.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class MessageIdentifier;
class Transform;

namespace Orvex
{
class Component;

// Why a component is told that its game object stops being active.
enum DeactivateOperation
{
    // A script set the game object inactive, or SetActiveRecursively(false).
    kNormalDeactivate = 0,
    // The game object survives a level change and is deactivated for it.
    kDeactivateForLevelLoad = 1,
    // This component is being destroyed.
    kWillDestroySingleComponentDeactivate = 2,
    // Its game object is being destroyed.
    kWillDestroyGameObjectDeactivate = 3,
};

// Supported-messages bits the components report; a game object's mask is the
// OR of its components' bits.
enum SupportedMessages
{
    kHasCollisionStay = 1,
    kHasCollisionEnterExit = 2,
    // Set by the Transform when a component handles "OnTransformChanged".
    kTransformChangedSupported = 8,
    kHasOnWillRenderObject = 16,
};

// An object of the scene: a name, a layer, a tag, an active flag and an
// ordered list of components. It owns its components in the sense that
// destroying it destroys them (GameObjectUtility); the list itself only refers
// to them. An active game object is linked into one of the two process-wide
// active lists (tagged, untagged). Main thread only.
class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject, EditorExtension, kClassIDGameObject, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    // One entry of the component list: the class ID the component reported
    // when it was added, and the component, resolved on first use.
    struct ComponentPair
    {
        DECLARE_SERIALIZE(pair)

        ClassID classID = kClassIDNone;
        LazyPPtr<Component> component;
    };
    typedef std::vector<ComponentPair, STLAllocator<ComponentPair, kMemBaseObject>> Container;

    GameObject(MemLabel label, ObjectCreationMode mode);
    // Leaves the active list; the components themselves are not destroyed.
    ~GameObject() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;
    void CheckConsistency() override;
    // Tag 0 and the default layer.
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    // Null counts as empty.
    void SetName(const char* name) override;
    // Clears the hide flags and empties the component list.
    void ClearCopiedLinks() override;
    // Keeps the low four bits and passes them to every component.
    void SetHideFlags(int flags) override;

    // Activation. Components are told in list order; the list count is read
    // again after every component, so components added meanwhile are told
    // too. A game object stored in an asset file cannot be activated.
    void Activate();
    void Deactivate(DeactivateOperation operation);
    // Sets the state on the whole Transform hierarchy below (and including)
    // this game object, children before their father, then tells every
    // component (again, also where the state did not change).
    void SetActiveRecursively(bool state);
    bool IsActive() const { return m_IsActive != 0; }
    // Cloning and loading internals: stores the flag only. No component is
    // told and the active lists are not touched (AfterLoad relinks).
    void SetActiveFlagInternal(bool active) { m_IsActive = active ? 1 : 0; }

    // Appends the component without any rule check (AddComponent applies the
    // rules), wires it up and tells it (AfterLoad with 8 or 0,
    // "OnDidAddComponent").
    void AddComponentInternal(Component* component);
    // Removes the pair (later pairs move down) and detaches the component;
    // the component is neither destroyed nor told.
    void RemoveComponentAtIndex(int index);

    // The component list. Component references are resolved on access.
    int GetComponentCount() const { return int(m_Component.size()); }
    ClassID GetComponentClassIDAtIndex(int index) const { return m_Component[index].classID; }
    Component& GetComponentAtIndex(int index) const;
    // Null when the reference cannot be resolved.
    Component* GetComponentPtrAtIndex(int index) const;
    const Container& GetComponentContainerInternal() const { return m_Component; }
    // Cloning and loading internals: appends the pair as it stands (component
    // may be null). Nothing else happens: the component's own link, its hide
    // flags, AfterLoad, "OnDidAddComponent" and the supported-messages mask
    // are left to the caller.
    void AppendComponentInternal(ClassID classID, Component* component);
    // -1 when the component is not in the list.
    int GetComponentIndex(const Component* component) const;
    // The first component whose class derives from classID, in list order.
    Component* FindComponent(ClassID classID) const;
    // The first component whose stored class ID equals classID.
    Component* FindComponentExactClassID(ClassID classID) const;
    int CountDerivedComponents(ClassID classID) const;
    // The Transform (stored class ID 4), null when there is none.
    Transform* QueryTransform() const;

    // Layer 0...31; a layer of 32 or more is refused with a logged error.
    void SetLayer(UInt32 layer);
    UInt32 GetLayer() const { return m_Layer; }
    // Relinks the game object into the matching active list.
    void SetTag(UInt16 tag);
    UInt16 GetTag() const { return m_Tag; }

    // The OR of the components' supported messages, computed when stale.
    int GetSupportedMessages();
    // Computes and stores the mask without telling any component.
    int CalculateSupportedMessages();
    // Marks the mask stale; on an active game object that is not being
    // destroyed it is recomputed at once and the components are told when it
    // changed.
    void SetSupportedMessagesDirty();

    // Links an active game object at the end of its list (tagged or not);
    // unlinks an inactive one.
    void UpdateActiveListLink();

    // Marks the game object as being destroyed (for good), deactivates it with
    // kWillDestroyGameObjectDeactivate and tells every component
    // WillDestroyComponent.
    void WillDestroyGameObject();
    bool IsDestroying() const { return m_IsDestroying != 0; }

    // Delivers the message to every component whose class handles it, in list
    // order; other components are not resolved.
    void SendMessageWithArgument(const MessageIdentifier& message, MessageData data);
    // Whether some component will handle the message.
    bool WillHandleMessage(const MessageIdentifier& message) const;

    // Static flags are not kept in the player.
    bool IsStatic() const { return false; }
    void SetIsStatic(bool /*isStatic*/) {}
    bool IsStaticBatchable() const { return false; }

    ListNode<GameObject>& GetActiveListNode() { return m_ActiveListNode; }

    static void RegisterClass();

private:
    // Repairs of CheckConsistency, step by step.
    void RemoveUnavailableComponents();
    void RemoveComponentsOfOtherGameObjects();

    Container m_Component;
    UInt32 m_Layer;
    UInt16 m_Tag;
    UInt8 m_IsActive;
    UInt8 m_IsDestroying;
    // -1: not computed; the next read computes it.
    int m_SupportedMessages;
    LabelledString m_Name;
    ListNode<GameObject> m_ActiveListNode;
};
} // namespace Orvex

typedef List<ListNode<Orvex::GameObject>> GameObjectList;

// The two active lists: active game objects with a tag other than 0, and
// those with tag 0. Created on first use; each is in order of the last relink.
GameObjectList& GetActiveTaggedGameObjects();
GameObjectList& GetActiveUntaggedGameObjects();

// Delivers the message to one object when its class handles it.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData data);
// Delivers the message to every active game object in ascending instance-ID
// order. Game objects destroyed or deactivated by an earlier receiver are
// skipped; game objects made during the walk do not receive it.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData data);

// Start-up registration of message handlers, before BuildMessageHandlerTables.
// The message identifiers must be numbered already.
void RegisterMessageCallback(ClassID classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                             int parameterType);
void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction genericHandler,
                                CanHandleMessageFunction canHandle);
// Merges every class's table with its bases' tables and hands them to the
// process-wide MessageHandler; runs after every class init function. A later
// call (a class initialised late) keeps every earlier registration.
void BuildMessageHandlerTables();

// Searches the active tagged list; tag 0 therefore never finds anything.
Orvex::GameObject* FindGameObjectWithTag(UInt16 tag);
// Appends every match in list order.
void FindGameObjectsWithTag(UInt16 tag, std::vector<Orvex::GameObject*>& result);
// The Camera (a Behaviour) of the first active game object tagged
// "MainCamera" whose first camera is enabled; null when there is none.
Orvex::Component* FindMainCamera();
