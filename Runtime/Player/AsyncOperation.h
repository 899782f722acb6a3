#pragma once

// AsyncOperation: the reference-counted base of every operation a script can
// wait for (scene, resource and bundle loads, unloading unused assets). The
// count changes atomically (loading threads share operations); the callback
// fields are touched on the main thread only.

#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    typedef void (*CoroutineCallback)(Object* object, void* userData);
    typedef void (*CleanupFunction)(void* userData);

    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual ~AsyncOperation();
    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int GetPriority() { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Drops one reference; the last one destroys and frees the operation
    // (allocated with label kMemDefault by the derived operation's creator).
    virtual void Release();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // The waiting script's resumption; the target is kept by instance id.
    void SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData, CleanupFunction cleanup);
    bool HasCoroutineCallback() const { return m_Callback != nullptr; }
    // Calls the callback when its target still exists, then the cleanup, and
    // clears both; nothing without a callback.
    void InvokeCoroutine();
    // Runs only the cleanup and clears the callback (an operation dropped
    // unfinished).
    void ClearCoroutine();

private:
    std::atomic<int32_t> m_RefCount{1};
    CoroutineCallback m_Callback = nullptr;
    CleanupFunction m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackTarget = 0;
};

// The managed priority setter: a negative value is logged as an error
// ("Priority can't be set to negative value") and replaced by 0.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority);
