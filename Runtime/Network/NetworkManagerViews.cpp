// The network manager's dealings with the network views: scene IDs, the
// lookup, the per-player bits, the send pass and received state.

#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Utilities/LogAssert.h"

// Linear search, synchronized views first. A miss is logged as an error here and returns null, so
// callers must test the result.
NetworkView* NetworkManager::FindView(const NetworkViewID& viewID)
{
    for (NetworkViewList* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (ListNode<NetworkView>& node : *list)
        {
            if (node->GetViewID() == viewID)
                return node.GetData();
        }
    }
    LogNetworkEntry("View ID " + ViewIDToString(viewID) + " not found during lookup. Strange behaviour may occur",
                    kLogEngineError, __FILE__, __LINE__);
    return nullptr;
}

// Takes one more than the highest scene ID in use: with 3 and 7 present the result is 8, and with
// no scene views it is 1. Gaps are not refilled, and 0 is left free because ValidateSceneViewID
// treats it as invalid.
NetworkViewID NetworkManager::NewSceneViewID()
{
    UInt32 highest = 0;
    for (ListNode<NetworkView>& node : m_AllViews)
    {
        const NetworkViewID& id = node->GetViewID();
        if (id.IsSceneID() && id.m_ID > highest)
            highest = id.m_ID;
    }
    return NetworkViewID::Scene(highest + 1, 0);
}

// Checks a proposed ID for the view. An acceptable ID is a scene ID, is not 0 and is held by no
// other view; in that case the view is left untouched and the ID is not stored here. Otherwise the
// view receives a fresh ID.
void NetworkManager::ValidateSceneViewID(NetworkView& view, const NetworkViewID& viewID)
{
    bool duplicate = false;
    for (NetworkViewList* list : {&m_SynchronizedViews, &m_OtherViews})
    {
        for (ListNode<NetworkView>& node : *list)
        {
            // The view itself is skipped, since it may already carry this ID and would count as
            // its own duplicate.
            if (node.GetData() != &view && node->GetViewID() == viewID)
                duplicate = true;
        }
    }
    if (viewID.IsSceneID() && viewID.m_ID != 0 && !duplicate)
        return;
    LogNetworkEntry("Fixing invalid scene view ID " + ViewIDToString(viewID), kLogEngineLog, __FILE__, __LINE__,
                    view.GetInstanceID());
    view.SetViewID(NewSceneViewID());
}

// Resets the slot's bits on every view, synchronized or not, so a player taking a reused slot does
// not inherit the initial-state and scope bits of the one before.
void NetworkManager::ViewsTakeInitSlot(int slot)
{
    for (ListNode<NetworkView>& node : m_AllViews)
    {
        node->SetInitialState(size_t(slot), false);
        node->SetScope(size_t(slot), true);
    }
}

// Clears the initial-state bits for all slots at once; the scope bits are not changed here.
void NetworkManager::ViewsForgetPlayers()
{
    for (ListNode<NetworkView>& node : m_AllViews)
        node->ClearInitialState();
}

void NetworkManager::SendViewStates()
{
    // A view may leave the list while it sends (a script destroying it):
    // step before sending.
    for (NetworkViewList::iterator it = m_SynchronizedViews.begin(); it != m_SynchronizedViews.end();)
    {
        // The reference is taken before the iterator moves on, so it still names the current view.
        NetworkView& view = **it;
        ++it;
        const int group = view.GetGroup();
        // m_SendingEnabled holds one bit per group: with 0x5, groups 0 and 2 send and group 1 is
        // skipped. The test for 32 comes first because shifting a 32-bit value that far is
        // undefined.
        if (group >= 32 || ((m_SendingEnabled >> group) & 1u) == 0)
            continue;
        // The server sends every view that passes the group test and hands over its owner's
        // address. A client sends just the views with an assigned owner address, the same mark
        // HandleStateUpdate uses to recognise a client's own objects.
        if (IsServer())
            view.SendState(view.GetOwnerAddress(), true);
        else if (IsClient() && !view.GetOwnerAddress().IsUnassigned())
            view.SendState(kUnassignedSystemAddress, true);
    }
}

// Reads the header of a state message, then puts it through the checks on view, group and sender
// before any state is unpacked. Each failed check drops the message and leaves the view unchanged.
void NetworkManager::HandleStateUpdate(const SystemAddress& sender)
{
    NetworkMessageInfo info;
    UInt8 identifier = 0;
    NetworkViewID viewID;
    bool whole = m_BitStream.Read8(identifier);
    // A message may open with a timestamp. The real identifier then follows it and is read into
    // the same variable, so UnpackState gets that one in either case.
    if (whole && identifier == kNetIdTimestamp)
    {
        UInt64 timestamp = 0;
        whole = m_BitStream.Read64(timestamp) && m_BitStream.Read8(identifier);
        // Milliseconds become seconds: 2500 gives 2.5.
        info.timestamp = double(timestamp) / 1000.0;
    }
    if (!whole || !ReadViewID(m_BitStream, viewID))
    {
        NetworkError("State update from %s dropped: the message is cut short", sender.ToString().c_str());
        return;
    }
    // May be negative for a sender that is no known player; the server branch below refuses that
    // case.
    info.sender = GetPlayerID(sender);
    info.viewID = viewID;
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        NetworkError("Received state update for view id' %s' but the NetworkView doesn't exist",
                     ViewIDToString(viewID).c_str());
        return;
    }
    if (!MayReceiveFromPlayer(sender, view->GetGroup()))
    {
        NetworkInfo("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    ViewIDToString(viewID).c_str(), view->GetGroup());
        return;
    }
    if (IsClient())
    {
        if (!view->GetOwnerAddress().IsUnassigned())
        {
            NetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // With a proxy in use the server's updates arrive from the proxy's address, so that is the
        // one sender a client accepts.
        const SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (sender != server)
        {
            NetworkError("State update was received from someone else than the server. Packet was ignored. Sender "
                         "was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (IsServer() && (info.sender < 0 || GetOwner(viewID) != info.sender))
    {
        // Only a view's owner may move it: one player must not steer another's
        // objects through the server.
        NetworkError("State update for view '%s' from %s, which does not own it. Packet was ignored.",
                     ViewIDToString(viewID).c_str(), sender.ToString().c_str());
        return;
    }
    // The stream now stands just past the view ID, where the view's own state begins.
    view->UnpackState(m_BitStream, info, identifier);
}
