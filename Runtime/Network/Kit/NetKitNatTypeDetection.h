#pragma once

// NAT-type detection against a connection tester: the system asks the tester
// (a normal kit connection) which kind of address translation stands between
// them; the answer reaches the engine as notice 108 from the tester, its
// second byte the type (0 none, 1 full cone, 2 address-restricted, 3
// port-restricted, 4 symmetric; the tester may say anything).

#include "Runtime/Network/Kit/NetKitPlugin.h"
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>
#include <vector>

enum
{
    kNetKitNatTypeDetectionPluginId = 4,
    kNetIdNatTypeDetectionResult = 108,
};

// Frames: a request (one byte, 1) and an answer (2, then the type).
enum NetKitNatTypeFrame
{
    kNetKitNatTypeRequest = 1,
    kNetKitNatTypeAnswer = 2,
};
void WriteNetKitNatTypeAnswer(UInt8 natType, std::vector<UInt8>& out);
// The type of an answer frame; false for anything else.
bool ReadNetKitNatTypeAnswer(const UInt8* data, size_t length, UInt8& natType);

class NetKitNatTypeDetectionClient : public NetKitPlugin
{
public:
    UInt8 GetPluginId() const override { return kNetKitNatTypeDetectionPluginId; }
    void OnAttach(NetKitPeer& peer) override { m_Peer = &peer; }
    void OnDetach(NetKitPeer& peer) override;
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                 size_t length) override;

    // Sends the request to the tester (which must be connected); only its
    // answer is taken.
    bool DetectNatType(const SystemAddress& tester);

private:
    NetKitPeer* m_Peer = nullptr;
    SystemAddress m_Tester;
};
