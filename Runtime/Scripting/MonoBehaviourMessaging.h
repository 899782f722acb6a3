#pragma once

// Calling named methods of a script component's instance with at most one
// argument (messages, string-named coroutines), starting and stopping its
// coroutines, and engine messages with typed data. Every refusal is logged
// with the behaviour's instance id and answers null; managed exceptions of
// the called methods never reach the caller. Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoBehaviour;
struct Coroutine;

// The general call. A parameter that cannot take the value sends the call
// through SetupCoroutine.InvokeMember. The method's result, or null; the
// exception it raised lands in *exception (not logged here).
ScriptingObjectPtr CallMethodWithArgument(MonoBehaviour& behaviour, ScriptingMethodRef method, ScriptingObjectPtr value,
                                          ScriptingObjectPtr* exception);
// The general call, then: an enumerator returned by a method declared to
// return exactly System.Collections.IEnumerator starts a coroutine (the
// answer while it lives); an exception is logged.
Coroutine* CallMessageMethod(MonoBehaviour& behaviour, ScriptingMethodRef method, ScriptingObjectPtr value);
// method may be empty; null when the coroutine ended in its first step or
// could not start.
Coroutine* CreateAndStartCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodRef method);
Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* methodName, ScriptingObjectPtr value);
// A managed ZazavEngine.Coroutine for a surviving coroutine, else null.
ScriptingObjectPtr StartCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator);

// The I4 argument made from an R4 or R8 value: toward zero, saturated at
// the int range, NaN giving 0.
int32_t ConvertToInt32Saturated(double value);

// Registers the engine-message handler and its test for MonoBehaviour with
// the message handler (the class's initialisation).
void RegisterMonoBehaviourMessageHandler();
