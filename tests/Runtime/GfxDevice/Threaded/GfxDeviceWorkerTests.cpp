// The render-thread worker on its own: unknown ids, read-position
// publication, quitting in mid-ring, buffer writes out of range, and the
// render thread's name.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <algorithm>
#include <functional>
#include <thread>

#include "Runtime/GfxDevice/Threaded/ThreadedCommands.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "tests/Runtime/GfxDevice/Threaded/ThreadedRig.h"
#include "tests/support/LogCapture.h"

using namespace gfxstream;

namespace
{
// A list holding the given 32-bit words, ending with the end command.
ThreadedDisplayList* ListOfWords(GfxDeviceClient& client, std::vector<int32_t> words)
{
    // The vector is taken by value, so the end word is appended to a copy. It is counted in the
    // byte size below: {10181} becomes two words, 8 bytes.
    words.push_back(kGfxCmd_DisplayListEnd);
    GpuPatchInfo none;
    return NewWithLabel<ThreadedDisplayList>(kMemGfxDevice, &client, reinterpret_cast<const uint8_t*>(words.data()),
                                             uint32_t(words.size() * 4), none);
}

// The handler set below captures nothing, so it reports through these two globals.
int g_BrokenCalls = 0;
int g_LastAtBreak = 0;

// Polls about once a millisecond, at most 2000 times, and returns without a word when the time
// runs out. Callers must check the condition again afterwards.
void WaitUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
} // namespace

TEST(GfxDeviceWorker, UnknownIdsAreReportedWithTheCommandBefore)
{
    GfxDeviceWorker::SetBrokenStreamHandler(
        [](GfxDeviceWorker& w)
        {
            g_BrokenCalls++;
            g_LastAtBreak = w.GetLastCommand();
        });
    for (int bad : {10181, 10000, 10002, 10166})
    {
        LogCapture logs;
        g_BrokenCalls = 0;
        ThreadedRig rig(false);
        // SetWireframe takes one argument word, the 1, so the bad id stands exactly where the
        // worker expects its next command.
        ThreadedDisplayList* list = ListOfWords(*rig.client, {kGfxCmd_SetWireframe, 1, bad});
        rig.Worker().CallDisplayList(list);
        EXPECT_EQ(logs.Count("Gfx command not handled: " + std::to_string(bad) + " (Last command: 10107)"), 1u);
        EXPECT_EQ(g_BrokenCalls, 1);
        // The log line names the command before, 10107, but by the time the handler runs the last
        // command is already the unknown id itself.
        EXPECT_EQ(g_LastAtBreak, bad);
        list->Release(kMemGfxDevice);
    }
    // The handler is static and outlives this test. The death test below needs it cleared, since
    // it expects the process to stop.
    GfxDeviceWorker::SetBrokenStreamHandler(nullptr);
}

TEST(GfxDeviceWorkerDeathTest, AnUnknownIdStopsTheProcess)
{
    // In this style gtest runs the test again from the start in a fresh child process, instead of
    // going on in a forked copy.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            ThreadedRig rig(false);
            ThreadedDisplayList* list = ListOfWords(*rig.client, {10181});
            rig.Worker().CallDisplayList(list);
        },
        "cannot be read on after unknown command 10181");
}

TEST(GfxDeviceWorker, TheReadPositionIsPublishedEvery128Commands)
{
    {
        // Creation ran two ownership commands; 9 + Finish make 12.
        ThreadedRig rig(true);
        StreamBuffer& ring = *rig.client->GetMainStream();
        for (int i = 0; i < 9; ++i)
            rig.client->SetWireframe(true);
        rig.client->Finish();
        // Nothing signals that a position was not published, so the test can only allow some time
        // and then look. Twelve commands are far below 128, so the position must still be 0.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(ring.GetReadPosition(), 0u);
    }
    {
        // 125 + Finish make 128: published without any command releasing.
        ThreadedRig rig(true);
        StreamBuffer& ring = *rig.client->GetMainStream();
        for (int i = 0; i < 125; ++i)
            rig.client->SetWireframe(true);
        rig.client->Finish();
        // Taken after Finish, the last write of this block, so it is the position the worker has
        // to reach.
        const uint64_t end = ring.GetWritePosition();
        WaitUntil([&] { return ring.GetReadPosition() == end; });
        EXPECT_EQ(ring.GetReadPosition(), end);
    }
}

TEST(GfxDeviceWorker, AQuitInMidRingStopsTheLoop)
{
    ThreadedRig rig(true);
    StreamBuffer& ring = *rig.client->GetMainStream();
    rig.Sync();
    rig.real->ClearLog();
    // The quit and the command behind it go out with one submit, so the wireframe words are
    // already readable when the worker stops.
    Put<int32_t>(ring, kGfxCmd_Quit);
    Put<int32_t>(ring, kGfxCmd_SetWireframe);
    Put<int32_t>(ring, 1);
    ring.WriteSubmitData();
    rig.Worker().GetCallAndWaitSemaphore().WaitForSignal();
    // Gives a loop that wrongly ran on the time to reach the wireframe command, which would then
    // show in the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // Nothing after the quit runs; leaving, the thread gives the device up so
    // that the thread which destroys it can take it.
    WaitUntil([&] { return !rig.Worker().OwnsDevice(); });
    EXPECT_FALSE(rig.Worker().OwnsDevice());
    EXPECT_EQ(rig.real->Log(), std::vector<std::string>{"ReleaseThreadOwnership()"});
    // The client's own quit at destruction finds the worker gone: answer it.
    rig.Worker().GetCallAndWaitSemaphore().Signal();
}

TEST(GfxDeviceWorker, BufferWritesOutsideTheBufferAreRefused)
{
    struct Case
    {
        uint32_t offset, length;
        bool ok;
    };
    // The buffer holds 32 bytes. 16 + 16 just fits and 17 + 16 is one too many. 0xFFFFFFF0 + 32
    // wraps round to 16 in 32 bits, so a check on the plain sum would let it through.
    const Case cases[] = {{16, 16, true}, {17, 16, false}, {0, 33, false}, {0xFFFFFFF0u, 32, false}};
    for (const Case& c : cases)
    {
        LogCapture logs;
        ThreadedRig rig(true);
        GfxDeviceClient& client = *rig.client;
        VertexBuffer* vb = client.CreateVertexBuffer();
        std::vector<uint8_t> zeros(32, 0);
        client.UpdateBuffer(vb, 0, 0, 32, zeros.data(), 0);
        uint8_t* p = static_cast<uint8_t*>(client.BeginBufferWrite(vb, c.offset, c.length));
        // Even the writes to be refused are filled in full here, so the client must hand out
        // c.length writable bytes whatever the offset. The refusal is looked for only after the
        // Sync.
        std::memset(p, 0xAB, c.length);
        client.EndBufferWrite(vb, c.length);
        rig.Sync();
        EXPECT_EQ(logs.Count("Illegal offset/size in BeginBufferWrite()"), c.ok ? 0u : 1u) << c.offset;
        const std::vector<std::string> log = rig.real->TakeLog();
        const bool wrote = std::any_of(log.begin(), log.end(),
                                       [](const std::string& l) { return l.rfind("EndBufferWrite(", 0) == 0; });
        EXPECT_EQ(wrote, c.ok);
        client.DeleteBuffer(vb);
    }
}

TEST(GfxDeviceWorker, TheRenderThreadCarriesItsNameCutTo15Characters)
{
    ThreadedRig rig(true);
    rig.Sync();
    EXPECT_EQ(rig.real->renderThreadName, "VavudAviRizaduZ");
    // Ties the expected name to the full one: of 20 characters the first 15 stay and "ozido" is
    // lost.
    EXPECT_EQ(std::strlen("VavudAviRizaduZozido"), 20u);
    EXPECT_EQ(rig.real->onDeviceCreatedCalls[0], 1);
    EXPECT_EQ(rig.real->onDeviceCreatedCalls[1], 1);
}

TEST(GfxDeviceWorker, AJobStreamIsReadUntilItHandsItselfBack)
{
    ThreadedRig rig(true);
    // The stream is a local that goes before the rig does, so the worker must have handed it back
    // by the end of the test.
    StreamBuffer job;
    job.Create(StreamBuffer::kModeGrowable, 0);
    Put<int32_t>(job, kGfxCmd_SetWireframe);
    Put<int32_t>(job, 1);
    Put<int32_t>(job, kGfxCmd_RestoreMainStream);
    PutPtr(job, &job);
    RegisterThreadStream(&job);
    // Only the difference is checked below, so streams handed back earlier do not matter.
    const size_t before = GetHandedBackThreadStreamCount();
    StreamBuffer& ring = *rig.client->GetMainStream();
    rig.Sync();
    rig.real->ClearLog();
    Put<int32_t>(ring, kGfxCmd_SwitchStream);
    PutPtr(ring, &job);
    rig.client->SetWireframe(false); // read from the main ring again afterwards
    EXPECT_EQ(rig.Log(), (std::vector<std::string>{"SetWireframe(1)", "SetWireframe(0)"}));
    EXPECT_EQ(GetHandedBackThreadStreamCount(), before + 1);
}
