#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

class Object;

// What the object model asks of the persistent manager: loading objects on
// demand and detaching objects from their files. The persistent manager
// implements it and installs itself when it is created; until then no object
// is ever loaded. (References in files are converted through the serializer's
// LocalIdentifierMapper, which the persistent manager installs as well.)
class PersistentManagerInterface
{
public:
    virtual ~PersistentManagerInterface();

    // Reads the object with this (positive) ID on the main thread; null when it
    // cannot be loaded. Logs its own failures.
    virtual Object* ReadObject(InstanceID instanceID) = 0;
    // The same from a thread other than the main thread.
    virtual Object* ReadObjectThreaded(InstanceID instanceID) = 0;
    // Whether ReadObject would find the object.
    virtual bool IsInstanceIDLoadable(InstanceID instanceID) = 0;
    // Detaches an object from its file before it is destroyed.
    virtual void MakeObjectUnpersistent(InstanceID instanceID, int mode) = 0;
    // Reads the object's data again from its file into the object itself and
    // runs its AfterLoad; false when the object is not stored in a file.
    virtual bool ReloadFromDisk(Object* /*object*/) { return false; }
};

// The installed persistent manager, or null. The caller keeps ownership.
PersistentManagerInterface* GetPersistentManagerInterface();
void SetPersistentManagerInterface(PersistentManagerInterface* manager);
