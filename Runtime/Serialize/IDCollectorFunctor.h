#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <set>
#include <utility>
#include <vector>

class Object;

// Collects the objects reachable through hierarchy links (references whose
// metaflags carry 0x40): a game object's components, a component's game
// object and a transform's children, but not a transform's father. Returns
// every ID unchanged. Objects are loaded when needed, in the order a
// depth-first walk over the references meets them; the walk keeps its own
// stack, so very deep hierarchies cannot exhaust the thread's stack.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    explicit IDCollectorFunctor(std::set<InstanceID>& collected) : m_Collected(collected) {}

    // With 0x40 in metaFlags: adds the object (when it exists and is new)
    // and everything reachable from it to the set.
    InstanceID GenerateInstanceID(InstanceID instanceID, int metaFlags) override;

private:
    typedef std::vector<std::pair<InstanceID, int>> ReferenceList;

    // Adds the object when it is to be collected and new, and lists its
    // references into references; false when there is nothing to follow.
    bool Enter(InstanceID instanceID, int metaFlags, ReferenceList& references);

    std::set<InstanceID>& m_Collected;
    // While an object's references are being listed, the visited references
    // are appended here instead of being followed.
    ReferenceList* m_Listing = nullptr;
};

// Adds the object and everything reachable from it through hierarchy links
// to the set. Starting from any object of a hierarchy this collects its game
// object and everything below it.
void CollectReferencedObjects(Object& object, std::set<InstanceID>& collected);
