// The avatar evaluation of a humanoid gives the same bits on a worker
// thread as on the main thread, and allocates nothing while it runs.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "Runtime/AnimationData/AvatarBody.h"
#include "Runtime/AnimationData/ClipMotion.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "tools/datawriter/HumanoidFixture.h"

#include "Runtime/Memory/MemoryManager.h"

#if defined(ZZ_SANITIZER_BUILD) && ZZ_SANITIZER_BUILD
// The sanitizer runtimes' malloc hooks (GCC ships no header for them).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace
{
std::atomic<long> g_News{0};
std::atomic<bool> g_Counting{false};
void Observe(MemLabelIdentifier, size_t) { g_News.fetch_add(1, std::memory_order_relaxed); }
#if defined(ZZ_SANITIZER_BUILD) && ZZ_SANITIZER_BUILD
// Sanitizer builds keep the library's operator new: count at malloc level.
void MallocHook(const volatile void*, size_t)
{
    if (g_Counting.load(std::memory_order_relaxed))
        g_News.fetch_add(1, std::memory_order_relaxed);
}
void FreeHook(const volatile void*) {}
#endif

void StartCounting()
{
#if defined(ZZ_SANITIZER_BUILD) && ZZ_SANITIZER_BUILD
    static const int installed = __sanitizer_install_malloc_and_free_hooks(&MallocHook, &FreeHook);
    (void)installed;
#endif
    g_Counting.store(true);
    MemoryManager::SetHeapAllocationObserver(&Observe);
}
void StopCounting()
{
    MemoryManager::SetHeapAllocationObserver(nullptr);
    g_Counting.store(false);
}
} // namespace

using namespace zuzuvoz;

namespace
{
// Eight steps of a walk: mixed poses and motion, the avatar steps, the body.
std::vector<xform> Evaluate(datawriter::Humanoid& h, long& news)
{
    HumanPose a, b, mix;
    for (int i = 0; i < 52; ++i)
    {
        a.m_DoFArray[i] = 0.3f * std::sin(1.1f * i);
        b.m_DoFArray[i] = -0.2f * std::cos(0.7f * i);
    }
    a.m_RootX.t = float3(0, 0.95f, 0);
    b.m_RootX.t = float3(0.02f, 0.93f, 0.05f);
    h.input->m_FeetPass = true;
    h.input->m_StabilizeFeet = true;
    h.input->m_DeltaTime = 1.0f / 30.0f;
    h.output->m_IKPass = true;
    h.human->m_FeetSpacing = 0.02f;
    MotionOutput& motion = *h.workspace->m_Motion;
    // Every heap allocation of any thread while the steps run.
    const long before = g_News.load();
    StartCounting();
    for (int step = 0; step < 8; ++step)
    {
        ZeroHumanPose(mix);
        const float w = 0.1f * float(step);
        AccumulateHumanPose(mix, a, 1.0f - w);
        AccumulateHumanPose(mix, b, w);
        NormalizeAccumulatedHumanPose(mix, 1.0f);
        mix.m_GoalArray[0].m_X.t = float3(-0.1f, 0.08f, 0.05f * float(step % 3));
        mix.m_GoalArray[1].m_X.t = float3(0.1f, 0.08f, -0.04f);
        mix.m_LookAtPosition = float3(0.5f, 1.6f, 2.0f);
        mix.m_LookAtWeight = float4(0.5f, 0.3f, 0.6f, 1.0f);
        mix.m_GoalArray[2].m_WeightT = 0.5f;
        mix.m_GoalArray[2].m_HintWeightT = 0.5f;
        mix.m_GoalArray[2].m_X.t = float3(-0.3f, 1.0f, 0.2f);
        *h.workspace->m_RetargetPose = mix;
        motion.m_DeltaTime = h.input->m_DeltaTime;
        SetVelocitiesFromDelta(motion, animmath::MakeXform(float3(0, 0, 0.04f), float4(0, 0.01f, 0, 1),
                                                           float3(1, 1, 1)));
        motion.m_LeftFootDeltaX.t = float3(0, 0, 0.02f * float(step % 2));
        motion.m_PivotFactor = 1;
        EvaluateAvatarRoot(*h.avatar, *h.input, *h.memory, *h.output, *h.workspace);
        ApplyRootMotion(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
        RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, step % 2 == 0);
        // The frame's goals for the IK, after retargeting cleared the weights.
        h.workspace->m_RetargetPose->m_LookAtWeight = mix.m_LookAtWeight;
        h.workspace->m_RetargetPose->m_GoalArray[2].m_WeightT = 0.5f;
        EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, step == 3);
        WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
        ClearAvatarFirstEvaluation(*h.memory, h.input->m_DeltaTime);
    }
    StopCounting();
    news = g_News.load() - before;
    const SkeletonPose& body = *h.workspace->m_BodySkeletonPose;
    return std::vector<xform>(body.m_X.Get(), body.m_X.Get() + body.m_Count);
}
} // namespace

TEST(AvatarEvaluation, SameBitsOnAWorkerAndNoAllocation)
{
    // The counter sees an ordinary allocation. Sanitizer builds count at
    // malloc level; the others through the memory manager, which observes
    // only once a program has set it up (this test program does not), so
    // there the count is not checked.
    const long control = g_News.load();
    StartCounting();
    auto* probe = new std::vector<int>(10);
    StopCounting();
    delete probe;
    const bool counted = g_News.load() > control;
#if defined(ZZ_SANITIZER_BUILD) && ZZ_SANITIZER_BUILD
    ASSERT_TRUE(counted);
#endif

    datawriter::Humanoid mainFixture, workerFixture;
    long mainNews = -1, workerNews = -1;
    std::vector<xform> onMain, onWorker;
    onMain = Evaluate(mainFixture, mainNews);
    std::thread worker([&] { onWorker = Evaluate(workerFixture, workerNews); });
    worker.join();
    ASSERT_EQ(onMain.size(), onWorker.size());
    EXPECT_EQ(std::memcmp(onMain.data(), onWorker.data(), onMain.size() * sizeof(xform)), 0);
    for (const xform& x : onMain)
        EXPECT_TRUE(std::isfinite(x.t.x) && std::isfinite(x.q.w));
    if (counted)
    {
        EXPECT_EQ(mainNews, 0);
        EXPECT_EQ(workerNews, 0);
    }
}
