/*
 * Tracks which player owns each batch of view ids. A batch number is an index into the owner
 * table, so entries are only appended, and Initialize must set the batch size before batches are
 * added or looked up.
 */
#include "Runtime/Networking/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Initialize(uint32_t batchSize, int32_t minimumAvailable, int32_t serverPlayer,
                                        int32_t ownPlayer)
{
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_Owners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    pendingBatchRequests = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int32_t playerID)
{
    m_Owners.push_back(playerID);
    return uint32_t(m_Owners.size() - 1);
}

void NetworkViewIDAllocator::AddBatch(uint32_t batch)
{
    m_OwnBatches.push_back(batch);
    // With size 50, batch 3 adds the range starting at 150.
    m_FreeRanges.emplace_back(batch * m_BatchSize, m_BatchSize);
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kScene)
        return m_ServerPlayer;
    uint32_t batch = m_BatchSize == 0 ? 0 : viewID.id / m_BatchSize;
    // Without own batches the owner table decides, giving -1 for an unknown batch; otherwise any
    // batch not our own counts as the server's.
    if (m_OwnBatches.empty())
        return batch < m_Owners.size() ? m_Owners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayer
                                                                                             : m_ServerPlayer;
}
