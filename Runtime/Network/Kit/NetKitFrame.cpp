/*
 * Builds and parses the kit's channel frames and unconnected datagrams, and computes the
 * handshake's keyed answer. Each channel frame opens with a type byte that selects the remaining
 * fields, so every writer must match its case in ParseKitFrame. Both parsers fill a local value
 * and copy it out only on success, which leaves the caller's object untouched after a failure.
 */
#include "Runtime/Network/Kit/NetKitFrame.h"

#include "Runtime/Network/Kit/NetBitStream.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

namespace
{
const UInt8 kDatagramPrefix[5] = {0xFF, 0xFF, 'O', 'N', 'K'};
// Prefix, type, token, time.
constexpr size_t kDatagramBytes = sizeof(kDatagramPrefix) + 1 + 8 + 8;
} // namespace

void WriteChallengeFrame(NetBitStream& frame, const UInt8* challenge, NetGUID accepterGuid)
{
    frame.Write8(kNetFrameChallenge);
    frame.WriteBytes(challenge, kNetChallengeBytes);
    frame.Write64(accepterGuid);
}

void WriteAnswerFrame(NetBitStream& frame, NetGUID connectorGuid, const UInt8* answer)
{
    frame.Write8(kNetFrameAnswer);
    frame.Write64(connectorGuid);
    frame.WriteBytes(answer, kNetAnswerBytes);
}

void WriteAcceptFrame(NetBitStream& frame)
{
    frame.Write8(kNetFrameAccept);
}

void WriteRefuseFrame(NetBitStream& frame, UInt8 notice)
{
    frame.Write8(kNetFrameRefuse);
    frame.Write8(notice);
}

void WritePluginFrame(NetBitStream& frame, UInt8 pluginId, const UInt8* bytes, size_t length)
{
    frame.Write8(kNetFramePlugin);
    frame.Write8(pluginId);
    frame.WriteBytes(bytes, length);
}

bool ParseKitFrame(const UInt8* data, size_t length, NetKitFrame& frame)
{
    NetBitStream stream(data, length);
    NetKitFrame parsed;
    if (!stream.Read8(parsed.type))
        return false;
    switch (parsed.type)
    {
    case kNetFrameChallenge:
        // GUID and byte array stand in the opposite order in an answer frame; each case follows
        // its own writer.
        if (!stream.ReadBytes(parsed.challenge, kNetChallengeBytes) || !stream.Read64(parsed.guid))
            return false;
        break;
    case kNetFrameAnswer:
        if (!stream.Read64(parsed.guid) || !stream.ReadBytes(parsed.answer, kNetAnswerBytes))
            return false;
        break;
    case kNetFrameAccept:
        break;
    case kNetFrameRefuse:
        if (!stream.Read8(parsed.notice))
            return false;
        if (parsed.notice != kNetIdAlreadyConnected && parsed.notice != kNetIdNoFreeIncomingConnections &&
            parsed.notice != kNetIdInvalidPassword)
            return false;
        break;
    case kNetFramePlugin:
        if (!stream.Read8(parsed.pluginId))
            return false;
        // A plug-in frame has no length field: the rest of the input is the payload, possibly
        // none. The size comes from the unread bits, so the read below cannot run short.
        parsed.pluginBytes.resize(stream.GetNumberOfUnreadBits() / 8);
        stream.ReadBytes(parsed.pluginBytes.data(), parsed.pluginBytes.size());
        break;
    default:
        return false;
    }
    // Refuses surplus bytes, so an accept frame must be exactly one byte long.
    if (stream.GetNumberOfUnreadBits() != 0)
        return false;
    frame = std::move(parsed);
    return true;
}

void ComputeHandshakeAnswer(const UInt8* password, size_t passwordLength, const UInt8* challenge,
                            NetGUID connectorGuid, NetGUID accepterGuid, UInt8* answer)
{
    // The hashed message is 48 bytes: 32 of challenge, then two GUIDs of 8. Both sides must feed
    // the GUIDs in this order, by role and not as own and other, or their answers differ.
    NetBitStream message;
    message.WriteBytes(challenge, kNetChallengeBytes);
    message.Write64(connectorGuid);
    message.Write64(accepterGuid);
    static const UInt8 kNoKey = 0;
    unsigned int answerLength = kNetAnswerBytes;
    // An empty password is replaced by a pointer to a real byte with length 0, so HMAC gets a
    // non-null key whose byte is not used.
    HMAC(EVP_sha256(), passwordLength != 0 ? password : &kNoKey, static_cast<int>(passwordLength),
         message.GetData(), message.GetNumberOfBytesUsed(), answer, &answerLength);
}

bool HandshakeAnswersEqual(const UInt8* first, const UInt8* second)
{
    return CRYPTO_memcmp(first, second, kNetAnswerBytes) == 0;
}

void WriteKitDatagram(NetBitStream& datagram, const NetKitDatagram& content)
{
    datagram.WriteBytes(kDatagramPrefix, sizeof(kDatagramPrefix));
    datagram.Write8(content.type);
    datagram.Write64(content.token);
    datagram.Write64(content.pingTime);
}

NetKitDatagramParse ParseKitDatagram(const UInt8* data, size_t length, NetKitDatagram& content)
{
    // The length test comes first so that memcmp stays inside the data. Without the prefix the
    // datagram belongs to someone else; with it, any other defect makes it malformed.
    if (length < sizeof(kDatagramPrefix) || std::memcmp(data, kDatagramPrefix, sizeof(kDatagramPrefix)) != 0)
        return kNetDatagramNotOurs;
    if (length != kDatagramBytes)
        return kNetDatagramMalformed;
    NetBitStream stream(data, length);
    stream.IgnoreBits(sizeof(kDatagramPrefix) * 8);
    NetKitDatagram parsed;
    // These reads go unchecked because the length is already known to be exactly 22 bytes: 5 + 1 +
    // 8 + 8.
    stream.Read8(parsed.type);
    stream.Read64(parsed.token);
    stream.Read64(parsed.pingTime);
    if (parsed.type != kNetDatagramPing && parsed.type != kNetDatagramPong && parsed.type != kNetDatagramPunch)
        return kNetDatagramMalformed;
    content = parsed;
    return kNetDatagramValid;
}
