#pragma once

#include "Runtime/BaseClasses/BaseTypes.h"
#include "Runtime/Filters/Mesh/PackedFloatVector.h"
#include "Runtime/Filters/Mesh/PackedIntVector.h"
#include "Runtime/Filters/Mesh/PackedQuatVector.h"

#include <string>

struct QuaternionCurve;

// The stored form of one rotation curve of a compressed clip: key times in
// hundredths of a second, delta-coded; each key's rotation in 32 bits; every
// slope at 6 bits over the common range of all slopes. Only reading and
// writing a clip use it; nothing evaluates it.
struct CompressedAnimationCurve
{
    // Fills this record from curve. Keys before time 0 are shifted so that
    // the earliest starts at 0.
    void CompressQuatCurve(const QuaternionCurve& curve);
    // Rebuilds curve's keys, both infinity modes and its path. A damaged
    // record (see IsConsistent) is not read: curve gets its path, no keys and
    // the default modes, and the answer is false.
    bool DecompressQuatCurve(QuaternionCurve& curve) const;
    // Whether the packed vectors can be read: widths of at most 32 bits,
    // data arrays that hold their items, "m_Times" and "m_Values" of one
    // count n, and 4n or 8n slopes.
    bool IsConsistent() const;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Path, "m_Path");
        transfer.Transfer(m_Times, "m_Times");
        transfer.Transfer(m_Values, "m_Values");
        transfer.Transfer(m_Slopes, "m_Slopes");
        transfer.Transfer(m_PreInfinity, "m_PreInfinity");
        transfer.Transfer(m_PostInfinity, "m_PostInfinity");
    }
    static const char* GetTypeString() { return "CompressedAnimationCurve"; }

    PackedIntVector m_Times;
    PackedQuatVector m_Values;
    PackedFloatVector m_Slopes;
    SInt32 m_PreInfinity = 0;
    SInt32 m_PostInfinity = 0;
    std::string m_Path;
};
