/*
 * Stores a string in a bit stream as a byte count followed by the raw bytes, and reads it back.
 * The reader checks the count before it allocates, and each failure puts the read offset back
 * where it began.
 */
#include "Runtime/Network/Kit/NetKitCompressedString.h"

#include "Runtime/Network/Kit/NetBitStream.h"

void WriteCompressedString(NetBitStream& stream, const std::string& text)
{
    size_t count = text.size();
    // Runs at least once, so an empty string still writes one zero byte. A count of 300 becomes
    // 0xAC, 0x02.
    do
    {
        UInt8 group = static_cast<UInt8>(count & 0x7F);
        count >>= 7;
        if (count != 0)
            group |= 0x80;
        stream.Write8(group);
    } while (count != 0);
    stream.WriteBytes(text.data(), text.size());
}

bool ReadCompressedString(NetBitStream& stream, size_t maxCharacters, std::string& text)
{
    const size_t start = stream.GetReadOffset();
    size_t count = 0;
    int shift = 0;
    for (;;)
    {
        UInt8 group = 0;
        // A shift of 28 is the fifth group; a sixth is refused.
        if (shift > 28 || !stream.Read8(group))
        {
            stream.SetReadOffset(start);
            return false;
        }
        count |= static_cast<size_t>(group & 0x7F) << shift;
        shift += 7;
        if ((group & 0x80) == 0)
            break;
    }
    // A UTF-8 character takes at most 4 bytes.
    if (count > maxCharacters * 4 || count > stream.GetNumberOfUnreadBits() / 8)
    {
        stream.SetReadOffset(start);
        return false;
    }
    std::string read(count, '\0');
    stream.ReadBytes(read.data(), count);
    size_t characters = 0;
    // Continuation bytes (10xxxxxx) are skipped, so this counts characters.
    for (unsigned char byte : read)
        if ((byte & 0xC0) != 0x80)
            ++characters;
    if (characters > maxCharacters)
    {
        stream.SetReadOffset(start);
        return false;
    }
    text = std::move(read);
    return true;
}
