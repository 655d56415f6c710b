// The network manager's remote calls: relaying on the server, the buffer of
// calls for players that join later, and the two internal calls that create
// and destroy objects over the network.

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingObjectUtility.h"
#include "Runtime/Mono/ScriptingObjectWrapper.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/Kit/NetKitRpcPacket.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPC.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// These names travel inside the packets, so both ends of a connection must spell them alike.
const char kInstantiateName[] = "__RPCNetworkInstantiate";
const char kDestroyName[] = "__RPCNetworkDestroy";
// What a proxy's wrapping adds to a message: its identifier and the
// client's address.
constexpr size_t kProxyWrapBytes = 7;

// What a buffered call counts against the buffer's bounds.
size_t BufferedBytes(const char* name, const NetBitStream& payload)
{
    // The fixed part makes a call without arguments count too, so the byte bounds also limit many
    // tiny calls. RelayRPC tests with this figure and AddBufferedRPC stores it, and the two must
    // agree for the totals to hold.
    return sizeof(BufferedRPC) + std::strlen(name) + payload.GetNumberOfBytesUsed();
}

// View IDs of one instantiation read into a stack array up to this many.
constexpr size_t kStackViewIDs = 2000 / sizeof(NetworkViewID) - 1;
// Takes the place of a component index in an instantiate call, so a component at index 255 cannot
// be named.
constexpr UInt8 kWholeGameObject = 255;

// Calls fn on the game object and then on each child's, depth first.
template <class Function> void WalkHierarchy(Orvex::GameObject& gameObject, Function& fn)
{
    // The parent comes before its children. AssignViewIDs hands out IDs in this order, so a change
    // here would give views the wrong IDs.
    fn(gameObject);
    Transform* transform = gameObject.QueryTransform();
    if (transform == nullptr)
        return;
    // The child count is read again on each pass because fn may run script code that adds or
    // removes children.
    for (int child = 0; child < transform->GetChildrenCount(); ++child)
        WalkHierarchy(transform->GetChild(child).GetGameObject(), fn);
}
} // namespace

// Relaying ---------------------------------------------------------------------------------

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, UInt32 group,
                              UInt64 timestamp, const SystemAddress& sender, NetBitStream& payload)
{
    if (m_DebugLevel >= 2)
        NetworkLog("Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (!IsServer())
        return;
    // The low two bits hold the target and the buffered flag lies outside them, so kRPCAll |
    // kRPCBuffered is both sent on and buffered.
    const int target = mode & 3;
    // Any other target is not sent on here, though it can still be buffered below. The sender is
    // passed as the excluded address, so it does not get its own call back.
    if (target == kRPCOthers || target == kRPCAll)
        SendToAllPlayers(name, payload, kNetHighPriority, sender, group, &timestamp);
    // The call has already gone out. Each return below therefore costs only the players that join
    // later, who will not receive it.
    if ((mode & kRPCBuffered) == 0)
        return;
    const int playerID = GetPlayerID(sender);
    const auto found = m_BufferedUsage.find(playerID);
    // Uses find instead of operator[] so that a refused call leaves no empty record behind. A
    // player without a record counts as having used nothing.
    const BufferedUsage usage = found != m_BufferedUsage.end() ? found->second : BufferedUsage();
    const size_t bytes = BufferedBytes(name, payload);
    // With a maximum of 100, a player holding 99 calls may add one more and is refused after that.
    if (usage.count >= m_MaximumBufferedRPCsPerPlayer)
    {
        NetworkError("RPC '%s' from player %d was relayed but not buffered: the player has %d buffered calls already",
                     name, playerID, usage.count);
        return;
    }
    // Reaching the bound exactly is allowed: with 900 of 1000 bytes used, a call of 100 is
    // buffered and one of 101 is not.
    if (usage.bytes + bytes > m_MaximumBufferedBytesPerPlayer)
    {
        NetworkError("RPC '%s' from player %d was relayed but not buffered: the player's buffered calls would take %zu "
                     "bytes, more than %zu",
                     name, playerID, usage.bytes + bytes, m_MaximumBufferedBytesPerPlayer);
        return;
    }
    // This bound is shared by all players, so a player well within its own limits can still be
    // refused because of what others have buffered.
    if (m_BufferedBytes + bytes > m_MaximumBufferedBytes)
    {
        NetworkError("RPC '%s' from player %d was relayed but not buffered: the buffer would take %zu bytes, more "
                     "than %zu",
                     name, playerID, m_BufferedBytes + bytes, m_MaximumBufferedBytes);
        return;
    }
    // A call no replay could send would stop every replay at it.
    if (RpcPacketSize(name, UInt32(payload.GetNumberOfBitsUsed()), true) + kProxyWrapBytes >
        m_Peer->GetMaximumMessageSize())
    {
        NetworkError("RPC '%s' from player %d was relayed but not buffered: with the timestamp of a replay it would "
                     "be over the maximum message size",
                     name, playerID);
        return;
    }
    AddBufferedRPC(name, playerID, viewID, group, payload);
}

// A null timestamp sends the call without one. A failed send is logged and the loop goes on, so
// one bad connection does not keep the call from the rest.
void NetworkManager::SendToAllPlayers(const char* name, NetBitStream& stream, int priority,
                                      const SystemAddress& excluded, UInt32 group, const UInt64* timestamp)
{
    // The packet is the same for every player: written once, for the first
    // player it goes to.
    NetBitStream packet;
    bool written = false;
    (void)priority;
    for (const ConnectedPlayer& player : m_Players)
    {
        // Only the low byte of the group counts, as in RemoveBufferedRPCs.
        if (player.address == excluded || player.leaving || !player.TakesGroup(int(group & 0xFF)))
            continue;
        if (!written)
        {
            WriteRpcPacket(packet, name, stream.GetData(), UInt32(stream.GetNumberOfBitsUsed()), timestamp);
            written = true;
        }
        // Goes through SendToPlayer so that a player whose buffer is still being replayed gets
        // this call after the buffered ones.
        if (SendToPlayer(player.address, player.relayed, packet, kNetReliableOrdered))
            continue;
        if (player.relayed)
            NetworkError("Couldn't send RPC function '%s' through proxy\n", name);
        else
            NetworkError("Couldn't send RPC function '%s'\n", name);
    }
}

void NetworkManager::RelayToPlayer(const char* name, NetBitStream& stream, int playerID)
{
    const ConnectedPlayer* player = FindPlayer(playerID);
    if (player == nullptr)
    {
        NetworkError("Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    // The caller passes no timestamp, so the packet carries the time of the relay and not that of
    // the original call.
    const UInt64 now = NetKitPeer::GetTime();
    NetBitStream packet;
    WriteRpcPacket(packet, name, stream.GetData(), UInt32(stream.GetNumberOfBitsUsed()), &now);
    if (player->relayed)
        NetworkLog("Server sending proxied relay specific target RPC '%s' to %s", name,
                   player->address.ToString().c_str());
    if (!SendToPlayer(player->address, player->relayed, packet, kNetReliableOrdered))
        NetworkError("Couldn't relay RPC call '%s'", name);
}

// While a buffer replay to this address is running, the message is queued in it and true is
// returned, although nothing has been sent. ContinueBufferReplays sends the queue after the last
// buffered call. Without this a new call could overtake older ones, for example a call on an
// object whose buffered instantiation has not gone out yet. Code that sends ordered messages to
// players should come through here for that reason.
bool NetworkManager::SendToPlayer(const SystemAddress& address, bool relayed, const NetBitStream& message,
                                  NetKitReliability reliability)
{
    for (BufferReplay& replay : m_BufferReplays)
    {
        if (replay.address == address)
        {
            replay.held.push_back(HeldMessage{message, reliability});
            return true;
        }
    }
    if (relayed)
        return SendThroughProxy(address, message, kNetHighPriority, reliability);
    return m_Peer->Send(message, kNetHighPriority, reliability, 0, address, false);
}

// Puts the identifier and the client's address in front of the message and sends the result to the
// proxy. These are the bytes kProxyWrapBytes stands for, so a change to the header must change
// that constant too. True means that the send to the proxy was accepted, not that the client has
// the message.
bool NetworkManager::SendThroughProxy(const SystemAddress& client, const NetBitStream& message, NetKitPriority priority,
                                      NetKitReliability reliability)
{
    NetBitStream wrapped;
    wrapped.Write8(kMsgProxyDownstream);
    wrapped.WriteSystemAddress(client);
    wrapped.WriteStreamBits(message.GetData(), message.GetNumberOfBitsUsed());
    return m_Peer->Send(wrapped, priority, reliability, 0, m_ProxyAddress, false);
}

// The buffer ---------------------------------------------------------------------------------

void NetworkManager::AddBufferedRPC(const char* name, int playerID, const NetworkViewID& viewID, UInt32 group,
                                    const NetBitStream& stream)
{
    // Tests no bounds itself; RelayRPC has done so before it calls.
    BufferedRPC entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // The entry needs its own copy of the payload, since it outlives the stream of the call being
    // handled.
    entry.stream.WriteStreamBits(stream.GetData(), stream.GetNumberOfBitsUsed());
    // Numbers only go up and entries are appended, so m_RPCBuffer stays sorted by sequence. The
    // binary search in ContinueBufferReplays depends on that. Numbers of removed calls are not
    // used again.
    entry.sequence = m_NextBufferedSequence++;
    // Kept with the entry so that ForgetBufferedRPC later subtracts exactly what is added here.
    entry.bytes = BufferedBytes(name, stream);
    BufferedUsage& usage = m_BufferedUsage[playerID];
    usage.count++;
    usage.bytes += entry.bytes;
    m_BufferedBytes += entry.bytes;
    // The entry is moved from, so everything read from it has to come before this line.
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo("Added RPC '%s' to buffer.", name);
}

// Takes the entry out of the totals only. The caller erases it from m_RPCBuffer afterwards, not
// before, because the reference must still be valid here.
void NetworkManager::ForgetBufferedRPC(const BufferedRPC& entry)
{
    m_BufferedBytes -= entry.bytes;
    const auto usage = m_BufferedUsage.find(entry.playerID);
    if (usage == m_BufferedUsage.end())
        return;
    usage->second.bytes -= entry.bytes;
    // Erasing the record at zero keeps the map from growing with players that have no buffered
    // calls left.
    if (--usage->second.count == 0)
        m_BufferedUsage.erase(usage);
}

// On a client this only sends a request to the server, which holds the buffer. Otherwise it
// removes the calls that match all three filters, where player ID -1 and an unassigned view ID
// each match everything.
void NetworkManager::RemoveBufferedRPCs(int playerID, const NetworkViewID& viewID, UInt32 groupMask)
{
    if (IsClient())
    {
        NetBitStream request;
        // HandleDropBufferedRPCs reads the fields in this order: identifier, player ID, view ID,
        // group mask.
        request.Write8(kMsgDropBufferedRpcs);
        request.Write32(UInt32(playerID));
        if (!WriteViewID(request, viewID))
            return;
        request.Write32(groupMask);
        if (m_Peer->Send(request, kNetHighPriority, kNetReliableOrdered, 0, m_ServerAddress, false))
            NetworkInfo("Sent remove RPCs player command to server");
        else
            NetworkError("Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        const UInt32 group = entry->group & 0xFF;
        // Bit n of the mask selects group n, so a mask of 5 removes groups 0 and 2. Groups from 32
        // up have no bit and are kept whatever the mask is; testing that first also avoids
        // shifting a 32-bit value by 32 or more, which is undefined.
        const bool keep = group >= 32 || ((groupMask >> group) & 1u) == 0 ||
                          (!viewID.IsUnassigned() && viewID != entry->viewID) ||
                          (playerID != -1 && playerID != entry->playerID);
        if (keep)
        {
            ++entry;
            continue;
        }
        NetworkInfo("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry->name.c_str(),
                    ViewIDToString(entry->viewID).c_str(), entry->playerID, int(entry->group & 0xFF));
        ForgetBufferedRPC(*entry);
        // Running replays are not disturbed by this, because they remember sequence numbers and
        // not positions in the buffer.
        entry = m_RPCBuffer.erase(entry);
        ++removed;
    }
    NetworkInfo("%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleDropBufferedRPCs(const SystemAddress& sender)
{
    m_BitStream = NetBitStream(m_Packet->data, m_Packet->length);
    // The length is tested first because an empty packet has no first byte. A timestamp takes 9
    // bytes, its marker and 8 more, ahead of the identifier.
    if (m_Packet->length > 0 && m_Packet->data[0] == kNetIdTimestamp)
        m_BitStream.IgnoreBits(9 * 8);
    UInt8 identifier = 0;
    UInt32 playerID = 0;
    UInt32 groupMask = 0;
    NetworkViewID viewID;
    if (!m_BitStream.Read8(identifier) || !m_BitStream.Read32(playerID) || !ReadViewID(m_BitStream, viewID) ||
        !m_BitStream.Read32(groupMask))
    {
        NetworkError("Remove RPCs command from %s dropped: it is cut short", sender.ToString().c_str());
        return;
    }
    const int senderID = GetPlayerID(sender);
    // A sender without a player ID has to stop here: passed on as -1 it would match the calls of
    // every player in RemoveBufferedRPCs.
    if (!IsServer() || senderID < 0)
    {
        NetworkError("Remove RPCs command from %s dropped: it is not from a player of this server",
                     sender.ToString().c_str());
        return;
    }
    // A client removes its own calls only: any other player ID, -1 among
    // them, stands for the sender.
    if (int(playerID) != senderID)
        NetworkInfo("Remove RPCs command from player %d for player %d applied to its own calls", senderID,
                    int(playerID));
    RemoveBufferedRPCs(senderID, viewID, groupMask);
}

void NetworkManager::SendBufferedRPCs(const ConnectedPlayer& player)
{
    // Without buffered calls no replay is started, so messages to the player go out directly from
    // the beginning.
    if (m_RPCBuffer.empty())
        return;
    BufferReplay replay;
    replay.address = player.address;
    replay.relayed = player.relayed;
    // One timestamp is used for the whole replay, however many updates it takes.
    replay.timestamp = NetKitPeer::GetTime();
    // The replay covers the sequences from next up to but not including end. With 5 at the front
    // and 9 as the next number, it sends 5 to 8. A call buffered later lies outside the range and
    // reaches the player through the messages SendToPlayer holds.
    replay.next = m_RPCBuffer.front().sequence;
    replay.end = m_NextBufferedSequence;
    // Has to be in the list before anything else is sent to the player, since SendToPlayer holds
    // messages only for the replays it finds there.
    m_BufferReplays.push_back(std::move(replay));
    ContinueBufferReplays();
}

bool NetworkManager::IsReplayingBufferTo(const SystemAddress& address) const
{
    for (const BufferReplay& replay : m_BufferReplays)
    {
        if (replay.address == address)
            return true;
    }
    return false;
}

void NetworkManager::SetBufferReplayLimits(size_t bytesPerUpdate, size_t unacknowledgedBytes)
{
    m_ReplayBytesPerUpdate = bytesPerUpdate;
    m_ReplayWindowBytes = unacknowledgedBytes;
    // A lower limit cuts what is left of the current budget at once, while a higher one does not
    // raise it here. With 300 left, a new limit of 200 leaves 200 and one of 1000 leaves 300.
    m_ReplayBudget = std::min(m_ReplayBudget, bytesPerUpdate);
}

// Sends each waiting player as much of the buffer as the shared byte budget and its connection's
// window allow, then notes where to resume. A replay that reaches its end is taken off the list
// and its held messages follow, so the player sees old calls before new ones.
void NetworkManager::ContinueBufferReplays()
{
    // In join order: an earlier joiner's replay is served first.
    for (auto replay = m_BufferReplays.begin(); replay != m_BufferReplays.end();)
    {
        // All relayed players share the connection to the proxy, so its unacknowledged bytes are
        // what limits them.
        const SystemAddress connection = replay->relayed ? m_ProxyAddress : replay->address;
        size_t unacknowledged = m_Peer->GetUnacknowledgedBytes(connection);
        // Searching by number finds the right place even when the call to resume at has been
        // removed: if next is 7 and 7 is gone, the replay goes on with 8.
        auto entry =
            std::lower_bound(m_RPCBuffer.begin(), m_RPCBuffer.end(), replay->next,
                             [](const BufferedRPC& buffered, UInt64 sequence) { return buffered.sequence < sequence; });
        bool failed = false;
        for (; entry != m_RPCBuffer.end() && entry->sequence < replay->end; ++entry)
        {
            // Tests only whether anything is left, not whether the call fits. A call larger than
            // the whole budget can thus still be sent and does not block the replay for good.
            if (m_ReplayBudget == 0 || unacknowledged >= m_ReplayWindowBytes)
                break;
            if (replay->relayed)
            {
                NetBitStream packet;
                WriteRpcPacket(packet, entry->name, entry->stream.GetData(),
                               UInt32(entry->stream.GetNumberOfBitsUsed()), &replay->timestamp);
                failed = !SendThroughProxy(replay->address, packet, kNetHighPriority, kNetReliableOrdered);
            }
            else
                failed = !m_Peer->Rpc(entry->name, entry->stream, kNetHighPriority, kNetReliableOrdered, 0,
                                      replay->address, false, &replay->timestamp);
            if (failed)
                break;
            // The min stops the unsigned budget at zero: with 100 left, a call of 300 leaves 0
            // instead of wrapping to a huge number.
            m_ReplayBudget -= std::min(m_ReplayBudget, entry->bytes);
            // Counted up locally, because the value from the peer was taken once before the loop.
            unacknowledged += entry->bytes;
        }
        // After an early stop this is the first call not sent. When the buffer has run out, the
        // next free number is used, which is never below end and so marks the replay as finished.
        replay->next = entry != m_RPCBuffer.end() ? entry->sequence : m_NextBufferedSequence;
        if (failed)
        {
            // Sizes were checked when the calls were buffered: a failed send
            // means the player is gone, and so is what it was held.
            DirectError(replay->relayed ? "Couldn't send buffered RPCs to proxied client"
                                        : "Couldn't send buffered RPCs to client",
                        __FILE__, __LINE__);
            replay = m_BufferReplays.erase(replay);
            continue;
        }
        if (replay->next < replay->end)
        {
            ++replay;
            continue;
        }
        // The replay must leave the list before its held messages are sent. SendToPlayer would
        // otherwise still find it and put each message back into the queue being walked.
        const BufferReplay done = std::move(*replay);
        replay = m_BufferReplays.erase(replay);
        int unsent = 0;
        for (const HeldMessage& held : done.held)
            unsent += SendToPlayer(done.address, done.relayed, held.message, held.reliability) ? 0 : 1;
        if (unsent != 0)
            NetworkError("%d messages held back while the buffer was replayed to %s could not be sent", unsent,
                         done.address.ToString().c_str());
    }
}

// Instantiation and destruction -------------------------------------------------------------------

void NetworkManager::SetPrefabForTests(const GUID& asset, Orvex::GameObject* prefab)
{
    // A null prefab is stored as well, under instance ID 0 in the second map.
    // InstantiateFromNetwork then finds the asset but no object, and reports that it is not a
    // prefab.
    m_AssetToPrefab[asset] = PPtr<Orvex::GameObject>(prefab);
    m_PrefabToAsset[prefab != nullptr ? prefab->GetInstanceID() : 0] = asset;
}

// Walks all views and logs nothing when none matches, because a missing view can be the wanted
// answer: InstantiateFromNetwork accepts an ID only if no view has it.
NetworkView* NetworkManager::FindViewQuietly(const NetworkViewID& viewID)
{
    for (ListNode<NetworkView>& node : m_AllViews)
    {
        if (node->GetViewID() == viewID)
            return node.GetData();
    }
    return nullptr;
}

// Settles the question for clients only. On a server it accepts any sender, and the callers check
// there who owns the view IDs.
bool NetworkManager::AcceptsObjectCallFrom(const SystemAddress& sender, const char* what) const
{
    if (IsClient() && sender != m_ServerAddress)
    {
        NetworkError("%s from %s refused: a client takes it from the server only", what, sender.ToString().c_str());
        return false;
    }
    return true;
}

void NetworkManager::RpcNetworkInstantiate(const NetKitRpcParameters& call)
{
    NetworkManager* manager = ManagerOfPeer(call.recipient);
    if (manager == nullptr)
        return;
    // Copied into a stream of its own because the payload is read twice: here for the group alone,
    // then from the start by InstantiateFromNetwork.
    NetBitStream payload;
    payload.WriteStreamBits(call.input, call.bitCount);
    UInt32 group = 0;
    if (!payload.Read32(group))
    {
        manager->NetworkError("Network.Instantiate from %s dropped: the call is cut short",
                              call.sender.ToString().c_str());
        return;
    }
    if (!manager->MayReceiveFromPlayer(call.sender, int(group & 0xFF)))
    {
        manager->NetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (!manager->AcceptsObjectCallFrom(call.sender, "Network.Instantiate"))
        return;
    payload.ResetReadPointer();
    // False stops the relay, so a malformed or refused call does not reach other players. A prefab
    // missing on this machine still gives true, since the others may have it.
    if (!manager->InstantiateFromNetwork(payload, call.sender, call.remoteTimestamp))
        return;
    payload.ResetReadPointer();
    // On a client this sends nothing, as RelayRPC returns early there. The call is buffered with
    // an unassigned view ID, so RemoveBufferedRPCs finds it by player and group but not when asked
    // for a specific view.
    manager->RelayRPC(kInstantiateName, kRPCAll | kRPCBuffered, NetworkViewID(), group, call.remoteTimestamp,
                      call.sender, payload);
}

// Returns false when the call is malformed or not allowed, and true once it is acceptable, even if
// no object could be created here. RpcNetworkInstantiate decides on relaying by that.
bool NetworkManager::InstantiateFromNetwork(NetBitStream& payload, const SystemAddress& sender, UInt64 timestamp)
{
    StatePacker packer(payload, nullptr, nullptr, 0, true);
    SInt32 group = 0;
    GUID asset;
    UInt8 componentIndex = 0;
    Vector3f position(0.0F, 0.0F, 0.0F);
    Quaternionf rotation(0.0F, 0.0F, 0.0F, 1.0F);
    SInt32 count = 0;
    // The fields must be read in the order they were written: group, asset, component index,
    // position, rotation, count. The count comes last, so only view IDs are left unread after it;
    // with 40 bits left, at most two are accepted.
    packer.Serialize(group);
    for (UInt32& word : asset.data)
        packer.Serialize(reinterpret_cast<SInt32&>(word));
    packer.Serialize(reinterpret_cast<char&>(componentIndex));
    packer.Serialize(position, kRemoteCallMaxDelta);
    packer.Serialize(rotation, kRemoteCallMaxDelta);
    packer.Serialize(count);
    // Each view ID takes at least 16 bits: a count the payload cannot hold
    // is refused before anything is allocated for it.
    if (!packer.IsReadOk() || count < 0 || size_t(count) > payload.GetNumberOfUnreadBits() / 16)
    {
        NetworkError("Network.Instantiate from %s dropped: its view IDs do not fit the call", sender.ToString().c_str());
        return false;
    }
    NetworkViewID stackIDs[kStackViewIDs];
    NetworkViewID* viewIDs = stackIDs;
    if (size_t(count) > kStackViewIDs)
    {
        void* memory = GetMemoryManager().Allocate(sizeof(NetworkViewID) * size_t(count), alignof(NetworkViewID),
                                                   kMemDefaultTemp);
        viewIDs = new (memory) NetworkViewID[size_t(count)];
    }
    // Frees the array on every way out of the function, but only if it came from the memory
    // manager. No destructors are run for the IDs, so NetworkViewID must not come to need one.
    struct Release
    {
        NetworkViewID* ids;
        NetworkViewID* stack;
        ~Release()
        {
            if (ids != stack)
                GetMemoryManager().Deallocate(ids, kMemDefaultTemp);
        }
    } release{viewIDs, stackIDs};
    for (SInt32 i = 0; i < count; ++i)
        packer.Serialize(viewIDs[i]);
    // The earlier test only ensured 16 bits for each ID. IDs that take more can still run past the
    // end, and this catches it.
    if (!packer.IsReadOk())
    {
        NetworkError("Network.Instantiate from %s dropped: the call is cut short", sender.ToString().c_str());
        return false;
    }

    // A server takes only IDs the sender was given, each once, that no view
    // uses: otherwise one player could take over another's objects.
    if (IsServer())
    {
        const int senderID = GetPlayerID(sender);
        for (SInt32 i = 0; i < count; ++i)
        {
            // Searches only the IDs before this one, so it does not find itself. For A, B, A the
            // third is refused because the first equals it.
            const bool repeated = std::find(viewIDs, viewIDs + i, viewIDs[i]) != viewIDs + i;
            // Done for the whole list before anything is cloned, so a refusal leaves no object to
            // clean up.
            if (senderID < 0 || repeated || GetOwner(viewIDs[i]) != senderID || FindViewQuietly(viewIDs[i]) != nullptr)
            {
                NetworkError("Network.Instantiate from %s refused: view ID '%s' is not the sender's to use",
                             sender.ToString().c_str(), ViewIDToString(viewIDs[i]).c_str());
                return false;
            }
        }
    }

    // From here on a failure concerns this machine's own assets and not the call, hence the
    // returns of true.
    const auto prefabEntry = m_AssetToPrefab.find(asset);
    if (prefabEntry == m_AssetToPrefab.end())
    {
        NetworkError("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return true;
    }
    Orvex::GameObject* prefab = prefabEntry->second;
    if (prefab == nullptr)
    {
        NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return true;
    }
    Object* source = prefab;
    if (componentIndex != kWholeGameObject)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError("Network.Instantiate component index is out of bounds.");
            return true;
        }
        source = prefab->GetComponentPtrAtIndex(componentIndex);
        if (source == nullptr)
        {
            NetworkError("Network.Instantiate sent component but found asset is not a prefab.");
            return true;
        }
    }
    CloneRemapTable table;
    Object* clone = CloneAndPlace(*source, position, rotation, table);
    if (clone == nullptr)
        return true;
    // The clone is of the same kind as its source, a game object or a single component. The steps
    // below work on the hierarchy, so a component is traded for its game object.
    Orvex::GameObject& root = clone->GetClassID() == kClassIDGameObject
                                  ? *static_cast<Orvex::GameObject*>(clone)
                                  : static_cast<Orvex::Component*>(clone)->GetGameObject();
    // The IDs are set before AfterLoadClones and the script callbacks, so scripts called here see
    // views that already have their network IDs. A mismatch in number is logged, but the object is
    // kept.
    AssignViewIDs(root, viewIDs, size_t(count));
    AfterLoadClones(table);
    CallOnNetworkInstantiate(root, sender, timestamp);
    return true;
}

// The first ID goes to the first network view met in the walk, the second to the next, and so on,
// so both sides need the same prefab layout.
bool NetworkManager::AssignViewIDs(Orvex::GameObject& root, const NetworkViewID* viewIDs, size_t count)
{
    size_t next = 0;
    bool missing = false;
    auto assign = [&](Orvex::GameObject& gameObject)
    {
        ForEachComponentOfClass(gameObject, kClassIDNetworkView,
                                [&](Orvex::Component& component)
                                {
                                    if (next >= count)
                                    {
                                        missing = true;
                                        // Ends the loop over this object's components only. The
                                        // walk goes on, but later views find no IDs left either
                                        // and stay unchanged.
                                        return false;
                                    }
                                    static_cast<NetworkView&>(component).SetViewID(viewIDs[next++]);
                                    return true;
                                });
    };
    WalkHierarchy(root, assign);
    // Catches both directions: three views with two IDs set missing, and two views with three IDs
    // leave next at 2. IDs already handed out are not taken back.
    if (missing || next != count)
    {
        NetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
        return false;
    }
    return true;
}

void NetworkManager::CallOnNetworkInstantiate(Orvex::GameObject& root, const SystemAddress& sender, UInt64 timestamp)
{
    auto call = [&](Orvex::GameObject& gameObject)
    {
        ForEachComponentOfClass(gameObject, kClassIDMonoBehaviour,
                                [&](Orvex::Component& component)
                                {
                                    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
                                    if (behaviour.GetInstance() == nullptr)
                                    {
                                        NetworkError("Network instantiated object, %s, has a missing script component "
                                                     "attached",
                                                     gameObject.GetName());
                                        // Returning true goes on to the next component, so one
                                        // missing script does not keep the others from being
                                        // called.
                                        return true;
                                    }
                                    if (MonoMethod* method = behaviour.GetCachedMethod(kScriptMethodNetworkInstantiate))
                                    {
                                        // The call has no arguments of its own, so the stream
                                        // stays empty; the sender and the timestamp are passed
                                        // separately.
                                        NetBitStream empty;
                                        UnpackRPCArguments(behaviour, method, empty, sender, NetworkViewID(), timestamp,
                                                           nullptr);
                                    }
                                    return true;
                                });
    };
    WalkHierarchy(root, call);
}

void NetworkManager::RpcNetworkDestroy(const NetKitRpcParameters& call)
{
    NetworkManager* manager = ManagerOfPeer(call.recipient);
    if (manager == nullptr)
        return;
    NetBitStream payload;
    payload.WriteStreamBits(call.input, call.bitCount);
    NetworkViewID viewID;
    if (!ReadViewID(payload, viewID))
    {
        manager->NetworkError("Network.Destroy from %s dropped: the call is cut short", call.sender.ToString().c_str());
        return;
    }
    manager->NetworkLog("Network destroying view ID '%s'", ViewIDToString(viewID).c_str());
    if (!manager->AcceptsObjectCallFrom(call.sender, "Network.Destroy"))
        return;
    NetworkView* view = manager->FindViewQuietly(viewID);
    // Only the server compares owners, as a client has already made sure above that the call is
    // from the server. An ID without a view is not refused, so the call still goes on to the other
    // players.
    if (manager->IsServer() && view != nullptr && manager->GetOwner(viewID) != manager->GetPlayerID(call.sender))
    {
        manager->NetworkError("Network.Destroy from %s refused: view '%s' is not the sender's",
                              call.sender.ToString().c_str(), ViewIDToString(viewID).c_str());
        return;
    }
    UInt32 group = 0;
    if (view != nullptr)
    {
        // Read before the destruction, since the view belongs to the game object that is about to
        // go. Without a view the group stays 0.
        group = UInt32(view->GetGroup());
        DestroyObjectFromScript(GetScriptingObject(&view->GetGameObject()), -1.0F);
    }
    else
    {
        manager->NetworkError("Couldn't perform remote Network.Destroy because the network view '%s' could not be "
                              "located.",
                              ViewIDToString(viewID).c_str());
    }
    // Sent on even when the server had no such view, as other players may still have the object.
    // It is not buffered, so players that join later do not receive it.
    if (manager->IsServer())
    {
        payload.ResetReadPointer();
        manager->SendToAllPlayers(kDestroyName, payload, kNetHighPriority, call.sender, group, nullptr);
    }
}
