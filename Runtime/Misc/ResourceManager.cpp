/*
 * Answers which assets another asset needs and loads them ahead of use. The dependency array is
 * sorted by instance ID after reading, FindDependency does a binary search on it, and
 * PreloadDependencies walks the graph through those lookups.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ManagerContext.h"

#include <algorithm>
#include <set>

namespace
{
bool DependencyLess(const ResourceManager::Dependency& a, const ResourceManager::Dependency& b)
{
    return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
}
} // namespace

ResourceManager::ResourceManager(MemLabel label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

ResourceManager::~ResourceManager() = default;

void ResourceManager::SortDependencies()
{
    // Stability keeps entries with equal IDs in their stored order, so the search finds the one
    // stored first.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), &DependencyLess);
}

const ResourceManager::Dependency* ResourceManager::FindDependency(InstanceID instanceID) const
{
    // Needs the array in the order of DependencyLess; the lambda must compare the same key.
    DependencyArray::const_iterator found =
        std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                         [](const Dependency& entry, InstanceID id) { return entry.m_Object.GetInstanceID() < id; });
    // The search returns the first ID that is not smaller: among 10, 20 and 30, looking for 25
    // lands on 30, so equality is tested too.
    if (found == m_DependentAssets.end() || found->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*found;
}

void ResourceManager::PreloadDependencies(InstanceID instanceID)
{
    // Depth first with an explicit stack: long dependency chains cannot
    // exhaust the thread's stack. Assets are loaded in the same order as a
    // recursive walk would load them.
    struct Frame
    {
        // Points into m_DependentAssets, which must not change during the walk.
        const Dependency* entry;
        std::size_t next;
    };
    std::set<InstanceID> visited;
    std::vector<Frame> stack;

    auto visit = [&](InstanceID id)
    {
        if (visited.count(id) != 0)
            return;
        const Dependency* entry = FindDependency(id);
        if (entry == nullptr)
            return;
        // Marked on push, so a cycle from A to B and back finds A already visited.
        visited.insert(id);
        stack.push_back(Frame{entry, 0});
    };

    // The starting asset is not loaded here, only what it leads to.
    visit(instanceID);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next == frame.entry->m_Dependencies.size())
        {
            stack.pop_back();
            continue;
        }
        // The position advances before visit, whose push_back may reallocate the stack and leave
        // frame dangling.
        const InstanceID dependency = frame.entry->m_Dependencies[frame.next++].GetInstanceID();
        if (Object::LookupInstanceID(dependency) == nullptr)
            Object::LoadFromPersistentManager(dependency);
        visit(dependency);
    }
}

void ResourceManager::RegisterClass()
{
    RegisterDerivedClass<ResourceManager>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<ResourceManager>(label, mode, __FILE__, __LINE__); });
}

ResourceManager& GetResourceManager()
{
    return static_cast<ResourceManager&>(GetGameManager(ManagerContext::kResourceManager));
}

IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)
