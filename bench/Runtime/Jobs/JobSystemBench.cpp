// Baselines in the same binary: TBB's task_group and parallel_for for the
// job system, a mutex-and-condition-variable queue for the stream buffer.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "platform/ios/DeviceInfo.h"

namespace
{
// Doubles as the item count reported per iteration, so the four empty-job benchmarks can be
// compared as jobs per second.
constexpr int kEmptyJobs = 1000;
constexpr int kItems = 1000000;

// Both pools get the same number of threads: the job system's workers plus
// the waiting thread, which runs jobs too. The processor count is the
// number of cores the process may run on (TBB's default too), so that a
// run pinned with taskset does not put eight threads on four cores.
int AllowedCores()
{
    // Zero stands for a failed query, and Pools then leaves the processor count as it was.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

// Owns both schedulers for the life of the process. The processor count has to be set before
// CreateJobQueue, and the TBB limit after it, because the limit is taken from the worker count.
// With three workers, threads is 4.
struct Pools
{
    Pools()
    {
        if (int cores = AllowedCores(); cores > 0)
            SetProcessorCountOverride(cores);
        CreateJobQueue();
        threads = int(GetJobWorkerCount()) + 1;
        // A global_control holds its limit only while the object exists, so it is kept until the
        // destructor.
        tbbLimit = new tbb::global_control(tbb::global_control::max_allowed_parallelism, size_t(threads));
    }
    ~Pools()
    {
        delete tbbLimit;
        DestroyJobQueue();
    }
    int threads;
    tbb::global_control* tbbLimit;
};

// The first call builds the pools and later calls return the same ones. Benchmarks call it ahead
// of their timed loop, which keeps thread start-up out of the figures.
Pools& GetPools()
{
    static Pools pools;
    return pools;
}

void EmptyIndexed(void*, unsigned) {}
void EmptyJob(void*) {}

void BM_Jobs_EmptyForEach(benchmark::State& state)
{
    GetPools();
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleJobForEach(fence, EmptyIndexed, nullptr, kEmptyJobs);
        SyncJobFence(fence);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptyForEach)->UseRealTime();

void BM_Jobs_EmptySingleJobs(benchmark::State& state)
{
    GetPools();
    std::vector<JobFence> fences(kEmptyJobs);
    for (auto _ : state)
    {
        // All jobs are scheduled before the first sync; syncing in this loop would make them run
        // one after another. Each fence has been synced by the time the next iteration reuses it.
        for (auto& f : fences)
            ScheduleJob(f, EmptyJob, nullptr);
        for (auto& f : fences)
            SyncJobFence(f);
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_Jobs_EmptySingleJobs)->UseRealTime();

void BM_TBB_EmptyTasks(benchmark::State& state)
{
    GetPools();
    for (auto _ : state)
    {
        tbb::task_group group;
        for (int i = 0; i < kEmptyJobs; ++i)
            group.run([] {});
        // A task_group must be waited on before it is destroyed, and it is destroyed at the end of
        // each iteration.
        group.wait();
    }
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TBB_EmptyTasks)->UseRealTime();

void BM_TBB_EmptyParallelFor(benchmark::State& state)
{
    GetPools();
    // A grain of 1 permits splitting down to single indices, but TBB's default partitioner may
    // hand a body call a longer range. The item count is therefore indices covered, not body
    // calls.
    for (auto _ : state)
        tbb::parallel_for(tbb::blocked_range<int>(0, kEmptyJobs, 1), [](const tbb::blocked_range<int>&) {});
    state.SetItemsProcessed(state.iterations() * kEmptyJobs);
}
BENCHMARK(BM_TBB_EmptyParallelFor)->UseRealTime();

// Work updates the values in place, so each pass starts from the last one's results. From 1.5 they
// settle near 1.37, which keeps the square root's input positive however many iterations run.
struct ForData
{
    std::vector<float> values;
    // RangeJob finds its range by job index, so at most 16 jobs can share this array.
    BlockRange ranges[16];
    ForData() : values(kItems, 1.5f) {}
};

inline void Work(float* v, int begin, int end)
{
    for (int i = begin; i < end; ++i)
        v[i] = std::sqrt(v[i] * 1.0001f + 0.5f);
}

void RangeJob(void* p, unsigned index)
{
    ForData* d = static_cast<ForData*>(p);
    const BlockRange& r = d->ranges[index];
    Work(d->values.data(), r.startIndex, r.startIndex + r.rangeSize);
}

void BM_Jobs_ParallelFor(benchmark::State& state)
{
    GetPools();
    ForData data;
    for (auto _ : state)
    {
        // Splitting is done inside the timed loop so that its cost counts, as it does within
        // parallel_for.
        int jobs = CalculateJobCount(kItems, 4096);
        int n = ConfigureBlockRanges(data.ranges, kItems, jobs);
        JobFence fence;
        ScheduleJobForEach(fence, RangeJob, &data, n);
        SyncJobFence(fence);
    }
    benchmark::DoNotOptimize(data.values[12345]);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Jobs_ParallelFor)->UseRealTime();

void BM_TBB_ParallelFor(benchmark::State& state)
{
    GetPools();
    ForData data;
    float* v = data.values.data();
    for (auto _ : state)
        tbb::parallel_for(tbb::blocked_range<int>(0, kItems),
                          [v](const tbb::blocked_range<int>& r) { Work(v, r.begin(), r.end()); });
    benchmark::DoNotOptimize(data.values[12345]);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_TBB_ParallelFor)->UseRealTime();

void BM_Serial_For(benchmark::State& state)
{
    ForData data;
    for (auto _ : state)
        Work(data.values.data(), 0, kItems);
    benchmark::DoNotOptimize(data.values[12345]);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_Serial_For)->UseRealTime();

// ---- stream buffer ----

constexpr size_t kStreamBytes = 64u << 20;
// The stream is 64 times this size, so the writer cannot finish before the reader has started to
// free space.
constexpr uint32_t kRingBytes = 1u << 20;

void BM_StreamBuffer_TwoThreads(benchmark::State& state)
{
    const uint32_t chunk = uint32_t(state.range(0));
    std::vector<char> source(chunk, 'x'), sink(chunk);
    for (auto _ : state)
    {
        StreamBuffer s;
        s.Create(StreamBuffer::kModeThreaded, kRingBytes);
        // The thread uses s, source and sink's loop-mates by reference, so it has to be joined
        // before the iteration ends and s is destroyed. Both sides step by the same chunk and so
        // agree on the number of calls: 262144 for 256 bytes.
        std::thread writer([&] {
            for (size_t done = 0; done < kStreamBytes; done += chunk)
                s.WriteData(source.data(), chunk, 4, chunk);
            s.WriteSubmitData();
        });
        for (size_t done = 0; done < kStreamBytes; done += chunk)
        {
            s.ReadData(sink.data(), chunk, 4, chunk);
            s.ReadReleaseData();
        }
        writer.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_StreamBuffer_TwoThreads)->Arg(256)->Arg(4096)->Arg(65536)->UseRealTime();

// A bounded queue of byte blocks under one mutex, as much room as the ring.
class LockedQueue
{
public:
    explicit LockedQueue(size_t capacityBytes) : m_Capacity(capacityBytes) {}
    // Blocks until the data fits. With 65536-byte chunks and a 1 MiB capacity, 16 blocks fit and
    // the 17th Push waits. A block larger than the capacity would wait forever.
    void Push(const char* data, size_t n)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_NotFull.wait(lock, [&] { return m_Bytes + n <= m_Capacity; });
        m_Blocks.emplace_back(data, data + n);
        m_Bytes += n;
        m_NotEmpty.notify_one();
    }
    // Takes exactly one block, whatever its size, so n must not exceed the length pushed. The
    // benchmark uses one chunk size at both ends.
    void Pop(char* out, size_t n)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        m_NotEmpty.wait(lock, [&] { return !m_Blocks.empty(); });
        std::memcpy(out, m_Blocks.front().data(), n);
        m_Bytes -= m_Blocks.front().size();
        m_Blocks.pop_front();
        m_NotFull.notify_one();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_NotFull, m_NotEmpty;
    std::deque<std::vector<char>> m_Blocks;
    // Sum of the sizes of the queued blocks, changed only with m_Lock held.
    size_t m_Bytes = 0;
    size_t m_Capacity;
};

void BM_LockedQueue_TwoThreads(benchmark::State& state)
{
    const size_t chunk = size_t(state.range(0));
    std::vector<char> source(chunk, 'x'), sink(chunk);
    for (auto _ : state)
    {
        LockedQueue q(kRingBytes);
        std::thread writer([&] {
            for (size_t done = 0; done < kStreamBytes; done += chunk)
                q.Push(source.data(), chunk);
        });
        for (size_t done = 0; done < kStreamBytes; done += chunk)
            q.Pop(sink.data(), chunk);
        writer.join();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}
BENCHMARK(BM_LockedQueue_TwoThreads)->Arg(256)->Arg(4096)->Arg(65536)->UseRealTime();
} // namespace
