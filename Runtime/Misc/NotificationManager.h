#pragma once

#include "Runtime/BaseClasses/GlobalGameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <map>
#include <vector>

class Object;
struct NotificationEntry;

// Called when the observed target posts the notification: (the object that
// posted, the observer's user data, a copy of the observer's entry).
typedef void (*NotificationCallback)(Object* poster, void* userData, const NotificationEntry& entry);

// One observer of one notification message.
struct NotificationEntry
{
    // The observed object; 0 when registered without a target.
    InstanceID target;
    // Handed back to the callback; also the key for removal.
    void* userData;
    NotificationCallback callback;
    // Tells entries apart while a post calls them.
    UInt64 serial;
};

// Tells observers about events of objects that are not components of their
// game object (such as the destruction of an animated component). Keeps, per
// notification message, the observers registered for particular targets.
// Main thread only.
class NotificationManager : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(NotificationManager, GlobalGameManager, kClassIDNotificationManager, false)

public:
    // Numbers the notification messages 0, 1, ... in name order and writes the
    // number into their identifiers.
    NotificationManager(MemLabel label, ObjectCreationMode mode);
    // Observers still registered are not told.
    ~NotificationManager() override;

    // target null registers for posts made with a null object.
    void AddObserver(const MessageIdentifier& message, NotificationCallback callback, void* userData, Object* target);
    // Removes every observer of the message with this user data; whether any
    // was removed.
    bool RemoveObserver(const MessageIdentifier& message, void* userData);
    // Calls every observer registered for the object (null: for no target), in
    // registration order. An observer that an earlier callback of the same post
    // removed is not called.
    void PostNotification(const MessageIdentifier& message, Object* object);

    static void RegisterClass();

private:
    // Ordered by target; equal targets in registration order.
    typedef std::multimap<InstanceID, NotificationEntry> ObserverSet;

    ObserverSet* FindObserverSet(const MessageIdentifier& message);
    bool IsRegistered(const ObserverSet& observers, const NotificationEntry& entry) const;

    std::vector<ObserverSet> m_Observers;
    UInt64 m_NextSerial = 1;
};

// The manager of manager-context slot 12.
NotificationManager& GetNotificationManager();
NotificationManager* GetNotificationManagerIfExists();
