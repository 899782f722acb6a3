#pragma once

// A pair of counters (live blocks, live bytes) kept per thread: each thread
// adds to its own shard with a plain store, so the hot allocation path
// makes no locked read-modify-write for its statistics. A reader sums the
// shards; with no allocation running the sum is exact. Threads past the
// shard count share one more shard through atomic adds.
//
// A shard belongs to one thread at a time; an exiting thread hands its
// shard, values and all, to the next thread that claims it, so nothing it
// counted is lost.

#include <atomic>
#include <cstdint>

class ShardedCounters
{
public:
    static const int kShards = 64;

    ShardedCounters();
    ~ShardedCounters();
    ShardedCounters(const ShardedCounters&) = delete;
    ShardedCounters& operator=(const ShardedCounters&) = delete;

    void Add(int64_t count, int64_t bytes)
    {
        int s = CurrentShard();
        Shard& shard = m_Shards[s];
        if (s < kShards)
        {
            shard.count.store(shard.count.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
            shard.bytes.store(shard.bytes.load(std::memory_order_relaxed) + bytes, std::memory_order_relaxed);
        }
        else
        {
            shard.count.fetch_add(count, std::memory_order_relaxed);
            shard.bytes.fetch_add(bytes, std::memory_order_relaxed);
        }
    }
    int64_t Count() const;
    int64_t Bytes() const;

    // At thread exit: gives the thread's shard back; what the thread still
    // counts afterwards goes to the shared shard.
    static void ReleaseCurrentThread(int shard);

private:
    struct alignas(64) Shard
    {
        std::atomic<int64_t> count;
        std::atomic<int64_t> bytes;
    };

    static int CurrentShard()
    {
        int s = t_Shard;
        return s >= 0 ? s : ClaimShard();
    }
    static int ClaimShard();

    static thread_local int t_Shard;
    Shard* m_Shards; // kShards + 1, the last one shared
};
