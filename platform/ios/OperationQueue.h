#pragma once

// NSOperationQueue: operations run on threads of the queue, at most
// `maxConcurrentOperationCount` at once; further ones wait their turn. Each
// running operation has a thread to itself for as long as it runs (a
// connection keeps its thread until the transfer ends). Threads are made on
// demand, carry the queue's name after its reverse-DNS prefix (cut to the 15
// bytes a thread name holds) and are joined when the queue is destroyed.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class NSOperationQueue
{
public:
    NSOperationQueue(std::string name, int maxConcurrentOperationCount);
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    const std::string& name() const { return m_Name; }
    int maxConcurrentOperationCount() const { return m_Max; }
    void addOperationWithBlock(std::function<void()> block);
    // Operations waiting or running.
    int operationCount();
    // Blocks until nothing waits or runs (tests and shut-down).
    void waitUntilAllOperationsAreFinished();

private:
    void Worker();

    std::string m_Name;
    int m_Max;
    std::mutex m_Lock;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    // Waiting blocks from m_Head on: a list that keeps its storage, so a
    // steady stream of operations (the motion samples) takes no heap.
    std::vector<std::function<void()>> m_Waiting;
    size_t m_Head = 0;
    std::vector<std::thread> m_Threads;
    int m_Running = 0;
    int m_IdleThreads = 0;
    bool m_Stopping = false;
};
