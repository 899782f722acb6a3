/*
 * Runs blocks on worker threads started on demand, taking them in the order they were added.
 * Adding a block either starts a thread or wakes an idle one, and each worker loops taking the
 * block at m_Head. The list, its head and the counters are shared under m_Lock, which is released
 * while a block runs.
 */
#include "platform/ios/OperationQueue.h"

#include <cstddef>

#include "platform/threads/PlatformThread.h"

// A limit of zero or less becomes 1, so added blocks can always get a thread.
NSOperationQueue::NSOperationQueue(std::string name, int maxConcurrentOperationCount)
    : m_Name(std::move(name)), m_Max(maxConcurrentOperationCount > 0 ? maxConcurrentOperationCount : 1)
{
}

NSOperationQueue::~NSOperationQueue()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Set under the lock so that a worker about to sleep cannot miss it. Workers leave only
        // once the list is empty, so waiting blocks still run before the joins return.
        m_Stopping = true;
    }
    m_Wake.notify_all();
    for (std::thread& t : m_Threads)
        t.join();
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Waiting.push_back(std::move(block));
    // A new thread only when every thread is busy and the limit allows one.
    if (m_IdleThreads == 0 && int(m_Threads.size()) < m_Max)
        m_Threads.emplace_back(&NSOperationQueue::Worker, this);
    else
        m_Wake.notify_one();
}

int NSOperationQueue::operationCount()
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // With 5 slots, m_Head at 2 and one block running this gives 3 + 1 = 4.
    return int(m_Waiting.size() - m_Head) + m_Running;
}

void NSOperationQueue::waitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> guard(m_Lock);
    // Must not be called from a block of this queue: that block counts as running, so the wait
    // would never end.
    m_Idle.wait(guard, [this] { return m_Head == m_Waiting.size() && m_Running == 0; });
}

void NSOperationQueue::Worker()
{
    // The name after its reverse-DNS prefix, cut to what threads can carry.
    const size_t dot = m_Name.rfind('.');
    // "com.example.motion" becomes "motion"; a name without a dot is used from its start.
    const std::string name = m_Name.substr(dot == std::string::npos ? 0 : dot + 1, kPlatformThreadNameMax);
    PlatformSetCurrentThreadName(name.c_str());
    std::unique_lock<std::mutex> guard(m_Lock);
    for (;;)
    {
        ++m_IdleThreads;
        m_Wake.wait(guard, [this] { return m_Stopping || m_Head != m_Waiting.size(); });
        --m_IdleThreads;
        if (m_Head == m_Waiting.size())
            return; // stopping
        // Moved out before unlocking, because adding a block may reallocate the list.
        std::function<void()> block = std::move(m_Waiting[m_Head++]);
        // Clearing keeps the capacity. Otherwise slots are dropped once at least 64 have run and
        // they make up half the list, as at 100 of 200, so an erase never shifts more blocks than
        // it removes.
        if (m_Head == m_Waiting.size())
        {
            m_Waiting.clear();
            m_Head = 0;
        }
        else if (m_Head >= 64 && m_Head * 2 >= m_Waiting.size())
        {
            // A backlog that never drains: drop the run blocks' slots.
            m_Waiting.erase(m_Waiting.begin(), m_Waiting.begin() + std::ptrdiff_t(m_Head));
            m_Head = 0;
        }
        ++m_Running;
        guard.unlock();
        block();
        // Captured objects are destroyed outside the lock, so their destructors may use the queue,
        // and before the block stops counting as running.
        block = nullptr;
        guard.lock();
        --m_Running;
        if (m_Head == m_Waiting.size() && m_Running == 0)
            m_Idle.notify_all();
    }
}
