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
#include <functional>
#include <string>
#include <unordered_set>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
CloneScriptFunction gCloneScriptFunction = nullptr;

// Room the table reserves before collecting.
const std::size_t kInitialClonePairs = 64;

// Every transfer of the copy leaves the hierarchy links out of the stream and
// out of remapping: the clones were wired to each other while they were
// produced, and that wiring must survive the copy.
const int kCloneTransferFlags = kIsCloningObject;

bool LessBySource(const CloneRemapTable::Pair& pair, InstanceID source)
{
    return pair.first < source;
}

bool PairLessBySource(const CloneRemapTable::Pair& left, const CloneRemapTable::Pair& right)
{
    return left.first < right.first;
}

GameObject* FindGameObject(Object& object)
{
    if (object.GetClassID() == kClassIDGameObject)
        return static_cast<GameObject*>(&object);
    if (IsDerivedFrom(&object, kClassIDComponent))
        return static_cast<Component&>(object).GetGameObjectPtr();
    return nullptr;
}

// Produces the clones of one collection in production order and wires the
// hierarchy links between them.
class CloneCollector
{
public:
    CloneCollector() { m_Pairs.reserve(kInitialClonePairs); }

    // The game object's hierarchy: the game object, its components in list
    // order, then each child in slot order, depth first.
    void CollectHierarchy(GameObject& root)
    {
        std::vector<Frame, STLAllocator<Frame, kMemSerializationTemp>> stack;

        Transform* rootClone = nullptr;
        if (CloneGameObjectAndComponents(root, rootClone) != nullptr && rootClone != nullptr)
            stack.push_back(OpenChildSlots(*root.QueryTransform(), *rootClone));
        while (!stack.empty())
        {
            Frame& frame = stack.back();
            if (frame.nextChild >= frame.source->GetChildrenCount())
            {
                stack.pop_back();
                continue;
            }
            const int slot = frame.nextChild++;
            Transform* father = frame.clone;
            Transform* child = frame.source->GetChildPtr(slot);
            GameObject* childGameObject = child != nullptr ? child->GetGameObjectPtr() : nullptr;
            if (childGameObject == nullptr)
                continue;
            Transform* childClone = nullptr;
            if (CloneGameObjectAndComponents(*childGameObject, childClone) == nullptr || childClone == nullptr)
                continue;
            childClone->SetParentInternal(father);
            father->GetChildrenInternal()[std::size_t(slot)] = childClone;
            stack.push_back(OpenChildSlots(*childGameObject->QueryTransform(), *childClone));
        }
    }

    // One new object of the source's class; null when the source was met
    // before or its class cannot be produced.
    Object* ProduceClone(Object& source)
    {
        if (!m_Met.insert(source.GetInstanceID()).second)
            return nullptr;
        Object* clone = Object::Produce(source.GetClassID(), 0, kMemBaseObject, kCreateObjectDefault);
        if (clone == nullptr)
            return nullptr;
        // A behaviour must know its script before any of its data is read.
        if (source.GetClassID() == kClassIDMonoBehaviour && gCloneScriptFunction != nullptr)
            gCloneScriptFunction(source, *clone);
        m_Pairs.push_back(CloneRemapTable::Pair(source.GetInstanceID(), clone->GetInstanceID()));
        return clone;
    }

    const CloneRemapTable::Pairs& GetPairs() const { return m_Pairs; }

private:
    // A transform whose children are being cloned.
    struct Frame
    {
        Transform* source;
        Transform* clone;
        int nextChild;
    };

    // The child list of clone gets the source's length, every slot null until
    // its child is cloned.
    static Frame OpenChildSlots(Transform& source, Transform& clone)
    {
        clone.GetChildrenInternal().resize(std::size_t(source.GetChildrenCount()));
        return Frame{&source, &clone, 0};
    }

    // The game object, then its components in list order, each owned by the
    // game object's clone. The clone's list has the source's length and class
    // IDs; an entry whose component cannot be resolved or cloned stays null.
    // transformClone receives the clone of the source's Transform.
    GameObject* CloneGameObjectAndComponents(GameObject& source, Transform*& transformClone)
    {
        GameObject* clone = static_cast<GameObject*>(ProduceClone(source));
        if (clone == nullptr)
            return nullptr;
        const Transform* sourceTransform = source.QueryTransform();
        for (int index = 0; index < source.GetComponentCount(); ++index)
        {
            Component* component = source.GetComponentPtrAtIndex(index);
            Component* componentClone =
                component != nullptr ? static_cast<Component*>(ProduceClone(*component)) : nullptr;
            clone->AppendComponentInternal(source.GetComponentClassIDAtIndex(index), componentClone);
            if (componentClone == nullptr)
                continue;
            componentClone->SetGameObjectInternal(clone);
            if (component == sourceTransform)
                transformClone = static_cast<Transform*>(componentClone);
        }
        return clone;
    }

    CloneRemapTable::Pairs m_Pairs;
    // Every source produced (or refused) so far: a damaged hierarchy that
    // lists an object twice or loops back cannot clone it twice or hang.
    std::unordered_set<InstanceID, std::hash<InstanceID>, std::equal_to<InstanceID>,
                       STLAllocator<InstanceID, kMemSerializationTemp>>
        m_Met;
};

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

void CloneRemapTable::Insert(std::span<const Pair> pairs)
{
    const std::ptrdiff_t oldSize = std::ptrdiff_t(m_Pairs.size());
    m_Pairs.insert(m_Pairs.end(), pairs.begin(), pairs.end());
    // Both sorts are stable: for equal sources the pair that was present, or
    // else the one given first, comes first and is the one kept.
    std::stable_sort(m_Pairs.begin() + oldSize, m_Pairs.end(), &PairLessBySource);
    std::inplace_merge(m_Pairs.begin(), m_Pairs.begin() + oldSize, m_Pairs.end(), &PairLessBySource);
    m_Pairs.erase(std::unique(m_Pairs.begin(), m_Pairs.end(),
                              [](const Pair& left, const Pair& right) { return left.first == right.first; }),
                  m_Pairs.end());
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

    // Collection: every clone is produced (and numbered) and wired into its
    // hierarchy before any data is copied.
    CloneCollector collector;
    if (GameObject* gameObject = FindGameObject(source))
        collector.CollectHierarchy(*gameObject);
    else
        collector.ProduceClone(source);
    table.Insert(std::span<const CloneRemapTable::Pair>(collector.GetPairs()));

    // Copying, in ascending source ID. One block writer serves every object:
    // each one is written from position 0 into the same blocks.
    BlockMemoryCacheWriter writer(kMemSerializationTemp);
    RemapFunctorTempRemapTable remapFunctor(table);
    PPtrRemapTransfer remapTransfer(&remapFunctor, kCloneTransferFlags, true);
    for (const CloneRemapTable::Pair& pair : table.GetPairs())
    {
        Object* sourceObject = Object::IDToPointer(pair.first);
        Object* clone = Object::IDToPointer(pair.second);
        if (sourceObject == nullptr || clone == nullptr)
            continue;

        BinaryWriteTransfer writeTransfer;
        writeTransfer.SetupWrite(writer, kCloneTransferFlags);
        sourceObject->VirtualRedirectTransfer(writeTransfer);
        writeTransfer.CompleteWriting();
        const std::size_t length = writer.GetFileLength();

        MemoryCacherReadBlocks reader(writer.GetBlocks(), length, BlockMemoryCacheWriter::kCacheSize);
        BinaryReadTransfer readTransfer;
        readTransfer.SetupRead(reader, 0, length, kCloneTransferFlags);
        clone->VirtualRedirectTransfer(readTransfer);
        readTransfer.EndRead();

        // A clone is active whatever its source's state; its components are
        // told by AfterLoad.
        if (clone->GetClassID() == kClassIDGameObject)
            static_cast<GameObject*>(clone)->SetActiveFlagInternal(true);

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
