#pragma once

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/GenerateIDFunctor.h"

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

class Object;

// Source InstanceID -> clone InstanceID, sorted by the (signed) source ID,
// each source at most once. Lookups are binary searches.
class CloneRemapTable
{
public:
    typedef std::pair<InstanceID, InstanceID> Pair;
    typedef std::vector<Pair, STLAllocator<Pair, kMemSerializationTemp>> Pairs;

    void Reserve(std::size_t count) { m_Pairs.reserve(count); }
    // Inserts at the sorted place; a source already present keeps its pair.
    void Insert(InstanceID source, InstanceID clone);
    // Inserts every pair at its sorted place in one pass. A source already
    // present keeps its pair; of equal sources among pairs the first stays.
    void Insert(std::span<const Pair> pairs);
    // The clone of source, or 0 when source is not in the table.
    InstanceID FindClone(InstanceID source) const;
    bool Contains(InstanceID source) const;

    const Pairs& GetPairs() const { return m_Pairs; }
    std::size_t GetSize() const { return m_Pairs.size(); }

private:
    Pairs m_Pairs;
};

// Maps every source of the table to its clone; any other ID stays.
class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const CloneRemapTable& table) : m_Table(table) {}
    InstanceID GenerateInstanceID(InstanceID instanceID, int metaFlags) override;

private:
    const CloneRemapTable& m_Table;
};

// Clones source with its whole game-object hierarchy (a component or a game
// object clones its game object and everything below it, never its parents;
// anything else clones alone), records every (source, clone) pair in table
// and points the references inside the copies at the copies. Clones get
// run-time IDs in production order: the game object, its components in list
// order, then each child in slot order, depth first. The hierarchy links
// (component lists, owners, children and fathers) are wired while the clones
// are produced, and the data is copied without them: every component list and
// child list has the source's length, with null where a source entry cannot
// be resolved or cloned, and the root clone has no father. Every cloned game
// object is active, whatever its source's state. The clones are registered
// but have not had AfterLoad. Null when the source's class cannot be
// produced. The walk keeps its own stack, so very deep hierarchies cannot
// exhaust the thread's stack. Main thread only.
Object* CloneObjectGraph(Object& source, CloneRemapTable& table);
// The last step of instantiation: clears every clone's hide flags and runs
// AfterLoad (mode 4) in the after-load queue's class order.
void AfterLoadClones(const CloneRemapTable& table);
// A finished clone whose name (or its game object's) ends in "(Clone)".
Object* CloneSingle(Object& source);
// CloneObjectGraph, "(Clone)" appended to the name and the clone's root
// placed at the world position and rotation; AfterLoad is left to the caller
// (AfterLoadClones with the same table).
Object* CloneAndPlace(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table);
// CloneAndPlace and AfterLoadClones.
Object* InstantiateSingle(Object& source, const Vector3f& position, const Quaternionf& rotation);

// Script behaviours must know their script before any of their data is read;
// the scripting host installs the function that gives a cloned behaviour the
// source's script. Until then behaviours are cloned without that step.
typedef void (*CloneScriptFunction)(Object& sourceBehaviour, Object& cloneBehaviour);
void SetCloneScriptFunction(CloneScriptFunction function);
