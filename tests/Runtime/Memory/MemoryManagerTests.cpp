/*
 * Checks how a process-wide memory manager routes labelled allocations before set-up, while active
 * and after shutdown. The MemoryManager tests stay on the fallback heap in their own process; for
 * each set-up, RunChild starts this program again with a filter naming one MemoryManagerChild test
 * and an environment variable carrying its argument. Without that variable the child tests skip,
 * so an ordinary run leaves the manager inactive, which the tests before set-up rely on. The
 * child's exit code brings the verdict back, with 0 for a pass. Inside a child the order is fixed:
 * initialise the main thread, use the allocators, clean up, then end the process.
 */
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/DebugAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/LogCapture.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace
{
// The mask works for powers of two only: for 64 it is 63, so the low six bits of the address must
// be clear.
bool IsAligned(const void* p, size_t alignment)
{
    return (reinterpret_cast<uintptr_t>(p) & (alignment - 1)) == 0;
}

// The manager sets up once per process: each set-up runs in a fresh copy of
// this program that runs one MemoryManagerChild test.
int RunChild(const std::string& test, const std::string& argument)
{
    std::string filter = "--gtest_filter=MemoryManagerChild." + test;
    std::string childEnv = "ZZ_MEMORY_CHILD=" + argument;
    std::vector<std::string> env;
    // An inherited value is left out, so the entry appended below is the only one getenv can find
    // in the child.
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "ZZ_MEMORY_CHILD=", 16) != 0)
            env.push_back(*e);
    env.push_back(childEnv);
    // These pointers lead into env's strings, so env must be complete by now and stay unchanged
    // until the spawn.
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    // posix_spawn finds the end of both arrays by a null pointer.
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    char* argv[] = {self.data(), filter.data(), nullptr};
    // Empties this process's buffer first, so its earlier output comes before what the child
    // writes to the same stream.
    std::fflush(stdout);
    pid_t pid;
    // The call returns an error number instead of setting errno. The -1 cannot be mistaken for a
    // child's result, as exit codes run from 0 to 255.
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, envp.data()) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 128 plus its number, as in a shell: an abort, signal 6,
    // reads as 134.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

const char* ChildArgument()
{
    return std::getenv("ZZ_MEMORY_CHILD");
}

// Ends the child with the test's verdict; what the process still holds at
// exit belongs to allocators that shutdown destroyed on purpose.
void FinishChild()
{
    // _exit runs neither static destructors nor the flushing of stdio, so the test's output has to
    // be written out beforehand.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
}

// Names in index order; the callers compare the whole list, so the order in which allocators are
// created is part of what they expect.
std::vector<std::string> AllocatorNames()
{
    std::vector<std::string> names;
    MemoryManager& mm = GetMemoryManager();
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        names.push_back(mm.GetAllocator(i)->GetName());
    return names;
}

// Console hook for the death test, which matches its pattern against what the dying process wrote
// to stderr.
bool ConsoleToStderr(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return false;
}
} // namespace

// ---- before set-up (this process never sets up)

TEST(MemoryManager, BeforeSetUpServesEverythingFromTheFallbackHeap)
{
    MemoryManager& mm = GetMemoryManager();
    ASSERT_FALSE(mm.IsActive());
    EXPECT_EQ(mm.GetAllocatorCount(), 0);
    EXPECT_STREQ(mm.GetFallbackAllocator()->GetName(), "ALLOC_FALLBACK");
    // Two requests for zero bytes must still give two distinct, non-null blocks, each needing its
    // own free.
    void* a = AllocateAligned(0, 1, kMemDefault, 0, "", 0);
    void* b = AllocateAligned(0, 1, kMemDefault, 0, "", 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    struct Case
    {
        size_t alignment;
        size_t expected;
    };
    // Alignments below 16 are raised to 16, and 24, which is not a power of two, goes up to 32.
    for (Case c : {Case{1, 16}, Case{8, 16}, Case{16, 16}, Case{24, 32}, Case{64, 64}})
    {
        void* p = AllocateAligned(40, c.alignment, kMemString, 0, "", 0);
        EXPECT_TRUE(IsAligned(p, c.expected)) << c.alignment;
        EXPECT_TRUE(mm.GetFallbackAllocator()->Contains(p));
        // Freed, counted by the owner: the production heap answers Contains
        // by address range, so a freed block may still be "contained".
        const int held = mm.GetFallbackAllocator()->GetNumberOfAllocations();
        FreeWithLabel(p, kMemTexture); // any label: the owner is found
        EXPECT_EQ(mm.GetFallbackAllocator()->GetNumberOfAllocations(), held - 1);
    }

    {
        // No thread has a temporary stack before set-up, so temporary blocks, grown ones included,
        // also live in the fallback heap.
        void* t = AllocateAligned(100, 16, kMemTempAlloc, 0, "", 0);
        EXPECT_TRUE(mm.GetFallbackAllocator()->Contains(t));
        void* r = ReallocateAligned(t, 5000, 16, kMemTempAlloc, 0, "", 0);
        EXPECT_TRUE(mm.GetFallbackAllocator()->Contains(r));
        FreeWithLabel(r, kMemTempAlloc);
    }
    int* n = new int[0];
#if ZZ_SANITIZER_BUILD
    EXPECT_EQ(mm.GetFallbackAllocator()->GetPtrSize(n), 4u); // new of 0 asks for 4 bytes
#endif
    delete[] n;
    FreeWithLabel(a, kMemDefault);
    DeleteWithLabel(b, kMemDefault);
    // A pointer nobody owns is dropped, never freed.
    alignas(16) char local[32];
    FreeWithLabel(local, kMemDefault);
}

TEST(MemoryManager, RefusesSizesThatWouldOverflow)
{
    LogCapture log;
    // 99 short of the largest size_t: adding 100 or more bytes of overhead would wrap to a tiny
    // request.
    size_t huge = SIZE_MAX - 99;
    EXPECT_EQ(AllocateAligned(huge, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0), nullptr);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Overflow in memory allocator.");
    EXPECT_EQ(log.Entries()[0].logType, kLogTypeWarning);
    // Without the option the same refusal is logged as an error instead of a warning, yet it still
    // answers null and does not end the process.
    EXPECT_EQ(AllocateAligned(huge, 16, kMemDefault, 0, "", 0), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[1].logType, kLogTypeError);
    void* p = AllocateAligned(16, 16, kMemDefault, 0, "", 0);
    // A refused reallocation leaves the old block with the caller, who frees it below.
    EXPECT_EQ(ReallocateAligned(p, huge, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0), nullptr);
    EXPECT_EQ(log.Count("Overflow in memory allocator."), 3u);
    FreeWithLabel(p, kMemDefault);
}

// ---- set-ups, each in its own process

TEST(MemoryManager, StandardSetUpAndShutdown)
{
    // The child only checks that an argument is present; the Debug test is the one that reads its
    // text.
    EXPECT_EQ(RunChild("Standard", "standard"), 0);
}

TEST(MemoryManager, DebugAllocatorSetUpAndItsModes)
{
    struct Case
    {
        const char* value;
        int mode;
    };
    // The child receives value and expected mode as one string, such as "7:2". Both a missing
    // value and the out-of-range 7 are expected to give mode 2.
    for (Case c : {Case{"none", 2}, Case{"0", 0}, Case{"1", 1}, Case{"7", 2}})
        EXPECT_EQ(RunChild("Debug", std::string(c.value) + ":" + std::to_string(c.mode)), 0) << c.value;
}

TEST(MemoryManager, BlocksFreedAfterShutdownGoBackToTheirHeap)
{
    EXPECT_EQ(RunChild("FreedAfterShutdown", "late"), 0);
}

TEST(MemoryManager, OutOfMemoryWithoutNullAcceptedIsFatalAfterTheReport)
{
    // The child itself still exits with 0: the fatal allocation happens in a further process
    // started by its death test.
    EXPECT_EQ(RunChild("OutOfMemory", "oom"), 0);
}

TEST(MemoryManagerChild, Standard)
{
    if (ChildArgument() == nullptr)
        GTEST_SKIP() << "runs in a child process";
    MemoryManager& mm = GetMemoryManager();
    BaseAllocator* fallback = mm.GetFallbackAllocator();
    // Taken before set-up and held across it, to be freed further down once other allocators are
    // in charge.
    void* early = AllocateAligned(64, 16, kMemDefault, 0, "", 0);
    ASSERT_TRUE(fallback->Contains(early));

    // The first call sets the manager up and also gives this thread its temporary stack, here of 1
    // MiB; the sizes used below are chosen around that figure.
    mm.ThreadInitialize(1024 * 1024);
    ASSERT_TRUE(mm.IsActive());
    EXPECT_EQ(AllocatorNames(), (std::vector<std::string>{"ALLOC_DEFAULT", "ALLOC_TEMP_JOB", "IOS new_delete",
                                                          "ALLOC_GAMEOBJECT", "ALLOC_GFX", "ALLOC_PROFILER",
                                                          "ALLOC_TEMP_THREAD"}));
    struct Route
    {
        MemLabelIdentifier label;
        const char* allocator;
    };
    // Several labels may share one allocator, as the default, overflow and manager labels do, so a
    // label does not identify a heap of its own.
    for (Route r : {Route{kMemDefault, "ALLOC_DEFAULT"}, Route{kMemTempOverflow, "ALLOC_DEFAULT"},
                    Route{kMemManager, "ALLOC_DEFAULT"}, Route{kMemTempJobAlloc, "ALLOC_TEMP_JOB"},
                    Route{kMemNewDelete, "IOS new_delete"}, Route{kMemBaseObject, "ALLOC_GAMEOBJECT"},
                    Route{kMemTexture, "ALLOC_GFX"}, Route{kMemGeometry, "ALLOC_GFX"},
                    Route{kMemMemoryProfilerString, "ALLOC_PROFILER"}, Route{kMemTempAlloc, "ALLOC_TEMP_THREAD"}})
        EXPECT_STREQ(mm.GetAllocatorForLabel(r.label)->GetName(), r.allocator) << GetMemLabelName(r.label);

    char overview[4096];
    mm.FormatAllocatorOverview(overview, sizeof(overview));
    // rfind with start position 0 can match only at the very beginning, so this tests a prefix.
    EXPECT_EQ(std::string(overview).rfind("Memory overview\n\n[ ALLOC_DEFAULT ] used: ", 0), 0u);
    EXPECT_NE(std::string(overview).find("[ ALLOC_TEMP_THREAD ] used: 0B | peak: "), std::string::npos);
    testing::internal::CaptureStdout();
    PrintMemoryOverview();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ IOS new_delete ] used: 0B"), std::string::npos);

    // Captures from here to the end of the test. The later checks for an empty log depend on
    // clearing the entries that are expected in between.
    LogCapture log;
    // A block from before set-up is still freed by its owner.
    const int fallbackHeld = fallback->GetNumberOfAllocations();
    FreeWithLabel(early, kMemDefault);
    EXPECT_EQ(fallback->GetNumberOfAllocations(), fallbackHeld - 1);

    // Temporary memory of the main thread comes from its stack.
    BaseAllocator* temp = mm.GetAllocatorForLabel(kMemTempAlloc);
    void* t = AllocateAligned(256, 16, kMemTempAlloc, 0, "", 0);
    EXPECT_TRUE(temp->Contains(t));
    EXPECT_GE(temp->GetAllocatedMemorySize(), 256u);
    // 2 MiB cannot fit a 1 MiB stack. A full stack spills to the temporary job heap, while a
    // thread without any stack, tested below, is served by the default heap.
    void* t2 = ReallocateAligned(t, 2 * 1024 * 1024, 16, kMemTempAlloc, 0, "", 0); // past the stack: overflow
    ASSERT_NE(t2, nullptr);
    EXPECT_STREQ(mm.FindOwner(t2)->GetName(), "ALLOC_TEMP_JOB");
    FreeWithLabel(t2, kMemTempAlloc);

    // The direct temporary path answers as the general one: size 0 and a
    // missing alignment, a wide alignment, a full stack spilling to its
    // overflow, an alignment nothing can honour, frees out of order.
    {
        size_t before = temp->GetAllocatedMemorySize();
        void* a0 = AllocateAligned(0, 0, kMemTempAlloc, 0, "", 0);
        void* a64 = AllocateWithLabel(10, kMemTempAlloc, 64, "", 0);
        // 900 KiB leaves at most 124 KiB of the 1024 KiB stack, so the 200 KiB that follow have to
        // spill.
        void* big = AllocateAligned(900 * 1024, 16, kMemTempAlloc, 0, "", 0);
        void* spill = AllocateAligned(200 * 1024, 16, kMemTempAlloc, 0, "", 0);
        ASSERT_NE(a0, nullptr);
        EXPECT_TRUE(IsAligned(a0, 16));
        EXPECT_TRUE(temp->Contains(a0));
        EXPECT_EQ(temp->GetPtrSize(a0), 1u);
        EXPECT_TRUE(IsAligned(a64, 64));
        EXPECT_TRUE(temp->Contains(big));
        ASSERT_NE(spill, nullptr);
        EXPECT_STREQ(mm.FindOwner(spill)->GetName(), "ALLOC_TEMP_JOB");
        // Only requested sizes count: 1 for the empty request, 10, and 921600, without padding and
        // without the spilled block.
        EXPECT_EQ(temp->GetAllocatedMemorySize(), before + 1 + 10 + 900 * 1024);
        // 48 is not a power of two. The refusal carries the overflow message, and the option makes
        // null an accepted answer.
        EXPECT_EQ(AllocateAligned(16, 48, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", 0), nullptr);
        EXPECT_EQ(log.Count("Overflow in memory allocator."), 1u);
        log.Clear();
        // a64 and a0 are released while big still lies above them. The stack can fall back to its
        // start only once big goes too, which the next allocation proves by getting a0's address.
        FreeWithLabel(a64, kMemTempAlloc);
        FreeWithLabel(spill, kMemTempAlloc);
        FreeWithLabel(a0, kMemTempAlloc);
        FreeWithLabel(big, kMemTempAlloc);
        EXPECT_EQ(temp->GetAllocatedMemorySize(), before);
        void* again = AllocateAligned(32, 16, kMemTempAlloc, 0, "", 0);
        EXPECT_EQ(again, a0); // the stack is empty again
        FreeWithLabel(again, kMemTempAlloc);
    }

    // A thread that never initialised gets TempAlloc through TempOverflow;
    // one that did gets its own stack.
    std::thread([&mm] {
        void* p = AllocateAligned(100, 16, kMemTempAlloc, 0, "", 0);
        EXPECT_TRUE(mm.GetAllocatorForLabel(kMemDefault)->Contains(p));
        FreeWithLabel(p, kMemTempAlloc);
        // Gives this thread a stack of its own; the manager is already active, so nothing is set
        // up again.
        mm.ThreadInitialize(64 * 1024);
        void* q = AllocateAligned(100, 16, kMemTempAlloc, 0, "", 0);
        // The label's allocator answers for the calling thread, so the same lookup that found the
        // main thread's stack now refers to this one.
        EXPECT_TRUE(mm.GetAllocatorForLabel(kMemTempAlloc)->Contains(q));
        EXPECT_FALSE(mm.GetAllocatorForLabel(kMemDefault)->Contains(q));
        FreeWithLabel(q, kMemTempAlloc);
        mm.ThreadFrameMaintenance();
        // Cleaning up a secondary thread takes away its stack alone. The manager stays active, as
        // checked after the join, whereas the same call on the main thread shuts it down.
        mm.ThreadCleanup();
        EXPECT_FALSE(mm.GetAllocatorForLabel(kMemTempAlloc)->IsAssigned());
    }).join();
    EXPECT_TRUE(mm.IsActive());

    // Wrong label: the owner search frees it. Across allocators a
    // reallocation copies and frees the old block.
    BaseAllocator* gfx = mm.GetAllocatorForLabel(kMemTexture);
    BaseAllocator* go = mm.GetAllocatorForLabel(kMemBaseObject);
    const int gfxHeld = gfx->GetNumberOfAllocations();
    void* tex = AllocateAligned(300, 16, kMemTexture, 0, "", 0);
    EXPECT_TRUE(gfx->Contains(tex));
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxHeld + 1);
    FreeWithLabel(tex, kMemDefault);
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxHeld);
    // Filled with a pattern so the move between heaps can be checked byte by byte; shrinking from
    // 300 to 100 keeps the first 100.
    char* bytes = static_cast<char*>(AllocateAligned(300, 16, kMemTexture, 0, "", 0));
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxHeld + 1);
    for (int i = 0; i < 300; ++i)
        bytes[i] = char(i);
    char* moved = static_cast<char*>(ReallocateAligned(bytes, 100, 16, kMemBaseObject, 0, "", 0));
    EXPECT_TRUE(go->Contains(moved));
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxHeld); // the old block is freed
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(moved[i], char(i));
    EXPECT_EQ(go->GetPtrSize(moved), 100u);
    FreeWithLabel(moved, kMemBaseObject);

    int* object = new int(5);
    EXPECT_TRUE(mm.GetAllocatorForLabel(kMemNewDelete)->Contains(object));
    delete object;
    // None of the spills, wrong labels or moves between allocators above may have logged anything.
    EXPECT_EQ(log.Entries().size(), 0u);

    // A pointer no allocator owns is reported and not freed.
    void* foreign = std::malloc(32);
    // The block is left alone, so the std::free below is its only release.
    FreeWithLabel(foreign, kMemDefault);
    EXPECT_TRUE(log.Contains("that no allocator owns"));
    std::free(foreign);

    // Null accepted: a failed allocation answers null without a report.
    log.Clear();
    // 2^60 bytes pass the overflow check but are more than the system can supply, so this takes
    // the out-of-memory path and not the overflow one.
    EXPECT_EQ(AllocateAligned(size_t(1) << 60, 16, kMemDefault, kAllocateOptionReturnNullIfOutOfMemory, "", 0), nullptr);
    EXPECT_EQ(log.Entries().size(), 0u);

    void* held = AllocateAligned(1000, 16, kMemProfiler, 0, "", 0);
    EXPECT_GE(mm.GetTotalAllocatedMemory(), 1000u);
    EXPECT_GE(mm.GetTotalReservedMemory(), 1024u * 1024);
    // The three totals are read one after another, so the equation holds only while no other
    // thread allocates.
    EXPECT_EQ(mm.GetTotalUnusedReservedMemory(), mm.GetTotalReservedMemory() - mm.GetTotalAllocatedMemory());
    FreeWithLabel(held, kMemProfiler);

    // Shutdown: the fallback heap serves the rest of the process.
    mm.FrameMaintenance(true);
    // On the main thread this is the shutdown: the allocator list becomes empty and later requests
    // go to the fallback heap.
    mm.ThreadCleanup();
    EXPECT_FALSE(mm.IsActive());
    EXPECT_EQ(mm.GetAllocatorCount(), 0);
    void* late = AllocateAligned(50, 16, kMemTexture, 0, "", 0);
    EXPECT_TRUE(fallback->Contains(late));
    FreeWithLabel(late, kMemTexture);
    mm.ThreadInitialize(1024); // never sets up twice
    EXPECT_FALSE(mm.IsActive());
    FinishChild();
}

namespace
{
// A process-lifetime holder made after set-up and destroyed by exit(), after
// the shutdown: its frees must reach the allocators the blocks came from
// (the sanitizer build's leak report at exit counts any that do not).
struct LateHolder
{
    // Stays null until the test has passed its last ASSERT, and so tells the destructor whether
    // there is anything to check.
    BaseAllocator* general = nullptr;
    BaseAllocator* newDelete = nullptr;
    void* block = nullptr;
    std::vector<std::string>* strings = nullptr;

    ~LateHolder()
    {
        if (general == nullptr)
            return;
        const int held = general->GetNumberOfAllocations();
        FreeWithLabel(block, kMemDefault);
        // Points into the vector's element buffer, which came from operator new. It is read before
        // the delete and afterwards serves only as an address to look up.
        const std::string* first = strings->data();
        delete strings;
        // The default heap must have lost exactly the one block, and the new/delete heap must no
        // longer know the buffer.
        if (general->GetNumberOfAllocations() != held - 1 || newDelete->Contains(first))
        {
            std::fputs("a free after shutdown did not reach its allocator\n", stderr);
            // exit is already running and must not be entered again, so the process ends directly,
            // with a code different from the 1 of a failed test.
            _exit(3);
        }
    }
};
} // namespace

TEST(MemoryManagerChild, FreedAfterShutdown)
{
    if (ChildArgument() == nullptr)
        GTEST_SKIP() << "runs in a child process";
    MemoryManager& mm = GetMemoryManager();
    mm.ThreadInitialize(1024 * 1024);
    ASSERT_TRUE(mm.IsActive());
    // Static, so it outlives the test body and is destroyed by std::exit, after the manager has
    // shut down.
    static LateHolder holder;
    BaseAllocator* general = mm.GetAllocatorForLabel(kMemDefault);
    BaseAllocator* newDelete = mm.GetAllocatorForLabel(kMemNewDelete);
    BaseAllocator* profiler = mm.GetAllocatorForLabel(kMemProfiler);
    // Empty before the shutdown, which makes it the example of a heap that need not be kept.
    EXPECT_FALSE(profiler->HoldsLiveBlocks());
    void* freed = AllocateAligned(200, 16, kMemDefault, 0, "", 0);
    char* moved = static_cast<char*>(AllocateAligned(300, 16, kMemTexture, 0, "", 0));
    for (int i = 0; i < 300; ++i)
        moved[i] = char(i);
    // This block and the strings stay allocated past the end of the test and are released by the
    // holder's destructor.
    holder.block = AllocateAligned(1000, 16, kMemDefault, 0, "", 0);
    holder.strings = new std::vector<std::string>(50, std::string(100, 'x'));
    ASSERT_TRUE(newDelete->HoldsLiveBlocks());

    mm.FrameMaintenance(true);
    mm.ThreadCleanup();
    EXPECT_FALSE(mm.IsActive());
    EXPECT_EQ(mm.GetAllocatorCount(), 0);
    // The allocators still holding blocks are kept for their frees; the
    // empty profiler heap is not among them.
    ASSERT_GE(mm.GetRetiredAllocatorCount(), 3);
    // The default, graphics and new/delete heaps hold blocks, hence at least three. The standard
    // set-up creates seven, so fewer than seven means that empty ones were not retired.
    EXPECT_LT(mm.GetRetiredAllocatorCount(), 7);
    // The owner search still reaches retired allocators although the allocator count is already 0.
    EXPECT_EQ(mm.FindOwner(freed), general);
    EXPECT_EQ(mm.FindOwner(holder.strings), newDelete);

    const int held = general->GetNumberOfAllocations();
    FreeWithLabel(freed, kMemDefault);
    EXPECT_EQ(general->GetNumberOfAllocations(), held - 1);
    EXPECT_EQ(mm.FindOwner(freed), nullptr);

    // A late reallocation moves the block to the fallback heap, bytes kept.
    BaseAllocator* gfx = mm.FindOwner(moved);
    ASSERT_NE(gfx, nullptr);
    const int gfxHeld = gfx->GetNumberOfAllocations();
    // Growing from 300 to 600 bytes carries over the first 300; the rest has no defined content
    // and is not checked.
    char* again = static_cast<char*>(ReallocateAligned(moved, 600, 16, kMemTexture, 0, "", 0));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(mm.GetFallbackAllocator()->Contains(again));
    EXPECT_EQ(gfx->GetNumberOfAllocations(), gfxHeld - 1);
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(again[i], char(i));
    FreeWithLabel(again, kMemTexture);

    // Set last, after the counts above are done: from here on the destructor performs its frees
    // and its check.
    holder.general = general;
    holder.newDelete = newDelete;
    // The holder's destructor may end the process with _exit, which would lose output still in the
    // buffer.
    std::fflush(stdout);
    // A normal exit: the static destructors, then the leak report.
    std::exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST(MemoryManagerChild, Debug)
{
    const char* argument = ChildArgument();
    if (argument == nullptr)
        GTEST_SKIP() << "runs in a child process";
    // Splits the argument at the colon: "7:2" gives the value "7" here and the mode 2 on the next
    // line.
    std::string value(argument, std::strchr(argument, ':'));
    int mode = std::atoi(std::strchr(argument, ':') + 1);
    std::vector<const char*> args = {"player", "-DebugAllocator"};
    // "none" stands for the switch given without a value.
    if (value != "none")
        args.push_back(value.c_str());
    // Has to come before ThreadInitialize, because the set-up picks its allocators by this switch.
    SetProcessArguments(int(args.size()), args.data());

    MemoryManager& mm = GetMemoryManager();
    mm.ThreadInitialize(1024 * 1024);
    EXPECT_TRUE(mm.IsDebugAllocatorInUse());
    EXPECT_EQ(AllocatorNames(), (std::vector<std::string>{"ALLOC_DEBUG", "ALLOC_TEMP_THREAD"}));
    // The cast relies on the debug allocator being at index 0, which the name list just above
    // checks.
    auto* debug = static_cast<DebugAllocator*>(mm.GetAllocator(0));
    EXPECT_EQ(debug->GetGuardMode(), mode);
    // With the debug allocator in use the main thread gets no temporary stack, so temporary blocks
    // go to the debug heap like the others in the loop below.
    EXPECT_FALSE(mm.GetAllocatorForLabel(kMemTempAlloc)->IsAssigned());
    for (MemLabelIdentifier label : {kMemDefault, kMemTempAlloc, kMemTempJobAlloc, kMemNewDelete, kMemTexture})
    {
        void* p = AllocateAligned(24, 16, label, 0, "", 0);
        EXPECT_TRUE(debug->Contains(p)) << GetMemLabelName(label);
        FreeWithLabel(p, label);
        // Unlike the production heap, this allocator stops containing a block as soon as it is
        // freed.
        EXPECT_FALSE(debug->Contains(p));
    }
    std::string* s = new std::string(100, 'x');
    EXPECT_TRUE(debug->Contains(s));
    delete s;
    mm.ThreadCleanup();
    EXPECT_EQ(mm.GetAllocatorCount(), 0);
    FinishChild();
}

TEST(MemoryManagerChild, OutOfMemory)
{
    if (ChildArgument() == nullptr)
        GTEST_SKIP() << "runs in a child process";
    // In this style the death test starts the program afresh instead of only forking. The
    // environment variable is inherited, so the new process does not skip and runs the set-up
    // again before it reaches the fatal statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    // The hook is installed only in the process that dies. The expected size is 2^60 written out,
    // brackets and bars are escaped because the text is a regular expression, and the final .*
    // covers the allocators listed between the first and the last.
    EXPECT_DEATH(
        {
            SetConsoleHook(ConsoleToStderr);
            AllocateAligned(size_t(1) << 60, 16, kMemTexture, 0, "Renderer.cpp", 12);
        },
        "Could not allocate memory: System out of memory!\nTrying to allocate: 1152921504606846976B with 16 "
        "alignment. MemoryLabel: Texture\nAllocation happend at: Line:12 in Renderer.cpp\nMemory overview\n\n"
        "\\[ ALLOC_DEFAULT \\] used: [0-9]+B \\| peak: [0-9]+B \\| reserved: [0-9]+B \n.*\\[ ALLOC_TEMP_THREAD \\]");
    FinishChild();
}
