/*
 * Sends the state of an observed component to the connected players and applies the state that
 * arrives. SendState splits the players into those already given a full state and those still due
 * one, PackState builds the message for each group, and UnpackState takes one in. Both directions
 * run through SerializeObserved, so a single function per component kind fixes the order of the
 * values. In reliable mode a delta is packed and read against the bytes kept from the state
 * before, so a full state has to come first. The manager reaches the views through two list nodes,
 * one for the synchronisation mode and one for all views.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Serves both directions: the locals start with the body's present values, the packer writes them
// or, when reading, fills them, and only a read puts them back into the body. The order of the
// four Serialize calls is the message layout, so sender and receiver must change together.
void SerializeRigidbodyState(Rigidbody& body, StatePacker& packer)
{
    Vector3f position = body.GetPosition();
    Quaternionf rotation = body.GetRotation();
    Vector3f velocity = body.GetVelocity();
    Vector3f angularVelocity = body.GetAngularVelocity();
    packer.Serialize(position, kPositionMaxDelta);
    packer.Serialize(rotation, kRotationMaxDelta);
    packer.Serialize(velocity, kPositionMaxDelta);
    packer.Serialize(angularVelocity, kPositionMaxDelta);
    if (packer.IsReading())
    {
        body.SetPosition(position);
        body.SetRotation(rotation);
        body.SetVelocity(velocity);
        body.SetAngularVelocity(angularVelocity);
    }
}

// Works like the rigidbody version but with local values, so the state is relative to the parent:
// both ends need the same parent to arrive at the same world pose.
void SerializeTransformState(Transform& transform, StatePacker& packer)
{
    Vector3f position = transform.GetLocalPosition();
    Quaternionf rotation = transform.GetLocalRotation();
    Vector3f scale = transform.GetLocalScale();
    packer.Serialize(position, kPositionMaxDelta);
    packer.Serialize(rotation, kRotationMaxDelta);
    packer.Serialize(scale, kPositionMaxDelta);
    if (packer.IsReading())
        transform.SetLocalTRS(position, rotation, scale);
}

// States are written in list order with neither name nor count. Both ends therefore need the same
// states in the same order, or values are applied to the wrong state.
void SerializeAnimationState(Animation& animation, StatePacker& packer)
{
    animation.BuildAnimationStates();
    for (AnimationState* state : animation.GetStates())
    {
        bool enabled = state->GetEnabled();
        float weight = state->GetWeight();
        // The time is kept as a double but travels as a float, so large times get coarser: from
        // 16384 up, a float moves in steps of 1/512.
        float time = float(state->GetTime());
        packer.Serialize(enabled);
        packer.Serialize(weight, kAnimationMaxDelta);
        packer.Serialize(time, kAnimationMaxDelta);
        if (packer.IsReading())
        {
            state->SetEnabled(enabled);
            state->SetWeight(weight);
            state->SetTime(double(time));
        }
    }
}
} // namespace

NetworkViewScriptSerializer gNetworkViewScriptSerializer = nullptr;

NetworkView::NetworkView(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode), m_Node(this), m_AllNode(this)
{
}

// The manager's lists link to the nodes inside this object, so both must be unlinked before its
// memory goes.
NetworkView::~NetworkView()
{
    m_Node.RemoveFromList();
    m_AllNode.RemoveFromList();
}

void NetworkView::RegisterClass()
{
    RegisterDerivedClass<NetworkView>(
        [](MemLabel label, ObjectCreationMode mode) -> Object*
        { return ConstructObjectWithLabel<NetworkView>(label, mode, __FILE__, __LINE__); });
}

void NetworkView::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    NetworkManager* network = GetNetworkManagerIfExists();
    if (network == nullptr)
        return;
    NetworkManager& manager = *network;
    // Unlinking first lets a view be loaded again without being entered twice.
    m_AllNode.RemoveFromList();
    manager.GetAllViews().push_back(m_AllNode);
    if (IsActive())
        SetupSceneViewID();
    // The level prefix is not serialized, so a scene ID read from disk takes the manager's present
    // one. This comes after SetupSceneViewID, so an ID given out there is covered as well.
    if ((mode & kAfterLoadFromDisk) != 0 && m_ViewID.IsSceneID())
        m_ViewID.m_LevelPrefix = manager.GetLevelPrefix();
}

// The Transform is only a fallback: an observed component that is already set is kept, and a view
// without a game object is left with none.
void NetworkView::Reset()
{
    Super::Reset();
    if (GetObserved() == nullptr && GetGameObjectPtr() != nullptr)
        m_Observed = GetGameObject().FindComponent(kClassIDTransform);
}

void NetworkView::AddToManager()
{
    NetworkManager* network = GetNetworkManagerIfExists();
    if (network == nullptr)
        return;
    NetworkManager& manager = *network;
    // SetStateSynchronization calls this method again to move a view between the two lists; the
    // unlink keeps m_Node in one list at a time.
    m_Node.RemoveFromList();
    if (m_StateSynchronization != kStateSyncOff)
        manager.GetSynchronizedViews().push_back(m_Node);
    else
        manager.GetOtherViews().push_back(m_Node);
}

// Only m_Node is unlinked. The view stays in the all-views list through m_AllNode, which the
// destructor removes.
void NetworkView::RemoveFromManager()
{
    m_Node.RemoveFromList();
}

void NetworkView::SetStateSynchronization(int mode)
{
    m_StateSynchronization = mode;
    // A view that is not added yet just stores the mode; AddToManager picks the list from it
    // later.
    if (IsAddedToManager())
        AddToManager();
}

Orvex::Component* NetworkView::GetObserved() const
{
    return m_Observed;
}

void NetworkView::SetObserved(Orvex::Component* observed)
{
    m_Observed = observed;
}

// Acts only while the world is not running: an unassigned view gets a new scene ID, and one that
// has an ID is passed to the manager for validation.
void NetworkView::SetupSceneViewID()
{
    NetworkManager* network = GetNetworkManagerIfExists();
    if (IsWorldRunning() || network == nullptr)
        return;
    NetworkManager& manager = *network;
    if (m_ViewID.IsUnassigned())
    {
        if (manager.GetDebugLevel() > 0)
            LogNetworkEntry("Allocating scene view ID to new object", kLogEngineLog, __FILE__, __LINE__,
                            GetInstanceID());
        SetViewID(manager.NewSceneViewID());
    }
    else
    {
        manager.ValidateSceneViewID(*this, m_ViewID);
    }
}

bool NetworkView::SetViewID(const NetworkViewID& viewID)
{
    NetworkManager* network = GetNetworkManagerIfExists();
    // Checked before anything changes, so a refused ID leaves the owner address and the scope as
    // they were, not just the old ID.
    if (ViewIDCompactBitCount(viewID) == 0)
    {
        if (network != nullptr)
            network->NetworkError("View ID '%s' cannot be sent over the network; the view keeps '%s'",
                             ViewIDToString(viewID).c_str(), ViewIDToString(m_ViewID).c_str());
        return false;
    }
    // With no manager there are no players to look up, so only the ID is stored; owner address and
    // scope stay untouched.
    if (network == nullptr)
    {
        m_ViewID = viewID;
        return true;
    }
    NetworkManager& manager = *network;
    manager.NetworkLog("Assigning a view ID: old view ID '%s', new view ID '%s'\n", ViewIDToString(m_ViewID).c_str(),
                       ViewIDToString(viewID).c_str());
    // The owner is derived from the new ID, not from m_ViewID, which still holds the old one here.
    // Only the server looks up another player's address; a client resets the field for a view it
    // does not own.
    const int owner = manager.GetOwner(viewID);
    if (owner == manager.GetPlayerID())
        m_OwnerAddress = manager.GetOwnAddress();
    else if (manager.IsServer())
        m_OwnerAddress = manager.GetAddressOfPlayer(owner);
    else
        m_OwnerAddress = SystemAddress();
    // The scope set grows to the manager's slot count with new slots in scope, and is not shrunk,
    // so choices made earlier through SetScope survive a change of ID.
    const size_t slots = manager.GetInitSlots().GetBitCount();
    if (m_Scope.GetBitCount() < slots)
        m_Scope.Resize(slots, true);
    m_ViewID = viewID;
    return true;
}

// Scope and initial state ------------------------------------------------------------

void NetworkView::SetScope(size_t slot, bool inScope)
{
    NetworkManager* manager = GetNetworkManagerIfExists();
    const std::string id = ViewIDToString(m_ViewID);
    if (slot < m_Scope.GetBitCount())
    {
        m_Scope.Assign(slot, inScope);
        if (manager != nullptr)
            manager->NetworkInfo("Scope index %d is now %s scope for %s", int(slot), inScope ? "in" : "out of", id.c_str());
        return;
    }
    // Slots between the old end and this one are filled as out of scope: with 2 bits present,
    // setting slot 5 leaves 2, 3 and 4 out.
    m_Scope.Resize(slot + 1, false);
    m_Scope.Assign(slot, inScope);
    if (manager != nullptr)
        manager->NetworkInfo("New scope index %d is now %s scope for %s", int(slot), inScope ? "in" : "out of", id.c_str());
}

// Not a pure query: a slot past the end counts as in scope, and asking about it records that
// through SetScope, which grows the set.
bool NetworkView::IsInScope(size_t slot)
{
    if (slot < m_Scope.GetBitCount())
        return m_Scope.Test(slot);
    SetScope(slot, true);
    return true;
}

void NetworkView::SetInitialState(size_t slot, bool value)
{
    if (slot < m_InitialStateSent.GetBitCount())
    {
        m_InitialStateSent.Assign(slot, value);
        if (NetworkManager* manager = GetNetworkManagerIfExists())
            manager->NetworkInfo("Initial state being sent to index %d", int(slot));
        return;
    }
    // Past the end HasInitialState already answers false, so clearing such a slot needs no growth.
    if (!value)
        return;
    m_InitialStateSent.Resize(slot + 1, false);
    m_InitialStateSent.Set(slot);
}

bool NetworkView::HasInitialState(size_t slot) const
{
    return slot < m_InitialStateSent.GetBitCount() && m_InitialStateSent.Test(slot);
}

// With every mark gone, each player in scope gets a full state the next time SendState picks it.
// The owner address is reset too, while scope and last sent state stay.
void NetworkView::ClearInitialState()
{
    m_InitialStateSent.Initialize(0);
    m_OwnerAddress = SystemAddress();
}

// Sending -------------------------------------------------------------------------------

bool NetworkView::SendTo(const SystemAddress& address, bool relayed, const NetBitStream& message, int reliability,
                         const char* relayedError, const char* relayedLog, const char* directError)
{
    NetworkManager& manager = GetNetworkManager();
    NetKitPeer& peer = manager.GetPeer();
    // A relayed player is reached through the proxy, any other directly through the peer. The
    // error texts are passed as plain arguments, but relayedLog is itself the format and must hold
    // exactly one %s, for the address. The result lets SendState take back the initial-state mark
    // after a failed send.
    if (relayed)
    {
        if (!manager.SendThroughProxy(address, message, kNetHighPriority, NetKitReliability(reliability)))
        {
            manager.NetworkError("%s", relayedError);
            return false;
        }
        if (manager.GetDebugLevel() >= 2)
            manager.NetworkLog(relayedLog, address.ToString().c_str());
        return true;
    }
    if (!peer.Send(message, kNetHighPriority, NetKitReliability(reliability), 0, address, false))
    {
        manager.NetworkError("%s", directError);
        return false;
    }
    return true;
}

namespace
{
// What a send pass's views use in turn (main thread, one view at a time):
// kept from view to view, so that a pass allocates nothing once it has run.
struct SendScratch
{
    // These point into the manager's player list and hold only for the pass that filled them;
    // SendState clears both lists before it uses them.
    std::vector<const ConnectedPlayer*> updateTargets;
    std::vector<const ConnectedPlayer*> initialTargets;
    NetBitStream message;
    // Swapped with a view's last sent state: it holds the buffer of the
    // state before.
    std::vector<UInt8> newState;
};

// One object serves every view, and its lists are in use while PackState runs. A script serializer
// called from there must not start another SendState, which would overwrite them.
SendScratch& GetSendScratch()
{
    static SendScratch scratch;
    return scratch;
}
} // namespace

void NetworkView::SendState(const SystemAddress& address, bool broadcast)
{
    NetworkManager& manager = GetNetworkManager();
    const std::vector<ConnectedPlayer>& players = manager.GetPlayers();
    SendScratch& scratch = GetSendScratch();
    std::vector<const ConnectedPlayer*>& updateTargets = scratch.updateTargets;
    std::vector<const ConnectedPlayer*>& initialTargets = scratch.initialTargets;
    updateTargets.clear();
    initialTargets.clear();
    for (const ConnectedPlayer& player : players)
    {
        if (manager.IsServer())
        {
            // The address has two meanings: in a broadcast it is the one player to leave out,
            // otherwise the only one to serve. These tests run on the server alone; a client goes
            // straight on to the scope check.
            const bool chosen = broadcast ? player.address != address : player.address == address;
            // A player still taking the buffer's calls (which may make this
            // view) gets its first state after them.
            if (!chosen || !player.TakesGroup(GetGroup()) || manager.IsReplayingBufferTo(player.address))
                continue;
        }
        // A negative index means the player has no slot, and the cast to size_t would turn it into
        // a huge one, so it is tested first.
        if (player.initIndex < 0 || !IsInScope(size_t(player.initIndex)))
            continue;
        if (HasInitialState(size_t(player.initIndex)))
        {
            updateTargets.push_back(&player);
        }
        else
        {
            initialTargets.push_back(&player);
            // Marked before the message is sent; the send loop below clears the mark again if the
            // send fails.
            SetInitialState(size_t(player.initIndex), true);
        }
    }

    const bool reliable = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
    const char* broadcastText = broadcast ? "on" : "off";
    NetBitStream& message = scratch.message;
    std::vector<UInt8>& newState = scratch.newState;
    // Deltas must go out before full states, as both store what they packed as the last sent
    // state. Say 5 was sent and the value is now 7: the delta carries 7, then the full state
    // stores 7. In reverse order the delta would be compared with 7, find no change and leave the
    // earlier players at 5.
    if (!updateTargets.empty())
    {
        newState.clear();
        const bool changed = PackState(message, reliable ? &newState : nullptr, reliable ? &m_LastSentState : nullptr,
                                       kMsgViewStateDelta);
        if (changed)
        {
            for (const ConnectedPlayer* target : updateTargets)
                SendTo(target->address, target->relayed, message, reliable ? kNetReliableOrdered : kNetUnreliableSequenced,
                       "Failed to send relayed state update",
                       "Sending state update relay message through proxy, destination is %s",
                       "Failed to send state update");
        }
        if (manager.GetDebugLevel() >= 2)
            manager.NetworkLog("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText,
                               ViewIDToString(m_ViewID).c_str());
        // In reliable mode the packed bytes become the base of the next delta, and the old buffer
        // goes to the scratch for reuse. In unreliable mode newState is empty, so the view keeps
        // no bytes.
        m_LastSentState.swap(newState);
    }
    if (!initialTargets.empty())
    {
        newState.clear();
        // No stored state is passed, so there is nothing to leave values out against and the
        // message stands on its own.
        PackState(message, reliable ? &newState : nullptr, nullptr, kMsgViewStateFull);
        // Full states go reliable and ordered even for an unreliable view: the slot is already
        // marked, so a lost one would not be repeated.
        for (const ConnectedPlayer* target : initialTargets)
        {
            // A player whose full state never left would refuse every later
            // delta: it gets the full state again on the next pass.
            if (!SendTo(target->address, target->relayed, message, kNetReliableOrdered,
                        "Failed to send relayed initial update",
                        "Sending initial state relay message through proxy, destination is %s",
                        "Failed to send initial update"))
                SetInitialState(size_t(target->initIndex), false);
        }
        if (manager.GetDebugLevel() >= 2)
            manager.NetworkLog("Sending generic initial state update, broadcast %s, view ID '%s'\n", broadcastText,
                               ViewIDToString(m_ViewID).c_str());
        m_LastSentState.swap(newState);
    }
}

bool NetworkView::PackState(NetBitStream& stream, std::vector<UInt8>* newState, const std::vector<UInt8>* storedState,
                            int identifier)
{
    NetworkManager& manager = GetNetworkManager();
    // The stream is reused between messages and must start empty. The header is the optional proxy
    // byte, the timestamp byte, the 64-bit time, the message identifier and the view ID: with a
    // 16-bit view ID that makes 1 + 8 + 1 + 2 = 12 bytes, or 13 from a client using the proxy.
    stream.Reset();
    if (manager.IsClient() && manager.GetUseProxy())
        stream.Write8(kMsgProxyUpstream);
    stream.Write8(kNetIdTimestamp);
    stream.Write64(NetKitPeer::GetTime());
    stream.Write8(UInt8(identifier));
    if (!WriteViewID(stream, m_ViewID))
        return false;
    StatePacker packer(stream, newState, storedState != nullptr ? storedState->data() : nullptr,
                       storedState != nullptr ? storedState->size() : 0, false);
    NetworkMessageInfo info;
    info.viewID = m_ViewID;
    bool supported = true;
    if (!SerializeObserved(packer, info, supported))
    {
        // Nothing observed is an ordinary case and ends quietly. supported turns false only after
        // the null test in SerializeObserved, so the observed component exists when its class name
        // is read below.
        if (supported)
            return false;
        Orvex::Component* observed = GetObserved();
        manager.NetworkError(
            "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
            observed->GetClassName().c_str());
        return false;
    }
    // A failed write counts as no change, which keeps SendState from sending an incomplete delta.
    return packer.HasChanged() && packer.IsWriteOk();
}

// Picks the serializer by class ID, derived classes included, and each cast relies on the test
// just before it. False with supported still true means nothing is observed; false with supported
// false means the class has no serializer.
bool NetworkView::SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& supported)
{
    supported = true;
    Orvex::Component* observed = GetObserved();
    if (observed == nullptr)
        return false;
    if (IsDerivedFrom(observed, kClassIDRigidbody))
        SerializeRigidbodyState(*static_cast<Rigidbody*>(observed), packer);
    else if (IsDerivedFrom(observed, kClassIDTransform))
        SerializeTransformState(*static_cast<Transform*>(observed), packer);
    else if (IsDerivedFrom(observed, kClassIDAnimation))
        SerializeAnimationState(*static_cast<Animation*>(observed), packer);
    else if (IsDerivedFrom(observed, kClassIDMonoBehaviour))
    {
        // Without an installed serializer the script still counts as supported: the method answers
        // true with nothing packed.
        if (gNetworkViewScriptSerializer != nullptr)
            gNetworkViewScriptSerializer(*observed, packer, info);
    }
    else
    {
        supported = false;
        return false;
    }
    return true;
}

void NetworkView::UnpackState(NetBitStream& stream, const NetworkMessageInfo& info, int identifier)
{
    NetworkManager& manager = GetNetworkManager();
    const bool reliable = m_StateSynchronization == kStateSyncReliableDeltaCompressed;
    // A full state starts a new base, so the old bytes are dropped. In reliable mode a delta has
    // no meaning without that base and is refused until one has come; an unreliable view takes any
    // state at once.
    if (identifier == kMsgViewStateFull)
    {
        m_ReceivedInitialState = true;
        m_LastReceivedState.clear();
    }
    else if (reliable && !m_ReceivedInitialState)
    {
        manager.NetworkError("Received state update for view ID %s but no initial state has ever been sent. Ignoring "
                             "message.\n",
                             ViewIDToString(m_ViewID).c_str());
        return;
    }
    // Collects the state while it is read, as PackState does while writing, so that both ends hold
    // a base for the next delta. The last argument of the packer selects reading.
    std::vector<UInt8> newState;
    StatePacker packer(stream, reliable ? &newState : nullptr, reliable ? m_LastReceivedState.data() : nullptr,
                       reliable ? m_LastReceivedState.size() : 0, true);
    bool supported = true;
    if (!SerializeObserved(packer, info, supported))
    {
        if (!supported)
            LogNetworkEntry("Network View synchronization error. Received packet but the observed class is not "
                            "supported as a synchronization type",
                            kLogEngineError, __FILE__, __LINE__, GetInstanceID());
        else
            LogNetworkEntry("Receiving state for an object whose network view exists but the observed object no "
                            "longer exists",
                            kLogEngineLog, __FILE__, __LINE__, GetInstanceID());
    }
    if (manager.GetDebugLevel() >= 2)
        manager.NetworkLog("Received state update for view ID %s\n", ViewIDToString(m_ViewID).c_str());
    // Mirrors the swap in SendState: the next delta is read against these bytes. An unreliable
    // view ends up with none.
    m_LastReceivedState.swap(newState);
}

IMPLEMENT_OBJECT_SERIALIZE(NetworkView)
