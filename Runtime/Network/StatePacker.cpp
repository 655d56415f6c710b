/*
 * Packs a sequence of typed values into a bit stream, or unpacks them from it, through the same
 * Serialize calls in the same order on both sides. With a new-state vector, each value is also
 * compared with, and appended to, a byte record of what the receiver holds. A caller's stored
 * state for the next message is the vector built by this one, so layout and call order must match
 * between the two. The typed overloads for scalars and view IDs go through SerializeValue; bool
 * and raw bytes have their own paths. A failed read is sticky and later values fall back to stored
 * ones or zero.
 */
#include "Runtime/Network/StatePacker.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/Kit/NetBitStream.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// A null stored state forces the size to 0, so the read paths need only compare positions with the
// size and then see zeros for each value.
StatePacker::StatePacker(NetBitStream& stream, std::vector<UInt8>* newState, const UInt8* storedState,
                         size_t storedSize, bool reading)
    : m_Stream(stream), m_StoredState(storedState), m_StoredSize(storedState != nullptr ? storedSize : 0),
      m_NewState(newState), m_Reading(reading)
{
}

// A value that runs past the end of the stored state is filled from what is left and padded with
// zeros. With 6 stored bytes, position 4 and size 4, two bytes are copied, two stay 0, and the
// position moves to 8, so later reads give zeros.
void StatePacker::ReadStored(void* value, size_t size)
{
    // The remaining size is found by subtraction after the position check, because position plus
    // size could wrap around.
    if (m_StoredReadPosition < m_StoredSize && size <= m_StoredSize - m_StoredReadPosition)
    {
        std::memcpy(value, m_StoredState + m_StoredReadPosition, size);
        m_StoredReadPosition += size;
        return;
    }
    std::memset(value, 0, size);
    if (m_StoredReadPosition < m_StoredSize)
        std::memcpy(value, m_StoredState + m_StoredReadPosition, m_StoredSize - m_StoredReadPosition);
    SkipStored(size);
}

void StatePacker::SkipStored(size_t size)
{
    // Saturates: a stored length from the wire may be anything.
    m_StoredReadPosition = m_StoredReadPosition + size < m_StoredReadPosition ? SIZE_MAX : m_StoredReadPosition + size;
}

// Does nothing without a new-state vector, so callers may append without testing for delta
// compression. The memcpy keeps the record free of alignment needs.
void StatePacker::AppendNew(const void* value, size_t size)
{
    if (m_NewState == nullptr)
        return;
    const size_t end = m_NewState->size();
    m_NewState->resize(end + size);
    std::memcpy(m_NewState->data() + end, value, size);
    m_NewStateLength += size;
}

// The write callable returns false when nothing usable went out, the read callable when the stream
// ran short. Both directions consume sizeof(T) stored bytes and append as many, so the two sides'
// records stay in step.
template <class T, class Changed, class Write, class Read>
void StatePacker::SerializeValue(T& value, Changed changed, Write write, Read read)
{
    const bool delta = IsDeltaCompressed();
    if (!m_Reading)
    {
        if (!delta)
        {
            if (write(value))
                m_Changed = true;
            return;
        }
        // Value-initialized and then filled by ReadStored, so a first message without a stored
        // state is compared with zero: an SInt32 of 0 then costs one bit, a 5 costs the flag and
        // 32 bits.
        T stored{};
        ReadStored(&stored, sizeof(T));
        if (changed(value, stored))
        {
            m_Stream.WriteBit(true);
            if (!write(value))
                return;
            AppendNew(&value, sizeof(T));
            m_Changed = true;
        }
        else
        {
            m_Stream.WriteBit(false);
            // The stored value is appended, not the current one, since that is what the receiver
            // still has. Otherwise slow drift would never be sent: with a limit of 0.01, 1.000 to
            // 1.006 is held back, and 1.012 is then compared with 1.000 and sent.
            AppendNew(&stored, sizeof(T));
        }
        return;
    }
    if (!delta)
    {
        T read_value{};
        if (!m_ReadOk || !read(read_value))
        {
            m_ReadOk = false;
            value = T{};
            return;
        }
        value = read_value;
        return;
    }
    T stored{};
    ReadStored(&stored, sizeof(T));
    // The stored value is set first, so a 0 flag, a missing flag and a short read all leave it in
    // place.
    value = stored;
    bool flag = false;
    if (!m_ReadOk || !m_Stream.ReadBit(flag))
        m_ReadOk = false;
    else if (flag)
    {
        T read_value{};
        if (read(read_value))
            value = read_value;
        else
            m_ReadOk = false;
    }
    AppendNew(&value, sizeof(T));
}

// No change flag is used here, as it would cost as much as the value itself. The bit is the value
// in both modes, and the stored byte serves only change detection and a failed read.
void StatePacker::Serialize(bool& value)
{
    const bool delta = IsDeltaCompressed();
    UInt8 stored = 0;
    if (delta)
        ReadStored(&stored, 1);
    if (!m_Reading)
    {
        m_Stream.WriteBit(value);
        if (!delta || (stored != 0) != value)
            m_Changed = true;
        const UInt8 byte = value ? 1 : 0;
        AppendNew(&byte, 1);
        return;
    }
    bool bit = false;
    if (m_ReadOk && m_Stream.ReadBit(bit))
        value = bit;
    else
    {
        m_ReadOk = false;
        value = stored != 0;
    }
    const UInt8 byte = value ? 1 : 0;
    AppendNew(&byte, 1);
}

void StatePacker::Serialize(char& value)
{
    SerializeValue(
        value, [](char a, char b) { return a != b; },
        [this](char v)
        {
            m_Stream.Write8(static_cast<UInt8>(v));
            return true;
        },
        [this](char& v)
        {
            UInt8 byte = 0;
            if (!m_Stream.Read8(byte))
                return false;
            v = static_cast<char>(byte);
            return true;
        });
}

void StatePacker::Serialize(SInt32& value)
{
    SerializeValue(
        value, [](SInt32 a, SInt32 b) { return a != b; },
        [this](SInt32 v)
        {
            m_Stream.Write32(static_cast<UInt32>(v));
            return true;
        },
        [this](SInt32& v)
        {
            UInt32 word = 0;
            if (!m_Stream.Read32(word))
                return false;
            v = static_cast<SInt32>(word);
            return true;
        });
}

// The negated comparison counts NaN as changed. It also makes a limit of 0 send each value, even
// an equal one, because 0 < 0 is false.
void StatePacker::Serialize(float& value, float maxDelta)
{
    SerializeValue(
        value, [maxDelta](float a, float b) { return !(std::fabs(a - b) < maxDelta); },
        [this](float v)
        {
            m_Stream.WriteFloat(v);
            return true;
        },
        [this](float& v) { return m_Stream.ReadFloat(v); });
}

// Each component is compared and flagged alone, so a move along x costs 1 + 32 + 1 + 1 bits with
// delta compression.
void StatePacker::Serialize(Vector3f& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
}

void StatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

void StatePacker::Serialize(NetworkViewID& value)
{
    static_assert(sizeof(NetworkViewID) == 12, "a view ID is stored as its three words");
    if (!m_Reading && ViewIDCompactBitCount(value) == 0)
    {
        // Checked before any flag bit goes out, so the stream stays whole.
        bool unchanged = false;
        if (IsDeltaCompressed())
        {
            NetworkViewID stored;
            const size_t position = m_StoredReadPosition;
            ReadStored(&stored, sizeof(stored));
            // The position is put back because SerializeValue reads the same stored ID again. An
            // unchanged ID passes on, as it needs only a 0 bit.
            m_StoredReadPosition = position;
            unchanged = stored == value;
        }
        if (!unchanged)
        {
            ErrorString("State not sent: " + ViewIDToString(value) + " has no compact form.");
            m_WriteOk = false;
            return;
        }
    }
    SerializeValue(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a != b; },
        [this](const NetworkViewID& v) { return WriteViewID(m_Stream, v); },
        [this](NetworkViewID& v) { return ReadViewID(m_Stream, v); });
}

// A record is a 4-byte length followed by the bytes, so a block may change size between messages
// and the stored one can still be skipped whole. The writer does no comparison and marks the state
// changed each time.
void StatePacker::Serialize(UInt8* data, size_t byteCount)
{
    const bool delta = IsDeltaCompressed();
    const UInt32 length = static_cast<UInt32>(byteCount);
    if (!m_Reading)
    {
        if (delta)
        {
            UInt32 storedLength = 0;
            ReadStored(&storedLength, 4);
            SkipStored(storedLength);
            m_Stream.WriteBit(true);
            AppendNew(&length, 4);
            AppendNew(data, byteCount);
        }
        m_Stream.WriteBytes(data, byteCount);
        m_Changed = true;
        return;
    }
    if (!delta)
    {
        if (!m_ReadOk || !m_Stream.ReadBytes(data, byteCount))
        {
            m_ReadOk = false;
            std::memset(data, 0, byteCount);
        }
        return;
    }
    UInt32 storedLength = 0;
    ReadStored(&storedLength, 4);
    // The stored bytes, as many as fit; the rest zero.
    std::memset(data, 0, byteCount);
    const size_t storedStart = m_StoredReadPosition;
    if (storedStart < m_StoredSize)
    {
        // The copy is limited three ways: by the stored length, by what the stored state really
        // contains, and by the caller's buffer. A stored length of 10 with 6 bytes left and room
        // for 4 copies 4.
        const size_t available = std::min<size_t>(storedLength, m_StoredSize - storedStart);
        std::memcpy(data, m_StoredState + storedStart, std::min(available, byteCount));
    }
    // Skips the full stored length, not the number of bytes copied, so the next value starts where
    // the writer's record put it.
    SkipStored(storedLength);
    bool flag = false;
    if (!m_ReadOk || !m_Stream.ReadBit(flag))
        m_ReadOk = false;
    else if (flag && !m_Stream.ReadBytes(data, byteCount))
        m_ReadOk = false;
    AppendNew(&length, 4);
    AppendNew(data, byteCount);
}
