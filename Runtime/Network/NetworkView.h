#pragma once

// Makes a game object known to the network: carries its view ID, names the
// observed component whose state is synchronised and the synchronisation
// mode, and keeps per-player bookkeeping of scope and of the full state each
// player has received (indexed by the players' init slots).

#include "Runtime/BaseClasses/DynamicBitSet.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Network/Kit/NetKitTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/SerializeUtility.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/LinkedList.h"

#include <vector>

class NetBitStream;
class StatePacker;

// What a receiver learns about a state or a call beside its values.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int sender = -1;
    NetworkViewID viewID;
};

enum StateSyncMode
{
    kStateSyncOff = 0,
    kStateSyncReliableDeltaCompressed = 1,
    kStateSyncUnreliable = 2,
};

// Packs or applies the state of a script observed by a view; null until the
// scripting side installs it (a script then has no state to send).
typedef void (*NetworkViewScriptSerializer)(Orvex::Component& script, StatePacker& packer,
                                            const NetworkMessageInfo& info);
extern NetworkViewScriptSerializer gNetworkViewScriptSerializer;

class NetworkView : public Behaviour
{
    DECLARE_OBJECT_CLASS(NetworkView, Behaviour, kClassIDNetworkView, false)
    DECLARE_OBJECT_SERIALIZE()

public:
    typedef ListNode<NetworkView> ViewNode;

    NetworkView(MemLabel label, ObjectCreationMode mode);
    ~NetworkView() override;

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    void Update() override {}

    const NetworkViewID& GetViewID() const { return m_ViewID; }
    // Refused (logged, old ID kept) for an ID without a compact form.
    bool SetViewID(const NetworkViewID& viewID);
    void SetupSceneViewID();

    int GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int mode);
    Orvex::Component* GetObserved() const;
    void SetObserved(Orvex::Component* observed);
    int GetGroup() const { return int(m_Group & 0xFF); }
    void SetGroup(int group) { m_Group = UInt32(group); }
    const SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    void SetScope(size_t slot, bool inScope);
    bool IsInScope(size_t slot);
    void SetInitialState(size_t slot, bool value);
    bool HasInitialState(size_t slot) const;
    void ClearInitialState();
    const DynamicBitSet& GetScopeBits() const { return m_Scope; }
    const DynamicBitSet& GetInitialStateBits() const { return m_InitialStateSent; }
    bool HasReceivedInitialState() const { return m_ReceivedInitialState; }
    const std::vector<UInt8>& GetLastSentState() const { return m_LastSentState; }
    const std::vector<UInt8>& GetLastReceivedState() const { return m_LastReceivedState; }

    // Sends the state to the players chosen by address and broadcast.
    void SendState(const SystemAddress& address, bool broadcast);
    // Writes a state message into stream; answers whether the state changed.
    bool PackState(NetBitStream& stream, std::vector<UInt8>* newState, const std::vector<UInt8>* storedState,
                   int identifier);
    // Applies a state message read up to its state part.
    void UnpackState(NetBitStream& stream, const NetworkMessageInfo& info, int identifier);

    ViewNode& GetListNode() { return m_Node; }
    ViewNode& GetAllViewsNode() { return m_AllNode; }

    static void RegisterClass();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // false: the observed class has no serializer (or there is none).
    bool SerializeObserved(StatePacker& packer, const NetworkMessageInfo& info, bool& supported);
    bool SendTo(const SystemAddress& address, bool relayed, const NetBitStream& message, int reliability,
                const char* relayedError, const char* relayedLog, const char* directError);

    NetworkViewID m_ViewID;
    PPtr<Orvex::Component> m_Observed;
    SystemAddress m_OwnerAddress = SystemAddress(0, 0);
    UInt32 m_Group = 0;
    int m_StateSynchronization = kStateSyncReliableDeltaCompressed;
    std::vector<UInt8> m_LastSentState;
    std::vector<UInt8> m_LastReceivedState;
    DynamicBitSet m_InitialStateSent;
    DynamicBitSet m_Scope;
    ViewNode m_Node;
    ViewNode m_AllNode;
    bool m_ReceivedInitialState = false;
};

template <class TransferFunction> void NetworkView::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    transfer.Transfer(m_Observed, "m_Observed");
    transfer.Transfer(m_ViewID, "m_ViewID", kNotEditableMask);
}
