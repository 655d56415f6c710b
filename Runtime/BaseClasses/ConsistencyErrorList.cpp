/*
 * Keeps one list of failed consistency checks for the process and drops a record once its object
 * is destroyed. RecordConsistencyError adds the record and subscribes to the notification that
 * Component's destructor posts; the callback then finds the record by instance ID and erases it.
 */
#include "Runtime/BaseClasses/ConsistencyErrorList.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Misc/NotificationManager.h"

#include <algorithm>

ConsistencyErrorList& GetConsistencyErrorList()
{
    // Allocated once and not deleted, so the list stays usable while other statics are being
    // destroyed at exit.
    static ConsistencyErrorList* list = new ConsistencyErrorList();
    return *list;
}

// Drops the destroyed object's record.
static void RemoveRecordOfDestroyedObject(Object* destroyed, void* userData, const NotificationEntry& /*entry*/)
{
    ConsistencyErrorList& list = *static_cast<ConsistencyErrorList*>(userData);
    const InstanceID destroyedID = destroyed != nullptr ? destroyed->GetInstanceID() : 0;
    ConsistencyErrorList::iterator found =
        std::find_if(list.begin(), list.end(),
                     [destroyedID](const ConsistencyError& error) { return error.instanceID == destroyedID; });
    if (found != list.end())
        list.erase(found);
}

void RecordConsistencyError(ConsistencyErrorList& list, InstanceID instanceID, const std::string& message)
{
    Object* object = Object::IDToPointer(instanceID);
    const InstanceID recordedID = object != nullptr ? object->GetInstanceID() : 0;
    const bool known =
        std::any_of(list.begin(), list.end(),
                    [recordedID](const ConsistencyError& error) { return error.instanceID == recordedID; });
    if (known)
        return;

    list.push_back(ConsistencyError{instanceID, message});
    // The list's address is the observer's user data, so the list must outlive the subscription.
    // Without a manager the record is still added, but no removal is arranged.
    if (NotificationManager* notifications = GetNotificationManagerIfExists())
        notifications->AddObserver(kOnDestroyedComponent, &RemoveRecordOfDestroyedObject, &list, object);
}
