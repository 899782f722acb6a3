#pragma once

// The native record of a running coroutine: a managed iterator that a script
// component steps across frames. What the iterator yields decides when the
// next step runs (a delayed call of the right mode, another coroutine's end,
// an asynchronous operation's completion or a download's).
//
// Ownership: a reference count of holders (the starter during the first
// step, each pending delayed call, a waiter on itself while it waits, an
// operation's callback, the running step). At zero the record is unlinked
// and its iterator handle freed; it is destroyed then, or at the managed
// release when a managed ZazavEngine.Coroutine still points at it.
// Main thread only.

#include <cstdint>

#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class MonoBehaviour;
class AsyncOperation;
class Object;

struct CoroutineListNode
{
    CoroutineListNode* prev = nullptr;
    CoroutineListNode* next = nullptr;
    bool IsInList() const { return next != nullptr; }
    void InsertBefore(CoroutineListNode* where);
    void Unlink();
};

struct Coroutine : CoroutineListNode
{
    ScriptingObjectPtr enumerator = nullptr;
    ScriptingGCHandle enumeratorHandle = kScriptingGCHandleNone;
    ScriptingMethodRef method;
    ScriptingMethodRef moveNext;
    ScriptingMethodRef current;
    MonoBehaviour* behaviour = nullptr;
    int32_t refCount = 0;
    bool isReferencedByManaged = false;
    bool done = false;
    Coroutine* waiter = nullptr;
    Coroutine* awaited = nullptr;
    AsyncOperation* asyncOperation = nullptr;
    bool nested = false;

    static Coroutine* FromNode(CoroutineListNode* node) { return static_cast<Coroutine*>(node); }
};

// One step: MoveNext through the runtime, then the yielded value. False when
// the record was freed during the step.
bool RunCoroutineStep(Coroutine* coroutine, bool* exceptionThrown);
// The delayed-call callback: 1 when the caller is to run the cleanup.
int ContinueCoroutine(Object* object, void* coroutine);
// The delayed-call cleanup: drops one reference; false when destroyed.
bool ReleaseCoroutine(Coroutine* coroutine);
void ReleaseCoroutineCleanup(void* coroutine);
// The managed Coroutine object's finalizer (internal call
// "ZazavEngine.Coroutine::ReleaseCoroutine").
void ReleaseCoroutineFromManaged(Coroutine* coroutine);

// Matchers for cancelling one behaviour's continuations (user data, key).
int MatchCoroutineByMethodName(void* coroutine, void* name);
int MatchCoroutineByEnumerator(void* coroutine, void* enumerator);
int MatchCoroutineByRecord(void* coroutine, void* record);

// Creates the record for an iterator of the behaviour, runs its first step
// and drops the start reference. Answers the record while it lives (null
// once it finished); *success is false when the start failed or the first
// step raised.
Coroutine* StartCoroutineRecord(MonoBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodRef method,
                                bool* success);

// Live records, for tests and leak checks.
int GetLiveCoroutineRecordCount();

// A managed ZazavEngine.Coroutine pointing at the record (marks it as
// referenced by managed); null without the class.
ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);
