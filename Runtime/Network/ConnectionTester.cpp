/*
 * Runs one reachability test as a small state machine over a private peer. The constructor starts
 * the connection, and Update then drains packets into HandlePacket, which calls RequestTest once
 * connected and Finish on a result or a failure. A state of 0 means the test is over, and from
 * then on Update only repeats the stored status.
 */
#include "Runtime/Network/ConnectionTester.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitNatTypeDetection.h"
#include "Runtime/Network/Kit/NetKitPeer.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr double kTestTimeoutSeconds = 60.0;
constexpr unsigned kTesterShutdownMs = 200;
} // namespace

ConnectionTester::ConnectionTester(NetworkManager& manager, const SystemAddress& tester, int state, double now)
    : m_Manager(manager), m_State(state), m_TesterAddress(tester), m_StartTime(now)
{
    m_Peer = NetKitPeer::Create();
    m_NatTypeDetection = new NetKitNatTypeDetectionClient();
    m_Peer->AttachPlugin(m_NatTypeDetection);
    NetKitSocketDescriptor socket;
    socket.bindAddress = NetworkManager::GetBindAddress();
    // Connect is tried only after Startup succeeds. The address text goes without its port, which
    // is passed separately.
    if (!m_Peer->Startup(1, 30, socket) ||
        !m_Peer->Connect(tester.ToString(false), tester.port, "", 0))
    {
        m_Manager.NetworkError("Failed to start the connection test against %s", tester.ToString().c_str());
        Finish(kConnTestError);
    }
}

ConnectionTester::~ConnectionTester()
{
    // The plugin is detached before it is deleted, so the peer does not keep a pointer to freed
    // memory while it is destroyed.
    m_Peer->DetachPlugin(m_NatTypeDetection);
    delete m_NatTypeDetection;
    NetKitPeer::Destroy(m_Peer);
}

// The statuses do not follow the order of the types: 1 and 2 give 7 and 8, while 3 and 4 give 5
// and 6.
int ConnectionTester::StatusOfNatType(int natType)
{
    switch (natType)
    {
    case 0:
        return kConnTestPublicIPIsConnectable;
    case 1:
        return kConnTestNATPunchthroughFullCone;
    case 2:
        return kConnTestNATPunchthroughAddressRestrictedCone;
    case 3:
        return kConnTestLimitedNATPunchthroughPortRestricted;
    case 4:
        return kConnTestLimitedNATPunchthroughSymmetric;
    default:
        return kConnTestError;
    }
}

int ConnectionTester::Update(double now)
{
    // The limit is strict: a test started at 100.0 still runs at 160.0 and times out just after.
    // Requiring a state above 0 keeps a late call from replacing a finished test's status.
    if (m_State > 0 && now - m_StartTime > kTestTimeoutSeconds)
    {
        LogMessage("Timeout during connection test", 0, __FILE__, __LINE__, kLogEngineLog, 0, 0);
        m_Status = kConnTestError;
        m_State = 0;
    }
    if (!m_Peer->IsActive() || m_State == 0)
        return m_Status;
    // HandlePacket only borrows the packet, so it is released after the call, whatever the
    // outcome.
    while (NetKitPacket* packet = m_Peer->Receive())
    {
        HandlePacket(*packet);
        m_Peer->ReleasePacket(packet);
        // Handling the packet may have called Finish, which shuts the peer down, so its activity
        // is checked before receiving again.
        if (!m_Peer->IsActive())
            break;
    }
    return m_Status;
}

void ConnectionTester::HandlePacket(const NetKitPacket& packet)
{
    const std::string sender = packet.systemAddress.ToString();
    // An empty packet yields -1 instead of reading a byte it does not have.
    const int identifier = packet.length > 0 ? packet.data[0] : -1;
    switch (identifier)
    {
    case kNetIdConnectionRequestAccepted:
        RequestTest();
        break;
    // An existing connection serves as well as a new one, so the request goes out over it.
    case kNetIdAlreadyConnected:
        m_Manager.NetworkInfo("Already connected to connection tester, attempting to trigger new test.");
        RequestTest();
        break;
    case kNetIdConnectionAttemptFailed:
        m_Manager.NetworkInfo("Failed to connect to connection tester at %s", sender.c_str());
        Finish(kConnTestError);
        break;
    case kNetIdNoFreeIncomingConnections:
        m_Manager.NetworkError("The connection tester is not accepting new connections, test finished.");
        Finish(kConnTestError);
        break;
    case kNetIdDisconnectionNotification:
        m_Manager.NetworkInfo("Disconnected from connection tester.");
        Finish(kConnTestError);
        break;
    case kNetIdConnectionLost:
        m_Manager.NetworkError("Lost connection to connection tester.");
        Finish(kConnTestError);
        break;
    case kNetIdConnectionBanned:
        m_Manager.NetworkInfo("The connection tester has banned this connection.");
        Finish(kConnTestError);
        break;
    case kNetIdNatTypeDetectionResult:
    {
        // The length is checked before the type byte is read. A dropped result does not end the
        // test, which goes on until another packet or the timeout ends it.
        if (packet.length < 2 || packet.systemAddress != m_TesterAddress)
        {
            m_Manager.NetworkError("Dropped a NAT type result without its type or not from the tester (%s)",
                                   sender.c_str());
            break;
        }
        const int status = StatusOfNatType(packet.data[1]);
        // An unknown type is logged and still ends the test, with -2 as its status.
        if (status == kConnTestError)
            m_Manager.NetworkError("Connection Tester returned invalid NAT type.");
        Finish(status);
        break;
    }
    // Only the tester's own word ends the test; the same message from another sender is logged
    // below as invalid and the test continues.
    case kMsgTesterUnreachable:
        if (packet.systemAddress == m_TesterAddress)
        {
            Finish(kConnTestPublicIPPortBlocked);
            break;
        }
        [[fallthrough]];
    default:
        m_Manager.NetworkInfo("Received invalid message type %d from connection tester at %s", identifier,
                              sender.c_str());
        break;
    }
}

void ConnectionTester::RequestTest()
{
    // The plugin carries out the NAT test, and its answer comes back through HandlePacket as a
    // detection result packet.
    if (m_State == 1)
    {
        m_Manager.NetworkInfo("Starting NAT connection test.");
        m_NatTypeDetection->DetectNatType(m_TesterAddress);
        return;
    }
    const UInt32 port = UInt32(m_Manager.GetPort());
    NetBitStream stream;
    // The request is five bytes, the identifier and then the port in network order: port 25000 is
    // sent as FD 00 00 61 A8.
    stream.Write8(kMsgTesterProbe);
    stream.Write32(port);
    m_Peer->Send(stream, kNetHighPriority, kNetReliable, 0, m_TesterAddress, false);
    m_Manager.NetworkInfo("Connection Tester requesting test on external IP and port %d", int(port));
}

void ConnectionTester::Finish(int status)
{
    m_Status = status;
    m_State = 0;
    m_Peer->Shutdown(kTesterShutdownMs);
}
