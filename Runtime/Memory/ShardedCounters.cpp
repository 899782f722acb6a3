#include "Runtime/Memory/ShardedCounters.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "Runtime/Memory/LowLevelAllocator.h"

thread_local int ShardedCounters::t_Shard = -1;

namespace
{
// Shard indices are per thread and shared by every ShardedCounters.
std::atomic<uint64_t> g_ShardsInUse{0};

struct ShardRelease
{
    int shard = -1;
    ~ShardRelease();
};
thread_local ShardRelease t_Release;
} // namespace

int ShardedCounters::ClaimShard()
{
    uint64_t used = g_ShardsInUse.load(std::memory_order_relaxed);
    for (;;)
    {
        if (~used == 0)
        {
            t_Shard = kShards;
            return kShards;
        }
        int free = __builtin_ctzll(~used);
        // Acquire: the previous owner's last stores to the shard are seen.
        if (g_ShardsInUse.compare_exchange_weak(used, used | (uint64_t(1) << free), std::memory_order_acquire,
                                                std::memory_order_relaxed))
        {
            t_Shard = free;
            t_Release.shard = free;
            return free;
        }
    }
}

ShardRelease::~ShardRelease()
{
    if (shard < 0)
        return;
    // What the thread frees from here on goes to the shared shard.
    ShardedCounters::ReleaseCurrentThread(shard);
}

void ShardedCounters::ReleaseCurrentThread(int shard)
{
    t_Shard = kShards;
    // Release: the next owner sees every store this thread made.
    g_ShardsInUse.fetch_and(~(uint64_t(1) << shard), std::memory_order_release);
}

ShardedCounters::ShardedCounters()
{
    m_Shards = static_cast<Shard*>(PlatformAlignedMalloc(sizeof(Shard) * (kShards + 1), alignof(Shard)));
    if (m_Shards == nullptr)
    {
        // Only at set-up, before anything could be served.
        std::fputs("Memory manager: no memory for allocator statistics\n", stderr);
        std::abort();
    }
    for (int i = 0; i <= kShards; ++i)
        {
            new (&m_Shards[i].count) std::atomic<int64_t>(0);
            new (&m_Shards[i].bytes) std::atomic<int64_t>(0);
        }
}

ShardedCounters::~ShardedCounters()
{
    PlatformFree(m_Shards);
}

int64_t ShardedCounters::Count() const
{
    int64_t n = 0;
    for (int i = 0; i <= kShards; ++i)
        n += m_Shards[i].count.load(std::memory_order_relaxed);
    return n;
}

int64_t ShardedCounters::Bytes() const
{
    int64_t n = 0;
    for (int i = 0; i <= kShards; ++i)
        n += m_Shards[i].bytes.load(std::memory_order_relaxed);
    return n;
}
