/*
 * Runs a script method by name after a delay, through the delayed-call manager. Scheduling stores
 * a heap copy of the name as user data; when the call comes due, the shared callback resolves that
 * name against the behaviour's current class and invokes the method. Cancelling and testing pass
 * the same callback and the behaviour's instance id, which together tell these calls from others
 * in the manager.
 */
#include "Runtime/Scripting/DelayedInvoke.h"

#include <cstring>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
constexpr uint32_t kInvokeMode = kRunFixedStep | kRunFrame; // 3

void FreeName(void* name)
{
    ZZ_FREE(kMemDefault, name);
}

int MatchName(void* stored, void* wanted)
{
    // strcmp gives 0 for equal names, which the comparison turns into 1 for a match; case counts.
    return std::strcmp(static_cast<const char*>(stored), static_cast<const char*>(wanted)) == 0;
}
} // namespace

// Answers 1: a call that ran once has its name freed (a repeating one keeps
// it for its next run; the manager ignores the answer then).
int InvokeDelayedCallback(Object* object, void* methodName)
{
    if (object == nullptr || !object->Is(TypeOf<MonoBehaviour>()))
        return 1;
    auto* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() == nullptr)
        return 1;
    // The name is resolved when the call runs, not when it is scheduled, so a script swapped in
    // between is asked for its own method.
    ScriptingMethodRef method =
        GetScriptMethodCached(behaviour->ScriptCacheClass(), static_cast<const char*>(methodName));
    // An unknown name, or a method that takes parameters, is passed over silently.
    if (method.method != nullptr && ScriptingMethodGetArgumentCount(method.method) == 0)
        behaviour->CallMethod(method);
    return 1;
}

void InvokeMethodDelayed(MonoBehaviour& behaviour, const char* methodName, float delay, float repeatRate)
{
    // Checked before the copy is made, so a refused rate leaves nothing to free. 0 passes,
    // 0.000005 fails both tests, and so does NaN, which the negated form catches.
    if (!(repeatRate > 0.00001f || repeatRate == 0.0f))
        RaiseZazavException("%s", "Invoke repeat rate has to be larger than 0.00001F)");
    const char* name = methodName != nullptr ? methodName : "";
    size_t length = std::strlen(name) + 1;
    char* copy = static_cast<char*>(ZZ_MALLOC(kMemDefault, length));
    std::memcpy(copy, name, length);
    ScheduleDelayedCall(&InvokeDelayedCallback, behaviour.GetInstanceID(), copy, &FreeName, kInvokeMode, delay,
                        repeatRate);
}

void CancelInvokeByName(MonoBehaviour& behaviour, const char* methodName)
{
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, behaviour.GetInstanceID(), &InvokeDelayedCallback, &MatchName,
                           const_cast<char*>(methodName != nullptr ? methodName : ""));
}

void CancelInvokeAll(MonoBehaviour& behaviour)
{
    // A null matcher takes each stored name; the callback still limits the cancelling to
    // invocations.
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}

bool IsInvokingByName(MonoBehaviour& behaviour, const char* methodName)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr && HasDelayedCall(*manager, behaviour.GetInstanceID(), &InvokeDelayedCallback, &MatchName,
                                                const_cast<char*>(methodName != nullptr ? methodName : ""));
}

bool IsInvokingAll(MonoBehaviour& behaviour)
{
    DelayedCallManager* manager = GetDelayedCallManager();
    return manager != nullptr &&
           HasDelayedCall(*manager, behaviour.GetInstanceID(), &InvokeDelayedCallback, nullptr, nullptr);
}
