#pragma once

// AsyncOperation: what scripts see of any asynchronous engine work (progress,
// done, priority, scene activation). Reference counted: the creator hands the
// caller its own reference, and whoever drops the last one destroys it.
// Completion and clean-up listeners are one (function, user data) pair each;
// the managed wrapper installs them.

#include "Runtime/Memory/ThreadSharedObject.h"

class AsyncOperation : public ThreadSharedObject
{
public:
    typedef void (*Listener)(AsyncOperation* operation, void* userData);

    AsyncOperation() = default;
    ~AsyncOperation() override = default;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const = 0;
    virtual int GetPriority() const { return 0; }
    virtual void SetPriority(int) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Drops one reference; the last destroys the operation.
    virtual void Release() { ThreadSharedObject::Release(kMemThread); }

    void SetCompletionListener(Listener listener, void* userData)
    {
        m_Completion = listener;
        m_CompletionData = userData;
    }
    void SetCleanupListener(Listener listener, void* userData)
    {
        m_Cleanup = listener;
        m_CleanupData = userData;
    }
    // Main thread: the operation finished.
    void InvokeCompletion()
    {
        if (m_Completion != nullptr)
            m_Completion(this, m_CompletionData);
    }
    // Main thread: the operation is dropped without having run.
    void InvokeCleanup()
    {
        if (m_Cleanup != nullptr)
            m_Cleanup(this, m_CleanupData);
    }

private:
    Listener m_Completion = nullptr;
    void* m_CompletionData = nullptr;
    Listener m_Cleanup = nullptr;
    void* m_CleanupData = nullptr;
};
