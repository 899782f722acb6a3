// Coroutines against the delayed-call passes of the loop: every kind of
// yield, waiting on other coroutines and operations, the release paths and
// the matchers. Every scenario ends with all records freed.

#include <limits>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/WebRequest/WWW.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "engine-api/Coroutine.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentTestClasses.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

using sc_test::Trace;
using Strings = std::vector<std::string>;

namespace
{
// Gives each test one behaviour to run coroutines on. A test that leaves a coroutine waiting has
// to stop it or destroy the behaviour itself, or the count in TearDown fails.
class CoroutineTest : public ScriptComponentWorld
{
protected:
    void SetUp() override
    {
        ScriptComponentWorld::SetUp();
        behaviour = NewRunner();
        Frame();
    }
    void TearDown() override
    {
        // Checked before the world is torn down, so a record that only the teardown would free
        // still counts as a leak.
        EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
        ScriptComponentWorld::TearDown();
    }
    // A null result doesn't mean failure, because a coroutine that finishes in its first step
    // returns null as well; pass ok to tell the two apart. The method reference stays empty since
    // the start is by enumerator, not by name.
    Coroutine* Start(script::IEnumerator e, bool* ok = nullptr)
    {
        bool started = false;
        Coroutine* c = StartCoroutineRecord(behaviour, e.Get(), ScriptingMethodRef(), &started);
        if (ok != nullptr)
            *ok = started;
        return c;
    }
    // One frame of the loop: fixed steps, the frame pass, end of frame.
    void Loop(double dt = 1.0 / 60.0)
    {
        // The clock moves first, so whatever was held for a later frame can resume in the passes
        // that follow. Tests about the order within one frame call Frame and the passes
        // separately.
        Frame(dt);
        FixedPass();
        FramePass();
        EndOfFramePass();
    }
    // Uses the same numbers as the wrongPass and rightPass columns of the yield table below.
    void Pass(int which)
    {
        if (which == 0)
            FixedPass();
        else if (which == 1)
            FramePass();
        else
            EndOfFramePass();
    }
    MonoBehaviour* behaviour = nullptr;
};

// Setting done resumes nobody by itself; the test also has to call InvokeCoroutine, as finishing
// an operation would.
class TestOperation : public AsyncOperation
{
public:
    bool done = false;
    bool IsDone() const override { return done; }
    float GetProgress() const override { return done ? 1.0f : 0.0f; }
};

// The three completion queries all answer from one flag. Nothing is signalled when it changes: the
// waiting coroutine finds out in a later pass of the loop.
class TestDownload final : public WWW
{
public:
    TestDownload() : WWW(false, Hash128(), 0) {}
    bool done = false;
    const uint8_t* GetData() override { return nullptr; }
    const uint8_t* GetPartialData() override { return nullptr; }
    size_t GetSize() override { return 0; }
    size_t GetPartialSize() override { return 0; }
    double GetETA() override { return 0; }
    void LockPartialData() override {}
    void UnlockPartialData() override {}
    void Cancel() override {}
    bool IsDone() override { return done; }
    float GetProgress() override { return 0; }
    float GetUploadProgress() override { return 0; }
    const char* GetUrl() override { return "http://127.0.0.1/"; }
    bool IsDataReady() override { return done; }
    void BlockUntilDone() override {}
    int GetType() override { return 0; }
    bool IsDownloadDone() override { return done; }
};

// Placement new puts the object into memory from the engine's allocator, so it must end through
// its reference count and never through a plain delete.
TestOperation* NewOperation()
{
    return new (ZZ_MALLOC(kMemAsyncOperation, sizeof(TestOperation))) TestOperation();
}
} // namespace

TEST_F(CoroutineTest, NullResumesOncePerFrameInTheFirstFramePass)
{
    // The first step runs inside Start, which is why "a0" is there before any pass. A count of 3
    // logs a0 to a2 and then needs one more resume to finish.
    EXPECT_NE(Start(sc_test::YieldNull("a", 3)), nullptr);
    EXPECT_EQ(Trace(), (Strings{"a0"}));
    FramePass(); // same frame: held for a later one
    FixedPass();
    EXPECT_EQ(Trace(), (Strings{"a0"}));
    Frame();
    FramePass();
    // The second pass in the same frame must add nothing: the coroutine has already yielded again
    // in this frame.
    FramePass();
    EXPECT_EQ(Trace(), (Strings{"a0", "a1"}));
    Loop();
    // This loop runs the final step, which logs nothing but ends the coroutine, leaving the call
    // queue empty.
    Loop();
    EXPECT_EQ(Trace(), (Strings{"a0", "a1", "a2"}));
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 0u);
    // The steps go through the engine API's managed stepping helper.
    EXPECT_NE(GetCommonScriptingClasses().setupCoroutineInvokeMoveNext, nullptr);
}

TEST_F(CoroutineTest, FinishingInTheFirstStepReturnsNoRecord)
{
    bool ok = false;
    // Zero yields means the iterator ends at once. That and the raise below both return null; only
    // ok differs, true here and false there.
    EXPECT_EQ(Start(sc_test::YieldNull("a", 0), &ok), nullptr);
    EXPECT_TRUE(ok);
    LogCapture log;
    EXPECT_EQ(Start(sc_test::RaiseAtOnce(), &ok), nullptr);
    EXPECT_FALSE(ok);
}

TEST_F(CoroutineTest, YieldInstructionsResumeInTheirPasses)
{
    struct Case
    {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so each instruction is
        // created only when its own case runs.
        ScriptingObjectPtr (*make)();
        int wrongPass; // 0 fixed, 1 frame, 2 end of frame
        int rightPass;
        bool nextFrame;
    } cases[] = {
        {"seconds(0)", [] { return NewWaitForSeconds(0.0f); }, 0, 1, true},
        {"fixed", [] { return NewWaitForFixedUpdate(); }, 1, 0, false},
        {"end of frame", [] { return NewWaitForEndOfFrame(); }, 1, 2, false},
        {"other object", [] { return NewPlainObject(); }, 2, 1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Trace().clear();
        Start(sc_test::YieldOnce("w", c.make()));
        if (c.nextFrame)
        {
            // Never in the frame of the yield.
            Pass(c.rightPass);
            EXPECT_EQ(Trace(), (Strings{"w0"}));
            Frame();
        }
        // The "fixed" case reads: the frame pass (1) leaves the trace at w0, then the fixed pass
        // (0) adds w1, all in the frame of the yield. For "seconds(0)" even the right pass is
        // refused first, and it resumes only after Frame has moved on.
        Pass(c.wrongPass);
        EXPECT_EQ(Trace(), (Strings{"w0"}));
        Pass(c.rightPass);
        EXPECT_EQ(Trace(), (Strings{"w0", "w1"}));
        EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
    }
}

TEST_F(CoroutineTest, WaitForSecondsWaitsForTheClock)
{
    double due = time->GetDynamicTime() + 0.05;
    Start(sc_test::YieldOnce("w", NewWaitForSeconds(0.05f)));
    bool resumed = false;
    // Twelve steps of 0.01 go well past the 0.05 wait. The expectation is worked out from the
    // clock at each step, because repeated sums of 0.01 need not land exactly on 0.05.
    for (int i = 0; i < 12; ++i)
    {
        Loop(0.01);
        bool expected = time->GetCurTimeDouble() >= due;
        EXPECT_EQ(Trace().size(), expected ? 2u : 1u) << "at " << time->GetCurTimeDouble();
        resumed = resumed || expected;
    }
    // Guards against a clock that never reaches the due time, in which case the loop would only
    // have checked that nothing happened.
    EXPECT_TRUE(resumed);
}

TEST_F(CoroutineTest, NaNSecondsNeverResumeAndBlockNothingElse)
{
    LogCapture log;
    Start(sc_test::YieldOnce("n", NewWaitForSeconds(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(log.Count("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."),
              1u);
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeError);
    // Started after the stuck wait, to show that an entry which never comes due doesn't hold up
    // the ones behind it.
    Start(sc_test::YieldNull("a", 3));
    // Five loops of 1000 seconds each: no amount of elapsed time satisfies a comparison with NaN.
    for (int i = 0; i < 5; ++i)
        Loop(1000.0);
    EXPECT_EQ(Trace(), (Strings{"n0", "a0", "a1", "a2"}));
    // The endless wait still owns its record, so it has to be stopped for the count in TearDown to
    // reach 0.
    behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, NestedIteratorResumesItsParentInsideItsLastStep)
{
    Start(sc_test::YieldNested("p", sc_test::YieldNull("c", 2)));
    // The nested iterator takes its first step during the parent's yield, so both entries are
    // there when Start returns.
    EXPECT_EQ(Trace(), (Strings{"p0", "c0"}));
    Loop();
    EXPECT_EQ(Trace(), (Strings{"p0", "c0", "c1"}));
    Frame();
    // One pass covers both events: the child's final step, which logs nothing, and the parent's p1
    // that follows from it.
    FramePass();
    EXPECT_EQ(Trace(), (Strings{"p0", "c0", "c1", "p1"}));
    // A nested iterator done in its first step resumes the parent next frame.
    Trace().clear();
    Start(sc_test::YieldNested("q", sc_test::YieldNull("d", 0)));
    EXPECT_EQ(Trace(), (Strings{"q0"}));
    Loop();
    EXPECT_EQ(Trace(), (Strings{"q0", "q1"}));
}

TEST_F(CoroutineTest, ANestedIteratorThatFailsToStartFreesItsParent)
{
    LogCapture log;
    // "p0" shows that the parent did run. Its record must be freed along with the failed child,
    // since nothing would be left to resume it.
    EXPECT_EQ(Start(sc_test::YieldNested("p", sc_test::RaiseAtOnce())), nullptr);
    EXPECT_EQ(Trace(), (Strings{"p0"}));
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
}

TEST_F(CoroutineTest, WaitingOnCoroutines)
{
    Coroutine* x = Start(sc_test::YieldNull("x", 2));
    ASSERT_NE(x, nullptr);
    // The managed object holds on to the record after the last step, which is why x->done can
    // still be read further down.
    ScriptingObjectPtr managed = WrapCoroutine(x);
    ASSERT_NE(managed, nullptr);
    LogCapture log;
    Start(sc_test::YieldOnce("a", managed));
    Start(sc_test::YieldOnce("b", managed));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Another coroutine is already waiting for this coroutine!\nCurrently only one "
                                        "coroutine can wait for another coroutine!");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeLog);
    Loop();
    EXPECT_EQ(Trace(), (Strings{"x0", "a0", "b0", "x1"}));
    Loop();
    // The waiter resumes inside x's last step; the second one never.
    EXPECT_EQ(Trace(), (Strings{"x0", "a0", "b0", "x1", "a1"}));
    EXPECT_TRUE(x->done);

    // A finished coroutine resumes its waiter at once.
    Trace().clear();
    // No pass runs between the start and the check, so c1 can only have been logged inside Start.
    Start(sc_test::YieldOnce("c", managed));
    EXPECT_EQ(Trace(), (Strings{"c0", "c1"}));
    Loop();
    // The finished a and c and the refused b must not be part of this count.
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 1); // x, for its managed object
    // The handle's finalizer releases the finished coroutine, without error,
    // and forgets it: the collector's later run of it frees nothing twice.
    auto* handle = reinterpret_cast<ZazavEngine::Coroutine*>(managed);
    handle->Finalize();
    EXPECT_EQ(handle->m_Ptr, nullptr);
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
    EXPECT_TRUE(log.Entries().size() == 1u);
}

TEST_F(CoroutineTest, AnOperationYieldedTwice)
{
    TestOperation* operation = NewOperation();
    ScriptingObjectPtr managed = NewManagedAsyncOperation(operation);
    LogCapture log;
    Start(sc_test::YieldOnce("a", managed));
    Start(sc_test::YieldOnce("b", managed));
    EXPECT_EQ(log.Count("This asynchronous operation is already being yielded from another coroutine. An asynchronous "
                        "operation can only be yielded once."),
              1u);
    // The refused yield acts like a plain wait for the next frame, so b goes on while a stays with
    // the operation. This differs from a refused wait on a coroutine, which is never resumed.
    Loop();
    EXPECT_EQ(Trace(), (Strings{"a0", "b0", "b1"}));
    operation->done = true;
    // Resumes the waiter directly, inside this call and without any pass of the loop.
    operation->InvokeCoroutine();
    EXPECT_EQ(Trace(), (Strings{"a0", "b0", "b1", "a1"}));
    // The managed operation holds the one reference left; its finalizer
    // releases it when the runtime ends.
    EXPECT_EQ(operation->GetRefCount(), 1);
}

TEST_F(CoroutineTest, DownloadsResumeTheFrameAfterTheyAreDone)
{
    auto* download = new TestDownload();
    Start(sc_test::YieldOnce("d", NewManagedDownload(download)));
    // Two loops with the flag still false show that the wait carries on past the first
    // unsuccessful look.
    Loop();
    Loop();
    EXPECT_EQ(Trace(), (Strings{"d0"}));
    download->done = true;
    Loop();
    EXPECT_EQ(Trace(), (Strings{"d0", "d1"}));
    // Once the download has resumed its coroutine, no repeating check may stay in the queue.
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 0u);
    WWW::Release(download);

    // Without a native download the coroutine is not resumed.
    Trace().clear();
    EXPECT_EQ(Start(sc_test::YieldOnce("n", NewManagedDownload(nullptr))), nullptr);
    Loop();
    EXPECT_EQ(Trace(), (Strings{"n0"}));
}

TEST_F(CoroutineTest, ContinuationsForAnotherObjectAreRefused)
{
    Coroutine* c = Start(sc_test::YieldNull("a", 5));
    ASSERT_NE(c, nullptr);
    GameObject* other = NewTestObject<GameObject>();
    ++c->refCount; // the refused continuation's holder
    LogCapture log;
    // A continuation has to arrive for the object that runs the coroutine. For any other it
    // returns 1 and logs, and the trace staying at a0 shows that no step ran.
    EXPECT_EQ(ContinueCoroutine(other, c), 1);
    EXPECT_EQ(log.Count("Coroutine continue failure"), 1u);
    // Gives back the reference added by hand above; without this the record would outlive
    // StopAllCoroutines.
    ReleaseCoroutine(c);
    EXPECT_EQ(Trace(), (Strings{"a0"}));
    behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, DestroyingTheBehaviourReleasesWaitersUnrun)
{
    // One coroutine for each kind of wait: next frame, seconds, fixed update and a nested
    // iterator. Each has logged its first step and is still waiting when the behaviour goes.
    Start(sc_test::YieldNull("a", 5));
    Start(sc_test::YieldOnce("s", NewWaitForSeconds(0.0f)));
    Start(sc_test::YieldOnce("f", NewWaitForFixedUpdate()));
    Start(sc_test::YieldNested("p", sc_test::YieldNull("c", 3)));
    EXPECT_GT(GetLiveCoroutineRecordCount(), 0);
    DestroySingleObject(behaviour);
    behaviour = nullptr;
    // These loops cover the passes in which every one of the waits would have come due, so a
    // record left in a queue would show up as an extra entry.
    Loop();
    Loop();
    EXPECT_EQ(Trace(), (Strings{"a0", "s0", "f0", "p0", "c0"}));
    EXPECT_EQ(GetLiveCoroutineRecordCount(), 0);
}

TEST_F(CoroutineTest, StoppingByEnumeratorAndByRecord)
{
    // The enumerator is kept because StopCoroutine finds the coroutine by this very object.
    script::IEnumerator e = sc_test::YieldNull("a", 5);
    Start(e);
    Coroutine* b = Start(sc_test::YieldNull("b", 5));
    behaviour->StopCoroutine(e.Get());
    Loop();
    EXPECT_EQ(Trace(), (Strings{"a0", "b0", "b1"}));
    // The record may be freed by this call, so b must not be used afterwards.
    behaviour->StopCoroutine(b);
    Loop();
    EXPECT_EQ(Trace(), (Strings{"a0", "b0", "b1"}));
}

TEST(CoroutineMatchers, MatchWhatTheirKeysName)
{
    // The matchers only compare addresses, so two local integers can stand for enumerators; they
    // must never be read as script objects.
    int dummyEnumerator = 0, otherEnumerator = 0;
    auto* e1 = reinterpret_cast<ScriptingObjectPtr>(&dummyEnumerator);
    auto* e2 = reinterpret_cast<ScriptingObjectPtr>(&otherEnumerator);
    Coroutine parent, child, plain;
    parent.enumerator = e1;
    child.enumerator = e2;
    child.nested = true;
    child.waiter = &parent;
    parent.nested = true; // once waited on a nested one, no waiter now
    plain.enumerator = e2;

    EXPECT_TRUE(MatchCoroutineByEnumerator(&parent, e1));
    // The parent is marked nested but has no waiter, so the match has to end there instead of
    // following a null pointer.
    EXPECT_FALSE(MatchCoroutineByEnumerator(&parent, e2));
    // A nested child also matches its waiter's enumerator, so stopping the parent takes the child
    // with it: child holds e2, its waiter holds e1, and both keys match.
    EXPECT_TRUE(MatchCoroutineByEnumerator(&child, e1));
    EXPECT_TRUE(MatchCoroutineByEnumerator(&child, e2));
    EXPECT_FALSE(MatchCoroutineByEnumerator(&plain, e1));
    EXPECT_FALSE(MatchCoroutineByEnumerator(&plain, nullptr));

    EXPECT_TRUE(MatchCoroutineByRecord(&parent, &parent));
    // The same rule by record: the child matches through its waiter, while plain is neither the
    // parent nor nested under it.
    EXPECT_TRUE(MatchCoroutineByRecord(&child, &parent));
    EXPECT_FALSE(MatchCoroutineByRecord(&plain, &parent));

    // A record with no method name set must not match a name. The cast is needed because the key
    // is passed as a non-const pointer.
    EXPECT_FALSE(MatchCoroutineByMethodName(&plain, const_cast<char*>("Start")));
}
