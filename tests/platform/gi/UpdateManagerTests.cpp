/*
 * Exercises the update managers: the threaded one must run queued commands in order and solve once
 * per change, and the plain one must refuse unusable solution spaces. Commands write to a log
 * owned by the test, while a thread group that runs its jobs in place counts the solves. Commands
 * run on the worker, so FlushCommands has to come before the test reads the log or the count.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/gi/UpdateManager.h"

namespace
{
// Records the order it ran in (on the worker).
struct Recorder final : Enlighten::CommandOf<Recorder>
{
    // Not owned. The test declares the log outside the manager's scope, so it outlives commands
    // still in the queue.
    std::vector<int>* log;
    int value;
    Recorder(std::vector<int>* l, int v) : log(l), value(v) {}
    void Execute(Enlighten::CpuWorker&) override { log->push_back(value); }
};

// Runs the jobs one after the other on the thread that calls Run, so a solve has finished when Run
// returns.
struct InlineGroup final : Enlighten::IThreadGroup
{
    int runs = 0;
    bool started = false;
    void Release() override {}
    void Start() override { started = true; }
    void Stop() override { started = false; }
    // Must match the loop in Run, which reads jobs[0] and jobs[1].
    int32_t GetNumThreads() const override { return 2; }
    void Run(const Enlighten::ThreadGroupJob* jobs) override
    {
        ++runs;
        for (int i = 0; i < 2; ++i)
            while (jobs[i].worker->DoNextPiece(jobs[i].threadIndex))
            {
            }
    }
};
} // namespace

TEST(GIKitUpdateManager, ThreadedWorkerRunsCommandsInOrderAndFlushWaitsForThem)
{
    InlineGroup group;
    Enlighten::UpdateManagerProperties properties;
    properties.m_ThreadGroup = &group;
    properties.m_IrradianceOutputFormat = 6;
    std::vector<int> log;
    {
        // The inner scope ends the manager's life before the last check, which needs the group to
        // be stopped.
        Enlighten::MultithreadCpuUpdateManager manager(properties);
        EXPECT_TRUE(manager.GetWorker().IsThreaded());
        EXPECT_TRUE(group.started);
        for (int i = 0; i < 200; ++i)
            manager.EnqueueCommand(Recorder(&log, i));
        manager.FlushCommands();
        // Checked first, so that the indexing below stays in range.
        ASSERT_EQ(log.size(), 200u);
        for (int i = 0; i < 200; ++i)
            ASSERT_EQ(log[size_t(i)], i);

        // The kit refuses worker properties whose sixth field is not positive.
        Enlighten::UpdateManagerWorkerProperties bad;
        bad.sixth = 0.0f;
        EXPECT_FALSE(manager.SetWorkerProperties(bad));
        EXPECT_TRUE(manager.SetWorkerProperties(Enlighten::UpdateManagerWorkerProperties{}));

        // Updates solve over the thread group, once per change.
        manager.Update();
        manager.FlushCommands();
        // The first Update solves although nothing was requested, the second adds no run, and
        // UpdateRequest(-1) makes the third solve again, which takes the count from 1 to 2.
        const int runs = group.runs;
        EXPECT_EQ(runs, 1);
        manager.Update();
        manager.FlushCommands();
        EXPECT_EQ(group.runs, runs); // nothing changed since
        manager.UpdateRequest(-1);
        manager.Update();
        manager.FlushCommands();
        EXPECT_EQ(group.runs, runs + 1);
        EXPECT_EQ(manager.IsBusy(), 0);
    }
    EXPECT_FALSE(group.started); // the worker's shutdown stops the group
}

TEST(GIKitUpdateManager, ASolutionSpaceNeedsTheFormatASizeAndTexels)
{
    Enlighten::UpdateManagerProperties properties;
    properties.m_IrradianceOutputFormat = 6;
    Enlighten::CpuUpdateManager manager(properties);
    Enlighten::RadSystemCore* core = Enlighten::RadSystemCore::Create();
    Enlighten::IGpuTexture* none[4] = {nullptr, nullptr, nullptr, nullptr};
    // A 4 by 4 output gives the core a usable size, so the first call is refused for its null
    // textures. The next two vary one argument each: format 5 where the manager was set up with 6,
    // and a null core.
    Enlighten::KitLayout::SetInt(*core, Enlighten::KitLayout::kSystemCoreOutputWidth, 4);
    Enlighten::KitLayout::SetInt(*core, Enlighten::KitLayout::kSystemCoreOutputHeight, 4);
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(core, none, 6), nullptr); // no textures to write to
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(core, none, 5), nullptr);
    EXPECT_EQ(manager.AllocateSystemSolutionSpace(nullptr, none, 6), nullptr);
    core->Release();
}
