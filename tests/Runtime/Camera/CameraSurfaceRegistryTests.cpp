// The display surface hooks see the render manager's cameras: a surface that
// goes away detaches the cameras rendering into it, and only cameras with an
// automatic aspect ratio take the new one.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/iOSPlatform/CameraSurfaceRegistry.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"

namespace
{
class CameraSurfaceRegistryTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        registry = InstallCameraSurfaceRegistry();
    }
    void TearDown() override
    {
        SetSurfaceCameraRegistry(nullptr);
        CameraTest::TearDown();
    }
    SurfaceCameraRegistry* registry = nullptr;
};
} // namespace

TEST_F(CameraSurfaceRegistryTest, AGoneSurfaceDetachesOnlyTheCamerasRenderingIntoIt)
{
    Camera* into = MakeCamera("into");
    Camera* other = MakeCamera("other", Vector3f(0, 0, 0), 1);
    RenderSurfaceBase color{}, depth{}, elsewhere{};
    RenderSurfaceBase* colors[] = {&color};
    into->SetTargetBuffers(nullptr, colors, 1, &depth, nullptr);
    RenderSurfaceBase* otherColors[] = {&elsewhere};
    other->SetTargetBuffers(nullptr, otherColors, 1, nullptr, nullptr);
    ASSERT_EQ(registry->CameraCount(), 2);

    DetachCamerasFromSurfaces(&color, nullptr);
    EXPECT_EQ(into->GetTargetColorBuffer(0), GetGfxDevice().GetBackBufferColorSurface());
    EXPECT_EQ(into->GetTargetDepthBuffer(), GetGfxDevice().GetBackBufferDepthSurface());
    EXPECT_EQ(other->GetTargetColorBuffer(0), &elsewhere);
    // Out-of-range indices answer nothing and change nothing.
    EXPECT_EQ(registry->TargetColorBuffer(2), nullptr);
    registry->ResetCameraTargetBuffers(-1);
}

TEST_F(CameraSurfaceRegistryTest, OnlyAutomaticAspectsFollowTheTarget)
{
    Camera* automatic = MakeCamera("automatic");
    Camera* fixed = MakeCamera("fixed", Vector3f(0, 0, 0), 1);
    fixed->SetAspect(3.0f);
    const float screen = automatic->GetAspect();
    automatic->SetAspect(0.5f);
    automatic->ResetAspect();
    automatic->SetAspect(0.5f); // explicit again
    automatic->ResetAspect();   // and back to automatic
    registry->RecomputeCameraAspects();
    EXPECT_FLOAT_EQ(automatic->GetAspect(), screen);
    EXPECT_FLOAT_EQ(fixed->GetAspect(), 3.0f);
}
