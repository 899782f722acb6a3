#pragma once

// Invoke and InvokeRepeating of script components: a behaviour's named
// parameterless method called later, once or repeatedly, through the
// delayed-call manager (mode 3, the behaviour's id, one shared callback,
// a copy of the name as user data freed with the call). Cancel and test by
// name, or all of the behaviour's invocations; other delayed calls of the
// behaviour (coroutine waits, the Start call) are never touched. Main thread.

#include "Runtime/Strings/CoreString.h"

class MonoBehaviour;
class Object;

// Raises ZazavException "Invoke repeat rate has to be larger than 0.00001F)"
// for a rate that is neither 0 nor above 1e-5, scheduling nothing.
void InvokeMethodDelayed(MonoBehaviour& behaviour, const char* methodName, float delay, float repeatRate);
void CancelInvokeByName(MonoBehaviour& behaviour, const char* methodName);
void CancelInvokeAll(MonoBehaviour& behaviour);
bool IsInvokingByName(MonoBehaviour& behaviour, const char* methodName);
bool IsInvokingAll(MonoBehaviour& behaviour);

// The shared callback: calls the method when the behaviour has an instance.
int InvokeDelayedCallback(Object* object, void* methodName);
