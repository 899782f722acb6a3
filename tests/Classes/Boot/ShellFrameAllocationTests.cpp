// Steady-state frames of the sample scene through the shell (cull, render,
// present) allocate nothing from the heap: after the warm-up, the shell's
// frames of 300 vsyncs are counted through the memory manager's heap
// observer (on every thread while a frame runs), split into blocks of
// the global operator new (label NewDelete) and blocks asked of the memory
// manager under any other label; the job queue's record pool (label Thread),
// which only grows to its high-water mark, is counted apart. The scene is
// whatever the sample data holds; only the count per frame matters.

#include <gtest/gtest.h>

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Classes/ZazavAppController.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "tests/Classes/Boot/BootSandbox.h"
#include "tests/Classes/ShellTestSupport.h"
#include "tests/support/player/ChildProcess.h"

namespace
{
// Past the sample script's turn of the cube (180 frames, 360 vsyncs) and
// the crate's landing, and past the slider's two states in game time (the
// engine's clock is the platform's: the vsyncs of the warm-up may take
// less than the slider's 4 s): the scene is steady from there on.
const int kWarmUpFrames = 420;
const double kWarmUpSeconds = 5.0;
const int kMaxWarmUpWaits = 2000;
const int kCountedFrames = 300;
const int kKeptStacks = 8;
const int kStackDepth = 24;

std::atomic<long> g_NewDelete{0}, g_Labelled{0}, g_JobPool{0};
std::atomic<int> g_Kept{0};
struct Stack
{
    MemLabelIdentifier label;
    size_t size;
    int depth;
    void* frames[kStackDepth];
};
Stack g_Stacks[kKeptStacks];

// Runs inside allocation paths: no allocation here (backtrace was primed
// before the observer went in).
void Observe(MemLabelIdentifier label, size_t size)
{
    (label == kMemNewDelete ? g_NewDelete : label == kMemThread ? g_JobPool : g_Labelled)
        .fetch_add(1, std::memory_order_relaxed);
    const int slot = g_Kept.fetch_add(1, std::memory_order_relaxed);
    if (slot < kKeptStacks)
    {
        Stack& s = g_Stacks[slot];
        s.label = label;
        s.size = size;
        s.depth = backtrace(s.frames, kStackDepth);
    }
}

void PrintStacks()
{
    const int kept = std::min(g_Kept.load(), kKeptStacks);
    for (int i = 0; i < kept; ++i)
    {
        std::fprintf(stderr, "allocation %d: label %s, %zu bytes\n", i, GetMemLabelName(g_Stacks[i].label),
                     g_Stacks[i].size);
        std::fflush(stderr);
        backtrace_symbols_fd(g_Stacks[i].frames, g_Stacks[i].depth, STDERR_FILENO);
    }
}

class ShellFrameAllocations : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(MakeBootSandbox(m_Sandbox)); }
    ScratchFolder m_Sandbox{"zz-shell-allocations"};
};

TEST_F(ShellFrameAllocations, SteadyFramesAllocateNothingFromTheHeap)
{
    ChildResult r = RunInChild([&] {
        ZazavAppController& shell = BootShellInChild(m_Sandbox.Path(), kWarmUpFrames);
        for (int i = 0; i < kMaxWarmUpWaits && GetTimeManager().GetCurTimeDouble() < kWarmUpSeconds; ++i)
        {
            usleep(5000);
            Ticks(1);
        }
        void* prime[1];
        backtrace(prime, 1);
        const int presentsBefore = GetDisplaySurfaceHookCounts().presents;
        const int shownBefore = shell.presentedFrames;
        // Each vsync: the host's own work (its queues, events, clock and the
        // stand-in sensors, which play the system's part) with the display
        // link held, then the shell's frame the link would have run, counted.
        CADisplayLink& link = *shell.zazavDisplayLink();
        int jobPoolFrames = 0;
        for (int i = 0; i < kCountedFrames; ++i)
        {
            link.paused = true;
            Ticks(1);
            link.paused = false;
            const long jobPoolBefore = g_JobPool.load();
            MemoryManager::SetHeapAllocationObserver(&Observe);
            shell.repaintDisplayLink();
            MemoryManager::SetHeapAllocationObserver(nullptr);
            jobPoolFrames += g_JobPool.load() != jobPoolBefore ? 1 : 0;
        }
        // The frames rendered (the game's frame rate may skip vsyncs) were
        // all presented.
        const int rendered = GetDisplaySurfaceHookCounts().presents - presentsBefore;
        const int shown = shell.presentedFrames - shownBefore;
        std::fprintf(stderr,
                     "frames rendered %d, shown %d; heap allocations: operator new %ld, memory manager %ld "
                     "(job pool %ld in %d frames)\n",
                     rendered, shown, g_NewDelete.load(), g_Labelled.load(), g_JobPool.load(), jobPoolFrames);
        PrintStacks();
        CHILD_CHECK(rendered >= kCountedFrames / 4);
        CHILD_CHECK(shown == rendered);
        CHILD_CHECK(g_NewDelete.load() == 0);
        CHILD_CHECK(g_Labelled.load() == 0);
        // The job queue keeps its job records and free-list magazines for
        // good and makes more only when more jobs are in flight than ever
        // before (label Thread): the frames that set a new high-water mark
        // may add a few in a slow sanitizer build or beside other programs,
        // but a job allocation every frame, or every few, would not pass.
        // (Before idle threads' part-filled magazines were filled up again,
        // a Release run beside other programs made magazines in up to 18
        // frames of 300; since, none in runs at a load of 34.)
        CHILD_CHECK(jobPoolFrames <= kCountedFrames / 20);
        UIApplication::sharedApplication().SendWillTerminate();
        return 0;
    });
    EXPECT_EQ(r.status, 0) << r.output;
    // The counts, also when they hold.
    const size_t line = r.output.find("frames rendered");
    if (line != std::string::npos)
        std::printf("%s\n", r.output.substr(line, r.output.find('\n', line) - line).c_str());
}
} // namespace
