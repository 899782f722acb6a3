#pragma once

// ZazavEngine.MonoBehaviour, the base of script components: invokes by name,
// coroutines and the GUI-layout switch, each forwarded to its internal call.
// Also the yield instructions the engine's coroutine scheduler recognises by
// class name, and ZazavEngine.SetupCoroutine, whose two entries the engine
// calls by name to step a coroutine and to call a script method by name.

#include "engine-api/Behaviour.h"
#include "engine-api/Coroutine.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace ZazavEngine
{
class MonoBehaviour;

// clang-format off
#define ZZ_MONOBEHAVIOUR_INTERNAL_CALLS(ICALL)                                                                         \
    ICALL(s_Internal_CancelInvokeAll, "ZazavEngine.MonoBehaviour::Internal_CancelInvokeAll()", void(MonoBehaviour*))    \
    ICALL(s_Internal_IsInvokingAll, "ZazavEngine.MonoBehaviour::Internal_IsInvokingAll()", int32_t(MonoBehaviour*))     \
    ICALL(s_Invoke, "ZazavEngine.MonoBehaviour::Invoke(System.String,System.Single)",                                  \
          void(MonoBehaviour*, script::String*, float))                                                                \
    ICALL(s_InvokeRepeating, "ZazavEngine.MonoBehaviour::InvokeRepeating(System.String,System.Single,System.Single)",   \
          void(MonoBehaviour*, script::String*, float, float))                                                         \
    ICALL(s_CancelInvoke, "ZazavEngine.MonoBehaviour::CancelInvoke(System.String)", void(MonoBehaviour*, script::String*)) \
    ICALL(s_IsInvoking, "ZazavEngine.MonoBehaviour::IsInvoking(System.String)", int32_t(MonoBehaviour*, script::String*)) \
    ICALL(s_StartCoroutine_Auto_Internal,                                                                              \
          "ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal(System.Collections.IEnumerator)",                    \
          Coroutine*(MonoBehaviour*, script::Object*))                                                                 \
    ICALL(s_StartCoroutine, "ZazavEngine.MonoBehaviour::StartCoroutine(System.String,System.Object)",                  \
          Coroutine*(MonoBehaviour*, script::String*, script::Object*))                                                \
    ICALL(s_StopCoroutine, "ZazavEngine.MonoBehaviour::StopCoroutine(System.String)", void(MonoBehaviour*, script::String*)) \
    ICALL(s_StopCoroutineViaEnumerator_Auto,                                                                           \
          "ZazavEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto(System.Collections.IEnumerator)",                 \
          void(MonoBehaviour*, script::Object*))                                                                       \
    ICALL(s_StopCoroutine_Auto, "ZazavEngine.MonoBehaviour::StopCoroutine_Auto(ZazavEngine.Coroutine)",               \
          void(MonoBehaviour*, Coroutine*))                                                                            \
    ICALL(s_StopAllCoroutines, "ZazavEngine.MonoBehaviour::StopAllCoroutines()", void(MonoBehaviour*))                 \
    ICALL(s_get_useGUILayout, "ZazavEngine.MonoBehaviour::get_useGUILayout()", int32_t(MonoBehaviour*))                \
    ICALL(s_set_useGUILayout, "ZazavEngine.MonoBehaviour::set_useGUILayout(System.Boolean)", void(MonoBehaviour*, int32_t))
// clang-format on

// The script-component base; the attribute walks stop before it.
class MonoBehaviour : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_MONOBEHAVIOUR_INTERNAL_CALLS)

    void Invoke(script::String* methodName, float time) { s_Invoke(this, methodName, time); }
    void InvokeRepeating(script::String* methodName, float time, float repeatRate)
    {
        s_InvokeRepeating(this, methodName, time, repeatRate);
    }
    void CancelInvoke() { s_Internal_CancelInvokeAll(this); }
    void CancelInvoke(script::String* methodName) { s_CancelInvoke(this, methodName); }
    bool IsInvoking() { return s_Internal_IsInvokingAll(this) != 0; }
    bool IsInvoking(script::String* methodName) { return s_IsInvoking(this, methodName) != 0; }
    Coroutine* StartCoroutine(script::IEnumerator routine) { return StartCoroutine_Auto(routine); }
    Coroutine* StartCoroutine_Auto(script::IEnumerator routine)
    {
        return s_StartCoroutine_Auto_Internal(this, routine.Get());
    }
    Coroutine* StartCoroutine(script::String* methodName, script::Object* value)
    {
        return s_StartCoroutine(this, methodName, value);
    }
    Coroutine* StartCoroutine(script::String* methodName) { return StartCoroutine(methodName, nullptr); }
    void StopCoroutine(script::String* methodName) { s_StopCoroutine(this, methodName); }
    void StopCoroutine(script::IEnumerator routine) { s_StopCoroutineViaEnumerator_Auto(this, routine.Get()); }
    void StopCoroutine(Coroutine* routine) { s_StopCoroutine_Auto(this, routine); }
    void StopAllCoroutines() { s_StopAllCoroutines(this); }
    bool get_useGUILayout() { return s_get_useGUILayout(this) != 0; }
    void set_useGUILayout(bool value) { s_set_useGUILayout(this, value ? 1 : 0); }
    static void print(script::Object* message);
};

// Base of the engine's yield instructions; no fields.
class YieldInstruction : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class WaitForEndOfFrame : public YieldInstruction
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
class WaitForFixedUpdate : public YieldInstruction
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};
// Its marshalled form is its one float, copied out and back unchanged.
class WaitForSeconds : public YieldInstruction
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    float m_Seconds = 0.0f;
    void Construct(float seconds) { m_Seconds = seconds; }
    static WaitForSeconds* New(float seconds);
};
inline float WaitForSecondsToNative(const WaitForSeconds& managed)
{
    return managed.m_Seconds;
}
inline void WaitForSecondsFromNative(float native, WaitForSeconds& managed)
{
    managed.m_Seconds = native;
}

// A custom yield instruction (a nested enumerator for the scheduler): keeps
// waiting while the real time since start-up is below its end time.
class WaitForRealtimeSeconds : public KeepWaitingInstruction
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    float m_EndTime = 0.0f;
    void Construct(float time);
    static WaitForRealtimeSeconds* New(float time);
    bool get_keepWaiting() override;
};

class SetupCoroutine : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    // Advances the enumerator and stores 1 or 0 at the address. A zero
    // address raises ArgumentException naming "returnValueAddress"; a null
    // enumerator the null-reference error.
    static void InvokeMoveNext(script::IEnumerator enumerator, void* returnValueAddress);
    // Calls the member of that name on the behaviour by reflection (invoke a
    // method, public or not, instance: flags 0x134) with no arguments for a
    // null value, else a one-element array holding it.
    static script::Object* InvokeMember(script::Object* behaviour, script::String* name, script::Object* variable);
};

void RegisterMonoBehaviour(script::ImageBuilder& image);
void RegisterYieldInstructions(script::ImageBuilder& image);
void RegisterSetupCoroutine(script::ImageBuilder& image);
} // namespace ZazavEngine
