// The order of a camera render's passes as the loops reach the camera: the
// opaque geometry, the skybox, motion vectors, the opaque image effects'
// events, then the transparent geometry.

#include <string>
#include <vector>

#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
// Three recording wrappers stand in for the render loop's skybox, motion-vector and command-buffer
// hooks. Each adds its step to g_Steps, then forwards to the hook kept in g_Real, so the camera
// still does its real work while the order is written down. g_Real must be filled before the
// wrappers are installed, because they call through it. The test puts the real hooks back right
// after the render, before it compares positions.
std::vector<std::string> g_Steps;
RenderLoopCameraHooks g_Real;

void Skybox(void* camera)
{
    g_Steps.push_back("skybox");
    g_Real.renderSkybox(camera);
}
void Motion(void* camera)
{
    g_Steps.push_back("motion vectors");
    g_Real.renderMotionVectors(camera);
}
void Events(void* camera, int event, RenderNodeQueue* queue)
{
    g_Steps.push_back("event " + std::to_string(event));
    g_Real.executeCommandBuffers(camera, event, queue);
}
} // namespace

TEST_F(CameraTest, MotionVectorsRunAfterTheSkyboxAndBeforeTheOpaqueImageEffects)
{
    Camera* camera = MakeCamera("Camera");
    MakeCube("Cube", Vector3f(0, 0, 5));
    g_Real = GetRenderLoopCameraHooks();
    ASSERT_NE(g_Real.renderMotionVectors, nullptr) << "the camera module installs the motion-vector step";
    RenderLoopCameraHooks hooks = g_Real;
    hooks.renderSkybox = &Skybox;
    hooks.renderMotionVectors = &Motion;
    hooks.executeCommandBuffers = &Events;
    SetRenderLoopCameraHooks(hooks);
    g_Steps.clear();
    camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, "");
    SetRenderLoopCameraHooks(g_Real);

    // Finds where a step first ran. A step that never ran fails here by itself, since the -1 it
    // returns would pass as the smaller side of a less-than check.
    auto at = [](const std::string& step)
    {
        for (size_t i = 0; i < g_Steps.size(); ++i)
            if (g_Steps[i] == step)
                return int(i);
        ADD_FAILURE() << step << " never ran";
        return -1;
    };
    EXPECT_LT(at("event 11"), at("skybox")) << "after the opaque geometry";
    EXPECT_LT(at("skybox"), at("motion vectors"));
    EXPECT_LT(at("motion vectors"), at("event 12"));
    EXPECT_LT(at("event 13"), at("event 16")) << "before the transparent geometry";
    EXPECT_LT(at("event 16"), at("event 18")) << "the final image effects come last";
}
