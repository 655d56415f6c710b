/*
 * Delivers notifications from a posting object to the callbacks registered for it. The constructor
 * numbers the notification messages, and that number picks the message's multimap in m_Observers,
 * which is keyed by target instance ID. Adding, removing and posting all go through
 * FindObserverSet first. Messages therefore have to be registered before the manager is
 * constructed, or they have no list here.
 */
#include "Runtime/Misc/NotificationManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

NotificationManager::NotificationManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    const MessageIdentifierSet notifications = SelectMessageIdentifiers(true);
    m_Observers.resize(notifications.size());

    // The number is the identifier's position in the selected set: the third one gets 2 and uses
    // m_Observers[2].
    for (MessageIdentifier* identifier : MessageIdentifier::GetRegisteredMessages())
    {
        if ((identifier->options & kUseNotificationManager) == 0)
            continue;
        MessageIdentifierSet::const_iterator found = notifications.find(identifier);
        if (found != notifications.end())
            identifier->messageID = int(std::distance(notifications.begin(), found));
    }
}

NotificationManager::~NotificationManager() = default;

// Null for a message without the notification option, one not yet numbered, or a number past the
// table. The pointer stays valid during callbacks because m_Observers is sized only in the
// constructor.
NotificationManager::ObserverSet* NotificationManager::FindObserverSet(const MessageIdentifier& message)
{
    if ((message.options & kUseNotificationManager) == 0 || message.messageID < 0 ||
        size_t(message.messageID) >= m_Observers.size())
        return nullptr;
    return &m_Observers[message.messageID];
}

void NotificationManager::AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                                      Object* target)
{
    ObserverSet* observers = FindObserverSet(message);
    if (observers == nullptr)
    {
        ErrorString(std::string("Cannot observe the message ") + message.name + ": it is not a notification message.");
        return;
    }
    const InstanceID targetID = target != nullptr ? target->GetInstanceID() : 0;
    // A multimap inserts after the entries of an equal key.
    observers->insert(std::make_pair(targetID, NotificationEntry{targetID, userData, callback, m_NextSerial++}));
}

// User data is not the map's key, so the entries of every target are scanned. An unsuitable
// message just gives false, without the error AddObserver logs.
bool NotificationManager::RemoveObserver(const MessageIdentifier& message, void* userData)
{
    ObserverSet* observers = FindObserverSet(message);
    if (observers == nullptr)
        return false;
    bool removed = false;
    for (ObserverSet::iterator it = observers->begin(); it != observers->end();)
    {
        if (it->second.userData == userData)
        {
            // Erasing invalidates the iterator, so the loop continues from the one returned.
            it = observers->erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

// Compares serials because two registrations can share target, callback and user data. If entry
// 5's callback removes entry 6 and registers the same observer again as 7, entry 6 no longer
// matches and 7 waits for the next post.
bool NotificationManager::IsRegistered(const ObserverSet& observers, const NotificationEntry& entry) const
{
    std::pair<ObserverSet::const_iterator, ObserverSet::const_iterator> range = observers.equal_range(entry.target);
    for (ObserverSet::const_iterator it = range.first; it != range.second; ++it)
    {
        if (it->second.serial == entry.serial)
            return true;
    }
    return false;
}

void NotificationManager::PostNotification(const MessageIdentifier& message, Object* object)
{
    ObserverSet* observers = FindObserverSet(message);
    if (observers == nullptr)
        return;
    // Uses the same 0 key as AddObserver, so a null post reaches just the observers without a
    // target.
    const InstanceID targetID = object != nullptr ? object->GetInstanceID() : 0;

    // Callbacks add and remove observers (their own and others'): call a copy,
    // and skip entries removed by an earlier callback of this post.
    std::vector<NotificationEntry> toCall;
    std::pair<ObserverSet::iterator, ObserverSet::iterator> range = observers->equal_range(targetID);
    for (ObserverSet::iterator it = range.first; it != range.second; ++it)
        toCall.push_back(it->second);

    for (const NotificationEntry& entry : toCall)
    {
        if (IsRegistered(*observers, entry))
            entry.callback(object, entry.userData, entry);
    }
}

static Object* ProduceNotificationManager(MemLabel label, ObjectCreationMode mode)
{
    return ConstructObjectWithLabel<NotificationManager>(label, mode, __FILE__, __LINE__);
}

void NotificationManager::RegisterClass()
{
    RegisterDerivedClass<NotificationManager>(&ProduceNotificationManager);
}

NotificationManager& GetNotificationManager()
{
    return static_cast<NotificationManager&>(GetGameManager(ManagerContext::kNotificationManager));
}

NotificationManager* GetNotificationManagerIfExists()
{
    return static_cast<NotificationManager*>(GetGameManagerIfExists(ManagerContext::kNotificationManager));
}
