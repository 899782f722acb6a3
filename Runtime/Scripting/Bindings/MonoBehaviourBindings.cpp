// Native side of ZazavEngine.MonoBehaviour: delayed invocations by name and
// coroutines started from a method name or an enumerator, and the GUI layout
// flag. `this` goes through the frame; the coroutine calls also insist on a
// script component ("the behaviour test").

#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/DelayedInvoke.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoBehaviourMessaging.h"

namespace
{
// Turns the managed `this` into the native component without testing its instance id or type. The
// three coroutine entries that take an enumerator or a handle, and StartCoroutine by name, go
// through RequireBehaviour instead; stopping by name and stopping all use this one.
MonoBehaviour& Self(ScriptingObjectPtr self)
{
    return *ManagedObjectToNative<MonoBehaviour>(self);
}

// The instance id is set and the object is a script component; otherwise
// ArgumentException with the text.
MonoBehaviour& RequireBehaviour(ScriptingObjectPtr self, const char* message)
{
    // Resolved as a plain Object because the type is not yet known. The downcast at the end holds
    // only once IsMonoBehaviourObject has agreed.
    Object* object = ManagedObjectToNative<Object>(self);
    // An id of 0 is refused before the type is looked at. The code counts on the raise not
    // returning, since the cast follows directly.
    if (object->GetInstanceID() == 0 || !IsMonoBehaviourObject(object))
        RaiseArgumentException("%s", message);
    return *static_cast<MonoBehaviour*>(object);
}

// RequireBehaviour prints these through "%s", so a percent sign in the text would come out as it
// stands.
constexpr const char kStartOnBehaviour[] = "Coroutines can only be started from a MonoBehaviour";
constexpr const char kStopOnBehaviour[] = "Coroutines can only be stopped on a MonoBehaviour";

void MonoBehaviour_Internal_CancelInvokeAll(ScriptingObjectPtr self)
{
    CancelInvokeAll(Self(self));
}

ScriptingBool MonoBehaviour_Internal_IsInvokingAll(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(IsInvokingAll(Self(self)));
}

void MonoBehaviour_Invoke(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time)
{
    ManagedStringArg name(methodName);
    MonoBehaviour& behaviour = Self(self);
    // The UTF-8 temporary lives until the end of this statement, so the pointer is good for the
    // call only. The repeat rate of 0 marks a single invocation: Invoke("Tick", 2) and
    // InvokeRepeating("Tick", 2, 0) end up as the same native call.
    InvokeMethodDelayed(behaviour, name.ToUTF8().c_str(), time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(ScriptingObjectPtr self, ScriptingStringPtr methodName, float time, float repeatRate)
{
    ManagedStringArg name(methodName);
    MonoBehaviour& behaviour = Self(self);
    // Shares InvokeMethodDelayed with Invoke and differs only in handing on the script's repeat
    // rate. Neither time nor rate is range checked at this level.
    InvokeMethodDelayed(behaviour, name.ToUTF8().c_str(), time, repeatRate);
}

void MonoBehaviour_CancelInvoke(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    ManagedStringArg name(methodName);
    MonoBehaviour& behaviour = Self(self);
    // Cancels by name alone, so the caller cannot pick out one of several pending invocations of
    // the same method here.
    CancelInvokeByName(behaviour, name.ToUTF8().c_str());
}

ScriptingBool MonoBehaviour_IsInvoking(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    ManagedStringArg name(methodName);
    MonoBehaviour& behaviour = Self(self);
    return ScriptingBoolFromNative(IsInvokingByName(behaviour, name.ToUTF8().c_str()));
}

// The enumerator is tested before the behaviour, so with both wrong the script hears about the
// null routine. The managed result is returned as it comes, whereas the by-name version gets a
// native Coroutine and has to wrap it.
ScriptingObjectPtr MonoBehaviour_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    RequireNotNull(routine);
    MonoBehaviour& behaviour = RequireBehaviour(self, kStartOnBehaviour);
    return StartCoroutineFromEnumerator(behaviour, routine);
}

ScriptingObjectPtr MonoBehaviour_StartCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName,
                                                ScriptingObjectPtr value)
{
    ManagedStringArg name(methodName);
    // The one entry taking a name that refuses null explicitly, and it does so ahead of the
    // behaviour test.
    RequireNotNull(methodName);
    MonoBehaviour& behaviour = RequireBehaviour(self, kStartOnBehaviour);
    // The value is handed on unchecked, so null is a legal argument here.
    Coroutine* coroutine = StartCoroutineByName(behaviour, name.ToUTF8().c_str(), value);
    // With no native coroutine the script receives plain null, not a wrapper around nothing.
    return coroutine != nullptr ? WrapCoroutine(coroutine) : nullptr;
}

void MonoBehaviour_StopCoroutine(ScriptingObjectPtr self, ScriptingStringPtr methodName)
{
    ManagedStringArg name(methodName);
    MonoBehaviour& behaviour = Self(self);
    // StopCoroutine is overloaded: the argument's type selects stopping by name here, by
    // enumerator or by native coroutine in the two entries below. Changing the type of an argument
    // can silently pick another overload.
    behaviour.StopCoroutine(name.ToUTF8().c_str());
}

void MonoBehaviour_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    RequireNotNull(routine);
    MonoBehaviour& behaviour = RequireBehaviour(self, kStopOnBehaviour);
    behaviour.StopCoroutine(routine);
}

void MonoBehaviour_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // A null handle and a handle without a native coroutine alike.
    auto* coroutine = static_cast<Coroutine*>(routine != nullptr ? ScriptingObjectGetCachedPtr(routine) : nullptr);
    // Comes before the behaviour test, as in the enumerator version, so a bad handle is reported
    // ahead of a bad `this`.
    RequireNotNull(coroutine);
    MonoBehaviour& behaviour = RequireBehaviour(self, kStopOnBehaviour);
    behaviour.StopCoroutine(coroutine);
}

void MonoBehaviour_StopAllCoroutines(ScriptingObjectPtr self)
{
    Self(self).StopAllCoroutines();
}

ScriptingBool MonoBehaviour_get_useGUILayout(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Self(self).GetUseGUILayout());
}

void MonoBehaviour_set_useGUILayout(ScriptingObjectPtr self, ScriptingBool value)
{
    Self(self).SetUseGUILayout(ScriptingBoolToNative(value));
}
} // namespace

// Each row ties a managed method's full name to its native function. The name is only text to the
// compiler, so a renamed managed method or a changed parameter list has to be carried over here by
// hand.
#define ZZ_MONOBEHAVIOUR_BINDINGS(ROW)                                                                                 \
    ROW("ZazavEngine.MonoBehaviour::Internal_CancelInvokeAll", MonoBehaviour_Internal_CancelInvokeAll)                 \
    ROW("ZazavEngine.MonoBehaviour::Internal_IsInvokingAll", MonoBehaviour_Internal_IsInvokingAll)                     \
    ROW("ZazavEngine.MonoBehaviour::Invoke", MonoBehaviour_Invoke)                                                     \
    ROW("ZazavEngine.MonoBehaviour::InvokeRepeating", MonoBehaviour_InvokeRepeating)                                   \
    ROW("ZazavEngine.MonoBehaviour::CancelInvoke", MonoBehaviour_CancelInvoke)                                         \
    ROW("ZazavEngine.MonoBehaviour::IsInvoking", MonoBehaviour_IsInvoking)                                             \
    ROW("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal", MonoBehaviour_StartCoroutine_Auto_Internal)         \
    ROW("ZazavEngine.MonoBehaviour::StartCoroutine", MonoBehaviour_StartCoroutine)                                     \
    ROW("ZazavEngine.MonoBehaviour::StopCoroutine", MonoBehaviour_StopCoroutine)                                       \
    ROW("ZazavEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", MonoBehaviour_StopCoroutineViaEnumerator_Auto)   \
    ROW("ZazavEngine.MonoBehaviour::StopCoroutine_Auto", MonoBehaviour_StopCoroutine_Auto)                             \
    ROW("ZazavEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_StopAllCoroutines)                               \
    ROW("ZazavEngine.MonoBehaviour::get_useGUILayout", MonoBehaviour_get_useGUILayout)                                 \
    ROW("ZazavEngine.MonoBehaviour::set_useGUILayout", MonoBehaviour_set_useGUILayout)

// The row list is passed as a macro, and the table definition supplies the ROW that expands it.
ZZ_DEFINE_BINDING_TABLE(GetMonoBehaviourBindings, ZZ_MONOBEHAVIOUR_BINDINGS)
