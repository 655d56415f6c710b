/*
 * Sends a one-byte request through the attached peer, remembers whom it asked, and turns that
 * tester's answer into a two-byte packet which a later Receive hands to the engine.
 */
#include "Runtime/Network/Kit/NetKitNatTypeDetection.h"

#include "Runtime/Network/Kit/NetKitPeer.h"

void WriteNetKitNatTypeAnswer(UInt8 natType, std::vector<UInt8>& out)
{
    out.assign({UInt8(kNetKitNatTypeAnswer), natType});
}

bool ReadNetKitNatTypeAnswer(const UInt8* data, size_t length, UInt8& natType)
{
    // The length is tested first, so an empty frame is never read; the bytes 2, 4 yield type 4.
    if (length != 2 || data[0] != kNetKitNatTypeAnswer)
        return false;
    natType = data[1];
    return true;
}

void NetKitNatTypeDetectionClient::OnDetach(NetKitPeer& peer)
{
    if (m_Peer == &peer)
        m_Peer = nullptr;
}

bool NetKitNatTypeDetectionClient::DetectNatType(const SystemAddress& tester)
{
    if (m_Peer == nullptr)
        return false;
    // Set even if the send fails: late answers from an earlier tester are dropped from here on.
    m_Tester = tester;
    const UInt8 request = kNetKitNatTypeRequest;
    return m_Peer->SendPluginFrame(tester, kNetKitNatTypeDetectionPluginId, &request, 1);
}

void NetKitNatTypeDetectionClient::OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid,
                                           const UInt8* data, size_t length)
{
    UInt8 natType;
    // The tester stays set after an answer, so a repeated answer queues another notice.
    if (sender != m_Tester || !ReadNetKitNatTypeAnswer(data, length, natType))
        return;
    const UInt8 notice[2] = {UInt8(kNetIdNatTypeDetectionResult), natType};
    peer.InjectPacket(notice, sizeof notice, sender, guid);
}
