#include "Runtime/GameCode/BehaviourManager.h"

#include "Runtime/GameCode/Behaviour.h"

#include <atomic>

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
UpdateManager* s_UpdateManager = nullptr;
// Bumped by InvalidateBehaviourDirectCalls, on any thread (a script rebuilt on
// the loading thread); each manager compares it with the one it last saw at
// the start of its pass, on the main thread.
std::atomic<unsigned> s_DirectCallGeneration{0};
BehaviourDirectCallErrorHandler s_DirectCallErrorHandler = nullptr;
} // namespace

void InvalidateBehaviourDirectCalls()
{
    s_DirectCallGeneration.fetch_add(1, std::memory_order_release);
}

void SetBehaviourDirectCallErrorHandler(BehaviourDirectCallErrorHandler handler)
{
    s_DirectCallErrorHandler = handler;
}

void BehaviourListNode::SetDirectCall(BehaviourDirectEntry entry, void* target)
{
    if (m_Order == nullptr || m_IsPending)
        return;
    BehaviourSlot& slot = m_Order->active[size_t(m_Index)];
    slot.directEntry = entry;
    slot.directTarget = target;
}

void BehaviourListNode::ClearDirectCall()
{
    SetDirectCall(nullptr, nullptr);
}

void BaseBehaviourManager::DropStaleDirectCalls()
{
    const unsigned generation = s_DirectCallGeneration.load(std::memory_order_acquire);
    if (m_DirectCallGeneration == generation)
        return;
    m_DirectCallGeneration = generation;
    for (auto& entry : m_Lists)
    {
        for (BehaviourSlot& slot : entry.second.active)
        {
            slot.directEntry = nullptr;
            slot.directTarget = nullptr;
        }
    }
}

void BaseBehaviourManager::Compact(std::vector<BehaviourSlot>& slots, int& holes)
{
    if (holes == 0)
        return;
    std::erase_if(slots, [](const BehaviourSlot& slot) { return slot.node == nullptr; });
    holes = 0;
    for (size_t index = 0; index < slots.size(); ++index)
        slots[index].node->m_Index = int(index);
}

void BehaviourListNode::RemoveFromList()
{
    if (m_Order == nullptr)
        return;
    if (m_IsPending)
    {
        m_Order->pending[size_t(m_Index)] = BehaviourSlot{nullptr, nullptr, nullptr, nullptr};
        ++m_Order->pendingHoles;
    }
    else
    {
        m_Order->active[size_t(m_Index)] = BehaviourSlot{nullptr, nullptr, nullptr, nullptr};
        ++m_Order->activeHoles;
    }
    m_Order = nullptr;
    m_Index = -1;
    m_IsPending = false;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        for (auto* slots : {&entry.second.active, &entry.second.pending})
        {
            for (const BehaviourSlot& slot : *slots)
            {
                BehaviourListNode* node = slot.node;
                if (node == nullptr)
                    continue;
                node->m_Order = nullptr;
                node->m_Index = -1;
                node->m_IsPending = false;
            }
        }
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    node.RemoveFromList();
    BehaviourOrderSlots& order = m_Lists[executionOrder];
    node.m_Order = &order;
    node.m_Index = int(order.pending.size());
    node.m_IsPending = true;
    order.pending.push_back(BehaviourSlot{&node, node.m_Data, nullptr, nullptr});
}

void BaseBehaviourManager::RemoveBehaviour(BehaviourListNode& node)
{
    node.RemoveFromList();
}

void BaseBehaviourManager::IntegrateLists()
{
    // The pass walks the active arrays by index: they must keep their slots
    // until it ends.
    if (m_InPass)
        return;
    for (auto& entry : m_Lists)
    {
        BehaviourOrderSlots& order = entry.second;
        Compact(order.active, order.activeHoles);
        if (order.pending.empty())
            continue;
        for (const BehaviourSlot& slot : order.pending)
        {
            if (slot.node == nullptr)
                continue;
            slot.node->m_Index = int(order.active.size());
            slot.node->m_IsPending = false;
            order.active.push_back(slot);
        }
        order.pending.clear();
        order.pendingHoles = 0;
    }
}

int BaseBehaviourManager::GetBehaviourCount() const
{
    size_t count = 0;
    for (const auto& entry : m_Lists)
        count += entry.second.active.size() - size_t(entry.second.activeHoles) + entry.second.pending.size() -
                 size_t(entry.second.pendingHoles);
    return int(count);
}

template <BaseBehaviourManager::BehaviourHook Hook> void BaseBehaviourManager::CommonUpdate()
{
    IntegrateLists();
    DropStaleDirectCalls();

    // Behaviours live apart in memory and every call reads their first
    // cache lines: fetching them some slots ahead hides most of the misses.
    constexpr size_t kPrefetchDistance = 32;
    // A hook may run a pass of its own manager: the outer one keeps its
    // arrays fixed until it ends.
    const bool outerPass = m_InPass;
    m_InPass = true;
    // Orders inserted during the pass are reached by the walk, but hold only
    // pending nodes then and call nothing.
    for (auto& entry : m_Lists)
    {
        // Neither grows nor moves during the pass: additions go to the
        // pending array, and a node that leaves only clears its slot, so a
        // cleared slot is the check that the behaviour is still registered.
        std::vector<BehaviourSlot>& active = entry.second.active;
        const size_t count = active.size();
        for (size_t index = 0; index < count; ++index)
        {
            if (index + kPrefetchDistance < count)
            {
                // A prefetch never faults, even on a behaviour destroyed
                // meanwhile. A direct call reads only its target.
                const BehaviourSlot& ahead = active[index + kPrefetchDistance];
                if (ahead.directEntry != nullptr)
                    __builtin_prefetch(ahead.directTarget);
                else
                {
                    const char* behaviour = reinterpret_cast<const char*>(ahead.behaviour);
                    __builtin_prefetch(behaviour);
                    __builtin_prefetch(behaviour + 64);
                }
            }
            const BehaviourSlot& slot = active[index];
            if (slot.directEntry != nullptr)
            {
                // The slot may be cleared by the call: the target is kept.
                void* target = slot.directTarget;
                void* error = nullptr;
                slot.directEntry(target, &error);
                if (error != nullptr && s_DirectCallErrorHandler != nullptr) [[unlikely]]
                    s_DirectCallErrorHandler(target, error);
            }
            else if (Behaviour* behaviour = slot.behaviour)
                (behaviour->*Hook)();
        }
    }
    m_InPass = outerPass;
}

void BehaviourManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
}

void FixedBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::FixedUpdate>();
}

void LateBehaviourManager::Update()
{
    CommonUpdate<&Behaviour::LateUpdate>();
}

void UpdateManager::Update()
{
    CommonUpdate<&Behaviour::Update>();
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
