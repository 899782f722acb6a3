// The forward loop's render jobs over a camera's culled scene: with graphics
// jobs one job per worker (with at least 128 entries each), past the sixteen
// the loop keeps on its stack; without callback nodes no callback-start job
// runs; without graphics jobs one job draws everything.

#include <gtest/gtest.h>

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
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
