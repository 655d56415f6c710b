/*
 * Ties a component to its game object: name, active state and messages are all passed on through
 * the m_GameObject link. The link can be null, so each method that uses it reads it into a local
 * and tests that first. CheckConsistency repairs a link the game object does not return, and the
 * destructor announces the component's end to observers.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/ConsistencyErrorList.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Misc/NotificationManager.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Component's log entries print the game object's source name and line.
const char* const kComponentLogFile = "Runtime/BaseClasses/GameObject";
const int kComponentNotReferencedLine = 912;
} // namespace

namespace Orvex
{
Component::Component(MemLabel label, ObjectCreationMode mode) : EditorExtension(label, mode)
{
}

Component::~Component()
{
    // The manager may not exist, hence the test. By this point the derived parts are already
    // destroyed, so an observer that makes virtual calls on the pointer reaches Component's
    // versions.
    if (NotificationManager* notifications = GetNotificationManagerIfExists())
        notifications->PostNotification(kOnDestroyedComponent, this);
}

void Component::CheckConsistency()
{
    Super::CheckConsistency();
    GameObject* gameObject = m_GameObject;
    if (gameObject != nullptr)
    {
        // -1 means the game object's list has no entry for this component, although the component
        // names it as owner.
        if (gameObject->GetComponentIndex(this) != -1)
            return;
        LogMessageString(
            Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName().c_str()), 0,
            kComponentLogFile, kComponentNotReferencedLine, kLogEngineError, gameObject->GetInstanceID(), 0);
        // Besides adding the list entry, this sets the link again, runs AfterLoad and sends the
        // did-add message.
        gameObject->AddComponentInternal(this);
        return;
    }
    // Behaviours may live without a game object.
    if (!IsDerivedFrom(this, kClassIDBehaviour))
        RecordConsistencyError(GetConsistencyErrorList(), GetInstanceID(), "GameObject pointer is invalid");
}

const char* Component::GetName() const
{
    if (GameObject* gameObject = m_GameObject)
        return gameObject->GetName();
    return GetClassName().c_str();
}

void Component::SetName(const char* name)
{
    if (GameObject* gameObject = m_GameObject)
        gameObject->SetName(name);
}

void Component::ClearCopiedLinks()
{
    Super::ClearCopiedLinks();
    // Without this a copied component would still name the source's game object as its owner.
    m_GameObject = nullptr;
}

bool Component::IsActive() const
{
    GameObject* gameObject = m_GameObject;
    return gameObject != nullptr && gameObject->IsActive();
}

void Component::SendMessageWithArgument(const MessageIdentifier& message, MessageData data)
{
    if (GameObject* gameObject = m_GameObject)
        gameObject->SendMessageWithArgument(message, data);
}

static Object* ProduceComponent(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<Component>(label, mode, __FILE__, __LINE__);
}

void Component::RegisterClass()
{
    RegisterDerivedClass<Component>(&ProduceComponent);
}
} // namespace Orvex

IMPLEMENT_OBJECT_SERIALIZE(Orvex::Component)
