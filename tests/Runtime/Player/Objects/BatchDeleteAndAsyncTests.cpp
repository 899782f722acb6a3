/*
 * Exercises two deletion paths: batched destruction of objects, with and without the worker
 * thread, and the reference-counted life of an async operation. Batches are filled either from
 * instance ids or by hand between Begin and Commit, and the destroy log then shows the order in
 * which the probes died. The log is read after StopBatchDeleteThread, since a running worker may
 * still hold queued objects. The operation test follows a coroutine callback through invoking, a
 * lost target and clearing.
 */
#include <gtest/gtest.h>

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/AsyncOperation.h"
#include "Runtime/Player/BatchDelete.h"
#include "tests/Runtime/Player/Objects/PlayerObjectsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using BatchDeleteTest = PlayerObjectsTest;

Probe* MakeProbe(int mark)
{
    Probe* p = static_cast<Probe*>(Object::CreateByType(TypeOf<Probe>(), 0, kMemBaseObject, kCreateObjectDefault));
    p->mark = mark;
    return p;
}

TEST_F(BatchDeleteTest, IdsAreDestroyedInOrderAcrossBatches)
{
    for (bool threaded : {false, true})
    {
        SCOPED_TRACE(threaded);
        if (threaded)
            StartBatchDeleteThread();
        std::vector<int32_t> ids;
        for (int i = 0; i < 600; ++i)
        {
            // The unknown id follows marks 0, 100 and so on to 500, so the list holds six of them
            // and ids[5] belongs to the probe with mark 4.
            ids.push_back(MakeProbe(i)->GetInstanceID());
            if (i % 100 == 0)
                ids.push_back(123457); // unknown: a null entry
        }
        // This makes 607 entries for 600 objects, so the repeat must neither lower the live count
        // again nor add a second log entry.
        ids.push_back(ids[0]); // the same object twice
        size_t before = Object::GetLiveObjectCount();
        DestroyObjectsBatched(ids.data(), ids.size());
        // Unregistered at once, whatever the worker has done yet.
        EXPECT_EQ(Object::GetLiveObjectCount(), before - 600);
        EXPECT_EQ(instance_id_map_detail::FindLive(ids[5]), nullptr);
        // Also reached in the round that started no worker, where the call has to be harmless.
        StopBatchDeleteThread();
        std::vector<int> order = TakeDestroyLog();
        ASSERT_EQ(order.size(), 600u);
        for (int i = 0; i < 600; ++i)
            EXPECT_EQ(order[i], i);
    }
}

TEST_F(BatchDeleteTest, UnfilledEntriesAreSkipped)
{
    StartBatchDeleteThread();
    BatchDeleter batch;
    BatchDeleter::Begin(batch, 1000);
    // A request for 1000 is capped, so a caller with more objects needs several batches.
    EXPECT_EQ(batch.capacity, 256);
    Probe* a = MakeProbe(1);
    Probe* b = MakeProbe(2);
    batch.objects[0] = a;
    batch.objects[1] = nullptr;
    batch.objects[2] = b;
    // Stale pointers beyond the count must not be touched.
    for (int i = 3; i < batch.capacity; ++i)
        batch.objects[i] = reinterpret_cast<Object*>(uintptr_t(0xdead0000));
    batch.count = 3;
    BatchDeleter::Commit(batch);
    StopBatchDeleteThread();
    EXPECT_EQ(TakeDestroyLog(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(IsBatchDeleteThreadRunning());
}

struct TestOperation : AsyncOperation
{
    // Must be set before the last Release, because the destructor writes through it without a null
    // check.
    int* destroyed = nullptr;
    int priority = 0;
    ~TestOperation() override { ++*destroyed; }
    bool IsDone() const override { return false; }
    float GetProgress() const override { return 0.5f; }
    int GetPriority() const override { return priority; }
    void SetPriority(int p) override { priority = p; }
};

struct CallRecord
{
    int calls = 0;
    int cleanups = 0;
    Object* lastObject = nullptr;
};

TEST_F(BatchDeleteTest, AsyncOperationCallbacks)
{
    int destroyed = 0;
    void* block = AllocateAligned(sizeof(TestOperation), alignof(TestOperation), kMemAsyncOperation, 0, __FILE__, __LINE__);
    TestOperation* op = new (block) TestOperation();
    op->destroyed = &destroyed;
    EXPECT_EQ(op->GetRefCount(), 1);
    EXPECT_TRUE(op->GetAllowSceneActivation());

    auto call = [](Object* o, void* user) {
        static_cast<CallRecord*>(user)->calls++;
        static_cast<CallRecord*>(user)->lastObject = o;
    };
    auto cleanup = [](void* user) { static_cast<CallRecord*>(user)->cleanups++; };

    Probe* target = MakeProbe(0);
    CallRecord record;
    op->SetCoroutineCallback(call, target, &record, cleanup);
    // The first call uses up the callback, so the second one neither calls nor cleans up again.
    op->InvokeCoroutine();
    op->InvokeCoroutine();
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.cleanups, 1);
    EXPECT_EQ(record.lastObject, target);

    // A target that is gone: no call, but the cleanup.
    CallRecord gone;
    op->SetCoroutineCallback(call, target, &gone, cleanup);
    DestroySingleObject(target);
    op->InvokeCoroutine();
    EXPECT_EQ(gone.calls, 0);
    EXPECT_EQ(gone.cleanups, 1);

    CallRecord dropped;
    op->SetCoroutineCallback(call, nullptr, &dropped, cleanup);
    // Clearing runs the cleanup without the call, and the second clear finds nothing left to clean
    // up.
    op->ClearCoroutine();
    op->ClearCoroutine();
    EXPECT_EQ(dropped.calls, 0);
    EXPECT_EQ(dropped.cleanups, 1);
    EXPECT_FALSE(op->HasCoroutineCallback());

    LogCapture log;
    SetAsyncOperationPriorityFromScript(*op, -3);
    EXPECT_EQ(op->GetPriority(), 0);
    EXPECT_EQ(log.Count("Priority can't be set to negative value"), 1u);
    SetAsyncOperationPriorityFromScript(*op, 4);
    EXPECT_EQ(op->GetPriority(), 4);

    // The count goes from 1 to 2 and back to 1, so the operation survives until the second Release
    // takes it to 0.
    op->AddRef();
    op->Release();
    EXPECT_EQ(destroyed, 0);
    op->Release();
    EXPECT_EQ(destroyed, 1);
}
} // namespace
