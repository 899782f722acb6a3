#pragma once

// Work that other threads hand to the main thread (configuration applied by
// the online services, remote settings announced to scripts): pairs of
// function and argument, appended from any thread and run in order by one
// drain a frame on the main thread.

#include <mutex>
#include <vector>

class MainThreadCallbackQueue
{
public:
    typedef void (*Callback)(void* argument);

    // Does nothing while the queue is disabled.
    void Append(Callback callback, void* argument);
    // Swaps the list out under the lock, then runs it: a callback that
    // appends lands in the next drain, not this one.
    void Drain();
    void SetEnabled(bool enabled);
    // Drops what waits; for an owner that goes away before the next drain.
    void RemoveAll(void* argument);

private:
    struct Entry
    {
        Callback callback;
        void* argument;
    };
    std::mutex m_Mutex;
    std::vector<Entry> m_Entries;
    bool m_Enabled = true;
};

// Created on first use, kept for the process.
MainThreadCallbackQueue& GetMainThreadCallbackQueue();
// The player-loop step.
void DrainMainThreadCallbackQueue();
