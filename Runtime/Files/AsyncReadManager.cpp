/*
 * Runs file reads one after another on a single worker thread. Request marks a command pending and
 * queues its pointer under the mutex; the worker takes the whole queue as a batch, finds an open
 * file through a small cache, reads into the caller's buffer and publishes the result in Complete.
 * Closing a cached file is queued as a command as well, so the cache needs no lock of its own and
 * the close takes its turn behind earlier reads.
 */
#include "Runtime/Files/AsyncReadManager.h"

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"

namespace
{
constexpr int kCachedFileCount = 5;

struct CachedFile
{
    File file;
    std::string path;
    uint32_t stamp = 0;
};
} // namespace

struct AsyncReadManager::State
{
    State() : pending(kMemDynamicArray) { pending.reserve(16); }

    dynamic_array<AsyncReadCommand*> pending;
    Mutex mutex; // the pending array and every command's status
    Thread thread;
    Semaphore wake;
    // Touched by the thread only (and by the destructor after it exited).
    CachedFile cache[kCachedFileCount];
    // Counts lookups. A slot's stamp is the count at its last use, so the smallest stamp marks the
    // least recently used file.
    uint32_t useCounter = 0;

    void Complete(AsyncReadCommand* command, int32_t status)
    {
        Mutex::AutoLock lock(mutex);
        // A caller that polls may free the command as soon as it sees the
        // status: read the waiting flag first. A waiting caller cannot leave
        // before the signal.
        const bool waiting = command->waiting;
        // The release store pairs with the acquire load in GetStatus: a caller that sees the final
        // status also sees the bytes read into its buffer.
        __atomic_store_n(&command->status, status, __ATOMIC_RELEASE);
        // A signal nobody waits for would stay in the semaphore and end a later wait on the reused
        // command too early.
        if (waiting)
            command->semaphore.Signal();
    }

    // Returns the open file for the path, reusing a slot or evicting the least recently used one:
    // stamps 4, 2, 5, 1, 3 evict the fourth slot. The pointer is good only until the next lookup
    // or close command, since either may close that slot.
    File* Lookup(const std::string& path)
    {
        ++useCounter;
        for (CachedFile& slot : cache)
        {
            if (slot.file.IsOpen() && slot.path == path)
            {
                slot.stamp = useCounter;
                return &slot.file;
            }
        }
        CachedFile* victim = &cache[0];
        // The strict comparison keeps the first of equal stamps, so a fresh cache, all zeros,
        // fills from slot 0 upwards.
        for (CachedFile& slot : cache)
            if (slot.stamp < victim->stamp)
                victim = &slot;
        if (victim->file.IsOpen())
            victim->file.Close(); // logs a failed close; the slot is reused anyway
        if (!victim->file.Open(path, kFileOpenRead))
        {
            LogErrorF("Could not open file %s for read", path.c_str());
            // The counter is raised before it is used, so a stamp of 0 puts this empty slot ahead
            // of the live ones for reuse.
            victim->stamp = 0;
            victim->path.clear();
            return nullptr;
        }
        victim->path = path;
        victim->stamp = useCounter;
        return &victim->file;
    }

    void Process(AsyncReadCommand* command)
    {
        if (command->kind == kAsyncReadKindCloseCachedFile)
        {
            for (CachedFile& slot : cache)
            {
                if (slot.file.IsOpen() && slot.path == command->path)
                {
                    slot.file.Close();
                    slot.path.clear();
                    slot.stamp = 0;
                }
            }
            // Reports done even if no slot matched: the file is not cached either way.
            Complete(command, kAsyncReadDone);
            return;
        }
        File* file = Lookup(command->path);
        if (file == nullptr)
        {
            Complete(command, kAsyncReadFailed);
            return;
        }
        // A handler failure reads as 0 bytes: only the full range is success.
        uint64_t n = file->ReadAt(command->offset, command->buffer, command->length);
        Complete(command, n == command->length ? kAsyncReadDone : kAsyncReadFailed);
    }

    void Loop()
    {
        dynamic_array<AsyncReadCommand*> batch(kMemFile);
        batch.reserve(16);
        // Quit is tested between batches only, so a batch already taken is finished first.
        while (!thread.IsQuitSignaled())
        {
            // Each request signals once but a batch may take several, so a later wake-up can find
            // the queue empty and simply does nothing.
            wake.WaitForSignal();
            {
                Mutex::AutoLock lock(mutex);
                // Copying the queue out keeps the lock short; callers can issue requests while the
                // reads run.
                batch.assign(pending.begin(), pending.end());
                pending.clear();
            }
            for (AsyncReadCommand* command : batch)
                Process(command);
            batch.clear();
        }
    }

    static void* ThreadEntry(void* state)
    {
        static_cast<State*>(state)->Loop();
        return nullptr;
    }
};

AsyncReadManager::AsyncReadManager() : m_State(NewWithLabel<State>(kMemFile))
{
    m_State->thread.SetName("AsyncReadManager");
    m_State->thread.Run(&State::ThreadEntry, m_State, 0, -1);
}

AsyncReadManager::~AsyncReadManager()
{
    // The flag must be set before the wake-up. In the other order the worker could wake, still see
    // no quit and sleep again, and WaitForExit would hang.
    m_State->thread.SignalQuit();
    m_State->wake.Signal();
    m_State->thread.WaitForExit(true);
    // Requests issued after the thread's last batch would never complete.
    dynamic_array<AsyncReadCommand*> left(kMemFile);
    {
        Mutex::AutoLock lock(m_State->mutex);
        left.assign(m_State->pending.begin(), m_State->pending.end());
        m_State->pending.clear();
    }
    // Complete locks the mutex itself, so this loop runs after the lock above is released.
    for (AsyncReadCommand* command : left)
        m_State->Complete(command, kAsyncReadFailed);
    for (CachedFile& slot : m_State->cache)
        if (slot.file.IsOpen())
            slot.file.Close();
    DeleteObjectWithLabel(m_State, kMemFile);
}

void AsyncReadManager::Request(AsyncReadCommand* command)
{
    {
        Mutex::AutoLock lock(m_State->mutex);
        // Set before the command is visible to the worker. Set later, it could overwrite a
        // finished status and leave the waiter hanging.
        __atomic_store_n(&command->status, kAsyncReadPending, __ATOMIC_RELEASE);
        m_State->pending.push_back(command);
    }
    m_State->wake.Signal();
}

void AsyncReadManager::WaitForCompletion(AsyncReadCommand* command)
{
    if (command->GetStatus() != kAsyncReadPending)
        return;
    {
        Mutex::AutoLock lock(m_State->mutex);
        // Complete publishes under the same mutex, so either the status is final here or Complete
        // will find the waiting flag set and signal. Without this second test the signal could be
        // missed. One flag and one signal serve one waiting thread per command.
        if (command->GetStatus() != kAsyncReadPending)
            return;
        command->waiting = true;
    }
    command->semaphore.WaitForSignal();
    command->waiting = false;
}

void AsyncReadManager::CloseCachedFile(const std::string& path)
{
    // The command can live on the stack because the wait below lasts until the worker has
    // completed it.
    AsyncReadCommand command;
    command.path = path;
    command.kind = kAsyncReadKindCloseCachedFile;
    Request(&command);
    WaitForCompletion(&command);
}

namespace
{
AsyncReadManager* g_AsyncReadManager = nullptr;
}

void CreateAsyncReadManager()
{
    if (g_AsyncReadManager == nullptr)
        g_AsyncReadManager = NewWithLabel<AsyncReadManager>(kMemFile);
}

void DestroyAsyncReadManager()
{
    AsyncReadManager* m = g_AsyncReadManager;
    // Cleared first, so GetAsyncReadManager answers null while the destructor is still waiting for
    // the thread.
    g_AsyncReadManager = nullptr;
    DeleteObjectWithLabel(m, kMemFile);
}

AsyncReadManager* GetAsyncReadManager()
{
    return g_AsyncReadManager;
}
