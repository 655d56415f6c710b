#pragma once

#include <map>
#include <vector>

class Behaviour;
class BehaviourListNode;

// A call a behaviour lets the pass make for it without reading the behaviour
// itself: a compiled entry taking its target and an error slot it fills.
typedef void (*BehaviourDirectEntry)(void* target, void** error);
// Reports an error a direct call left, with the target it was made on (the
// behaviour may be gone by then).
typedef void (*BehaviourDirectCallErrorHandler)(void* target, void* error);

// One registration: the node and its behaviour side by side, so a pass reads
// the behaviour without going through the node. Both null once the node left.
// A behaviour may also leave its hook's call here (entry and target), which
// the pass then makes without touching the behaviour; the behaviour clears it
// whenever what it was made from changes.
struct BehaviourSlot
{
    BehaviourListNode* node;
    Behaviour* behaviour;
    BehaviourDirectEntry directEntry = nullptr;
    void* directTarget = nullptr;
};

// The registrations of one execution order in one behaviour manager. Slots
// of nodes that left stay null until the next integration compacts them, so
// a pass can walk the active array by index while behaviours leave.
struct BehaviourOrderSlots
{
    // In call order.
    std::vector<BehaviourSlot> active;
    // In registration order; they join the end of active at the next
    // integration.
    std::vector<BehaviourSlot> pending;
    // Null slots in active and pending.
    int activeHoles = 0;
    int pendingHoles = 0;
};

// A behaviour's registration with one behaviour manager: the owner keeps one
// node per manager it takes part in. The node records its slot, so leaving is
// constant time and never touches other behaviours. A node leaves its manager
// when it is destroyed, and a manager destroyed first releases its nodes.
class BehaviourListNode
{
public:
    explicit BehaviourListNode(Behaviour* data = nullptr) : m_Data(data) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    Behaviour* GetData() const { return m_Data; }
    // Whether the node is registered (active or pending) with a manager.
    bool IsInList() const { return m_Order != nullptr; }
    // Leaves the manager; a node in none is left alone.
    void RemoveFromList();

    // Lets the pass make the hook's call directly, from the node's slot in
    // the active array; nothing while the node is pending or in no manager.
    // The error handler of SetBehaviourDirectCallErrorHandler reports what
    // the entry leaves in its error slot.
    void SetDirectCall(BehaviourDirectEntry entry, void* target);
    // The pass goes back to calling the behaviour's hook.
    void ClearDirectCall();

private:
    friend class BaseBehaviourManager;

    Behaviour* m_Data;
    BehaviourOrderSlots* m_Order = nullptr;
    int m_Index = -1;
    bool m_IsPending = false;
};

// Runs one per-frame hook on every registered behaviour, grouped by execution
// order (ascending), within one order in registration order. Behaviours may
// register, unregister, enable, disable and destroy themselves and others
// while a pass runs: a behaviour removed during a pass is not called (again)
// in it, one added during a pass is first called in the next pass, and
// nothing is visited twice. The pass walks a packed array per order, rebuilt
// only when the set changed; it allocates only when the set outgrew what the
// arrays held before. Main thread only.
class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    // Releases every registered node.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    // One pass of this manager's hook.
    virtual void Update() = 0;

    // Appends the node to its order's pending list (taking it out of any
    // manager first); it takes part from the next pass on.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Takes the node out; a node in no list is left alone.
    void RemoveBehaviour(BehaviourListNode& node);
    // Moves every order's pending nodes, in order, to the end of its active
    // list. Inside a pass of this manager it does nothing: what was added
    // during a pass waits for the next one, which integrates first.
    void IntegrateLists();

    // Registered behaviours, active and pending.
    int GetBehaviourCount() const;

protected:
    typedef void (Behaviour::*BehaviourHook)();
    // The pass: integrates the pending lists, then calls Hook on every active
    // node, order by order. A template argument, so each manager's walk makes
    // a plain virtual call. Instantiated for the three hooks only.
    template <BehaviourHook Hook> void CommonUpdate();

private:
    // Drops the null slots, keeping the order, and renumbers the nodes.
    static void Compact(std::vector<BehaviourSlot>& slots, int& holes);
    // Clears every slot's direct call when InvalidateBehaviourDirectCalls ran
    // since the last pass.
    void DropStaleDirectCalls();

    // Made on the order's first use; kept, even when empty, for the
    // manager's life (nodes point at them).
    std::map<int, BehaviourOrderSlots> m_Lists;
    bool m_InPass = false;
    unsigned m_DirectCallGeneration = 0;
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

// Every direct call left in any manager is dropped before its next pass: for
// changes that move or unbind many targets at once (a script's method cache
// rebuilt, managed wrappers weakened for a collection). Changes to one
// behaviour clear its own nodes instead. Any thread.
void InvalidateBehaviourDirectCalls();
// Installed once by the scripting runtime; errors are dropped without one.
void SetBehaviourDirectCallErrorHandler(BehaviourDirectCallErrorHandler handler);
