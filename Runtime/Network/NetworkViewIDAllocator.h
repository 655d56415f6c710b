#pragma once

// Which player owns which batch of allocated view IDs. The server hands
// batches out (AllocateBatch); a client records the batches it received
// (FeedBatch). Batch b covers IDs b * batch size to b * batch size +
// batch size - 1.

#include "Runtime/Network/NetworkViewID.h"

#include <utility>
#include <vector>

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Reset(50, 100, 0, -1); }

    void Reset(UInt32 batchSize, UInt32 minimumViewIDs, int serverPlayerID, int ownPlayerID);

    // Server: the new batch's index, or -1 when its last ID would have no
    // compact form.
    int AllocateBatch(int playerID);
    // Client: false (nothing recorded) when the batch's last ID would have
    // no compact form.
    bool FeedBatch(UInt32 batchIndex);
    // The owning player, or -1 for an allocated ID no one owns.
    int FindOwner(const NetworkViewID& id) const;

    UInt32 GetBatchSize() const { return m_BatchSize; }
    UInt32 GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    int GetPendingBatchRequests() const { return m_PendingBatchRequests; }
    void SetPendingBatchRequests(int count) { m_PendingBatchRequests = count; }
    int GetOwnPlayerID() const { return m_OwnPlayerID; }
    int GetServerPlayerID() const { return m_ServerPlayerID; }
    const std::vector<UInt32>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<UInt32>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<std::pair<UInt32, UInt32>>& GetFreeRanges() const { return m_FreeRanges; }

private:
    bool BatchHasCompactForm(UInt64 batchIndex) const;

    std::vector<UInt32> m_BatchOwners;
    std::vector<UInt32> m_ReceivedBatches;
    std::vector<std::pair<UInt32, UInt32>> m_FreeRanges;
    UInt32 m_BatchSize = 50;
    UInt32 m_MinimumViewIDs = 100;
    int m_PendingBatchRequests = 0;
    int m_OwnPlayerID = -1;
    int m_ServerPlayerID = 0;
};
