#pragma once

// Moves values between the program and a bit stream with one sequence of
// calls for both directions. Given a new-state vector, it delta-compresses
// against the stored state (what the receiver already holds): an unchanged
// value costs one 0 bit. States hold the values in call order as raw native
// bytes without alignment. Once a read comes up short, nothing more is taken
// from the stream: the remaining values keep their stored values (or 0).

#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <vector>

class NetBitStream;
struct Vector3f;
struct Quaternionf;

// Largest differences not worth sending.
constexpr float kPositionMaxDelta = 0.00001F; // positions, velocities, scales
constexpr float kRotationMaxDelta = 0.0001F;
constexpr float kAnimationMaxDelta = 0.01F; // animation weights and times
constexpr float kRemoteCallMaxDelta = 0.0F;

class StatePacker
{
public:
    StatePacker(NetBitStream& stream, std::vector<UInt8>* newState, const UInt8* storedState, size_t storedSize,
                bool reading);

    void Serialize(bool& value);
    void Serialize(char& value);
    void Serialize(SInt32& value);
    void Serialize(float& value, float maxDelta);
    void Serialize(Vector3f& value, float maxDelta);
    void Serialize(Quaternionf& value, float maxDelta);
    void Serialize(NetworkViewID& value);
    // byteCount bytes at data, written whole (with delta compression behind
    // a 1 flag bit); a reader given a 0 flag gets the stored bytes.
    void Serialize(UInt8* data, size_t byteCount);

    bool IsReading() const { return m_Reading; }
    bool HasChanged() const { return m_Changed; }
    bool IsReadOk() const { return m_ReadOk; }
    // False once a value could not be written (a view ID without a compact
    // form); the message must not be sent.
    bool IsWriteOk() const { return m_WriteOk; }
    bool IsDeltaCompressed() const { return m_NewState != nullptr; }

private:
    void ReadStored(void* value, size_t size);
    void SkipStored(size_t size);
    void AppendNew(const void* value, size_t size);
    template <class T, class Changed, class Write, class Read>
    void SerializeValue(T& value, Changed changed, Write write, Read read);

    NetBitStream& m_Stream;
    size_t m_StoredReadPosition = 0;
    const UInt8* m_StoredState;
    size_t m_StoredSize;
    std::vector<UInt8>* m_NewState;
    size_t m_NewStateLength = 0;
    bool m_Changed = false;
    bool m_Reading;
    bool m_ReadOk = true;
    bool m_WriteOk = true;
};
