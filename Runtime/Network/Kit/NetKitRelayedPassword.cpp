/*
 * Packs and unpacks the exchange's frames and plays both the server's and the client's end of it
 * in one class. OnFrame is the way in: it drops what does not come from the proxy and hands a
 * readable frame to the handler for its type, whose reply leaves through Send. On the server's
 * side an address moves from m_Challenges to m_Proven when its answer is accepted, and TakeProof
 * ends that. The client's side acts once SetClientPassword has named a server.
 */
#include "Runtime/Network/Kit/NetKitRelayedPassword.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Network/Kit/NetKitClock.h"
#include "Runtime/Network/Kit/NetKitPeer.h"

#include <openssl/crypto.h>

#include <cstring>

namespace
{
// Type byte, then per type: client address (6 bytes) and the rest.
constexpr size_t kAddressBytes = 6;
// The whole size of a frame of this type, type byte included. The 0 for an unknown type matches no
// frame, because the reader turns away empty input before it compares sizes.
size_t FrameSize(UInt8 type)
{
    switch (type)
    {
    case NetKitRelayedPasswordFrame::kProofRequest:
        return 1 + kAddressBytes;
    case NetKitRelayedPasswordFrame::kChallenge:
        // The last 8 bytes are the server GUID, written with Write64.
        return 1 + kAddressBytes + kNetChallengeBytes + 8;
    case NetKitRelayedPasswordFrame::kAnswer:
        return 1 + kAddressBytes + kNetAnswerBytes;
    case NetKitRelayedPasswordFrame::kResult:
        return 1 + kAddressBytes + 1;
    default:
        return 0;
    }
}
} // namespace

// The fields and their order must agree with FrameSize and the reader. A proof request ends after
// the address, so it takes the default branch.
void WriteNetKitRelayedPasswordFrame(const NetKitRelayedPasswordFrame& frame, std::vector<UInt8>& out)
{
    NetBitStream stream;
    stream.Write8(frame.type);
    stream.WriteSystemAddress(frame.client);
    switch (frame.type)
    {
    case NetKitRelayedPasswordFrame::kChallenge:
        stream.WriteBytes(frame.challenge, kNetChallengeBytes);
        stream.Write64(frame.serverGuid);
        break;
    case NetKitRelayedPasswordFrame::kAnswer:
        stream.WriteBytes(frame.answer, kNetAnswerBytes);
        break;
    case NetKitRelayedPasswordFrame::kResult:
        stream.Write8(frame.accepted ? 1 : 0);
        break;
    default:
        break;
    }
    out.assign(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

bool ReadNetKitRelayedPasswordFrame(const UInt8* data, size_t length, NetKitRelayedPasswordFrame& frame)
{
    // The order matters: data[0] may be read only once the pointer and length have passed. The
    // exact size match turns away short frames and frames with extra bytes before anything is
    // parsed.
    if (data == nullptr || length == 0 || FrameSize(data[0]) != length)
        return false;
    NetBitStream stream(data, length);
    UInt8 accepted = 0;
    bool whole = stream.Read8(frame.type) && stream.ReadSystemAddress(frame.client);
    switch (frame.type)
    {
    case NetKitRelayedPasswordFrame::kChallenge:
        whole = whole && stream.ReadBytes(frame.challenge, kNetChallengeBytes) && stream.Read64(frame.serverGuid);
        break;
    case NetKitRelayedPasswordFrame::kAnswer:
        whole = whole && stream.ReadBytes(frame.answer, kNetAnswerBytes);
        break;
    case NetKitRelayedPasswordFrame::kResult:
        // A byte other than 0 or 1 makes the frame unreadable instead of counting as accepted.
        whole = whole && stream.Read8(accepted) && accepted <= 1;
        frame.accepted = accepted == 1;
        break;
    default:
        break;
    }
    return whole;
}

NetKitRelayedPassword::~NetKitRelayedPassword()
{
    ForgetClientPassword();
}

void NetKitRelayedPassword::ForgetClientPassword()
{
    // Wiping comes before clear(), which would set the size to 0 and leave the bytes in the
    // buffer. OPENSSL_cleanse is used because a compiler may drop a plain memset of memory that is
    // not read again.
    OPENSSL_cleanse(m_ClientPassword.data(), m_ClientPassword.size());
    m_ClientPassword.clear();
}

void NetKitRelayedPassword::SetClientPassword(const std::string& password, const SystemAddress& server)
{
    // The old password is wiped first, since assign may move to a new buffer and free the old one
    // with its bytes still in it.
    ForgetClientPassword();
    m_ClientPassword.assign(password.begin(), password.end());
    m_Server = server;
}

bool NetKitRelayedPassword::IsProven(const SystemAddress& client) const
{
    return m_Proven.count(client) != 0;
}

bool NetKitRelayedPassword::TakeProof(const SystemAddress& client)
{
    // Test and removal are one step, so a second call for the same client returns false until
    // another proof is recorded.
    return m_Proven.erase(client) != 0;
}

void NetKitRelayedPassword::Reset()
{
    // m_Proxy stays set, so proxy frames are still taken afterwards. With m_Server unassigned,
    // OnChallenge and OnResult ignore them until a password is set again.
    ForgetClientPassword();
    m_Server = SystemAddress();
    m_Challenges.clear();
    m_Proven.clear();
}

void NetKitRelayedPassword::Send(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame)
{
    std::vector<UInt8> bytes;
    WriteNetKitRelayedPasswordFrame(frame, bytes);
    peer.SendPluginFrame(m_Proxy, kNetKitRelayedPasswordPluginId, bytes.data(), bytes.size());
}

void NetKitRelayedPassword::OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                                    size_t length)
{
    (void)guid;
    NetKitRelayedPasswordFrame frame;
    // The unassigned test is needed because an unset m_Proxy would equal a sender of address 0 and
    // port 0.
    if (sender != m_Proxy || m_Proxy.IsUnassigned() || !ReadNetKitRelayedPasswordFrame(data, length, frame))
        return;
    switch (frame.type)
    {
    case NetKitRelayedPasswordFrame::kProofRequest:
        OnProofRequest(peer, frame.client);
        break;
    case NetKitRelayedPasswordFrame::kChallenge:
        OnChallenge(peer, frame);
        break;
    case NetKitRelayedPasswordFrame::kAnswer:
        OnAnswer(peer, frame);
        break;
    case NetKitRelayedPasswordFrame::kResult:
        OnResult(peer, frame);
        break;
    default:
        break;
    }
}

void NetKitRelayedPassword::OnProofRequest(NetKitPeer& peer, const SystemAddress& client)
{
    // A new request voids an earlier proof, so the client has to prove the password again for this
    // join.
    m_Proven.erase(client);
    if (!peer.HasIncomingPassword())
    {
        // Nothing to prove: the join may go ahead.
        m_Proven.insert(client);
        NetKitRelayedPasswordFrame result;
        result.type = NetKitRelayedPasswordFrame::kResult;
        result.client = client;
        result.accepted = true;
        Send(peer, result);
        return;
    }
    NetKitRelayedPasswordFrame challenge;
    challenge.type = NetKitRelayedPasswordFrame::kChallenge;
    challenge.client = client;
    NetKitRandomBytes(challenge.challenge, kNetChallengeBytes);
    challenge.serverGuid = peer.GetGuid();
    // The copy is kept for OnAnswer. A repeated request overwrites the earlier challenge of that
    // address, so only the latest one can be answered.
    std::memcpy(m_Challenges[client].bytes, challenge.challenge, kNetChallengeBytes);
    Send(peer, challenge);
}

void NetKitRelayedPassword::OnChallenge(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame)
{
    if (m_Server.IsUnassigned())
        return;
    NetKitRelayedPasswordFrame answer;
    answer.type = NetKitRelayedPasswordFrame::kAnswer;
    // The proxy names the client's address itself.
    answer.client = SystemAddress();
    // The hash also covers the server GUID from the frame. OnAnswer passes the same 0 to its
    // check, so the two calls must change together.
    ComputeHandshakeAnswer(m_ClientPassword.data(), m_ClientPassword.size(), frame.challenge, 0, frame.serverGuid,
                           answer.answer);
    Send(peer, answer);
}

void NetKitRelayedPassword::OnAnswer(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame)
{
    // An answer without an outstanding challenge is dropped, and no result is sent for it.
    const auto issued = m_Challenges.find(frame.client);
    if (issued == m_Challenges.end())
        return;
    // One answer per challenge.
    Challenge challenge = issued->second;
    // The entry goes before the answer is checked, so a wrong answer uses the challenge up too and
    // the next try needs a new proof request. The copy above is needed because erasing invalidates
    // the iterator.
    m_Challenges.erase(issued);
    NetKitRelayedPasswordFrame result;
    result.type = NetKitRelayedPasswordFrame::kResult;
    result.client = frame.client;
    result.accepted = peer.CheckIncomingPasswordAnswer(challenge.bytes, 0, frame.answer);
    if (result.accepted)
        m_Proven.insert(frame.client);
    Send(peer, result);
}

void NetKitRelayedPassword::OnResult(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame)
{
    // An acceptance needs no action on the client's side.
    if (frame.accepted || m_Server.IsUnassigned())
        return;
    // The server refused the answer: the join ends as a refused password.
    const UInt8 notice = kNetIdInvalidPassword;
    peer.InjectPacket(&notice, 1, m_Server);
}
