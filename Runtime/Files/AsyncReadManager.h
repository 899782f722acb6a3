#pragma once

// Reads byte ranges of files on a thread of its own ("AsyncReadManager"):
// a caller issues a request and waits for it later. Up to five files stay
// open between requests, so repeated reads of one archive do not reopen it.

#include <cstdint>
#include <string>

#include "Runtime/Threads/Semaphore.h"

enum AsyncReadStatus : int32_t
{
    kAsyncReadDone = 0,
    kAsyncReadPending = 1,
    kAsyncReadFailed = 2,
    kAsyncReadNotIssued = 3,
};

enum AsyncReadKind : int32_t
{
    kAsyncReadKindRead = 0,
    kAsyncReadKindCloseCachedFile = 1,
};

// Owned by the caller, who keeps it alive until it completes; reusable after.
struct AsyncReadCommand
{
    std::string path;
    void* buffer = nullptr;
    uint64_t length = 0;
    uint64_t offset = 0;
    int32_t status = kAsyncReadNotIssued; // read with GetStatus from other threads
    int32_t kind = kAsyncReadKindRead;
    bool waiting = false;
    Semaphore semaphore;

    int32_t GetStatus() const { return __atomic_load_n(&status, __ATOMIC_ACQUIRE); }
};

class AsyncReadManager
{
public:
    AsyncReadManager();
    // Finishes the requests the thread already took; requests still pending
    // complete as failed, so no waiter hangs. Closes every cached file.
    ~AsyncReadManager();
    AsyncReadManager(const AsyncReadManager&) = delete;
    AsyncReadManager& operator=(const AsyncReadManager&) = delete;

    void Request(AsyncReadCommand* command);
    // Returns at once unless the command is pending.
    void WaitForCompletion(AsyncReadCommand* command);
    // Closes the cached file of the path (if any) and waits for it.
    void CloseCachedFile(const std::string& path);

    struct State;

private:
    State* m_State;
};

void CreateAsyncReadManager();
void DestroyAsyncReadManager();
AsyncReadManager* GetAsyncReadManager();
