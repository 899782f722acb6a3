/*
 * Holds a waiting script's callback, target id, user data and cleanup from registration until the
 * operation is completed or dropped, and clamps priorities that scripts set.
 */
#include "Runtime/Player/AsyncOperation.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"

AsyncOperation::~AsyncOperation() {}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback callback, Object* target, void* userData,
                                          CleanupFunction cleanup)
{
    m_Callback = callback;
    // A null target is stored as id 0. Keeping the id instead of the pointer lets the target be
    // destroyed while the operation is still pending.
    m_CallbackTarget = target != nullptr ? target->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_Callback == nullptr)
        return;
    // Cleared first: the callback may complete or drop other operations,
    // and must never run twice.
    CoroutineCallback callback = m_Callback;
    CleanupFunction cleanup = m_Cleanup;
    void* userData = m_UserData;
    int32_t target = m_CallbackTarget;
    m_Callback = nullptr;
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    m_CallbackTarget = 0;
    // The id is resolved at completion time. If the target is gone the callback is skipped, but
    // the cleanup below still gets the user data.
    if (Object* object = PPtr<Object>::Dereference(target))
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::ClearCoroutine()
{
    if (m_Callback == nullptr)
        return;
    if (m_Cleanup != nullptr)
        m_Cleanup(m_UserData);
    m_Callback = nullptr;
    m_Cleanup = nullptr;
    m_UserData = nullptr;
    m_CallbackTarget = 0;
}

void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int priority)
{
    if (priority < 0)
    {
        LogErrorF("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}
