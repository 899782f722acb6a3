/*
 * Drives managed iterators as coroutines: each step calls MoveNext, reads the yielded value and
 * books whatever will trigger the following step. StartCoroutineRecord builds a record and runs
 * the first step at once; later steps enter through ContinueCoroutine, from a delayed call, a
 * download wait or an asynchronous operation, or directly from the end of an awaited coroutine.
 * RunCoroutineStep and ProcessYield do the stepping. A booked wait is paid for with one reference
 * taken beforehand, so a record that books nothing dies when its current holder lets go through
 * ReleaseCoroutine.
 */
#include "Runtime/Scripting/Coroutine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
// Raised in StartCoroutineRecord and lowered in Destroy, so a finished record that a managed
// object still keeps is counted too.
int g_LiveRecords = 0;

constexpr uint32_t kModeNextFrame = kRunFrame | kWaitForNextFrame; // 10

// clang-format off
const char* const kSecondWaiterMessage = "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!";
const char* const kOperationYieldedTwiceMessage = "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.";
// clang-format on

int32_t BehaviourID(const Coroutine* c)
{
    return c->behaviour != nullptr ? c->behaviour->GetInstanceID() : 0;
}

// Counterpart of the placement new in StartCoroutineRecord: the destructor runs by hand before the
// block is freed. The pointer is dead afterwards, so callers must have unlinked the record first.
void Destroy(Coroutine* c)
{
    c->~Coroutine();
    ZZ_FREE(kMemDefault, c);
    --g_LiveRecords;
}

// A managed yield instruction's first field.
template <class T> T FirstField(ScriptingObjectPtr object)
{
    T value;
    // The bytes right after the object header are copied as they are, with no type check. The
    // caller must have tested the class first, so that T matches the field stored there.
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kScriptingObjectHeaderSize, sizeof value);
    return value;
}

// The caller must raise refCount before calling this, because the cleanup passed along drops one
// reference.
void Schedule(Coroutine* c, uint32_t mode, float delay)
{
    ScheduleDelayedCall(&ContinueCoroutine, BehaviourID(c), c, &ReleaseCoroutineCleanup, mode, delay, 0.0f);
}

// A download's wait: a repeating frame call on the behaviour that holds a
// reference on the download and, once it is done, continues the coroutine
// and cancels itself.
struct DownloadWait
{
    WWW* download;
    Coroutine* coroutine;
    bool releaseCoroutine;
};

// Undoes WaitForDownload. When the wait ends before the download is done, releaseCoroutine is
// still true from its creation, so the reference taken for the wait is dropped here as well.
void DownloadWaitCleanup(void* userData)
{
    auto* wait = static_cast<DownloadWait*>(userData);
    WWW::Release(wait->download);
    if (wait->releaseCoroutine)
        ReleaseCoroutine(wait->coroutine);
    ZZ_FREE(kMemDefault, wait);
}

int MatchDownloadWait(void* userData, void* key)
{
    return userData == key;
}

int DownloadWaitStep(Object* object, void* userData)
{
    auto* wait = static_cast<DownloadWait*>(userData);
    if (!wait->download->IsDone())
        return 0;
    // Continued: the reference goes with the step unless the record went.
    wait->releaseCoroutine = ContinueCoroutine(object, wait->coroutine) == 1;
    if (DelayedCallManager* manager = GetDelayedCallManager())
        CancelDelayedCalls(*manager, object->GetInstanceID(), &DownloadWaitStep, &MatchDownloadWait, wait);
    // The cancellation above ends this wait, not the return value, so the result is the same as
    // for an unfinished download.
    return 0;
}

void WaitForDownload(WWW* download, Coroutine* c)
{
    auto* wait = static_cast<DownloadWait*>(ZZ_MALLOC(kMemDefault, sizeof(DownloadWait)));
    *wait = DownloadWait{download, c, true};
    // The wait needs its own reference because the step polls the download on later frames;
    // DownloadWaitCleanup gives it back.
    download->AddRef();
    ScheduleDelayedCall(&DownloadWaitStep, BehaviourID(c), wait, &DownloadWaitCleanup, kModeNextFrame, 0.0f, 1e-6f);
}

// Adapts ContinueCoroutine to a callback without a return value; its answer about the cleanup is
// dropped.
void AsyncOperationContinue(Object* object, void* coroutine)
{
    ContinueCoroutine(object, coroutine);
}

// The value the step yielded decides the next step.
void ProcessYield(Coroutine* c)
{
    // Each branch either takes a reference and books a wait, or returns without one. The second
    // outcome ends the coroutine, since the caller's reference is then the last unless something
    // else holds the record.
    int32_t id = BehaviourID(c);
    ScriptingObjectPtr exception = nullptr;
    ScriptingInvocation get(c->enumerator, c->current.method);
    get.objectInstanceIDContextForException = id;
    // If get_Current raises, nothing is booked and the coroutine is not resumed.
    ScriptingObjectPtr value = get.Invoke(&exception);
    if (exception != nullptr)
        return;
    if (value == nullptr)
    {
        ++c->refCount;
        Schedule(c, kModeNextFrame, 0.0f);
        return;
    }

    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    MonoManager* manager = GetMonoManagerIfExists();
    // Without a manager this stays null, and the test below answers false for a null class, so
    // such a value falls through to the later cases.
    ScriptingClassPtr enumeratorClass = manager != nullptr ? manager->GetCommonClasses().iEnumerator : nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    auto is = [&](ScriptingClassPtr k) { return k != nullptr && ScriptingClassIsSubclassOf(klass, k); };

    if (is(common.waitForSeconds))
    {
        ++c->refCount;
        float seconds = FirstField<float>(value);
        if (std::isnan(seconds))
        {
            LogFormatted(kLogError, id, "%s",
                         "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
            // Never due; a NaN time would break the time order of every
            // other delayed call.
            seconds = std::numeric_limits<float>::infinity();
        }
        Schedule(c, kModeNextFrame, seconds);
        return;
    }
    if (is(common.waitForFixedUpdate))
    {
        ++c->refCount;
        Schedule(c, kRunFixedStep, 0.0f);
        return;
    }
    if (is(common.waitForEndOfFrame))
    {
        ++c->refCount;
        Schedule(c, kRunEndOfFrame, -1.0f);
        return;
    }
    if (is(enumeratorClass))
    {
        // Taken before the nested start because that runs the inner iterator's first step
        // immediately, inside this call.
        ++c->refCount;
        bool started = false;
        Coroutine* nested = StartCoroutineRecord(c->behaviour, value, ScriptingMethodRef(), &started);
        if (!started)
        {
            // Not resumed: the reference taken for the wait goes again.
            ReleaseCoroutine(c);
            return;
        }
        // A null record with started true means the inner iterator finished in its first step. The
        // outer one still waits a frame then, as no record is left to resume it.
        if (nested != nullptr)
        {
            nested->nested = true;
            nested->waiter = c;
            c->nested = true;
            c->awaited = nested;
        }
        else
            Schedule(c, kModeNextFrame, 0.0f);
        return;
    }
    if (is(common.coroutine))
    {
        Coroutine* other = FirstField<Coroutine*>(value);
        if (other != nullptr)
        {
            if (other->done)
            {
                // Resumes in this step; nothing was taken, so no cleanup.
                if (c->behaviour != nullptr)
                    ContinueCoroutine(c->behaviour, c);
                return;
            }
            // A record has room for one waiter. The second one is logged and takes no reference,
            // so it is not resumed.
            if (other->waiter != nullptr)
            {
                LogFormatted(kLogMessage, id, "%s", kSecondWaiterMessage);
                return;
            }
            ++c->refCount;
            other->waiter = c;
            c->awaited = other;
            return;
        }
    }
    else if (is(common.www))
    {
        WWW* download = FirstField<WWW*>(value);
        // Differs from a null coroutine or operation, which fall through to the one-frame wait at
        // the end.
        if (download == nullptr)
            return; // not resumed
        ++c->refCount;
        WaitForDownload(download, c);
        return;
    }
    else if (is(common.asyncOperation))
    {
        AsyncOperation* operation = FirstField<AsyncOperation*>(value);
        if (operation != nullptr)
        {
            ++c->refCount;
            if (!operation->IsDone())
            {
                if (!operation->HasCoroutineCallback())
                {
                    operation->SetCoroutineCallback(&AsyncOperationContinue, c->behaviour, c, &ReleaseCoroutineCleanup);
                    // The field is not cleared when an operation completes, so an earlier one may
                    // still be held from a previous yield and is released before being replaced.
                    if (c->asyncOperation != nullptr)
                        c->asyncOperation->Release();
                    operation->AddRef();
                    c->asyncOperation = operation;
                    return;
                }
                // Unlike a second waiter on a coroutine, this one goes on: after the error it
                // waits one frame, as it does for an operation already done.
                LogFormatted(kLogError, id, "%s", kOperationYieldedTwiceMessage);
            }
            Schedule(c, kModeNextFrame, 0.0f);
            return;
        }
    }
    // Anything else, also the cases above without a native record, waits
    // one frame.
    ++c->refCount;
    Schedule(c, kModeNextFrame, 0.0f);
}
} // namespace

void CoroutineListNode::InsertBefore(CoroutineListNode* where)
{
    // where->prev has to be read before it is overwritten below. Given a list's head node, this
    // appends at the tail.
    prev = where->prev;
    next = where;
    where->prev->next = this;
    where->prev = this;
}

void CoroutineListNode::Unlink()
{
    // A null next marks a node outside any list, which makes a repeated Unlink harmless.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

bool RunCoroutineStep(Coroutine* c, bool* exceptionThrown)
{
    // Managed code run by the step may stop this very coroutine and drop the other references;
    // this one keeps the record valid until MoveNext returns.
    ++c->refCount;
    int32_t id = BehaviourID(c);
    ScriptingObjectPtr exception = nullptr;
    bool more = false;
    ScriptingMethodPtr invokeMoveNext = GetCommonScriptingClasses().setupCoroutineInvokeMoveNext;
    if (invokeMoveNext != nullptr)
    {
        uint8_t result = 0;
        ScriptingInvocation step(invokeMoveNext);
        step.AddObject(c->enumerator);
        step.AddIntPtr(&result);
        step.objectInstanceIDContextForException = id;
        step.Invoke(&exception);
        more = result != 0;
    }
    else
    {
        ScriptingInvocation step(c->enumerator, c->moveNext.method);
        step.objectInstanceIDContextForException = id;
        more = step.InvokeBool(&exception);
    }
    if (exceptionThrown != nullptr)
        *exceptionThrown = exception != nullptr;

    // Read before the release, which may free the record. A count of 1 means only the step still
    // held it, so c must not be touched afterwards.
    int noted = c->refCount;
    ReleaseCoroutine(c);
    if (noted == 1)
        return false;
    // The waiter is not stepped here. When the count of this record reaches zero, ReleaseCoroutine
    // drops the waiter's reference without resuming it.
    if (exception != nullptr)
        return true;
    if (!more)
    {
        // Only a normal finish resumes the waiter. Both links are cut first, so the later release
        // of this record does not release the waiter a second time.
        if (Coroutine* waiter = c->waiter)
        {
            waiter->awaited = nullptr;
            c->waiter = nullptr;
            if (waiter->behaviour != nullptr)
            {
                // Set before the waiter runs, so that if it yields this coroutine again it sees it
                // as finished and continues at once.
                c->done = true;
                RunCoroutineStep(waiter, nullptr);
            }
            ReleaseCoroutine(waiter);
        }
        return true;
    }
    // Without a behaviour no further wait is booked.
    if (c->behaviour != nullptr)
        ProcessYield(c);
    return true;
}

int ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* c = static_cast<Coroutine*>(userData);
    // A mismatch still answers 1, so the pending reference is dropped by the cleanup.
    if (c->behaviour != nullptr && object == c->behaviour)
        return RunCoroutineStep(c, nullptr) ? 1 : 0;
    LogFormatted(kLogError, object != nullptr ? object->GetInstanceID() : 0, "%s", "Coroutine continue failure");
    return 1;
}

bool ReleaseCoroutine(Coroutine* c)
{
    if (--c->refCount > 0)
        return true;
    c->done = true;
    if (Coroutine* waiter = c->waiter)
    {
        // Cleared before the recursive call, which can travel up a whole chain of waiters.
        c->waiter = nullptr;
        waiter->awaited = nullptr;
        ReleaseCoroutine(waiter);
    }
    if (Coroutine* awaited = c->awaited)
    {
        // Only the back link is cut, so the awaited record will not resume a dead one; it is not
        // released here.
        awaited->waiter = nullptr;
        c->awaited = nullptr;
    }
    c->Unlink();
    if (AsyncOperation* operation = c->asyncOperation)
    {
        c->asyncOperation = nullptr;
        // The operation can outlive this record, so the callback that carries the pointer must go
        // before the reference does.
        operation->SetCoroutineCallback(nullptr, nullptr, nullptr, nullptr);
        operation->Release();
    }
    ScriptingGCHandleFree(c->enumeratorHandle);
    c->enumeratorHandle = kScriptingGCHandleNone;
    c->enumerator = nullptr;
    // The memory stays with refCount 0 and done set, so a managed object yielded later can still
    // read that the coroutine has ended.
    if (c->isReferencedByManaged)
        return true;
    Destroy(c);
    return false;
}

void ReleaseCoroutineCleanup(void* coroutine)
{
    ReleaseCoroutine(static_cast<Coroutine*>(coroutine));
}

void ReleaseCoroutineFromManaged(Coroutine* c)
{
    if (c == nullptr || !c->isReferencedByManaged)
        return;
    // Whichever side lets go last destroys the record: here if the native count is already zero,
    // otherwise ReleaseCoroutine does it once the flag below is cleared.
    if (c->refCount == 0)
    {
        if (c->IsInList())
            LogFormatted(kLogError, 0, "%s", "coroutine->IsInList()");
        c->Unlink();
        Destroy(c);
        return;
    }
    c->isReferencedByManaged = false;
}

int MatchCoroutineByMethodName(void* coroutine, void* name)
{
    const Coroutine* c = static_cast<const Coroutine*>(coroutine);
    // Records without a method, such as those ProcessYield starts for a yielded iterator, do not
    // match by name.
    if (c->method.method == nullptr || name == nullptr)
        return 0;
    const char* own = ScriptingMethodGetName(c->method.method);
    return own != nullptr && std::strcmp(own, static_cast<const char*>(name)) == 0;
}

int MatchCoroutineByEnumerator(void* coroutine, void* enumerator)
{
    const Coroutine* c = static_cast<const Coroutine*>(coroutine);
    if (enumerator == nullptr || c->enumerator == nullptr)
        return 0;
    if (c->enumerator == enumerator)
        return 1;
    // If A yields iterator B, the pending call carries B while the key is A's iterator, so B
    // matches through its waiter. Only the direct waiter is compared.
    return c->nested && c->waiter != nullptr && c->waiter->enumerator == enumerator;
}

int MatchCoroutineByRecord(void* coroutine, void* record)
{
    const Coroutine* c = static_cast<const Coroutine*>(coroutine);
    return c == record || (c->nested && c->waiter == record);
}

Coroutine* StartCoroutineRecord(MonoBehaviour* behaviour, ScriptingObjectPtr enumerator, ScriptingMethodRef method,
                                bool* success)
{
    if (success != nullptr)
        *success = false;
    if (behaviour == nullptr || enumerator == nullptr)
        return nullptr;
    MonoManager* manager = GetMonoManagerIfExists();
    ScriptingMethodRef moveNext, current;
    if (manager != nullptr)
    {
        // The interface's own methods are resolved first; the lookup by name below covers a
        // missing manager or a failed resolution.
        moveNext.method = ScriptingObjectGetVirtualMethod(enumerator, manager->GetCommonClasses().iEnumeratorMoveNext);
        current.method = ScriptingObjectGetVirtualMethod(enumerator, manager->GetCommonClasses().iEnumeratorCurrent);
    }
    ScriptingClassPtr klass = ScriptingObjectGetClass(enumerator);
    if (moveNext.method == nullptr)
        moveNext.method = FindMethodInClassOrBases(klass, "MoveNext", 0);
    if (current.method == nullptr)
        current.method = FindMethodInClassOrBases(klass, "get_Current", 0);
    if (moveNext.method == nullptr || current.method == nullptr)
    {
        const char* name = ScriptingMethodGetName(method.method);
        if (name != nullptr)
            LogFormatted(kLogMessage, behaviour->GetInstanceID(), "Coroutine '%s' couldn't be started!", name);
        else
            LogFormatted(kLogMessage, behaviour->GetInstanceID(), "%s", "Coroutine couldn't be started!");
        return nullptr;
    }

    void* block = ZZ_MALLOC(kMemDefault, sizeof(Coroutine));
    Coroutine* c = new (block) Coroutine();
    ++g_LiveRecords;
    c->enumerator = enumerator;
    // The raw pointer alone does not keep the iterator from being collected; the handle does,
    // until ReleaseCoroutine frees it.
    c->enumeratorHandle = ScriptingGCHandleNew(enumerator);
    c->method = method;
    c->moveNext = moveNext;
    c->current = current;
    c->behaviour = behaviour;
    // With a first step that yields null the count goes 1 here, 2 during the step, 1 after it, 2
    // once the next frame is booked and 1 after the release below. An iterator that ends at once
    // goes 1, 2, 1, 0 and null is returned.
    c->refCount = 1;
    c->InsertBefore(&behaviour->GetCoroutineList());

    bool raised = false;
    RunCoroutineStep(c, &raised);
    bool alive = ReleaseCoroutine(c);
    if (success != nullptr)
        *success = !raised;
    return alive ? c : nullptr;
}

ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    ScriptingClassPtr klass = GetCommonScriptingClasses().coroutine;
    if (coroutine == nullptr || klass == nullptr)
        return nullptr;
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object == nullptr)
        return nullptr;
    // Stores the pointer where FirstField reads it when the object is yielded. The flag set next
    // keeps the record's memory until ReleaseCoroutineFromManaged.
    std::memcpy(reinterpret_cast<char*>(object) + kScriptingObjectHeaderSize, &coroutine, sizeof coroutine);
    coroutine->isReferencedByManaged = true;
    return object;
}

int GetLiveCoroutineRecordCount()
{
    return g_LiveRecords;
}
