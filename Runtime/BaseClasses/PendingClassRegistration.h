#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"

// Classes of the player whose own code has not been built yet. Each is
// registered by identity only (ID, name, base, abstract) and without a
// factory, so that the derivation answers of the whole class table are exact
// from the start while Object::Produce gives null for them. A class leaves
// this table when its own register function takes its place in
// RegisterAllClasses.
struct PendingClassEntry
{
    ClassID classID;
    ClassID baseClassID;
    const char* name;
    bool isAbstract;
};

// Registers the class-ID callbacks of every pending class.
void RegisterPendingClasses();
// The pending entry of a class ID, or null.
const PendingClassEntry* FindPendingClass(ClassID classID);
