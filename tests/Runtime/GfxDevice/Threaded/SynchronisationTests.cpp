// Where the main thread and the render thread meet: present pacing, CPU
// fences, the hand-over of device ownership, GPU-program creation from the
// main thread, during a recording and from other threads, and a geometry job
// ended by its own fence.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>
#include <thread>

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"
#include "tests/support/LogCapture.h"

// Drives a threaded client from the test's thread and checks what crosses to the worker and back.
// The tests follow one pattern: rig.Sync() lets the render thread run everything written so far,
// after which this thread may read or change the worker's counters and the recording device. The
// calls under test come next, and then the device's log, a counter, a semaphore or the ring's
// writer total is compared. Each test builds its own rig, so counters and logs do not carry over.
TEST(ClientWorkerSync, APresentWhileOneIsPendingSendsNoSignal)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    Semaphore& present = rig.Worker().GetPresentSemaphore();
    client.BeginFrame(); // the first frame waits for nothing
    client.EndFrame();
    client.PresentFrame();
    client.PresentFrame();
    rig.Sync();
    // Two presents ran, as the frame count of 2 shows, but they left a single signal: the first
    // try takes it and the second finds none. These tries use up the signal that the next
    // BeginFrame has to wait for.
    EXPECT_TRUE(present.TryWaitForSignal());
    EXPECT_FALSE(present.TryWaitForSignal());
    EXPECT_EQ(rig.Worker().GetPresentedFrame(), 2);
    present.Signal(); // give it back: the next BeginFrame takes it
    client.BeginFrame();
    // Empty again, so BeginFrame did take the signal handed back above.
    EXPECT_FALSE(present.TryWaitForSignal());
    client.EndFrame();
    client.BeginFrame(); // nothing pending: no wait
    client.EndFrame();
}

TEST(ClientWorkerSync, FencesNeverHandOutZeroAndRefuseTheFuture)
{
    LogCapture logs;
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    // The step after -1 would be 0, and a wait on 0 returns at once, so no real fence may carry
    // that number. The client goes on to 1. GetNextCPUFence only looks: it says 1, the insert then
    // returns 1, and only after that does it say 2.
    client.SetCPUFenceCounter(-1);
    EXPECT_EQ(client.GetNextCPUFence(), 1u);
    EXPECT_EQ(client.InsertCPUFence(), 1u);
    EXPECT_EQ(client.GetNextCPUFence(), 2u);
    client.WaitOnCPUFence(0); // at once
    // The next fence is 2, so this waits on 5, which nobody has inserted. The client logs the
    // error and returns; a real wait would last until the watchdog ended the test.
    client.WaitOnCPUFence(client.GetNextCPUFence() + 3);
    EXPECT_EQ(logs.Count("CPU fence is invalid or very old!"), 1u);
    const uint32_t f = client.InsertCPUFence();
    client.WaitOnCPUFence(f);
    EXPECT_GE(rig.Worker().GetPassedFences(), 2u);
}

TEST(ClientWorkerSync, PassedFencesWrapPastZero)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    rig.Sync();
    // Both counters now stand one step before zero, the worker's at its largest value and the
    // client's at -1. Each has to skip 0 and arrive at 1, or the wait on f would compare numbers
    // that are out of step. The worker is idle after the Sync, so its counter can be set from
    // here.
    rig.Worker().SetPassedFences(0xFFFFFFFFu);
    client.SetCPUFenceCounter(-1);
    const uint32_t f = client.InsertCPUFence();
    client.WaitOnCPUFence(f);
    EXPECT_EQ(rig.Worker().GetPassedFences(), 1u);
}

TEST(ClientWorkerSync, NestedOwnershipHandsTheDeviceOverOnce)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    rig.Sync();
    rig.real->ClearLog();
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_FALSE(rig.Worker().OwnsDevice());
    EXPECT_FALSE(client.IsSerializing());
    EXPECT_TRUE(IsRealGfxDeviceThread());
    client.SetWireframe(true); // direct, on this thread
    client.ReleaseThreadOwnership();
    // The inner release only undoes the inner acquire, so calls still go straight to the device.
    // The outer one gives it back.
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
    EXPECT_TRUE(rig.Worker().OwnsDevice());
    EXPECT_FALSE(IsRealGfxDeviceThread());
    // One full round trip: the render thread lets go before this thread takes the device, and the
    // same order holds on the way back. The nested acquire and release add no entries.
    const std::vector<std::string> expected = {"ReleaseThreadOwnership()", "AcquireThreadOwnership()",
                                               "SetWireframe(1)", "ReleaseThreadOwnership()",
                                               "AcquireThreadOwnership()"};
    EXPECT_EQ(rig.Log(), expected);
}

TEST(ClientWorkerSync, GpuProgramsAreMadeOnTheRenderThreadEvenWhileRecording)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    const uint8_t code[3] = {7, 8, 9};
    CreateGpuProgramOutput out;
    ASSERT_TRUE(client.BeginRecording());
    // The caller gets its program back from this very call, while a list may be replayed later or
    // many times, so the request cannot wait in the recording.
    GpuProgram* p = client.CreateGpuProgram(kGpuProgramMetalVS, code, 3, out);
    EXPECT_NE(p, nullptr);
    GfxDisplayList* list = nullptr;
    ASSERT_TRUE(client.EndRecording(&list, nullptr));
    // The request went to the main ring, not into the list.
    ThreadedDisplayList* threaded = static_cast<ThreadedDisplayList*>(list);
    // Looks at every 4-byte word, not only at those where a command starts, so the id may not turn
    // up in the list's data either.
    for (uint32_t at = 0; at + 4 <= threaded->GetSize(); at += 4)
    {
        int32_t v;
        std::memcpy(&v, threaded->GetData() + at, 4);
        EXPECT_NE(v, kGfxCmd_CreateQueuedGpuPrograms);
    }
    list->Release(kMemGfxDevice);
}

TEST(ClientWorkerSync, OtherThreadsPostProgramRequestsWithoutWritingTheRing)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    rig.Sync(); // the render thread goes idle on the ring
    StreamBuffer& ring = *client.GetMainStream();
    // Read after the Sync and before the threads start, so any growth seen later would come from
    // their requests.
    const uint64_t written = ring.GetWriterTotal();
    std::atomic<int> made{0};
    std::thread jobs[3];
    for (std::thread& t : jobs)
        t = std::thread(
            [&]
            {
                const uint8_t code[4] = {1, 2, 3, 4};
                CreateGpuProgramOutput out;
                if (client.CreateGpuProgram(kGpuProgramMetalFS, code, 4, out) != nullptr)
                    made++;
            });
    for (std::thread& t : jobs)
        t.join();
    EXPECT_EQ(made.load(), 3);
    // Compared before rig.Log(), whose Finish() sends a command of its own.
    EXPECT_EQ(ring.GetWriterTotal(), written);
    size_t creations = 0;
    for (const std::string& l : rig.Log())
        if (l.rfind("CreateGpuProgram(", 0) == 0)
            creations++;
    EXPECT_EQ(creations, 3u);
}

TEST(ClientWorkerSync, StatisticsArriveOneSynchronisationLate)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    rig.Sync(); // the render thread is idle: the test may touch the device
    rig.real->GetFrameStats().renderTargetChanges = 5;
    client.SynchronizeStats();
    // The first call still shows the old 0 and asks for fresh numbers. Once the Sync has let the
    // render thread answer, the second call picks up the 5.
    EXPECT_EQ(client.GetFrameStats().renderTargetChanges, 0);
    rig.Sync();
    client.SynchronizeStats();
    EXPECT_EQ(client.GetFrameStats().renderTargetChanges, 5);
}

TEST(ClientWorkerSync, AnInvalidDeviceIsHandledWithTheDeviceOnThisThread)
{
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    EXPECT_TRUE(client.HandleInvalidState()); // valid: nothing to do
    client.BeginFrame();
    rig.Sync();
    rig.real->ClearLog();
    rig.real->valid = false;
    EXPECT_TRUE(client.HandleInvalidState());
    rig.real->valid = true;
    EXPECT_TRUE(client.IsInsideFrame());
    const std::vector<std::string> log = rig.Log();
    // The jobs and the open frame are ended while the render thread still owns the device. Then
    // this thread takes it, handles the state, gives it back, and the frame is opened again. That
    // is why the client is still inside a frame and needs the EndFrame below.
    const std::vector<std::string> expected = {"EndAllGeometryJobs()",     "EndFrame()",
                                               "ReleaseThreadOwnership()", "AcquireThreadOwnership()",
                                               "HandleInvalidState()",     "ReleaseThreadOwnership()",
                                               "AcquireThreadOwnership()", "BeginFrame()"};
    EXPECT_EQ(log, expected);
    client.EndFrame();
}

namespace
{
void FillJob(void* data)
{
    GeometryJobData* d = static_cast<GeometryJobData*>(data);
    if (d->vertexData != nullptr)
        std::memset(d->vertexData, 0x5A, d->vertexSize);
}

// Keeps only the entries that end buffer writes. EndAllGeometryJobs() counts too, so ending every
// job in place of one would show up in the result.
std::vector<std::string> BufferWritesEnded(const std::vector<std::string>& log)
{
    std::vector<std::string> ended;
    for (const std::string& line : log)
        if (line.rfind("EndBufferWrite(", 0) == 0 || line == "EndAllGeometryJobs()")
            ended.push_back(line);
    return ended;
}
} // namespace

TEST(ClientWorkerSync, EndingOneGeometryJobEndsOnlyThatJobOnTheRenderThread)
{
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    ThreadedRig rig(true);
    GfxDeviceClient& client = *rig.client;
    GfxBuffer* buffers[2] = {client.CreateVertexBuffer(), client.CreateVertexBuffer()};
    GeometryJobData out[2];
    GeometryJobBufferRecord records[2];
    for (int i = 0; i < 2; ++i)
    {
        records[i].fence = client.CreateGeometryJobFence();
        records[i].output = &out[i];
        records[i].vertexBuffer = buffers[i];
        // Sizes 16 and 24 differ so that the size in a log line tells which job was ended.
        records[i].vertexSize = 16u + 8u * uint32_t(i);
    }
    client.ScheduleGeometryJobs(&FillJob, records, 2);
    // Throws away the entries from creating and scheduling, and waits until the render thread has
    // got past them.
    rig.Log();

    client.EndGeometryJob(records[1].fence);
    std::vector<std::string> ended = BufferWritesEnded(rig.Log());
    ASSERT_EQ(ended.size(), 1u) << "the other job is still writing";
    EXPECT_NE(ended[0].find(",24,"), std::string::npos) << ended[0];

    client.EndGeometryJob(records[1].fence); // retired: nothing more
    EXPECT_TRUE(BufferWritesEnded(rig.Log()).empty());
    client.EndGeometryJob(records[0].fence);
    ended = BufferWritesEnded(rig.Log());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_NE(ended[0].find(",16,"), std::string::npos) << ended[0];
    for (GfxBuffer* b : buffers)
        client.DeleteBuffer(b);
}
