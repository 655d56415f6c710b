#pragma once

#include "Runtime/Utilities/LinkedList.h"

#include <map>
#include <memory>

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;

// Runs one per-frame hook on every registered behaviour, grouped by execution
// order (ascending), within one order in registration order. Behaviours may
// register, unregister, enable, disable and destroy themselves and others
// while a pass runs: a behaviour removed during a pass is not called (again)
// in it, one added during a pass is first called in the next pass, and
// nothing is visited twice. A pass allocates nothing. Main thread only.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Unlinks every registered node and frees the lists.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass of this manager's hook.
    virtual void Update() = 0;

    // Appends the node to its order's pending list (unlinking it from any
    // list first); it takes part from the next pass on.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Unlinks the node; a node in no list is left alone.
    void RemoveBehaviour(BehaviourListNode& node);
    // Moves every order's pending nodes, in order, to the end of its active
    // list.
    void IntegrateLists();

    // Registered behaviours, active and pending (walks every list).
    int GetBehaviourCount() const;

protected:
    typedef void (Behaviour::*BehaviourHook)();
    // The pass: integrates the pending lists, then calls hook on every active
    // node, order by order.
    void CommonUpdate(BehaviourHook hook);

private:
    typedef List<BehaviourListNode> BehaviourList;
    // Both made on the order's first use; kept, even when empty, for the
    // manager's life.
    struct Lists
    {
        std::unique_ptr<BehaviourList> active;
        std::unique_ptr<BehaviourList> pending;
    };

    std::map<int, Lists> m_Lists;
};

// Behaviour::Update once per frame, after the fixed steps.
class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Behaviour::FixedUpdate once per fixed step.
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Behaviour::LateUpdate once per frame, after animation, networking and
// particles.
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Behaviour::Update once per frame, after the platform layer's message queue.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// The process-wide managers; they exist between CreateBehaviourManagers and
// DestroyBehaviourManagers.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();
UpdateManager& GetUpdateManager();

// The class-initialisation and clean-up callbacks of Behaviour: create the
// four managers (in the order above, each empty) and delete them again.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
