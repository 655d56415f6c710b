#include "Runtime/GameCode/BehaviourManager.h"

#include "Runtime/GameCode/Behaviour.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        entry.second.active->clear();
        entry.second.pending->clear();
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    Lists& lists = m_Lists[executionOrder];
    if (lists.active == nullptr)
    {
        lists.active = std::make_unique<BehaviourList>();
        lists.pending = std::make_unique<BehaviourList>();
    }
    lists.pending->push_back(node);
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        entry.second.active->append(*entry.second.pending);
}

int BaseBehaviourManager::GetBehaviourCount() const
{
    int count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second.active->size() + entry.second.pending->size();
    return count;
}

void BaseBehaviourManager::CommonUpdate(BehaviourHook hook)
{
    IntegrateLists();

    // Orders inserted during the pass are reached by the walk, but hold only
    // pending nodes then and call nothing.
    for (auto& entry : m_Lists)
    {
        BehaviourList& active = *entry.second.active;
        // The nodes still to call this pass. A node unlinked meanwhile (its
        // behaviour disabled, removed or destroyed) simply leaves this list;
        // one added meanwhile goes to the pending list.
        BehaviourList remaining;
        remaining.append(active);
        while (!remaining.empty())
        {
            BehaviourListNode& node = remaining.front();
            // Back in place first: a called behaviour keeps its position for
            // the next pass, and may take itself out from inside the hook.
            active.push_back(node);
            (node.GetData()->*hook)();
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

void UpdateManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}

UpdateManager& GetUpdateManager()
{
    return *s_UpdateManager;
}

void CreateBehaviourManagers()
{
    // A repeated call keeps the managers (and the registrations) it finds.
    if (s_BehaviourManager == nullptr)
        s_BehaviourManager = new BehaviourManager();
    if (s_FixedBehaviourManager == nullptr)
        s_FixedBehaviourManager = new FixedBehaviourManager();
    if (s_LateBehaviourManager == nullptr)
        s_LateBehaviourManager = new LateBehaviourManager();
    if (s_UpdateManager == nullptr)
        s_UpdateManager = new UpdateManager();
}

void DestroyBehaviourManagers()
{
    delete s_BehaviourManager;
    s_BehaviourManager = nullptr;
    delete s_FixedBehaviourManager;
    s_FixedBehaviourManager = nullptr;
    delete s_LateBehaviourManager;
    s_LateBehaviourManager = nullptr;
    delete s_UpdateManager;
    s_UpdateManager = nullptr;
}
