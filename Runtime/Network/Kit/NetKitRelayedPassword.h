#pragma once

// Proving a server's connect password through a proxy server without
// handing it to the proxy. The server's side issues a challenge for one
// client address to the proxy; the proxy passes it to that client; the
// client answers with a keyed hash of the challenge under its connect
// password; the proxy passes the answer back, naming the client's address;
// the server's side checks it and tells the proxy the result, which the
// proxy passes on to the client when it is a refusal. The password itself
// never travels. All frames are plug-in frames on the kit's channel.
//
// The proxy's side of the exchange (asking for a proof when a client wants
// to join, and passing frames on) is the proxy's own; the frame layout is
// here so that it can speak it.

#include "Runtime/Network/Kit/NetKitFrame.h"
#include "Runtime/Network/Kit/NetKitPlugin.h"
#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

enum
{
    kNetKitRelayedPasswordPluginId = 5,
};

struct NetKitRelayedPasswordFrame
{
    enum Type
    {
        // proxy -> server: the client wants to join (client address)
        kProofRequest = 1,
        // server -> proxy -> client: client address, challenge, server GUID
        kChallenge = 2,
        // client -> proxy -> server: client address (filled in by the
        // proxy), answer
        kAnswer = 3,
        // server -> proxy (-> client on a refusal): client address, accepted
        kResult = 4,
    };
    UInt8 type = kProofRequest;
    SystemAddress client;
    UInt8 challenge[kNetChallengeBytes] = {};
    NetGUID serverGuid = 0;
    UInt8 answer[kNetAnswerBytes] = {};
    bool accepted = false;
};
void WriteNetKitRelayedPasswordFrame(const NetKitRelayedPasswordFrame& frame, std::vector<UInt8>& out);
// False for an unknown type or a size other than the type's.
bool ReadNetKitRelayedPasswordFrame(const UInt8* data, size_t length, NetKitRelayedPasswordFrame& frame);

class NetKitRelayedPassword : public NetKitPlugin
{
public:
    ~NetKitRelayedPassword() override;

    UInt8 GetPluginId() const override { return kNetKitRelayedPasswordPluginId; }
    void OnFrame(NetKitPeer& peer, const SystemAddress& sender, NetGUID guid, const UInt8* data,
                 size_t length) override;

    // Only frames from this address are taken, as the proxy's.
    void SetProxy(const SystemAddress& proxy) { m_Proxy = proxy; }
    // The client's side: the connect password its answers are keyed with,
    // and the server it joins, in whose name a refusal is reported (notice
    // 23). Cleared from memory when replaced.
    void SetClientPassword(const std::string& password, const SystemAddress& server);
    // The server's side: whether the client at this address proved the
    // password; taking the proof uses it up.
    bool IsProven(const SystemAddress& client) const;
    bool TakeProof(const SystemAddress& client);
    // Forgets every challenge, proof and the client's password.
    void Reset();

private:
    void OnProofRequest(NetKitPeer& peer, const SystemAddress& client);
    void OnChallenge(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame);
    void OnAnswer(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame);
    void OnResult(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame);
    void Send(NetKitPeer& peer, const NetKitRelayedPasswordFrame& frame);
    void ForgetClientPassword();

    SystemAddress m_Proxy;
    // Client's side.
    std::vector<UInt8> m_ClientPassword;
    SystemAddress m_Server;
    // Server's side: the challenge issued for each client address, and the
    // addresses whose answer was accepted.
    struct Challenge
    {
        UInt8 bytes[kNetChallengeBytes] = {};
    };
    std::map<SystemAddress, Challenge> m_Challenges;
    std::set<SystemAddress> m_Proven;
};
