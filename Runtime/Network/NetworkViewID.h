#pragma once

// The name of one network view on every connected system: a scene ID
// (numbered per level, qualified by the level prefix) or an allocated ID
// (taken from a batch the server hands out). All zero is unassigned.

#include "Runtime/Network/Kit/NetKitTypes.h"

#include <string>

class NetBitStream;

struct NetworkViewID
{
    enum Type : UInt32
    {
        kAllocatedID = 0,
        kSceneID = 1,
    };

    UInt32 m_LevelPrefix = 0; // not stored; set when a scene view is loaded
    UInt32 m_ID = 0;
    UInt32 m_Type = kAllocatedID;

    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }

    static NetworkViewID Scene(UInt32 id, UInt32 levelPrefix) { return NetworkViewID{levelPrefix, id, kSceneID}; }
    static NetworkViewID Allocated(UInt32 id) { return NetworkViewID{0, id, kAllocatedID}; }

    bool IsSceneID() const { return m_Type == kSceneID; }
    bool IsUnassigned() const { return m_LevelPrefix == 0 && m_ID == 0 && m_Type == 0; }

    friend bool operator==(const NetworkViewID& a, const NetworkViewID& b)
    {
        return a.m_LevelPrefix == b.m_LevelPrefix && a.m_ID == b.m_ID && a.m_Type == b.m_Type;
    }
    friend bool operator!=(const NetworkViewID& a, const NetworkViewID& b) { return !(a == b); }
};

// Bounds of the compact form: a scene ID below kMaxSceneID with a prefix
// below kMaxLevelPrefix, or an allocated ID below kMaxAllocatedID.
constexpr UInt32 kMaxCompactSceneID = 16384;
constexpr UInt32 kMaxCompactLevelPrefix = 32768;
constexpr UInt32 kMaxCompactAllocatedID = 536870912;

// "SceneID: <id> Level Prefix: <prefix>" or "AllocatedID: <id>".
std::string ViewIDToString(const NetworkViewID& id);

// Bits the compact form of id takes (16 or 32), or 0 when it has none.
int ViewIDCompactBitCount(const NetworkViewID& id);

// Writes the compact form. An ID without one writes nothing, logs and
// answers false: the message it belonged to must not be sent.
bool WriteViewID(NetBitStream& stream, const NetworkViewID& id);

// Reads a compact form. A failed read leaves id unassigned.
bool ReadViewID(NetBitStream& stream, NetworkViewID& id);
