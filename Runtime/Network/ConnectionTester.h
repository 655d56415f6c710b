#pragma once

// The connection tester's client: tells which way this system can be reached.
// A NAT-type test asks the tester endpoint which kind of address translation
// stands in between; a port test asks it to reach the network manager's port
// from outside. The test runs on a kit peer of its own; the network manager
// runs Update each frame and keeps its result as the connection test status.

#include "Runtime/Network/Kit/NetKitTypes.h"

class NetKitNatTypeDetectionClient;
class NetKitPeer;
class NetworkManager;

enum ConnectionTestStatus
{
    kConnTestError = -2,
    kConnTestUndetermined = -1,
    kConnTestPublicIPIsConnectable = 2,
    kConnTestPublicIPPortBlocked = 3,
    kConnTestLimitedNATPunchthroughPortRestricted = 5,
    kConnTestLimitedNATPunchthroughSymmetric = 6,
    kConnTestNATPunchthroughFullCone = 7,
    kConnTestNATPunchthroughAddressRestrictedCone = 8,
};

enum
{
    kMsgTesterProbe = 253,
    kMsgTesterUnreachable = 254,
};

class ConnectionTester
{
public:
    // state: 1 a NAT-type test, any other value above 0 a port test. The
    // tester's peer starts and connects to the tester; when it cannot, the
    // test ends at once with -2.
    ConnectionTester(NetworkManager& manager, const SystemAddress& tester, int state, double now);
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    // One frame of the test; answers the status.
    int Update(double now);
    void RequestTest();
    void Finish(int status);

    int GetStatus() const { return m_Status; }
    int GetState() const { return m_State; }
    const SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    NetKitPeer& GetPeer() { return *m_Peer; }

    // The status a NAT type gives; -2 for a type the kit does not know.
    static int StatusOfNatType(int natType);

private:
    void HandlePacket(const NetKitPacket& packet);

    NetworkManager& m_Manager;
    int m_Status = kConnTestUndetermined;
    int m_State = 0;
    NetKitPeer* m_Peer = nullptr;
    NetKitNatTypeDetectionClient* m_NatTypeDetection = nullptr;
    SystemAddress m_TesterAddress;
    double m_StartTime = 0.0;
};
