#pragma once

// AsyncOperation: the reference-counted base of every operation a script can
// wait for (scene, resource and bundle loads, unloading unused assets). The
// count changes atomically (loading threads and workers share operations);
// the callback fields are touched on the main thread only.
//
// Every operation is allocated with kMemAsyncOperation; the last Release
// destroys and frees it under that label.

#include <cstdint>

#include "Runtime/Memory/ThreadSharedObject.h"

class Object;

const MemLabelIdentifier kMemAsyncOperation = kMemThread;

class AsyncOperation : public ThreadSharedObject
{
public:
    typedef void (*CoroutineCallback)(Object* object, void* userData);
    typedef void (*CleanupFunction)(void* userData);

    AsyncOperation() = default;
    ~AsyncOperation() override;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Drops one reference; the last one destroys and frees the operation.
    virtual void Release() { ThreadSharedObject::Release(kMemAsyncOperation); }

    // The waiting script's resumption; the target is kept by instance id.
    // Set at most once at a time.
    void SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData, CleanupFunction cleanup);
    bool HasCoroutineCallback() const { return m_Callback != nullptr; }
    // Whoever completes the operation: calls the callback when its target
    // still exists, then the cleanup, and clears both; nothing without a
    // callback, so a second call does nothing.
    void InvokeCoroutine();
    // An operation dropped unfinished: runs only the cleanup and clears the
    // callback.
    void ClearCoroutine();

private:
    CoroutineCallback m_Callback = nullptr;
    CleanupFunction m_Cleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_CallbackTarget = 0;
};

// The managed priority setter: a negative value is logged as an error
// ("Priority can't be set to negative value") and replaced by 0.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority);
