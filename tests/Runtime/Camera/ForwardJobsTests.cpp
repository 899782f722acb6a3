// The forward loop's render jobs over a camera's culled scene: with graphics
// jobs one job per worker (with at least 128 entries each), past the sixteen
// the loop keeps on its stack; without callback nodes no callback-start job
// runs; without graphics jobs one job draws everything.

#include <gtest/gtest.h>

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/Runtime/Camera/PassesTestSupport.h"

namespace
{
class ForwardJobsTest : public PassesTest
{
protected:
    RenderLoopContext& Context(Camera* camera)
    {
        camera->Cull(results);
        EXPECT_TRUE(results.isCulled);
        CameraRenderingParameters parameters;
        parameters.worldToCamera = camera->GetWorldToCameraMatrix();
        loop = camera->GetRenderLoop();
        return *CreateRenderLoopContext(camera, parameters, *results.GetSharedRendererScene(), *loop);
    }
    void TearDown() override
    {
        SetForwardGraphicsJobs(false, 0);
        if (loop != nullptr)
            ReleaseCameraRenderLoopTargets(*loop);
        PassesTest::TearDown();
    }
    CameraCullResults results;
    CameraRenderLoop* loop = nullptr;
};
} // namespace

TEST_F(ForwardJobsTest, GraphicsJobsGiveOneJobPerWorkerAndNoCallbackStartJobWithoutCallbackNodes)
{
    Material* material = Material::CreateMaterial(MakeShader("Test/Plain", 1), 0);
    const int kCubes = 3000;
    for (int i = 0; i < kCubes; ++i)
        MakeCube("Cube", Vector3f(float(i % 60) * 0.3f - 9.0f, float(i / 60) * 0.3f - 7.5f, 20.0f), material);
    RenderLoopContext& context = Context(MakeCamera("Main"));
    BuildRenderObjectLists(context, nullptr, -1);
    ASSERT_EQ(int(context.opaque.size()), kCubes);
    struct Case
    {
        bool graphicsJobs;
        int workers, jobs;
    } cases[] = {
        {true, 20, 20}, // 151 entries each: more jobs than the loop's stack holds
        {true, 2, 2},
        {false, 20, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.workers);
        SetForwardGraphicsJobs(c.graphicsJobs, c.workers);
        ForwardLoopStats stats;
        RenderForward(context, context.opaque, results, true, false, false, 0, kRenderPathForwardValue, &stats);
        EXPECT_EQ(stats.entries, kCubes);
        EXPECT_EQ(stats.jobs, c.jobs);
        EXPECT_GT(stats.draws, 0);
        EXPECT_FALSE(stats.callbackStartsJob);
    }
}

// A projector is a callback node of the queue: with two jobs the small job
// that finds each job's first callback node runs after the sort.
TEST_F(ForwardJobsTest, ACallbackNodeWithTwoJobsRunsTheCallbackStartJob)
{
    Material* material = Material::CreateMaterial(MakeShader("Test/Plain", 1), 0);
    for (int i = 0; i < 400; ++i)
        MakeCube("Cube", Vector3f(float(i % 20) * 0.3f - 3.0f, float(i / 20) * 0.3f - 3.0f, 10.0f), material);
    Material* projected = Material::CreateMaterial(MakeShader("Test/Projected", 1), 0);
    projected->SetCustomRenderQueue(2000);
    Projector* projector = NewTestObject<Projector>();
    projector->Reset();
    projector->SetMaterial(projected);
    projector->SetNearClipPlane(1);
    projector->SetFarClipPlane(20);
    projector->SetFieldOfView(30);
    MakeTestGameObject("Projector", nullptr, projector);
    RenderLoopContext& context = Context(MakeCamera("Main"));
    BuildRenderObjectLists(context, nullptr, -1);
    ASSERT_GT(context.nodeQueue->GetNodeCount(), context.nodeQueue->GetRendererNodeCount());
    for (const int workers : {2, 1})
    {
        SCOPED_TRACE(workers);
        SetForwardGraphicsJobs(true, workers);
        ForwardLoopStats stats;
        RenderForward(context, context.opaque, results, true, false, false, 0, kRenderPathForwardValue, &stats);
        EXPECT_EQ(stats.jobs, workers);
        EXPECT_EQ(stats.callbackStartsJob, workers == 2);
    }
}

// A pass that does not clear the camera's target marks the bound targets
// kept; one that clears does not.
TEST_F(ForwardJobsTest, APassWithoutAClearMarksTheTargetsKept)
{
    Material* material = Material::CreateMaterial(MakeShader("Test/Plain", 1), 0);
    MakeCube("Cube", Vector3f(0, 0, 10), material);
    RenderLoopContext& context = Context(MakeCamera("Main"));
    BuildRenderObjectLists(context, nullptr, -1);
    for (const bool clear : {false, true})
    {
        device.keptTargets = 0;
        RenderForward(context, context.opaque, results, true, false, clear, 0, kRenderPathForwardValue);
        EXPECT_EQ(device.keptTargets, clear ? 0 : 1) << clear;
    }
}
