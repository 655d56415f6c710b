/*
 * Manages a game object's component list, activation, layer and tag, and delivers messages to its
 * components. Each list entry stores a class ID beside the component reference, and both lookups
 * and message dispatch trust that stored ID. While active, an object is linked through
 * m_ActiveListNode into the tagged or the untagged list, and the tag searches walk the tagged one.
 * Message handlers are first registered per class; BuildMessageHandlerTables then merges in the
 * bases' handlers and fills the shared MessageHandler, which must happen before messages can reach
 * those handlers.
 */
#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <unordered_set>

namespace
{
// The source name and the line numbers printed with this class's log entries.
const char* const kGameObjectLogFile = "Runtime/BaseClasses/GameObject";
const int kActivateAssetLine = 376;
const int kComponentNotLoadedLine = 450;
const int kBrokenGameObjectReferenceLine = 484;
const int kComponentOfOtherGameObjectLine = 489;
const int kUnresolvedComponentLine = 495;
const int kMissingTransformLine = 512;
const int kLayerRangeLine = 528;

// The built-in tag "MainCamera".
const UInt16 kMainCameraTag = 5;

void LogGameObjectError(const std::string& message, int line, InstanceID instanceID)
{
    LogMessageString(message, 0, kGameObjectLogFile, line, kLogEngineError, instanceID, 0);
}

// The per-class handler tables as registered (without their bases'
// handlers), indexed by class ID. Kept after BuildMessageHandlerTables, so a
// later build (a class initialised late) merges every registration made so
// far, not only those made since the last build.
std::vector<MessageHandlerTable>* gMessageHandlerTables = nullptr;

// The highest class ID deriving from Component (abstract ones included);
// computed on the first use after the class registry is built, then kept.
int FindHighestComponentClassID()
{
    static int highest = -1;
    // An empty result is not stored in highest, so a call made too early does not fix a wrong
    // answer for later ones.
    if (highest < 0)
    {
        std::vector<ClassID> components;
        Object::FindAllDerivedClasses(kClassIDComponent, components, false);
        if (components.empty())
            return kClassIDComponent;
        // Taking the last entry as the maximum relies on FindAllDerivedClasses returning IDs in
        // ascending order.
        highest = components.back();
    }
    return highest;
}

// Returns a pointer into the vector. A later call may resize the vector and move its elements, so
// callers use the pointer at once and do not keep it.
MessageHandlerTable* PrepareHandlerTable(ClassID classID)
{
    if (gMessageHandlerTables == nullptr)
        gMessageHandlerTables = new std::vector<MessageHandlerTable>();
    // One more than the highest ID, so that the ID itself is a valid index: a highest ID of 200
    // needs 201 rows.
    const size_t size = size_t(FindHighestComponentClassID()) + 1;
    if (gMessageHandlerTables->size() < size)
        gMessageHandlerTables->resize(size);
    // The negative test comes first because the cast would turn a negative ID into a huge index.
    if (classID < 0 || size_t(classID) >= gMessageHandlerTables->size())
    {
        ErrorString(Format("A message handler cannot be registered for the class ID %d: it is not a component class.",
                           classID));
        return nullptr;
    }
    return &(*gMessageHandlerTables)[classID];
}

// Walks the Transform hierarchy below transform, children (in child order)
// before their father, calling visit on every game object.
template <class Visitor> void VisitHierarchyChildrenFirst(Transform& transform, Visitor& visit)
{
    // The first callback accepts each transform, and the second does the visiting. A transform
    // without a game object is passed over.
    WalkTransformHierarchy(
        transform, [](Transform&) { return true; },
        [&visit](Transform& visited)
        {
            if (Orvex::GameObject* gameObject = visited.GetGameObjectPtr())
                visit(*gameObject);
        });
}
} // namespace

namespace Orvex
{
// A new object is inactive and so belongs to no active list. The node is given this pointer so
// that a list walk can get back to the game object through GetData.
GameObject::GameObject(MemLabel label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Layer(0), m_Tag(0), m_IsActive(0), m_IsDestroying(0), m_SupportedMessages(0),
      m_ActiveListNode(this)
{
}

GameObject::~GameObject()
{
    // The node is a member, so leaving it linked would have the tag searches walk into freed
    // memory.
    m_ActiveListNode.RemoveFromList();
}

void GameObject::AfterLoad(AfterLoadMode mode)
{
    // Loading writes the active flag, the tag and the component list directly, without going
    // through Activate, SetTag or AddComponentInternal. The message mask and the list link are
    // therefore brought up to date here.
    Super::AfterLoad(mode);
    SetSupportedMessagesDirty();
    UpdateActiveListLink();
}

void GameObject::Reset()
{
    Super::Reset();
    m_Tag = 0;
    m_Layer = UInt32(GetDefaultLayer());
}

void GameObject::SetName(const char* name)
{
    m_Name = name != nullptr ? name : "";
}

void GameObject::ClearCopiedLinks()
{
    Super::ClearCopiedLinks();
    // The entries would refer to the source object's components; the clone's own are added
    // separately.
    m_Component.clear();
}

void GameObject::SetHideFlags(int flags)
{
    Super::SetHideFlags(flags);
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->SetHideFlags(flags);
    }
}

// Activation -----------------------------------------------------------------

void GameObject::Activate()
{
    // Returning early keeps components from getting a second activation AfterLoad when the object
    // is already active.
    if (IsActive())
        return;
    if (IsPersistent())
    {
        LogGameObjectError(Format("GameObjects stored in assets can not be made active! (%s)", GetName()),
                           kActivateAssetLine, GetInstanceID());
        return;
    }

    // Set before the loop, so that a component asking IsActive inside its AfterLoad gets true.
    m_IsActive = 1;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        Component* component = GetComponentPtrAtIndex(i);
        if (component == nullptr)
            continue;
        // The link is stored again before AfterLoad, so the component can reach its game object
        // there without having to resolve the reference.
        component->m_GameObject = this;
        component->AfterLoad(kAfterLoadActivate);
    }
    // Linking comes after the components were told.
    UpdateActiveListLink();
}

void GameObject::Deactivate(DeactivateOperation operation)
{
    if (!IsActive())
        return;

    // Cleared before the components are told: they see an inactive object, and a nested Deactivate
    // call returns at once.
    m_IsActive = 0;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->Deactivate(operation);
    }
    m_ActiveListNode.RemoveFromList();
}

void GameObject::SetActiveRecursively(bool state)
{
    // Without a Transform there is no hierarchy to walk, and just this object is changed.
    Transform* transform = QueryTransform();

    // Every flag holds its final value before the first component is told.
    auto setFlag = [state](GameObject& gameObject) { gameObject.m_IsActive = state ? 1 : 0; };
    // The earlier state is not compared, so the components of an object that already had the
    // requested state are told again.
    auto tellComponents = [state](GameObject& gameObject)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentPtrAtIndex(i);
            if (component == nullptr)
                continue;
            if (state)
            {
                component->m_GameObject = &gameObject;
                component->AfterLoad(kAfterLoadActivate);
            }
            else
                component->Deactivate(kNormalDeactivate);
        }
        if (state)
            gameObject.UpdateActiveListLink();
        else
            gameObject.m_ActiveListNode.RemoveFromList();
    };

    if (transform == nullptr)
    {
        setFlag(*this);
        tellComponents(*this);
        return;
    }
    // Two full walks are needed. For a father P with a child C, the first walk sets C and then P,
    // and the second tells C's components and then P's. In a single walk C's components would be
    // told while P still had its old flag.
    VisitHierarchyChildrenFirst(*transform, setFlag);
    VisitHierarchyChildrenFirst(*transform, tellComponents);
}

// The component list ---------------------------------------------------------

void GameObject::AddComponentInternal(Component* component)
{
    // The plain test below the assertion also covers builds in which Assert does not stop
    // execution.
    Assert(component != nullptr);
    if (component == nullptr)
        return;

    ComponentPair pair;
    // Taken from the component itself, so the stored ID matches its real class.
    pair.classID = component->GetClassID();
    pair.component = component;
    m_Component.push_back(pair);

    component->SetHideFlags(GetHideFlags());
    // The owner link has to be in place before AfterLoad and the message, since both can lead back
    // to the game object. As the entry is already in the list, the new component can receive
    // kOnDidAddComponent too.
    component->m_GameObject = this;
    component->AfterLoad(IsActive() ? kAfterLoadActivate : kAfterLoadDefault);
    SendMessageWithArgument(kOnDidAddComponent, MessageData::FromPointer(kClassIDComponent, component));
    // Comes last, so that the new component's messages are part of the mask.
    SetSupportedMessagesDirty();
}

// Stores the entry and nothing else: no owner link, hide flags, AfterLoad, message or mask update.
// These are left to the caller, who must also pass the component's real class ID, as it is not
// checked here.
void GameObject::AppendComponentInternal(ClassID classID, Component* component)
{
    ComponentPair pair;
    pair.classID = classID;
    pair.component = component;
    m_Component.push_back(pair);
}

void GameObject::RemoveComponentAtIndex(int index)
{
    Assert(index >= 0 && index < GetComponentCount());
    if (index < 0 || index >= GetComponentCount())
        return;

    // Fetched before the erase, because the entry holding the reference is gone afterwards. The
    // component itself is detached, not destroyed.
    Component* component = GetComponentPtrAtIndex(index);
    m_Component.erase(m_Component.begin() + index);
    if (component != nullptr)
        component->m_GameObject = nullptr;
    SetSupportedMessagesDirty();
}

// The index must be in range and the reference must resolve, as neither is tested.
// GetComponentPtrAtIndex is the variant for entries that may be null.
Component& GameObject::GetComponentAtIndex(int index) const
{
    return *m_Component[index].component;
}

// The index is not checked. Reading the reference may load the component, and the result is null
// if it cannot be resolved.
Component* GameObject::GetComponentPtrAtIndex(int index) const
{
    return m_Component[index].component;
}

int GameObject::GetComponentIndex(const Component* component) const
{
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (GetComponentPtrAtIndex(i) == component)
            return i;
    }
    return -1;
}

// Returns the first match in list order, counting derived classes: a request for kClassIDBehaviour
// yields whichever behaviour is listed first. The match is made on stored IDs, so non-matching
// components are not resolved. A null result can also mean that the matching entry did not
// resolve.
Component* GameObject::FindComponent(ClassID classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (IsDerivedFromClassID(pair.classID, classID))
            return pair.component;
    }
    return nullptr;
}

// Unlike FindComponent, a component of a derived class does not match.
Component* GameObject::FindComponentExactClassID(ClassID classID) const
{
    for (const ComponentPair& pair : m_Component)
    {
        if (pair.classID == classID)
            return pair.component;
    }
    return nullptr;
}

int GameObject::CountDerivedComponents(ClassID classID) const
{
    int count = 0;
    for (const ComponentPair& pair : m_Component)
        count += IsDerivedFromClassID(pair.classID, classID) ? 1 : 0;
    return count;
}

// The exact match on the stored class ID is what justifies the static_cast.
Transform* GameObject::QueryTransform() const
{
    return static_cast<Transform*>(FindComponentExactClassID(kClassIDTransform));
}

// Layer, tag and the active lists --------------------------------------------

void GameObject::SetLayer(UInt32 layer)
{
    // The comparison is unsigned, so 31 passes, 32 is refused, and a -1 converted by the caller
    // becomes 4294967295 and is refused as well. A refused call leaves the layer unchanged and
    // sends no message.
    if (layer >= UInt32(kLayerCount))
    {
        LogGameObjectError("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                           kLayerRangeLine, GetInstanceID());
        return;
    }
    m_Layer = layer;
    SendMessageWithArgument(kOnLayersChanged, MessageData());
}

void GameObject::SetTag(UInt16 tag)
{
    // The tag must be stored before the link is updated, because the list is chosen from m_Tag.
    // Going from tag 0 to 5 moves an active object from the untagged to the tagged list; going
    // from 5 to 7 keeps it in the tagged list. Listeners get the same message as for a layer
    // change.
    m_Tag = tag;
    UpdateActiveListLink();
    SendMessageWithArgument(kOnLayersChanged, MessageData());
}

void GameObject::UpdateActiveListLink()
{
    if (!IsActive())
    {
        m_ActiveListNode.RemoveFromList();
        return;
    }
    GameObjectList& list = m_Tag != 0 ? GetActiveTaggedGameObjects() : GetActiveUntaggedGameObjects();
    // The node may already be linked, for instance after SetTag on an active object, so this
    // relies on push_back moving it from its old place.
    list.push_back(m_ActiveListNode);
}

// Supported messages ---------------------------------------------------------

int GameObject::GetSupportedMessages()
{
    // -1 marks a stale mask. 0 cannot serve for that, as it is the valid mask of an object whose
    // components want no messages.
    if (m_SupportedMessages == -1)
        return CalculateSupportedMessages();
    return m_SupportedMessages;
}

int GameObject::CalculateSupportedMessages()
{
    int mask = 0;
    // The mask is the union of the components' groups: components returning 1 and 4 give 5.
    // Unresolved entries add nothing.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            mask |= component->GetSupportedMessages();
    }
    m_SupportedMessages = mask;
    return mask;
}

// To be called after a change to the component list. It refreshes the mask and tells the
// components when the result differs.
void GameObject::SetSupportedMessagesDirty()
{
    const int oldMask = m_SupportedMessages;
    m_SupportedMessages = -1;
    // An inactive or dying object keeps the stale mark and tells nobody; GetSupportedMessages
    // computes the mask if it is asked for.
    if (IsDestroying() || !IsActive())
        return;

    const int newMask = CalculateSupportedMessages();
    // An equal mask ends the work, so a component that adds no new group causes no calls. An old
    // value of -1, left from a time of inactivity, differs from an ordinary mask, and the
    // components are then told.
    if (newMask == oldMask)
        return;
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->SupportedMessagesDidChange(newMask);
    }
}

// Destruction ----------------------------------------------------------------

void GameObject::WillDestroyGameObject()
{
    // Set before Deactivate, so that list changes made by the callbacks do not set off mask
    // updates on a dying object.
    m_IsDestroying = 1;
    Deactivate(kWillDestroyGameObjectDeactivate);
    // Runs for inactive objects too, for which the Deactivate call above returns without doing
    // anything.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        if (Component* component = GetComponentPtrAtIndex(i))
            component->WillDestroyComponent();
    }
}

// Messages -------------------------------------------------------------------

void GameObject::SendMessageWithArgument(const MessageIdentifier& message, MessageData data)
{
    const MessageHandler& handler = GetMessageHandler();
    // A receiver may destroy this game object at once (a script's
    // DestroyImmediate): the walk stops there instead of reading freed memory.
    const InstanceID self = GetInstanceID();
    // The count is read again on each pass, so a component appended by a receiver is reached in
    // the same delivery.
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        const ClassID classID = m_Component[i].classID;
        // Tested on the stored class ID before the reference is read, so a component whose class
        // ignores the message is not resolved for it.
        if (!handler.HasMessageCallback(classID, message.messageID))
            continue;
        if (Component* component = GetComponentPtrAtIndex(i))
        {
            // Comparing the counter spares the ID lookup when nothing was destroyed. If something
            // was, the saved ID is looked up and compared with this, which touches no member of an
            // object that may be gone.
            const UInt32 destroyed = Object::GetDestroyedObjectCount();
            handler.HandleMessage(component, classID, message.messageID, data);
            if (Object::GetDestroyedObjectCount() != destroyed && Object::LookupInstanceID(self) != this)
                return;
        }
    }
}

bool GameObject::WillHandleMessage(const MessageIdentifier& message) const
{
    const MessageHandler& handler = GetMessageHandler();
    for (int i = 0; i < GetComponentCount(); ++i)
    {
        const ClassID classID = m_Component[i].classID;
        // This asks whether the class has a handler at all; WillHandle below then asks about the
        // particular component. One that agrees is enough.
        if (!handler.HasMessageCallback(classID, message.messageID))
            continue;
        Component* component = GetComponentPtrAtIndex(i);
        if (component != nullptr && handler.WillHandle(component, classID, message.messageID))
            return true;
    }
    return false;
}

// Consistency ----------------------------------------------------------------

void GameObject::RemoveUnavailableComponents()
{
    for (int i = 0; i < GetComponentCount();)
    {
        ComponentPair& pair = m_Component[i];
        // Checks availability by instance ID, so the component does not have to be loaded to find
        // out.
        if (Object::IsInstanceIDAvailable(pair.component.GetInstanceID()))
        {
            ++i;
            continue;
        }
        // Logged before the erase, as pair refers to the entry about to be removed. The index then
        // stays put, because the next entry moves into its place: removing entry 1 of A, B, C
        // leaves C at index 1.
        LogGameObjectError(Format("Component %s could not be loaded when loading game object. Cleaning up!",
                                  Object::ClassIDToString(pair.classID).c_str()),
                           kComponentNotLoadedLine, GetInstanceID());
        m_Component.erase(m_Component.begin() + i);
    }
}

// Walks the list once and keeps the rule that the entries before i are accepted and distinct. This
// is why i can serve as the count of kept components and why it advances just when an entry is
// kept.
void GameObject::RemoveComponentsOfOtherGameObjects()
{
    // The components kept so far: a scan for short lists, a set for long ones
    // (a damaged file may list one component any number of times).
    constexpr int kScanLimit = 16;
    std::unordered_set<const Component*> keptSet;
    auto isKeptAlready = [this, &keptSet](const Component* component, int keptCount)
    {
        // Indices 0 to 16 are checked by scanning at most 16 entries. From index 17 on, the first
        // check fills the set with all entries kept so far, and later checks use the set.
        if (keptCount <= kScanLimit)
        {
            for (int i = 0; i < keptCount; ++i)
            {
                if (GetComponentPtrAtIndex(i) == component)
                    return true;
            }
            return false;
        }
        if (keptSet.empty())
        {
            for (int i = 0; i < keptCount; ++i)
                keptSet.insert(GetComponentPtrAtIndex(i));
        }
        return keptSet.count(component) != 0;
    };
    auto keep = [&keptSet](const Component* component)
    {
        // While the set is empty nothing needs recording, because the first fill copies the kept
        // entries from the list.
        if (!keptSet.empty())
            keptSet.insert(component);
    };

    for (int i = 0; i < GetComponentCount();)
    {
        const ClassID classID = m_Component[i].classID;
        Component* component = GetComponentPtrAtIndex(i);
        // With no component to ask, the log text falls back on the stored class ID.
        if (component == nullptr)
        {
            LogGameObjectError("Failed to load component (" + Object::ClassIDToString(classID) + ")! Removing it!",
                               kUnresolvedComponentLine, GetInstanceID());
            m_Component.erase(m_Component.begin() + i);
            continue;
        }

        GameObject* owner = component->m_GameObject;
        // For a list holding A twice, the first A is kept at index 0. At index 1 the owner is
        // still this object, but A is found among the kept ones, so the second entry falls through
        // to the removal below.
        if (owner == this && !isKeptAlready(component, i))
        {
            // Lookups by class trust the stored class ID.
            m_Component[i].classID = component->GetClassID();
            keep(component);
            ++i;
            continue;
        }
        // Cannot be a duplicate: a component kept earlier has this object as its owner. The
        // component is adopted by setting the link, so a repeated entry further down is then
        // recognised as one.
        if (owner == nullptr)
        {
            LogGameObjectError("Component (" + component->GetClassName() +
                                   ") has a broken GameObject reference. Fixing!",
                               kBrokenGameObjectReferenceLine, GetInstanceID());
            component->m_GameObject = this;
            m_Component[i].classID = component->GetClassID();
            keep(component);
            ++i;
            continue;
        }
        // Owned by another game object, or listed a second time here.
        if (owner != this)
            component->SetHideFlags(kHideInHierarchy | kDontSave | kNotEditable);
        // Just the list entry goes. The component is not destroyed, and its link to its owner
        // stays as it was.
        LogGameObjectError("Failed to load component (" + component->GetClassName() + ")! Removing it!",
                           kComponentOfOtherGameObjectLine, GetInstanceID());
        m_Component.erase(m_Component.begin() + i);
    }
}

void GameObject::CheckConsistency()
{
    Super::CheckConsistency();
    // Only a damaged file carries a layer of 32 or more (SetLayer refuses
    // one); it would match no layer mask.
    if (m_Layer >= UInt32(kLayerCount))
    {
        LogGameObjectError(Format("CheckConsistency: the layer %u of game object \"%s\" is not in the range "
                                  "[0...31]. Using layer %d.",
                                  m_Layer, GetName(), GetDefaultLayer()),
                           kLayerRangeLine, GetInstanceID());
        // Written directly, so no layer message is sent for this repair.
        m_Layer = UInt32(GetDefaultLayer());
    }
    // Runs before the loop that resolves components, so entries known to be unavailable are
    // dropped without an attempt to load them.
    RemoveUnavailableComponents();
    // Resolves (loads) every component before any ownership is checked.
    for (int i = 0; i < GetComponentCount(); ++i)
        GetComponentPtrAtIndex(i);
    RemoveComponentsOfOtherGameObjects();

    // Tested after the clean-up, since that may have removed a Transform belonging to another
    // object or corrected a stored class ID.
    if (FindComponentExactClassID(kClassIDTransform) == nullptr)
    {
        LogGameObjectError("Transform component could not be found on game object. Adding one!", kMissingTransformLine,
                           GetInstanceID());
        AddComponentUnchecked(*this, kClassIDTransform, nullptr, nullptr);
    }
    // The removal steps above erase entries directly without marking the mask, so it is refreshed
    // once for all of them.
    SetSupportedMessagesDirty();
}

// Registration and serialization ---------------------------------------------

static Object* ProduceGameObject(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<GameObject>(label, mode, __FILE__, __LINE__);
}

void GameObject::RegisterClass()
{
    RegisterDerivedClass<GameObject>(&ProduceGameObject);
}

template <class TransferFunction> void GameObject::ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classID, "first");
    transfer.Transfer(component, "second");
}

// The component list is a hierarchy link: left out of clones, which wire their
// components themselves.
template <class TransferFunction> void GameObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if ((transfer.GetFlags() & kIsCloningObject) == 0)
        transfer.Transfer(m_Component, "m_Component",
                          kHideInEditorMask | kStrongPPtrMask | kIgnoreWithInspectorUndoMask);
    // These fields are copied to clones as well. Copying the active flag does not link a clone
    // into an active list; AfterLoad does that.
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
}
} // namespace Orvex

IMPLEMENT_OBJECT_SERIALIZE(Orvex::GameObject)

// Active lists ---------------------------------------------------------------

GameObjectList& GetActiveTaggedGameObjects()
{
    // Constructed on first use, so the list exists whenever the first object is linked.
    static GameObjectList list;
    return list;
}

GameObjectList& GetActiveUntaggedGameObjects()
{
    static GameObjectList list;
    return list;
}

// Message delivery and handler registration ----------------------------------

void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData data)
{
    const MessageHandler& handler = GetMessageHandler();
    // Uses the object's current class rather than a stored ID. A class without a handler for the
    // message is passed over silently.
    const ClassID classID = object.GetClassID();
    if (handler.HasMessageCallback(classID, message.messageID))
        handler.HandleMessage(&object, classID, message.messageID, data);
}

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData data)
{
    // The game objects active now, in instance-ID order; each is looked up
    // again before delivery, as a receiver may destroy or deactivate others.
    std::vector<Object*> gameObjects;
    // Instance IDs are collected rather than pointers, since a pointer could dangle after the
    // first delivery. Objects created or activated during the deliveries are not in the snapshot
    // and do not get the message.
    Object::FindAllDerivedObjectPointers(kClassIDGameObject, &gameObjects, true);
    std::vector<InstanceID> activeIDs;
    activeIDs.reserve(gameObjects.size());
    for (Object* object : gameObjects)
    {
        if (static_cast<Orvex::GameObject*>(object)->IsActive())
            activeIDs.push_back(object->GetInstanceID());
    }

    for (InstanceID instanceID : activeIDs)
    {
        Object* object = Object::LookupInstanceID(instanceID);
        // The class is checked again before the cast, as the ID is all that is known about the
        // object at this point.
        if (object == nullptr || !IsDerivedFrom(object, kClassIDGameObject))
            continue;
        Orvex::GameObject& gameObject = *static_cast<Orvex::GameObject*>(object);
        if (gameObject.IsActive())
            gameObject.SendMessageWithArgument(message, data);
    }
}

// A registration has no effect on delivery until BuildMessageHandlerTables runs again. The class
// ID has to lie in the range that PrepareHandlerTable accepts; otherwise an error is logged and
// nothing is stored.
void RegisterMessageCallback(ClassID classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                             int parameterType)
{
    Assert(message.messageID >= 0);
    if (MessageHandlerTable* table = PrepareHandlerTable(classID))
        table->SetHandler(message.messageID, handler, parameterType);
}

// Sets one handler for the class as a whole instead of one per message, with canHandle supplied
// alongside it.
void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction genericHandler,
                                CanHandleMessageFunction canHandle)
{
    if (MessageHandlerTable* table = PrepareHandlerTable(classID))
        table->SetGenericHandler(genericHandler, canHandle);
}

void BuildMessageHandlerTables()
{
    if (gMessageHandlerTables == nullptr)
        gMessageHandlerTables = new std::vector<MessageHandlerTable>();
    const std::vector<MessageHandlerTable>& registered = *gMessageHandlerTables;
    // Merging works on a copy, so each base row read below holds just what was registered for that
    // base, and the registrations stay unmerged for the next build.
    std::vector<MessageHandlerTable> tables = registered;

    std::vector<ClassID> concrete;
    Object::FindAllDerivedClasses(kClassIDObject, concrete, true);
    // Also makes room for concrete classes outside the component range: a highest ID of 300 gives
    // 301 rows. Rows beyond that are kept if the registrations already had more.
    const size_t size = concrete.empty() ? 0 : size_t(concrete.back()) + 1;
    if (tables.size() < size)
        tables.resize(size);

    // The nearest base first: a class's own handler, then its base's, wins.
    for (ClassID classID = 0; classID < ClassID(tables.size()); ++classID)
    {
        // Class IDs have gaps, and a row without a registered class is left as it is.
        if (Object::ClassIDToRecord(classID) == nullptr)
            continue;
        // Climbs from the direct base and stops before Object. For Component that means taking
        // over EditorExtension's handlers and then ending.
        for (ClassID base = Object::ClassIDToBaseClassID(classID); base > kClassIDObject;
             base = Object::ClassIDToBaseClassID(base))
        {
            // The registered rows may end below a base's ID; such a base has no handlers to pass
            // on.
            if (size_t(base) < registered.size())
                tables[classID].InheritFrom(registered[base]);
        }
    }

    GetMessageHandler().Initialize(tables);
}

// Tag searches ---------------------------------------------------------------

Orvex::GameObject* FindGameObjectWithTag(UInt16 tag)
{
    // Just the tagged list is walked, so inactive objects are not found and the untagged list is
    // not consulted for tag 0. Among several matches, the first in list order is returned.
    GameObjectList& list = GetActiveTaggedGameObjects();
    for (GameObjectList::iterator it = list.begin(); it != list.end(); ++it)
    {
        Orvex::GameObject* gameObject = it->GetData();
        if (gameObject->GetTag() == tag)
            return gameObject;
    }
    return nullptr;
}

// Appends to result without clearing it, so a caller can gather several tags in one vector.
void FindGameObjectsWithTag(UInt16 tag, std::vector<Orvex::GameObject*>& result)
{
    GameObjectList& list = GetActiveTaggedGameObjects();
    for (GameObjectList::iterator it = list.begin(); it != list.end(); ++it)
    {
        Orvex::GameObject* gameObject = it->GetData();
        if (gameObject->GetTag() == tag)
            result.push_back(gameObject);
    }
}

Orvex::Component* FindMainCamera()
{
    GameObjectList& list = GetActiveTaggedGameObjects();
    for (GameObjectList::iterator it = list.begin(); it != list.end(); ++it)
    {
        Orvex::GameObject* gameObject = it->GetData();
        // An object with the tag but no enabled camera does not end the search; a later one can
        // still supply the result.
        if (gameObject->GetTag() != kMainCameraTag)
            continue;
        // Cameras are behaviours.
        Orvex::Component* camera = gameObject->FindComponent(kClassIDCamera);
        // The cast relies on the camera class deriving from Behaviour, and the null test has to
        // come first.
        if (camera != nullptr && static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}
