/*
 * Turns view IDs into text and into a bit-packed form of 16 or 32 bits, and reads that form back.
 * ViewIDCompactBitCount chooses the size, and WriteViewID and ReadViewID share one layout: a
 * long-form bit, a second size bit for long forms, an allocated bit, then the numbers. The field
 * widths follow from the bounds tested, so a changed bound needs new widths in both.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstdio>

std::string ViewIDToString(const NetworkViewID& id)
{
    char text[80];
    if (id.IsSceneID())
        std::snprintf(text, sizeof(text), "SceneID: %lu Level Prefix: %lu", static_cast<unsigned long>(id.m_ID),
                      static_cast<unsigned long>(id.m_LevelPrefix));
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %ld", static_cast<long>(id.m_ID));
    return text;
}

int ViewIDCompactBitCount(const NetworkViewID& id)
{
    if (id.IsSceneID())
    {
        // Scene ID 1023 with prefix 15 still fits: 1 + 1 + 4 + 10 = 16 bits. ID 1024 or prefix 16
        // needs the long form, 2 + 1 + 15 + 14 = 32.
        if (id.m_ID < 1024 && id.m_LevelPrefix < 16)
            return 16;
        if (id.m_ID < kMaxCompactSceneID && id.m_LevelPrefix < kMaxCompactLevelPrefix)
            return 32;
        return 0;
    }
    // Allocated IDs have no prefix, so the number gets those bits: 14 in the short form, 29 in the
    // long.
    if (id.m_ID < 16384)
        return 16;
    if (id.m_ID < kMaxCompactAllocatedID)
        return 32;
    return 0;
}

bool WriteViewID(NetBitStream& stream, const NetworkViewID& id)
{
    const int bits = ViewIDCompactBitCount(id);
    if (bits == 0)
    {
        ErrorString("Network view ID has no compact form and cannot be sent: " + ViewIDToString(id));
        return false;
    }
    const bool longForm = bits == 32;
    stream.WriteBit(longForm);
    if (longForm)
        stream.WriteBit(false);
    if (id.IsSceneID())
    {
        stream.WriteBit(false);
        stream.WriteBitsOf(id.m_LevelPrefix, longForm ? 15 : 4);
        stream.WriteBitsOf(id.m_ID, longForm ? 14 : 10);
    }
    else
    {
        stream.WriteBit(true);
        stream.WriteBitsOf(id.m_ID, longForm ? 29 : 14);
    }
    return true;
}

bool ReadViewID(NetBitStream& stream, NetworkViewID& id)
{
    id = NetworkViewID();
    const size_t start = stream.GetReadOffset();
    // Puts the read position back as well, so after a failure the stream stands where the caller
    // had it.
    auto fail = [&]()
    {
        id = NetworkViewID();
        stream.SetReadOffset(start);
        return false;
    };
    if (stream.GetNumberOfUnreadBits() < 16)
        return fail();
    bool longForm = false;
    stream.ReadBit(longForm);
    int form = 16;
    if (longForm)
    {
        bool wide = false;
        if (!stream.ReadBit(wide))
            return fail();
        form = wide ? 64 : 32;
        // Both size bits are already read, so a 32-bit form needs 30 more.
        if (stream.GetNumberOfUnreadBits() < static_cast<size_t>(form - 2))
            return fail();
    }
    bool allocated = false;
    if (!stream.ReadBit(allocated))
        return fail();
    NetworkViewID read;
    read.m_Type = allocated ? NetworkViewID::kAllocatedID : NetworkViewID::kSceneID;
    if (form == 64)
    {
        id = read;
        return true;
    }
    const bool ok = allocated ? stream.ReadBitsOf(read.m_ID, form == 32 ? 29 : 14)
                              : stream.ReadBitsOf(read.m_LevelPrefix, form == 32 ? 15 : 4) &&
                                    stream.ReadBitsOf(read.m_ID, form == 32 ? 14 : 10);
    if (!ok)
        return fail();
    id = read;
    return true;
}
