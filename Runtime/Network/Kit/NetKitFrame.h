#pragma once

// The kit's own frames: what peers say to each other on the kit's channel
// (the handshake, refusals, plug-in frames) and the unconnected datagrams of
// ping and pong that travel beside the transport's own datagrams. Every frame
// is read through the bit stream and checked against its exact size.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <cstddef>
#include <vector>

class NetBitStream;

constexpr size_t kNetChallengeBytes = 32;
constexpr size_t kNetAnswerBytes = 32;

enum NetKitFrameType
{
    // accepting side -> connecting side: challenge, the accepting side's GUID
    kNetFrameChallenge = 1,
    // connecting side -> accepting side: its GUID, the keyed hash
    kNetFrameAnswer = 2,
    kNetFrameAccept = 3,
    // accepting side -> connecting side: the notice (16, 18 or 23)
    kNetFrameRefuse = 4,
    // a plug-in's own frame: plug-in identifier, then its bytes
    kNetFramePlugin = 5,
};

struct NetKitFrame
{
    UInt8 type = 0;
    UInt8 challenge[kNetChallengeBytes] = {};
    NetGUID guid = 0;
    UInt8 answer[kNetAnswerBytes] = {};
    UInt8 notice = 0;
    UInt8 pluginId = 0;
    std::vector<UInt8> pluginBytes;
};

void WriteChallengeFrame(NetBitStream& frame, const UInt8* challenge, NetGUID accepterGuid);
void WriteAnswerFrame(NetBitStream& frame, NetGUID connectorGuid, const UInt8* answer);
void WriteAcceptFrame(NetBitStream& frame);
void WriteRefuseFrame(NetBitStream& frame, UInt8 notice);
void WritePluginFrame(NetBitStream& frame, UInt8 pluginId, const UInt8* bytes, size_t length);
// False for an unknown type, a refusal with another notice, or a size other
// than the type's.
bool ParseKitFrame(const UInt8* data, size_t length, NetKitFrame& frame);

// The handshake's answer: HMAC-SHA-256 under the password bytes of the
// challenge, the connecting side's GUID and the accepting side's GUID (both
// most significant byte first).
void ComputeHandshakeAnswer(const UInt8* password, size_t passwordLength, const UInt8* challenge,
                            NetGUID connectorGuid, NetGUID accepterGuid, UInt8* answer);
// Compares two answers in constant time.
bool HandshakeAnswersEqual(const UInt8* first, const UInt8* second);

// Unconnected datagrams. They start with two 0xFF bytes, which the
// transport's own datagrams never do (its header would name the highest peer
// slot with compression on, and no compressor is installed), then "ONK".
enum NetKitDatagramType
{
    kNetDatagramPing = 1,
    kNetDatagramPong = 2,
    // NAT punch-through: opens the sender's translation towards the target;
    // the token is the attempt's, handed to both sides by the facilitator.
    kNetDatagramPunch = 3,
};

struct NetKitDatagram
{
    UInt8 type = 0;
    // The ping's random token, returned by its pong.
    UInt64 token = 0;
    // The pinging peer's clock when the ping left.
    UInt64 pingTime = 0;
};

enum NetKitDatagramParse
{
    kNetDatagramNotOurs,
    kNetDatagramMalformed,
    kNetDatagramValid,
};

void WriteKitDatagram(NetBitStream& datagram, const NetKitDatagram& content);
NetKitDatagramParse ParseKitDatagram(const UInt8* data, size_t length, NetKitDatagram& content);
