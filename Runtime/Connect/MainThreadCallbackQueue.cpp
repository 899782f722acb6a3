#include "Runtime/Connect/MainThreadCallbackQueue.h"

#include <algorithm>

void MainThreadCallbackQueue::Append(Callback callback, void* argument)
{
    if (callback == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Enabled)
        m_Entries.push_back({callback, argument});
}

void MainThreadCallbackQueue::Drain()
{
    std::vector<Entry> run;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        run.swap(m_Entries);
    }
    for (const Entry& entry : run)
        entry.callback(entry.argument);
}

void MainThreadCallbackQueue::SetEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Enabled = enabled;
}

void MainThreadCallbackQueue::RemoveAll(void* argument)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [argument](const Entry& e) { return e.argument == argument; }),
                    m_Entries.end());
}

MainThreadCallbackQueue& GetMainThreadCallbackQueue()
{
    static MainThreadCallbackQueue* queue = new MainThreadCallbackQueue();
    return *queue;
}

void DrainMainThreadCallbackQueue()
{
    GetMainThreadCallbackQueue().Drain();
}
