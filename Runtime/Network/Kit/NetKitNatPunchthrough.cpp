/*
 * Runs the client side of NAT punch-through with the help of a facilitator. OpenNat sends the
 * request and remembers the facilitator, the only sender whose frames OnFrame then accepts. A
 * connect-to frame adds an attempt to m_Attempts; Update punches for it at intervals until its
 * deadline, and OnPunch ends it when a matching punch comes in. Outcomes are injected into the
 * peer as notice packets.
 */
#include "Runtime/Network/Kit/NetKitNatPunchthrough.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Network/Kit/NetKitPeer.h"

#include <algorithm>

namespace
{
constexpr UInt64 kPunchIntervalMs = 100;
// Attempts running at once; a facilitator cannot make a system punch more.
constexpr size_t kMaximumAttempts = 8;

// Gives the exact size of each frame type: 9 bytes, or 24 for a connect-to. An unknown type gives
// 0, which matches no frame because the reader refuses empty input first.
size_t FrameBytes(UInt8 type)
{
    switch (type)
    {
    case NetKitNatFrame::kRequest:
    case NetKitNatFrame::kTargetNotConnected:
    case NetKitNatFrame::kTargetLost:
        return 1 + 8;
    case NetKitNatFrame::kConnectTo:
        return 1 + 6 + 8 + 8 + 1;
    default:
        return 0;
    }
}
} // namespace

void WriteNetKitNatFrame(const NetKitNatFrame& frame, std::vector<UInt8>& out)
{
    NetBitStream stream;
    stream.Write8(frame.type);
    // The address goes between type and GUID, and the reader takes it from the same place.
    if (frame.type == NetKitNatFrame::kConnectTo)
        stream.WriteSystemAddress(frame.address);
    stream.Write64(frame.guid);
    if (frame.type == NetKitNatFrame::kConnectTo)
    {
        stream.Write64(frame.token);
        stream.Write8(frame.starter ? 1 : 0);
    }
    out.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool ReadNetKitNatFrame(const UInt8* data, size_t length, NetKitNatFrame& frame)
{
    if (length == 0 || FrameBytes(data[0]) != length)
        return false;
    NetBitStream stream(data, length);
    NetKitNatFrame read;
    stream.Read8(read.type);
    if (read.type == NetKitNatFrame::kConnectTo && !stream.ReadSystemAddress(read.address))
        return false;
    if (!stream.Read64(read.guid))
        return false;
    if (read.type == NetKitNatFrame::kConnectTo)
    {
        UInt8 starter;
        // Only 0 and 1 are accepted for the flag; another value refuses the frame and leaves the
        // caller's one unchanged.
        if (!stream.Read64(read.token) || !stream.Read8(starter) || starter > 1)
            return false;
        read.starter = starter != 0;
    }
    frame = read;
    return true;
}

// Ignores a peer other than the attached one. Running attempts are dropped without a failure
// notice.
void NetKitNatPunchthroughClient::OnDetach(NetKitPeer& peer)
{
    if (m_Peer != &peer)
        return;
    m_Peer = nullptr;
    m_Attempts.clear();
}

bool NetKitNatPunchthroughClient::OpenNat(NetGUID target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    // Set before sending, and kept even if the send fails. A later call with another facilitator
    // makes OnFrame ignore the earlier one, though attempts already running go on.
    m_Facilitator = facilitator;
    NetKitNatFrame request;
    request.type = NetKitNatFrame::kRequest;
    request.guid = target;
    std::vector<UInt8> bytes;
    WriteNetKitNatFrame(request, bytes);
    return m_Peer->SendPluginFrame(facilitator, kNetKitNatPunchthroughPluginId, bytes.data(), bytes.size());
}

void NetKitNatPunchthroughClient::Notify(NetKitPeer& peer, const NetBitStream& notice, const SystemAddress& sender,
                                         NetGUID guid)
{
    peer.InjectPacket(notice.GetData(), notice.GetNumberOfBytesUsed(), sender, guid);
}

void NetKitNatPunchthroughClient::Update(NetKitPeer& peer)
{
    const UInt64 now = GetNetKitTime();
    for (auto attempt = m_Attempts.begin(); attempt != m_Attempts.end();)
    {
        // Checked before the punch, so an expired attempt sends nothing more.
        if (now >= attempt->deadline)
        {
            NetBitStream notice;
            notice.Write8(kNetIdNatPunchthroughFailed);
            notice.WriteBit(attempt->starter);
            // Must precede the erase, which invalidates the attempt whose address and GUID are
            // passed here.
            Notify(peer, notice, attempt->address, attempt->guid);
            attempt = m_Attempts.erase(attempt);
            continue;
        }
        if (now >= attempt->nextPunch)
        {
            peer.SendPunch(attempt->address, attempt->token);
            // Counted from now, not from the missed time, so a late Update sends one punch instead
            // of a burst: due at 1000 but run at 1350, it punches once and is next due at 1450.
            attempt->nextPunch = now + kPunchIntervalMs;
        }
        ++attempt;
    }
}

void NetKitNatPunchthroughClient::OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID, const UInt8* data,
                                          size_t length)
{
    NetKitNatFrame frame;
    if (sender != m_Facilitator || !ReadNetKitNatFrame(data, length, frame))
        return;
    NetBitStream notice;
    switch (frame.type)
    {
    case NetKitNatFrame::kTargetNotConnected:
        notice.Write8(kNetIdNatTargetNotConnected);
        notice.Write64(frame.guid);
        Notify(peer, notice, sender, frame.guid);
        break;
    case NetKitNatFrame::kTargetLost:
        // Ends every attempt towards the lost target, so that Update does not report a failure for
        // it as well.
        m_Attempts.erase(std::remove_if(m_Attempts.begin(), m_Attempts.end(),
                                        [&](const Attempt& attempt) { return attempt.guid == frame.guid; }),
                         m_Attempts.end());
        notice.Write8(kNetIdNatConnectionToTargetLost);
        notice.Write64(frame.guid);
        Notify(peer, notice, sender, frame.guid);
        break;
    case NetKitNatFrame::kConnectTo:
    {
        // A zero address or port, or a ninth attempt while eight are running, is dropped without a
        // notice.
        if (frame.address.binaryAddress == 0 || frame.address.port == 0 || m_Attempts.size() >= kMaximumAttempts)
            break;
        Attempt attempt;
        attempt.address = frame.address;
        attempt.guid = frame.guid;
        attempt.token = frame.token;
        attempt.starter = frame.starter;
        // Due immediately, so the next Update sends the first punch; the deadline counts from the
        // same moment.
        attempt.nextPunch = GetNetKitTime();
        attempt.deadline = attempt.nextPunch + m_AttemptMs;
        m_Attempts.push_back(attempt);
        break;
    }
    default:
        // A request is the facilitator's to answer.
        break;
    }
}

void NetKitNatPunchthroughClient::OnPunch(NetKitPeer& peer, const SystemAddress& sender, UInt64 token)
{
    for (auto attempt = m_Attempts.begin(); attempt != m_Attempts.end(); ++attempt)
    {
        // Address and token must both match, so a punch from an unexpected address or for another
        // attempt changes nothing.
        if (attempt->address != sender || attempt->token != token)
            continue;
        // One more punch, so that the other side hears this one even if it
        // has not yet heard ours.
        peer.SendPunch(sender, token);
        NetBitStream notice;
        notice.Write8(kNetIdNatPunchthroughSucceeded);
        notice.Write8(attempt->starter ? 1 : 0);
        Notify(peer, notice, sender, attempt->guid);
        // Stops the punching and rules out a later failure notice. Further punches with this token
        // find no attempt, so success is reported once. The return is needed because the erase
        // invalidates the iterator.
        m_Attempts.erase(attempt);
        return;
    }
}
