// The network manager's side of reaching other systems: NAT punch-through
// through a facilitator, connecting after a pong, the connection tester and
// the ICMP ping queue.

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkPing.h"
#include "Runtime/Network/NetworkUtilities.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"

namespace
{
// The ping thread's processor argument.
constexpr int kPingThreadProcessor = 2;
const char kFacilitatorResolveError[] = "Cannot resolve facilitator address, make sure you are connected to the "
                                        "internet or set the address to something accessible to you.";
const char kTesterResolveError[] = "Cannot resolve connection tester address, make sure you are connected to the "
                                   "internet or set the address to something accessible to you.";

// Built on the first call, so the name exists however early a setter runs, and shared by all
// managers in the process rather than held per object.
std::string& FacilitatorHostName()
{
    static std::string name;
    return name;
}

std::string& ConnectionTesterHostName()
{
    static std::string name;
    return name;
}
} // namespace

// Stores the name for the next ConnectThroughFacilitator; an address already resolved into
// m_FacilitatorID is not touched.
void NetworkManager::SetFacilitatorHostName(const std::string& hostName)
{
    FacilitatorHostName() = hostName;
}

// Takes effect at the next StartConnectionTest, which is where the name is read; a tester already
// running keeps the address it was built with.
void NetworkManager::SetConnectionTesterHostName(const std::string& hostName)
{
    ConnectionTesterHostName() = hostName;
}

// NAT punch-through ------------------------------------------------------------------

void NetworkManager::SetUseNat(bool use)
{
    // Repeated calls with the same value stop here, so the plugin is attached once and detached
    // once per change of state.
    if (use == m_UseNat)
        return;
    m_UseNat = use;
    if (use)
    {
        // The plugin gets its facilitator before it joins the peer, so m_FacilitatorID must be
        // settled before NAT is switched on.
        m_NatPunchthrough->SetFacilitator(m_FacilitatorID);
        m_Peer->AttachPlugin(m_NatPunchthrough);
    }
    else
    {
        m_Peer->DetachPlugin(m_NatPunchthrough);
    }
}

// Records whom to reach and how. With waitForTargets set, the connection is left to HandlePong,
// which starts it at the next pong; otherwise a wait still pending from an earlier call is
// cancelled.
void NetworkManager::SetNATTarget(NetGUID target, bool useNat, bool waitForTargets)
{
    m_NATTarget = target;
    SetUseNat(useNat);
    m_WaitingForNATTargets = waitForTargets;
    if (waitForTargets)
        m_NATWaitStart = GetSecondsSinceEpoch();
}

// Starts the first leg of a punched connection: the peer connects to the facilitator, and the
// connection to the target itself is made later in HandleNatNotice. Returns 0 once the connect
// call is accepted, -2 when the local peer cannot start and -3 when the facilitator cannot be
// resolved or connected to. Each failure also sends kOnFailedToConnect with the same number, so a
// caller need not send it again.
int NetworkManager::ConnectThroughFacilitator(const SystemAddress& facilitator, NetGUID target,
                                              const std::string& password)
{
    m_FacilitatorID = facilitator;
    // Works on the member rather than the parameter, because SetUseNat, the Connect below and
    // StartNatPunchthrough all read the member afterwards.
    if (!ResolveDefaultAddress(m_FacilitatorID, FacilitatorHostName(), kFacilitatorResolveError))
    {
        SendNetworkMessage(kOnFailedToConnect, -3);
        return -3;
    }
    if (!StartPeer(2, 0, GetBindAddress()))
    {
        DirectError("Failed to initialize network interface. Is the listen port already in use?", __FILE__, __LINE__);
        SendNetworkMessage(kOnFailedToConnect, -2);
        return -2;
    }
    // Kept for the target, not the facilitator: the Connect below passes no password, and
    // HandleNatNotice uses this one once the path is open.
    m_ServerPassword = password;
    // Comes before Connect so that the punch-through plugin is already attached when traffic with
    // the facilitator begins.
    SetNATTarget(target, true, false);
    if (!m_Peer->Connect(m_FacilitatorID.ToString(false), m_FacilitatorID.port, nullptr, 0, 12, 500))
    {
        DirectError(Format("Failed to connect to NAT facilitator at %s", m_FacilitatorID.ToString().c_str()), __FILE__,
                    __LINE__);
        SendNetworkMessage(kOnFailedToConnect, -3);
        return -3;
    }
    return 0;
}

// Relies on ConnectThroughFacilitator having set both the target and the facilitator. A request
// that cannot be sent is logged and no message goes to the scripts.
void NetworkManager::StartNatPunchthrough()
{
    NetworkInfo("Doing NAT punch through to %s using %s\n", NetGUIDToString(m_NATTarget).c_str(),
                m_FacilitatorID.ToString().c_str());
    if (!m_NatPunchthrough->OpenNat(m_NATTarget, m_FacilitatorID))
        NetworkError("Failed to send the NAT punch-through request to %s", m_FacilitatorID.ToString().c_str());
}

// Handles the outcome of a punch-through in two steps: it first reads the fields that belong to
// the identifier, then acts on them. Nothing is acted on until every expected field has been read,
// so a short packet changes no state.
void NetworkManager::HandleNatNotice(int identifier)
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string senderText = sender.ToString();
    // The notice's fields follow its identifier byte.
    NetBitStream fields(m_Packet->data, m_Packet->length);
    UInt8 first = 0;
    NetGUID target = 0;
    bool started = false;
    UInt8 startedByte = 0;
    // The && chain stops at the first failed read, and the byte in the packet must match the
    // identifier the caller dispatched on. After it come a 64-bit target for the two target
    // notices, a single bit for the failure notice and a whole byte for any other identifier.
    bool complete = fields.Read8(first) && first == identifier;
    if (identifier == kNetIdNatTargetNotConnected || identifier == kNetIdNatConnectionToTargetLost)
        complete = complete && fields.Read64(target);
    else if (identifier == kNetIdNatPunchthroughFailed)
        complete = complete && fields.ReadBit(started);
    else
        complete = complete && fields.Read8(startedByte);
    if (!complete)
    {
        NetworkError("Dropped NAT punch-through notice %d from %s: its fields are missing", identifier,
                     senderText.c_str());
        return;
    }
    switch (identifier)
    {
    case kNetIdNatTargetNotConnected:
        DirectError(Format("NAT target %s not connected to NAT facilitator %s\n", NetGUIDToString(target).c_str(),
                           senderText.c_str()),
                    __FILE__, __LINE__);
        SendNetworkMessage(kOnFailedToConnect, identifier);
        break;
    case kNetIdNatConnectionToTargetLost:
        DirectError(Format("Connection to target %s lost\n", NetGUIDToString(target).c_str()), __FILE__, __LINE__);
        SendNetworkMessage(kOnFailedToConnect, identifier);
        break;
    // This notice carries no target field, so the other side is named from the packet's own GUID.
    // Only the side that began the attempt sends kOnFailedToConnect; the receiving side was not
    // trying to connect and just logs.
    case kNetIdNatPunchthroughFailed:
        if (started)
        {
            DirectError(Format("Initiating NAT punchthrough attempt to target %s failed\n",
                               NetGUIDToString(m_Packet->guid).c_str()),
                        __FILE__, __LINE__);
            SendNetworkMessage(kOnFailedToConnect, identifier);
        }
        else
        {
            DirectError(Format("Receiving NAT punchthrough attempt from target %s failed\n",
                               NetGUIDToString(m_Packet->guid).c_str()),
                        __FILE__, __LINE__);
        }
        break;
    default:
        // A nonzero byte marks the side that began the attempt, and that side opens the
        // connection. The accepting side only logs and leaves the connecting to the other.
        if (startedByte != 0)
        {
            NetworkInfo("Successfully performed NAT punchthrough to %s\n", senderText.c_str());
            // The address the notice came from becomes the server address, which HandleStateUpdate
            // later compares with the sender of each state update.
            m_ServerAddress = sender;
            if (!m_Peer->Connect(sender.ToString(false), sender.port, m_ServerPassword.data(),
                                 int(m_ServerPassword.size()), 12, 500))
                DirectError("Failed to connect. This is caused by an incorrect parameters, internal error or too "
                            "many existing connections.",
                            __FILE__, __LINE__);
        }
        else
        {
            NetworkInfo("Successfully accepted NAT punchthrough connection from %s\n", senderText.c_str());
        }
        break;
    }
}

// Every pong is logged, but it leads to a connection only while SetNATTarget has left a wait
// pending.
void NetworkManager::HandlePong()
{
    const SystemAddress sender = m_Packet->systemAddress;
    DirectLog(Format("Received pong from %s", sender.ToString().c_str()), __FILE__, __LINE__);
    if (!m_WaitingForNATTargets)
        return;
    // Cleared before connecting, so the first pong wins and later ones from other hosts do not
    // start a second connection.
    m_WaitingForNATTargets = false;
    ConnectToHost(sender.ToString(false), sender.port, m_ServerPassword);
}

// The connection tester --------------------------------------------------------------

void NetworkManager::StartConnectionTest(int state)
{
    // The old tester goes first. If resolving then fails, m_ConnTester is null and
    // UpdateConnectionTester leaves the -2 below in place.
    DestroyConnectionTester();
    if (!ResolveDefaultAddress(m_ConnTesterAddress, ConnectionTesterHostName(), kTesterResolveError))
    {
        m_ConnTesterStatus = -2;
        return;
    }
    // Stands until the first UpdateConnectionTester replaces it with the tester's own result.
    m_ConnTesterStatus = -1;
    m_ConnTester = new ConnectionTester(*this, m_ConnTesterAddress, state, GetSecondsSinceEpoch());
}

// Without a tester the last status stays readable, so a result outlives DestroyConnectionTester.
void NetworkManager::UpdateConnectionTester()
{
    if (m_ConnTester != nullptr)
        m_ConnTesterStatus = m_ConnTester->Update(GetSecondsSinceEpoch());
}

void NetworkManager::DestroyConnectionTester()
{
    delete m_ConnTester;
    // UpdateConnectionTester tests this pointer, and a repeated destroy then deletes null, which
    // does nothing.
    m_ConnTester = nullptr;
}

// Pings ----------------------------------------------------------------------------------

void NetworkManager::QueuePing(PingTime* record)
{
    // The queue holds its own reference, so the caller may release the record while the ping is
    // still waiting.
    record->Retain();
    m_PingQueue.push_back(record);
}

bool NetworkManager::IsPingRunning() const
{
    return m_PingThread->IsRunning();
}

// Starts at most one ping per call and never two at once, in the order they were queued. It has to
// be called repeatedly for the queue to drain.
void NetworkManager::UpdatePingQueue()
{
    if (m_PingQueue.empty() || m_PingThread->IsRunning())
        return;
    // The previous ping has ended: join it before the thread runs again.
    m_PingThread->WaitForExit(false);
    PingTime* record = m_PingQueue.front();
    m_PingQueue.erase(m_PingQueue.begin());
    // The queue's reference passes to the thread.
    if (!m_PingThread->Run(&PingThreadMain, record, 0, kPingThreadProcessor))
    {
        // PingThreadMain will not run for this record, so its two closing duties are done here:
        // marking the record done with -1, and giving up the reference. Without them a poller
        // would wait for ever and the record would leak.
        record->Finish(-1);
        record->Release();
    }
}

void NetworkManager::StopPings()
{
    // Blocks until the running ping ends, which its receive time-out bounds. That ping releases
    // its own record; the loop below covers the records still queued.
    m_PingThread->WaitForExit(false);
    for (PingTime* record : m_PingQueue)
        record->Release();
    m_PingQueue.clear();
}
