// The managed Camera's value-type wrappers: each passes the argument by the
// address of a copy and returns what the internal call wrote. (Slots keep
// the first binding they resolve: these fakes take slots no other suite of
// this binary fakes.)

#include <gtest/gtest.h>

#include "engine-api/Camera.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using ZazavEngine::Camera;
using ZazavEngine::Vector3;

void WritingWorldToScreenPoint(Camera*, Vector3* position, Vector3* out)
{
    *out = Vector3{position->x + 1, position->y + 2, position->z + 3};
    position->x = -100; // the wrapper's copy, not the caller's value
}
ZazavEngine::Rect g_Rect{1, 2, 3, 4};
void WritingRect(Camera*, ZazavEngine::Rect* out)
{
    *out = g_Rect;
}
float g_Fov = 0;
void StoreFov(Camera*, float value)
{
    g_Fov = value;
}
float ReadFov(Camera*)
{
    return g_Fov;
}

class CameraWrapperTest : public engine_api_test::EngineApiTest
{
};

TEST_F(CameraWrapperTest, ValueWrappersReturnWhatTheCallWrote)
{
    script::AddInternalCall("ZazavEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &WritingWorldToScreenPoint);
    script::AddInternalCall("ZazavEngine.Camera::INTERNAL_get_rect", &WritingRect);
    script::AddInternalCall("ZazavEngine.Camera::set_fieldOfView", &StoreFov);
    script::AddInternalCall("ZazavEngine.Camera::get_fieldOfView", &ReadFov);
    Camera* camera = NewObject<Camera>();
    const Vector3 point{10, 20, 30};
    const Vector3 result = camera->WorldToScreenPoint(point);
    EXPECT_EQ(result.x, 11);
    EXPECT_EQ(result.y, 22);
    EXPECT_EQ(result.z, 33);
    EXPECT_EQ(point.x, 10);
    const ZazavEngine::Rect rect = camera->get_rect();
    EXPECT_EQ(rect.m_XMin, 1);
    EXPECT_EQ(rect.m_Height, 4);
    camera->set_fieldOfView(42);
    EXPECT_EQ(camera->get_fieldOfView(), 42);
}
} // namespace
