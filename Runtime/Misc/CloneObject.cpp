#include "Runtime/Misc/CloneObject.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Serialize/AfterLoadQueue.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"

#include <algorithm>
#include <set>
#include <string>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
CloneScriptFunction gCloneScriptFunction = nullptr;

// Room the table reserves before collecting.
const std::size_t kInitialClonePairs = 64;

// Transfer flags of the copy. The hierarchy links (a game object's component
// list, a component's game object, a transform's children and father) travel
// with the data and are remapped like every other reference: every link
// inside a cloned hierarchy names a cloned object, so after remapping the
// copies are wired to each other exactly as their sources are. The one link
// that leaves the hierarchy, the root transform's father, is cut (see
// LinkRemapFunctor): a game object and a transform hold nothing but links.
const int kCloneCopyFlags = kNoTransferInstructionFlags;

bool LessBySource(const CloneRemapTable::Pair& pair, InstanceID source)
{
    return pair.first < source;
}

// The functor for clones whose every reference is a hierarchy link (game
// objects and transforms): the table's mapping, except that the listed IDs
// (the root's father, components and children that could not be cloned)
// become null.
class LinkRemapFunctor : public GenerateIDFunctor
{
public:
    LinkRemapFunctor(const CloneRemapTable& table, const std::set<InstanceID>& cut) : m_Table(table), m_Cut(cut) {}
    InstanceID GenerateInstanceID(InstanceID instanceID, int) override
    {
        if (m_Cut.count(instanceID) != 0)
            return 0;
        const InstanceID clone = m_Table.FindClone(instanceID);
        return clone != 0 ? clone : instanceID;
    }

private:
    const CloneRemapTable& m_Table;
    const std::set<InstanceID>& m_Cut;
};

GameObject* FindGameObject(Object& object)
{
    if (object.GetClassID() == kClassIDGameObject)
        return static_cast<GameObject*>(&object);
    if (IsDerivedFrom(&object, kClassIDComponent))
        return static_cast<Component&>(object).GetGameObjectPtr();
    return nullptr;
}

// Produces one object of the source's class under a new run-time ID and
// records the pair.
Object* ProduceClone(Object& source, CloneRemapTable& table)
{
    Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
    if (clone == nullptr)
        return nullptr;
    if (source.GetClassID() == kClassIDMonoBehaviour && gCloneScriptFunction != nullptr)
        gCloneScriptFunction(source, *clone);
    table.Insert(source.GetInstanceID(), clone->GetInstanceID());
    return clone;
}

// The game object, then its components in list order. Components that cannot
// be produced are remembered so that the clone's list holds null for them.
void ProduceGameObjectAndComponents(GameObject& source, CloneRemapTable& table, std::set<InstanceID>& cut)
{
    ProduceClone(source, table);
    for (int index = 0; index < source.GetComponentCount(); ++index)
    {
        const InstanceID componentID =
            source.GetComponentContainerInternal()[std::size_t(index)].component.GetInstanceID();
        Component* component = source.GetComponentPtrAtIndex(index);
        if (component == nullptr || ProduceClone(*component, table) == nullptr)
            cut.insert(componentID);
    }
}

// The hierarchy below root, depth first in child-slot order, with an explicit
// stack so that very deep hierarchies cannot exhaust the thread's stack.
void ProduceHierarchy(GameObject& root, CloneRemapTable& table, std::set<InstanceID>& cut)
{
    struct Frame
    {
        Transform* transform;
        int nextChild;
    };
    ProduceGameObjectAndComponents(root, table, cut);
    std::vector<Frame> stack;
    if (Transform* transform = root.QueryTransform())
        stack.push_back(Frame{transform, 0});
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.nextChild >= frame.transform->GetChildrenCount())
        {
            stack.pop_back();
            continue;
        }
        const int slot = frame.nextChild++;
        Transform* child = frame.transform->GetChildPtr(slot);
        GameObject* childGameObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
        if (childGameObject == nullptr)
        {
            // A child that cannot be cloned leaves a null slot in its father's copy.
            cut.insert(frame.transform->GetChildrenInternal()[std::size_t(slot)].GetInstanceID());
            continue;
        }
        // A game object met twice would be a cycle in a damaged hierarchy.
        if (table.Contains(childGameObject->GetInstanceID()))
            continue;
        ProduceGameObjectAndComponents(*childGameObject, table, cut);
        stack.push_back(Frame{child, 0});
    }
}

// A game object's stored data ends with its one-byte "m_IsActive": setting
// that byte makes the copy active whatever the source's state.
void SetLastByte(BlockMemoryCacheWriter& writer, std::size_t length, UInt8 value)
{
    if (length == 0)
        return;
    const std::size_t position = length - 1;
    writer.GetBlocks()[position / BlockMemoryCacheWriter::kCacheSize][position % BlockMemoryCacheWriter::kCacheSize] =
        value;
}

void AppendCloneSuffix(Object& object)
{
    const std::string name = std::string(object.GetName()) + "(Clone)";
    object.SetName(name.c_str());
}
} // namespace

// CloneRemapTable --------------------------------------------------------------

void CloneRemapTable::Insert(InstanceID source, InstanceID clone)
{
    Pairs::iterator found = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source, &LessBySource);
    if (found != m_Pairs.end() && found->first == source)
        return;
    m_Pairs.insert(found, Pair(source, clone));
}

InstanceID CloneRemapTable::FindClone(InstanceID source) const
{
    Pairs::const_iterator found = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source, &LessBySource);
    return found != m_Pairs.end() && found->first == source ? found->second : 0;
}

bool CloneRemapTable::Contains(InstanceID source) const
{
    Pairs::const_iterator found = std::lower_bound(m_Pairs.begin(), m_Pairs.end(), source, &LessBySource);
    return found != m_Pairs.end() && found->first == source;
}

InstanceID RemapFunctorTempRemapTable::GenerateInstanceID(InstanceID instanceID, int)
{
    const InstanceID clone = m_Table.FindClone(instanceID);
    return clone != 0 ? clone : instanceID;
}

void SetCloneScriptFunction(CloneScriptFunction function)
{
    gCloneScriptFunction = function;
}

// Cloning ----------------------------------------------------------------------

Object* CloneObjectGraph(Object& source, CloneRemapTable& table)
{
    table.Reserve(kInitialClonePairs);
    const InstanceID sourceID = source.GetInstanceID();

    // Collection: every clone is produced (and numbered) before any data is
    // copied.
    std::set<InstanceID> cut;
    if (GameObject* gameObject = FindGameObject(source))
    {
        ProduceHierarchy(*gameObject, table, cut);
        if (Transform* rootTransform = gameObject->QueryTransform())
        {
            if (Transform* father = rootTransform->GetParent())
                cut.insert(father->GetInstanceID());
        }
    }
    else
        ProduceClone(source, table);

    // Copying, in ascending source ID. One block writer serves every object.
    BlockMemoryCacheWriter writer(kMemSerializationTemp);
    RemapFunctorTempRemapTable remapFunctor(table);
    LinkRemapFunctor linkFunctor(table, cut);
    for (const CloneRemapTable::Pair& pair : table.GetPairs())
    {
        Object* sourceObject = Object::IDToPointer(pair.first);
        Object* clone = Object::LookupInstanceID(pair.second);
        if (sourceObject == nullptr || clone == nullptr)
            continue;

        BinaryWriteTransfer writeTransfer;
        writeTransfer.SetupWrite(writer, kCloneCopyFlags);
        sourceObject->VirtualRedirectTransfer(writeTransfer);
        writeTransfer.CompleteWriting();
        const std::size_t length = writer.GetFileLength();

        const bool isGameObject = clone->GetClassID() == kClassIDGameObject;
        if (isGameObject)
            SetLastByte(writer, length, 1);

        MemoryCacherReadBlocks reader(writer.GetBlocks(), length, BlockMemoryCacheWriter::kCacheSize);
        BinaryReadTransfer readTransfer;
        readTransfer.SetupRead(reader, 0, length, kCloneCopyFlags);
        clone->VirtualRedirectTransfer(readTransfer);
        readTransfer.EndRead();

        const bool linksOnly = isGameObject || IsDerivedFrom(clone, kClassIDTransform);
        PPtrRemapTransfer remapTransfer(linksOnly ? static_cast<GenerateIDFunctor*>(&linkFunctor) : &remapFunctor,
                                        kCloneCopyFlags, true);
        clone->VirtualRedirectTransfer(remapTransfer);
    }

    const InstanceID cloneID = table.FindClone(sourceID);
    return cloneID != 0 ? Object::LookupInstanceID(cloneID) : nullptr;
}

void AfterLoadClones(const CloneRemapTable& table)
{
    AfterLoadQueue queue;
    queue.Reserve(table.GetSize());
    for (const CloneRemapTable::Pair& pair : table.GetPairs())
    {
        Object* clone = Object::LookupInstanceID(pair.second);
        if (clone == nullptr)
            continue;
        clone->SetHideFlags(0);
        queue.Add(*clone);
    }
    queue.AfterLoadAll(kAfterLoadInstantiateOrCode);
}

Object* CloneSingle(Object& source)
{
    CloneRemapTable table;
    Object* clone = CloneObjectGraph(source, table);
    if (clone != nullptr)
        AppendCloneSuffix(*clone);
    AfterLoadClones(table);
    return clone;
}

Object* CloneAndPlace(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& table)
{
    Object* clone = CloneObjectGraph(source, table);
    if (clone == nullptr)
        return nullptr;
    AppendCloneSuffix(*clone);
    if (GameObject* gameObject = FindGameObject(*clone))
    {
        if (Transform* transform = gameObject->QueryTransform())
        {
            transform->SetPosition(position);
            transform->SetRotation(rotation);
        }
    }
    return clone;
}

Object* InstantiateSingle(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable table;
    Object* clone = CloneAndPlace(source, position, rotation, table);
    AfterLoadClones(table);
    return clone;
}
