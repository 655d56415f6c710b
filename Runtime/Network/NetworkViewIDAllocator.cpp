/*
 * Gives out batches of allocated view IDs, takes in batches received, and finds the player an ID
 * belongs to. Batch n starts at n times the batch size, so dividing an ID by the size gives its
 * batch and no single ID needs a record. Reset has to set a batch size first: while it is 0,
 * batches are refused.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>

void NetworkViewIDAllocator::Reset(UInt32 batchSize, UInt32 minimumViewIDs, int serverPlayerID, int ownPlayerID)
{
    m_BatchSize = batchSize;
    m_MinimumViewIDs = minimumViewIDs;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_FreeRanges.clear();
    m_PendingBatchRequests = 0;
}

bool NetworkViewIDAllocator::BatchHasCompactForm(UInt64 batchIndex) const
{
    if (m_BatchSize == 0)
        return false;
    // Testing the last ID covers the whole batch: at size 100, batch 2 ends at 299. The 64-bit
    // product keeps a large index from wrapping to a small ID.
    const UInt64 lastID = batchIndex * m_BatchSize + m_BatchSize - 1;
    return lastID < kMaxCompactAllocatedID;
}

int NetworkViewIDAllocator::AllocateBatch(int playerID)
{
    const UInt64 index = m_BatchOwners.size();
    if (!BatchHasCompactForm(index))
    {
        ErrorString("Cannot allocate view ID batch " + std::to_string(index) + " of size " +
                    std::to_string(m_BatchSize) + ": its IDs cannot be sent.");
        return -1;
    }
    // The position in this list is the batch index, so entries must not be removed or reordered.
    m_BatchOwners.push_back(static_cast<UInt32>(playerID));
    return static_cast<int>(index);
}

bool NetworkViewIDAllocator::FeedBatch(UInt32 batchIndex)
{
    if (!BatchHasCompactForm(batchIndex))
    {
        ErrorString("Refusing view ID batch " + std::to_string(batchIndex) + " of size " + std::to_string(m_BatchSize) +
                    ": its IDs cannot be sent.");
        return false;
    }
    m_ReceivedBatches.push_back(batchIndex);
    // Stores first ID and count: batch 3 of size 100 gives 300 and 100. The check above keeps the
    // product within 32 bits.
    m_FreeRanges.emplace_back(static_cast<UInt32>(static_cast<UInt64>(batchIndex) * m_BatchSize), m_BatchSize);
    return true;
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayerID;
    if (m_BatchSize == 0)
    {
        ErrorString("View ID owner unknown: the batch size is 0 (" + ViewIDToString(id) + ").");
        return -1;
    }
    const UInt64 batch = id.m_ID / m_BatchSize;
    // With no batch received, the owner list answers, and an unknown batch gives -1. Otherwise a
    // received batch is the own player's and any other counts as the server's: at size 100, ID 250
    // is looked up as batch 2.
    if (m_ReceivedBatches.empty())
    {
        if (batch < m_BatchOwners.size())
            return static_cast<int>(m_BatchOwners[batch]);
        return -1;
    }
    if (std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end())
        return m_OwnPlayerID;
    return m_ServerPlayerID;
}
