#pragma once

// View-id batches: the server's owner table (batch number -> player id)
// and a client's own batches with their free ranges. Batch b covers ids
// b * size .. b * size + size - 1.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Networking/NetworkViewID.h"

class NetworkViewIDAllocator
{
public:
    void Initialize(uint32_t batchSize, int32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer);
    // Server: appends the owner and answers the new batch number.
    uint32_t AllocateBatch(int32_t playerID);
    // Client: a batch handed over by the server.
    void AddBatch(uint32_t batch);
    // Scene ids belong to the server; allocated ids to their batch's owner.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    int32_t GetMinimumAvailable() const { return m_MinimumAvailable; }
    int32_t GetServerPlayer() const { return m_ServerPlayer; }
    int32_t GetOwnPlayer() const { return m_OwnPlayer; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<std::pair<uint32_t, uint32_t>>& GetFreeRanges() const { return m_FreeRanges; }
    int32_t pendingBatchRequests = 0;

private:
    std::vector<int32_t> m_Owners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<std::pair<uint32_t, uint32_t>> m_FreeRanges;
    uint32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_OwnPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
