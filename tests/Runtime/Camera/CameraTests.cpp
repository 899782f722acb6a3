/*
 * Drives cameras through a recording device and checks their lens, matrices, point conversions,
 * culling, render order and clears against values worked out by hand or by glm. A typical test
 * builds a camera with the fixture, changes a setting, then reads the result back or calls Cull,
 * StandaloneRender or the render manager and looks at the recorded clears, messages and log. The
 * culling event sender, the image filter source and the colour space provider are global function
 * pointers, so the tests that set one also reset it, and what their callbacks share with a test is
 * static or global.
 */
#include <cmath>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
const float kEpsilon = 1e-4f;

// Reads what the current device holds for a built-in shader vector. An unknown name fails the test
// but carries on with zeros, so an index of -1 never reaches the array.
Vector4f BuiltinVectorValue(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return index >= 0 ? GetGfxDevice().GetBuiltinValues().vectors[index] : Vector4f(0, 0, 0, 0);
}

// Element (row, column) of both kinds of matrix.
void ExpectMatrixNear(const Matrix4x4f& ours, const glm::mat4& theirs, const char* what)
{
    // glm subscripts by column first, hence the swapped indices; the same order on both sides
    // would compare with the transpose.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(ours.Get(row, column), theirs[column][row], 1e-4f) << what << " " << row << "," << column;
}

// The default tolerance suits world units and pixels. Callers tighten it for viewport fractions,
// where 0.001 is most of a pixel, and loosen it for points converted there and back.
void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-3f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST_F(CameraTest, ANewCameraHasTheDefaultLensAndTakesTheScreensAspect)
{
    Camera* camera = MakeCamera("Main");
    EXPECT_FLOAT_EQ(camera->GetFov(), 60.0f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_FLOAT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera->GetClearFlags(), uint32_t(kClearSkybox));
    const ColorRGBAf background = camera->GetBackgroundColor();
    EXPECT_FLOAT_EQ(background.r, 49.0f / 255.0f);
    EXPECT_FLOAT_EQ(background.g, 77.0f / 255.0f);
    EXPECT_FLOAT_EQ(background.b, 121.0f / 255.0f);
    EXPECT_EQ(background.a, 0.0f);
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_FALSE(camera->GetOrthographic());
    const CameraRect& rect = camera->GetNormalizedViewportRect();
    EXPECT_EQ(rect.x, 0.0f);
    EXPECT_EQ(rect.y, 0.0f);
    EXPECT_EQ(rect.width, 1.0f);
    EXPECT_EQ(rect.height, 1.0f);
    // The aspect was not set, so it comes from the full viewport on the 800 x 600 screen: about
    // 1.333.
    EXPECT_NEAR(camera->GetAspect(), 800.0f / 600.0f, kEpsilon);
    EXPECT_TRUE(camera->IsValidToRender());
}

TEST_F(CameraTest, MatricesAgreeWithGlm)
{
    const Vector3f position(3, -2, 7);
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, -1.1f, 0.5f));
    Camera* camera = MakeCamera("Main", position);
    camera->GetGameObjectPtr()->GetTransform()->SetRotation(rotation);
    camera->SetNear(0.5f);
    camera->SetFar(250.0f);
    camera->SetFov(47.0f);
    const float aspect = camera->GetAspect();
    // The camera's field of view is vertical and in degrees, while glm wants radians.
    ExpectMatrixNear(camera->GetProjectionMatrix(), glm::perspective(glm::radians(47.0f), aspect, 0.5f, 250.0f),
                     "perspective");

    // The view looks down -z: the flip of the world-to-local transform.
    const glm::mat4 localToWorld = glm::translate(glm::mat4(1.0f), glm::vec3(position.x, position.y, position.z)) *
                                   glm::mat4_cast(glm::quat(rotation.w, rotation.x, rotation.y, rotation.z));
    // The scale is applied after the inverse, so it negates only the view space z: a point 5 units
    // ahead of the camera ends at z = -5.
    const glm::mat4 view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(localToWorld);
    ExpectMatrixNear(camera->GetWorldToCameraMatrix(), view, "view");

    // The orthographic size is half the height of the view. Size 3 spans -3 to 3 vertically and,
    // with an aspect of 4/3, -4 to 4 horizontally.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    ExpectMatrixNear(camera->GetProjectionMatrix(),
                     glm::ortho(-3.0f * aspect, 3.0f * aspect, -3.0f, 3.0f, 0.5f, 250.0f), "orthographic");
}

TEST_F(CameraTest, TheStoredFieldsRoundTrip)
{
    // The values set here differ from the defaults that Reset gives, so a field missed by the
    // transfer shows up as its default in the copy.
    Camera* source = MakeCamera("Source");
    source->SetClearFlags(kClearDepthOnly);
    source->SetBackgroundColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    source->SetNormalizedViewportRect(CameraRect{0.1f, 0.2f, 0.3f, 0.4f});
    source->SetNear(0.7f);
    source->SetFar(77.0f);
    source->SetFov(33.0f);
    source->SetOrthographic(true);
    source->SetOrthographicSize(9.0f);
    source->SetDepth(-4.0f);
    source->SetCullingMask(0x00F0F0F0u);
    source->SetRenderingPath(2);
    source->SetTargetDisplay(3);
    source->SetHDR(true);
    source->SetOcclusionCulling(false);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);

    Camera* copy = NewTestObject<Camera>();
    copy->Reset();
    ReadObjectFromBuffer(*copy, bytes, 0);
    // Byte for byte the same when written again.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    // This second write comes before the copy gets its own game object, so it compares the state
    // exactly as the read left it.
    WriteObjectToBuffer(*copy, again, 0);
    // The size must be asserted first: std::equal takes its length from the first range and would
    // run past the end of a shorter second one.
    ASSERT_EQ(again.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), again.begin()));
    MakeTestGameObject("Copy", nullptr, copy);
    EXPECT_EQ(copy->GetClearFlags(), uint32_t(kClearDepthOnly));
    EXPECT_EQ(copy->GetBackgroundColor().a, 0.4f);
    EXPECT_EQ(copy->GetNormalizedViewportRect().y, 0.2f);
    EXPECT_EQ(copy->GetNormalizedViewportRect().height, 0.4f);
    EXPECT_EQ(copy->GetNear(), 0.7f);
    EXPECT_EQ(copy->GetFar(), 77.0f);
    EXPECT_EQ(copy->GetFov(), 33.0f);
    EXPECT_TRUE(copy->GetOrthographic());
    EXPECT_EQ(copy->GetOrthographicSize(), 9.0f);
    EXPECT_EQ(copy->GetDepth(), -4.0f);
    EXPECT_EQ(copy->GetCullingMask(), 0x00F0F0F0u);
    EXPECT_EQ(copy->GetRenderingPath(), 2);
    EXPECT_EQ(copy->GetTargetDisplay(), 3);
    // The source's target eye was left alone, so this is the default of 3 coming through the
    // transfer.
    EXPECT_EQ(copy->GetTargetEye(), 3);
    EXPECT_TRUE(copy->GetHDR());
    EXPECT_FALSE(copy->GetOcclusionCulling());
    EXPECT_EQ(copy->GetStereoSeparation(), source->GetStereoSeparation());
    EXPECT_EQ(copy->GetStereoConvergence(), source->GetStereoConvergence());
    EXPECT_EQ(copy->GetTargetTextureID(), 0);
}

// With a 90 degree field the cotangent of the half angle is 1, so the y scale is 1 and the x scale
// 1 / aspect = 0.5. Near 1 and far 101 give a depth range of 100, hence -(101 + 1) / 100 and -2 *
// 101 * 1 / 100 in the third row.
TEST_F(CameraTest, ProjectionsAreTheStandardPerspectiveAndOrthographicForms)
{
    Camera* camera = MakeCamera("Main");
    camera->SetAspect(2.0f);
    camera->SetNear(1.0f);
    camera->SetFar(101.0f);
    camera->SetFov(90.0f);
    const Matrix4x4f& p = camera->GetProjectionMatrix();
    EXPECT_NEAR(p.Get(0, 0), 0.5f, kEpsilon);
    EXPECT_NEAR(p.Get(1, 1), 1.0f, kEpsilon);
    EXPECT_NEAR(p.Get(2, 2), -102.0f / 100.0f, kEpsilon);
    EXPECT_NEAR(p.Get(2, 3), -2.0f * 101.0f / 100.0f, kEpsilon);
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    EXPECT_EQ(p.Get(3, 3), 0.0f);

    // Size 4 is the half height and 4 * 2 = 8 the half width, so the scales are 1/4 and 1/8. The
    // last row becomes 0, 0, 0, 1, which leaves w at 1 and removes the perspective divide.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(4.0f);
    const Matrix4x4f& o = camera->GetProjectionMatrix();
    EXPECT_NEAR(o.Get(0, 0), 1.0f / 8.0f, kEpsilon);
    EXPECT_NEAR(o.Get(1, 1), 1.0f / 4.0f, kEpsilon);
    EXPECT_NEAR(o.Get(2, 2), -2.0f / 100.0f, kEpsilon);
    EXPECT_NEAR(o.Get(2, 3), -102.0f / 100.0f, kEpsilon);
    EXPECT_EQ(o.Get(3, 3), 1.0f);

    // An explicit matrix holds until reset.
    Matrix4x4f custom = Matrix4x4f::identity;
    custom.Get(0, 0) = 3.0f;
    camera->SetProjectionMatrix(custom);
    camera->SetFov(30.0f);
    EXPECT_EQ(camera->GetProjectionMatrix().Get(0, 0), 3.0f);
    // The camera is still orthographic here, so the recomputed matrix has 1/8 again; the field of
    // view changed in between plays no part in it.
    camera->ResetProjectionMatrix();
    EXPECT_NEAR(camera->GetProjectionMatrix().Get(0, 0), 1.0f / 8.0f, kEpsilon);
}

TEST_F(CameraTest, WorldScreenAndViewportPointsConvertBothWays)
{
    Camera* camera = MakeCamera("Main", Vector3f(0, 0, -5));
    Vector3f screen;
    ASSERT_TRUE(camera->WorldToScreenPoint(Vector3f(0, 0, 0), screen));
    // The screen point's z is the distance along the view in world units, not a depth buffer
    // value: the origin lies 5 in front of a camera at z = -5.
    ExpectNear(screen, Vector3f(400, 300, 5));
    // Up and right in the world are up and right on the screen.
    ASSERT_TRUE(camera->WorldToScreenPoint(Vector3f(1, 1, 0), screen));
    EXPECT_GT(screen.x, 400.0f);
    EXPECT_GT(screen.y, 300.0f);
    ExpectNear(camera->WorldToViewportPoint(Vector3f(0, 0, 0)), Vector3f(0.5f, 0.5f, 5));

    // The set covers a corner, the centre, a point close to the near plane and one outside the
    // screen, since conversion must work for points that would not be drawn.
    const Vector3f points[] = {{0, 0, 1}, {800, 600, 10}, {123, 456, 0.5f}, {-50, 700, 250}};
    for (const Vector3f& p : points)
    {
        const Vector3f world = camera->ScreenToWorldPoint(p);
        Vector3f back;
        ASSERT_TRUE(camera->WorldToScreenPoint(world, back));
        // The wider tolerance allows for float error over a trip through the inverse matrix, here
        // up to 250 units away.
        ExpectNear(back, p, 2e-2f);
    }
    ExpectNear(camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 5)), Vector3f(0, 0, 0));

    const CameraRay ray = camera->ViewportPointToRay(Vector3f(0.5f, 0.5f, 0));
    ExpectNear(ray.direction, Vector3f(0, 0, 1));
    // Rays start on the near plane rather than at the camera: -5 + 0.3 = -4.7.
    ExpectNear(ray.origin, Vector3f(0, 0, -5 + 0.3f));
    // The far plane is 2 * far * tan(fov / 2) high, aspect times that wide.
    EXPECT_NEAR(camera->CalculateFarPlaneWorldSpaceLength(), 2000.0f * std::tan(3.14159265f / 6.0f) * 4.0f / 3.0f,
                0.5f);
}

// The body is empty because the test looks only at which filters are registered, not at what they
// draw.
void FilterOfSkybox(void*, RenderTexture*, RenderTexture*) {}

// Stands in for the scripting module: skyboxes have an opaque filter.
bool SkyboxFilter(Zazav::Component& behaviour, ImageFilters::ImageFilterEntry& entry)
{
    if (dynamic_cast<Skybox*>(&behaviour) == nullptr)
        return false;
    entry.function = &FilterOfSkybox;
    entry.behaviour = &behaviour;
    entry.opaque = true;
    return true;
}

TEST_F(CameraTest, LoadingAgainReregistersTheFiltersOfEnabledBehavioursOnce)
{
    // The source is asked about a camera's components while its filters are collected. It is
    // global, so it is cleared again at the end.
    SetCameraImageFilterSource(&SkyboxFilter);
    Camera* camera = MakeCamera("Main");
    GameObject* go = camera->GetGameObjectPtr();
    Skybox* enabled = NewTestObject<Skybox>();
    Skybox* disabled = NewTestObject<Skybox>();
    go->AddComponentInternal(enabled);
    go->AddComponentInternal(disabled);
    // The source would accept this skybox too, as it looks only at the type. That it stays out of
    // the list shows the camera itself skips disabled behaviours.
    disabled->SetEnabled(false);
    camera->AfterLoad(0);
    EXPECT_TRUE(camera->GetImageFilters().opaque.empty()) << "only a load of mode 4 asks";
    // The second pass is the point of the test: a load that added to the old list instead of
    // replacing it would give two entries.
    for (int load = 0; load < 2; ++load)
    {
        camera->AfterLoad(4);
        ASSERT_EQ(camera->GetImageFilters().opaque.size(), 1u);
        EXPECT_EQ(camera->GetImageFilters().opaque[0].behaviour, static_cast<Zazav::Component*>(enabled));
    }
    SetCameraImageFilterSource(nullptr);
}

TEST_F(CameraTest, WorldToViewportPointUsesOneRectangle)
{
    // 0.5003 x 800 = 400.24 wide from 98.72: the rounded rectangle is 400
    // wide from 99, and mixing the two moves the frustum's edges off 0 and 1.
    Camera* camera = MakeCamera("Main", Vector3f(0, 0, -5));
    camera->SetNormalizedViewportRect(CameraRect{0.1234f, 0.0f, 0.5003f, 1.0f});
    const Matrix4x4f& projection = camera->GetProjectionMatrix();
    // A point 5 units ahead meets the frustum's edge where scale * offset = 5, so dividing 5 by
    // the projection's scales gives the half size of the view in the plane z = 0. The half height
    // is 5 * tan(30 degrees), about 2.89.
    const float halfWidth = 5.0f / projection.Get(0, 0), halfHeight = 5.0f / projection.Get(1, 1);
    // The default tolerance would hide the error in question: an offset of 0.28 pixels in a width
    // of 400 is only about 0.0007.
    ExpectNear(camera->WorldToViewportPoint(Vector3f(halfWidth, -halfHeight, 0)), Vector3f(1, 0, 5), 1e-5f);
    ExpectNear(camera->WorldToViewportPoint(Vector3f(-halfWidth, halfHeight, 0)), Vector3f(0, 1, 5), 1e-5f);
    ExpectNear(camera->WorldToViewportPoint(Vector3f(0, 0, 0)), Vector3f(0.5f, 0.5f, 5), 1e-5f);
    // In the eye plane w is zero: no point.
    ExpectNear(camera->WorldToViewportPoint(Vector3f(3, 0, -5)), Vector3f(0, 0, 0), 0.0f);
}

TEST_F(CameraTest, ViewportRectsAreClampedToTheScreen)
{
    // Clamping cuts off the part outside the screen and does not shift the rectangle. With x =
    // -0.5 and width 1 it runs from -400 to 400 pixels, so 0 to 400 remains.
    struct Case
    {
        CameraRect rect;
        RectInt pixels;
    } cases[] = {
        {{0, 0, 1, 1}, {0, 0, 800, 600}},
        {{0.5f, 0.5f, 1, 1}, {400, 300, 400, 300}},
        {{-0.5f, 0, 1, 1}, {0, 0, 400, 600}},
        {{0.25f, 0.1f, 0.5f, 0.5f}, {200, 60, 400, 300}},
    };
    Camera* camera = MakeCamera("Main");
    // The order of the cases matters: the aspect check after the loop relies on the last one
    // leaving a 400 x 300 rectangle.
    for (const Case& c : cases)
    {
        camera->SetNormalizedViewportRect(c.rect);
        const RectInt r = camera->GetScreenViewportRectInt();
        EXPECT_EQ(r.x, c.pixels.x) << c.rect.x;
        EXPECT_EQ(r.y, c.pixels.y) << c.rect.y;
        EXPECT_EQ(r.width, c.pixels.width) << c.rect.width;
        EXPECT_EQ(r.height, c.pixels.height) << c.rect.height;
    }
    // The implicit aspect follows the clamped rectangle.
    EXPECT_NEAR(camera->GetAspect(), 400.0f / 300.0f, kEpsilon);
}

TEST_F(CameraTest, CamerasThatCannotProduceAnImageDoNotRender)
{
    // The lambdas capture nothing, so they convert to the plain function pointers held in the
    // table.
    struct Case
    {
        const char* what;
        void (*apply)(Camera&);
    } cases[] = {
        {"empty rect",
         [](Camera& c) {
             c.SetNormalizedViewportRect(CameraRect{0, 0, 0, 1});
         }},
        {"rect off screen",
         [](Camera& c) {
             // Begins at pixel 800, exactly the right edge, so clamping leaves no width.
             c.SetNormalizedViewportRect(CameraRect{1, 0, 1, 1});
         }},
        {"rect right of screen",
         [](Camera& c) {
             c.SetNormalizedViewportRect(CameraRect{1.2f, 0, 0.5f, 1});
         }},
        {"far before near", [](Camera& c) { c.SetFar(0.1f); }},
        {"no near plane", [](Camera& c) { c.SetNear(0); }},
        {"no field of view", [](Camera& c) { c.SetFov(0); }},
        {"no orthographic size",
         [](Camera& c)
         {
             // Orthographic is switched on first because the size matters only to that lens; a
             // perspective camera uses its field of view.
             c.SetOrthographic(true);
             c.SetOrthographicSize(0);
         }},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh camera, so a failure can come only from the one setting it
        // breaks.
        Camera* camera = MakeCamera(c.what);
        c.apply(*camera);
        EXPECT_FALSE(camera->IsValidToRender()) << c.what;
        device.clears.clear();
        // A default camera clears when it renders, so an empty record shows the render stopped
        // before touching the target.
        camera->StandaloneRender(0, nullptr, "");
        EXPECT_TRUE(device.clears.empty()) << c.what;
    }
}

TEST_F(CameraTest, ConsistencyChecksRepairClipPlanesAndRenderingPath)
{
    Camera* camera = MakeCamera("Main");
    camera->SetNear(0.001f);
    camera->SetFar(0.0f);
    camera->SetRenderingPath(7);
    // The setters keep bad values as given; the repair happens here. Near goes from 0.001 to 0.01,
    // far from 0 to 0.02 so that it lies beyond near, and path 7 comes down to 3. Further down, -5
    // comes up to -1.
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.01f);
    EXPECT_FLOAT_EQ(camera->GetFar(), 0.02f);
    EXPECT_EQ(camera->GetRenderingPath(), 3);
    camera->SetRenderingPath(-5);
    camera->SetOrthographic(true);
    camera->SetNear(-2.0f);
    camera->CheckConsistency();
    EXPECT_EQ(camera->GetRenderingPath(), -1);
    // Orthographic cameras may look from behind their position.
    EXPECT_FLOAT_EQ(camera->GetNear(), -2.0f);
}

TEST_F(CameraTest, MotionVectorsPullInTheDepthTextureWithAWarning)
{
    Camera* camera = MakeCamera("Main");
    LogCapture log;
    camera->SetDepthTextureMode(2);
    EXPECT_EQ(camera->GetDepthTextureMode(), 2u);
    // The mode is a set of bits. Motion vectors are 4 and the depth texture is 1, so asking for 4
    // alone stores 4 | 1 = 5.
    camera->SetDepthTextureMode(4);
    EXPECT_EQ(camera->GetDepthTextureMode(), 5u);
    // Both bits are present already, so nothing is added and no second warning appears.
    camera->SetDepthTextureMode(5);
    EXPECT_EQ(log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), 1u);
    // Counting all entries also shows that mode 2 above logged nothing.
    EXPECT_EQ(log.Entries().size(), 1u);
}

TEST_F(CameraTest, CopyFromTakesTheLensAndRefusesNull)
{
    Camera* source = MakeCamera("Source");
    source->SetFov(35.0f);
    source->SetBackgroundColor(ColorRGBAf(1, 0, 0, 1));
    source->SetCullingMask(0x10);
    Camera* copy = MakeCamera("Copy");
    // Both cameras started from the same defaults, so 35 degrees, the red background and the mask
    // can have reached the copy only through this call.
    copy->CopyFrom(source);
    EXPECT_FLOAT_EQ(copy->GetFov(), 35.0f);
    EXPECT_EQ(copy->GetBackgroundColor().r, 1.0f);
    EXPECT_EQ(copy->GetCullingMask(), 0x10u);
    LogCapture log;
    // A null source is reported in the log rather than read.
    copy->CopyFrom(nullptr);
    EXPECT_EQ(log.Count("Camera to copy from must not be null"), 1u);
}

TEST_F(CameraTest, DisplayCamerasRenderByDepthThenByArrival)
{
    // Cameras 0 and 2 share depth 1, so their order falls to arrival. The expected order is camera
    // 1 (depth 0), then 0, then 2.
    const float depths[] = {1, 0, 1, -3};
    Camera* cameras[4];
    for (int i = 0; i < 4; ++i)
    {
        cameras[i] = MakeCamera("Camera", Vector3f(0, 0, 0), depths[i]);
        cameras[i]->SetClearFlags(kClearSolidColor);
        // The red channel tags the camera: i / 10 lets each recorded clear be traced back to the
        // one that made it.
        cameras[i]->SetBackgroundColor(ColorRGBAf(float(i) / 10.0f, 0, 0, 1));
    }
    // At depth -3 this camera would be first, so its absence shows that disabled cameras are left
    // out and not merely sorted later.
    cameras[3]->SetEnabled(false);
    GetRenderManager().RenderCameras(0);
    ASSERT_EQ(device.clears.size(), 3u);
    EXPECT_FLOAT_EQ(device.clears[0].color.r, 0.1f);
    EXPECT_FLOAT_EQ(device.clears[1].color.r, 0.0f);
    EXPECT_FLOAT_EQ(device.clears[2].color.r, 0.2f);

    // A new depth re-sorts the camera; other displays render nothing here.
    cameras[1]->SetDepth(5);
    device.clears.clear();
    GetRenderManager().RenderCameras(0);
    ASSERT_EQ(device.clears.size(), 3u);
    EXPECT_FLOAT_EQ(device.clears[2].color.r, 0.1f);
    device.clears.clear();
    GetRenderManager().RenderCameras(1);
    EXPECT_TRUE(device.clears.empty());
}

TEST_F(CameraTest, ClearsFollowTheClearFlagsInsideTheCamerasRect)
{
    struct Case
    {
        uint32_t clearFlags;
        uint32_t deviceFlags;
    } cases[] = {
        {kClearSkybox, kGfxClearAll},
        {kClearSolidColor, kGfxClearAll},
        {kClearDepthOnly, kGfxClearDepth | kGfxClearStencil},
        {kClearNothing, 0},
    };
    Camera* camera = MakeCamera("Main");
    // The right half of the screen, so each clear must be bounded by a scissor starting at 0.5 *
    // 800 = 400 and 400 wide.
    camera->SetNormalizedViewportRect(CameraRect{0.5f, 0, 0.5f, 1});
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.3f, 0.4f, 1));
    for (const Case& c : cases)
    {
        camera->SetClearFlags(c.clearFlags);
        device.clears.clear();
        camera->StandaloneRender(0, nullptr, "");
        // With no clear recorded there is no element to inspect, so this case ends here.
        if (c.deviceFlags == 0)
        {
            EXPECT_TRUE(device.clears.empty()) << c.clearFlags;
            continue;
        }
        ASSERT_EQ(device.clears.size(), 1u) << c.clearFlags;
        EXPECT_EQ(device.clears[0].flags, c.deviceFlags) << c.clearFlags;
        // The background colour is passed along even when the flags clear only depth and stencil.
        EXPECT_FLOAT_EQ(device.clears[0].color.b, 0.4f);
        EXPECT_EQ(device.clears[0].scissor.x, 400);
        EXPECT_EQ(device.clears[0].scissor.width, 400);
        EXPECT_EQ(device.clears[0].scissor.height, 600);
    }
    // The scissor must be off again after the render, or later drawing would stay confined to this
    // camera's half.
    EXPECT_FALSE(device.IsScissorEnabled());
}

TEST_F(CameraTest, ScriptsRunAroundTheRenderAndCannotReenterIt)
{
    Camera* camera = MakeCamera("Main");
    CameraMessageProbe* probe = AddProbe(camera);
    // Starts at -1 to tell a callback that never ran from a nested render that made no clears,
    // which gives 0.
    int nestedClears = -1;
    probe->onMessage = [&](const std::string& message)
    {
        // Acting on this one message keeps the nested render from calling itself again through the
        // OnPreCull it sends.
        if (message != "OnPreRender")
            return;
        const size_t before = device.clears.size();
        camera->StandaloneRender(0, nullptr, "");
        nestedClears = int(device.clears.size() - before);
    };
    LogCapture log;
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(nestedClears, 0);
    EXPECT_EQ(log.Count("Attempting to render from a camera that is currently rendering. Create a copy of the "
                        "camera (Camera.CopyFrom) if you wish to do this."),
              1u);
    // The outer render is not harmed by the refused one and still makes its single clear.
    EXPECT_EQ(device.clears.size(), 1u);
    // The nested script render still culls before its render is refused.
    EXPECT_EQ(probe->messages, (std::vector<std::string>{"OnPreCull", "OnPreRender", "OnPreCull", "OnPostRender"}));
    EXPECT_FALSE(camera->IsRendering());
}

TEST_F(CameraTest, AScriptThatBreaksTheCameraInOnPreRenderStopsTheRender)
{
    Camera* camera = MakeCamera("Main");
    CameraMessageProbe* probe = AddProbe(camera);
    // OnPreRender runs after the camera was first found valid but before the clear. A far plane of
    // 0 lies before the near plane, so validity has to be tested again at that point.
    probe->onMessage = [&](const std::string& message)
    {
        if (message == "OnPreRender")
            camera->SetFar(0.0f);
    };
    LogCapture log;
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(log.Count("After executing OnPreRender callback Camera is no longer valid to render."), 1u);
    EXPECT_TRUE(device.clears.empty());
    // The early exit must also drop the rendering mark, otherwise the camera would be refused on
    // the next attempt.
    EXPECT_FALSE(camera->IsRendering());
}

// Runs a full cull and adds up the counts of the separate visible lists. It also checks that the
// cull took place, so that 0 means nothing was visible and not that the cull was refused.
int VisibleCount(Camera& camera)
{
    CameraCullResults results;
    camera.Cull(results);
    EXPECT_TRUE(results.isCulled);
    int n = 0;
    for (const IndexList& list : results.output.visible)
        n += list.count;
    return n;
}

TEST_F(CameraTest, CullKeepsTheRenderersInsideTheFrustumAndMask)
{
    // At 10 units the view is about 7.7 wide on each side, so x = 0 and x = 1 are inside and x =
    // 100 is not. The cube at 2000 lies past the default far plane of 1000.
    MakeCube("InFront", Vector3f(0, 0, 10));
    MakeCube("Behind", Vector3f(0, 0, -10));
    MakeCube("Aside", Vector3f(100, 0, 10));
    MakeCube("BeyondFar", Vector3f(0, 0, 2000));
    GameObject* masked = MakeCube("Masked", Vector3f(1, 0, 10));
    masked->SetLayer(5);
    Camera* camera = MakeCamera("Main");
    // All layers but 5, which hides the masked cube and leaves only the one in front.
    camera->SetCullingMask(~(1u << 5));
    EXPECT_EQ(VisibleCount(*camera), 1);
    camera->SetCullingMask(~0u);
    EXPECT_EQ(VisibleCount(*camera), 2);
    camera->SetFar(3000.0f);
    EXPECT_EQ(VisibleCount(*camera), 3);
    // A per-layer distance pulls that layer's far plane in.
    camera->SetLayerCullDistance(5, 5.0f);
    // The masked cube's near face is 9.5 away, past its layer's limit of 5. The other two are on
    // another layer and keep the far plane of 3000.
    EXPECT_EQ(VisibleCount(*camera), 2);
}

// After most changes the count is taken twice: the first cull must notice the change, and the
// second must give the same answer when nothing has moved.
TEST_F(CameraTest, CullingFrameAfterFrameFollowsMovedCubesAndAMovedCamera)
{
    MakeCube("A", Vector3f(0, 0, 10));
    GameObject* b = MakeCube("B", Vector3f(2, 0, 10));
    GameObject* c = MakeCube("C", Vector3f(100, 0, 10));
    MakeCube("D", Vector3f(101, 0, 10));
    Camera* camera = MakeCamera("Main");
    // Three unchanged frames: the last answers from what the second kept.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(VisibleCount(*camera), 2) << frame;
    // B goes behind the camera, leaving A. A result kept from the earlier frames would still count
    // B.
    b->GetTransform()->SetPosition(Vector3f(0, 0, -10));
    EXPECT_EQ(VisibleCount(*camera), 1);
    EXPECT_EQ(VisibleCount(*camera), 1);
    // Only the camera moves this time, bringing C and D into view and dropping A.
    camera->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(100, 0, 0));
    EXPECT_EQ(VisibleCount(*camera), 2);
    EXPECT_EQ(VisibleCount(*camera), 2);
    c->QueryComponent<MeshRenderer>()->SetEnabled(false);
    EXPECT_EQ(VisibleCount(*camera), 1);
    EXPECT_EQ(VisibleCount(*camera), 1);
    // Back at the start only A is visible, since B is still behind the camera.
    camera->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(VisibleCount(*camera), 1);
}

TEST_F(CameraTest, QueuesUpTo2500AreOpaqueAndLaterOnesTransparent)
{
    SerializedShader parsed = GlslOnePassShader("Test/Queues");
    Shader* shader = NewTestObject<Shader>();
    // The shader takes the same way in as stored data: it is written to bytes, read back, and only
    // gets its runtime form in AfterLoad.
    ReadObjectFromBuffer(*shader, WriteGlslShader("Queues", parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
    shader->AfterLoad(0);
    ASSERT_NE(shader->GetRuntimeShader(), nullptr);
    // 2500 and 2501 sit on either side of the boundary, and 2500 itself still counts as opaque.
    const int queues[3] = {2500, 2501, 1000};
    for (int i = 0; i < 3; ++i)
    {
        GameObject* cube = MakeCube("Cube", Vector3f(float(i), 0, 10));
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetCustomRenderQueue(queues[i]);
        cube->QueryComponent<MeshRenderer>()->SetMaterial(material->GetInstanceID(), 0);
    }
    Camera* camera = MakeCamera("Main");
    CameraCullResults results;
    camera->Cull(results);
    ASSERT_TRUE(results.isCulled);
    // From here the test does by hand the steps between culling and drawing: it makes the loop's
    // context from the cull results, then sorts the visible nodes into the opaque and transparent
    // lists.
    CameraRenderingParameters parameters;
    parameters.worldToCamera = camera->GetWorldToCameraMatrix();
    CameraRenderLoop& loop = *camera->GetRenderLoop();
    CreateRenderLoopContext(camera, parameters, *results.GetSharedRendererScene(), loop);
    BuildRenderObjectLists(*loop.context, nullptr, -1);
    ASSERT_EQ(loop.context->opaque.size(), 2u);
    ASSERT_EQ(loop.context->transparent.size(), 1u);
    EXPECT_EQ(loop.context->transparent[0].renderQueue, 2501);

    // A node's sort bias comes off its sort distance, in both sort kinds.
    RenderNode& node = loop.context->nodeQueue->GetNode(int(loop.context->transparent[0].nodeIndex));
    node.sortBias = 2.5f;
    for (const bool orthographic : {false, true})
    {
        loop.context->orthographicSort = orthographic;
        BuildRenderObjectLists(*loop.context, nullptr, -1);
        // Fetched again after each rebuild, because the list it points into has just been filled
        // anew.
        const RenderObjectRecord& r = loop.context->transparent[0];
        const Vector3f d = node.worldAABB.center - loop.context->cameraPosition;
        // Perspective sorting uses the negated squared distance. The transparent cube is at (1, 0,
        // 10), so that is -(1 + 100) = -101, and the bias makes it -103.5. Orthographic sorting
        // uses the negated distance along the view instead.
        const float unbiased = orthographic ? -r.distanceAlongView : -Dot(d, d);
        EXPECT_FLOAT_EQ(r.sortDistance, unbiased - 2.5f) << orthographic;
    }
    ReleaseCameraRenderLoopTargets(loop);
}

TEST_F(CameraTest, ARenderWritesSRGBExactlyInLinearColorSpace)
{
    Camera* camera = MakeCamera("Main");
    MakeCube("Cube", Vector3f(0, 0, 5));
    // Going 1, 0, 1 covers a switch in both directions.
    for (const int space : {1, 0, 1})
    {
        // Static so that the lambda below can read it without a capture, which it must not have to
        // serve as a plain function pointer.
        static int s_Space;
        s_Space = space;
        SetActiveColorSpaceProvider([] { return s_Space; });
        // Set to the wrong state on purpose, so the check passes only if the render itself sets
        // it.
        device.SetSRGBWrite(space == 0);
        camera->StandaloneRender(0, nullptr, "");
        EXPECT_EQ(device.GetSRGBWrite(), space == 1) << space;
    }
    SetActiveColorSpaceProvider(nullptr);
}

TEST_F(CameraTest, CameraConstantsDescribeTheLens)
{
    Camera* camera = MakeCamera("Main", Vector3f(1, 2, -5));
    camera->SetNear(0.5f);
    camera->SetFar(100.0f);
    // Setting up the camera is enough to fill the device's built-in vectors; nothing is drawn.
    camera->SetupRender(0);
    const Vector4f position = BuiltinVectorValue("_WorldSpaceCameraPos");
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, -5.0f);
    const Vector4f projection = BuiltinVectorValue("_ProjectionParams");
    EXPECT_FLOAT_EQ(projection.x, 1.0f);
    EXPECT_FLOAT_EQ(projection.y, 0.5f);
    EXPECT_FLOAT_EQ(projection.z, 100.0f);
    // The last component is 1 / far = 1 / 100.
    EXPECT_FLOAT_EQ(projection.w, 0.01f);
    const Vector4f screen = BuiltinVectorValue("_ScreenParams");
    EXPECT_FLOAT_EQ(screen.x, 800.0f);
    EXPECT_FLOAT_EQ(screen.y, 600.0f);
    // The third component is 1 + 1 / width, not the bare reciprocal.
    EXPECT_FLOAT_EQ(screen.z, 1.0f + 1.0f / 800.0f);
    // Linear depth from the depth buffer: x = 1 - far/near, y = far/near.
    const Vector4f z = BuiltinVectorValue("_ZBufferParams");
    // Far / near is 100 / 0.5 = 200. The last two components are the first two divided by far:
    // -199 / 100 = -1.99 and 200 / 100 = 2.
    EXPECT_FLOAT_EQ(z.x, 1.0f - 200.0f);
    EXPECT_FLOAT_EQ(z.y, 200.0f);
    EXPECT_FLOAT_EQ(z.z, (1.0f - 200.0f) / 100.0f);
    EXPECT_FLOAT_EQ(z.w, 2.0f);
}

// Keeps one entry for each call of the event sender, empty batches included. The sender is a plain
// function with no user data, so the record has to be static, and tests clear it before they
// count.
struct GroupEvents
{
    static std::vector<std::vector<CullingGroupEvent>>& Calls()
    {
        static std::vector<std::vector<CullingGroupEvent>> calls;
        return calls;
    }
    static void Record(CullingGroup&, const CullingGroupEvent* events, int count)
    {
        // The events are copied so that they can be examined after the cull that sent them has
        // ended.
        Calls().push_back(std::vector<CullingGroupEvent>(events, events + count));
    }
};

TEST_F(CameraTest, CullingGroupsReportVisibilityThenBandChanges)
{
    Camera* camera = MakeCamera("Main");
    CullingGroup* group = CreateCullingGroup();
    group->targetCamera = camera->GetInstanceID();
    group->SetSphereCount(2);
    // Four floats to a sphere: centre, then radius. The first is 5 units ahead and in view, the
    // second 20 units behind.
    const float spheres[8] = {0, 0, 5, 1, 0, 0, -20, 1};
    for (int i = 0; i < 8; ++i)
        group->spheres[size_t(i)] = spheres[i];
    // Thresholds are squared distances, so this one divides the bands at 10 units: 5 falls in band
    // 0 and 20 in band 1.
    group->thresholds.push_back(10.0f * 10.0f);
    SetCullingGroupActive(*group, true);
    GroupEvents::Calls().clear();
    SetCullingGroupEventSender(&GroupEvents::Record);

    CameraCullResults first;
    camera->Cull(first);
    ASSERT_EQ(GroupEvents::Calls().size(), 2u);
    // Newly visible spheres first, then every other change.
    ASSERT_EQ(GroupEvents::Calls()[0].size(), 1u);
    EXPECT_EQ(GroupEvents::Calls()[0][0].index, 0);
    // The high bit, 0x80, means visible and the low bits hold the band, so this is visible in band
    // 0. The 1 expected for the other sphere is hidden in band 1.
    EXPECT_EQ(GroupEvents::Calls()[0][0].newState, 0x80);
    ASSERT_EQ(GroupEvents::Calls()[1].size(), 1u);
    EXPECT_EQ(GroupEvents::Calls()[1][0].index, 1);
    EXPECT_EQ(GroupEvents::Calls()[1][0].newState, 1);

    // No change, no events; leaving the view is a plain change.
    GroupEvents::Calls().clear();
    CameraCullResults second;
    camera->Cull(second);
    // Accepts either no calls at all or calls with empty batches.
    for (const auto& call : GroupEvents::Calls())
        EXPECT_TRUE(call.empty());
    // Moves the first sphere's x out to 500, which takes it out of view and past the threshold
    // together: its state goes from 0x80 to 1 in a single event.
    group->spheres[0] = 500.0f;
    GroupEvents::Calls().clear();
    CameraCullResults third;
    camera->Cull(third);
    ASSERT_EQ(GroupEvents::Calls().size(), 2u);
    EXPECT_TRUE(GroupEvents::Calls()[0].empty());
    ASSERT_EQ(GroupEvents::Calls()[1].size(), 1u);
    EXPECT_EQ(GroupEvents::Calls()[1][0].previousState, 0x80);
    EXPECT_EQ(GroupEvents::Calls()[1][0].newState, 1);
    SetCullingGroupEventSender(nullptr);
    DestroyCullingGroup(group);
    EXPECT_EQ(GetActiveCullingGroupCount(), 0);
}

TEST_F(CameraTest, CullingACameraFromItsOwnPreCullIsRefusedOnce)
{
    Camera* camera = MakeCamera("Main");
    CameraMessageProbe* probe = AddProbe(camera);
    // Starts true, so the test also fails if the callback never runs.
    bool nestedCulled = true;
    probe->onMessage = [&](const std::string& message)
    {
        if (message != "OnPreCull")
            return;
        CameraCullResults nested;
        camera->Cull(nested);
        nestedCulled = nested.isCulled;
    };
    LogCapture log;
    CameraCullResults results;
    camera->Cull(results);
    EXPECT_TRUE(results.isCulled);
    EXPECT_FALSE(nestedCulled);
    EXPECT_EQ(log.Count("Recursive culling with the same camera is not possible."), 1u);
    // The refused inner cull must not disturb the outer one's mark, and the outer one must clear
    // it when done.
    EXPECT_FALSE(camera->IsCulling());
    // Not stuck: the next cull runs.
    CameraCullResults again;
    camera->Cull(again);
    EXPECT_TRUE(again.isCulled);
}

TEST_F(CameraTest, ACameraWithoutAGameObjectCullsWithoutMessages)
{
    Camera* camera = NewTestObject<Camera>();
    camera->Reset();
    CameraCullResults script;
    // The script's entry point culls even though there is no game object to send OnPreCull to.
    camera->CullStandalone(nullptr, "", script);
    EXPECT_TRUE(script.isCulled);
    CameraCullResults frame;
    // The per-frame entry point refuses the same camera, just as it refuses a disabled one.
    camera->Cull(frame);
    EXPECT_FALSE(frame.isCulled);
    EXPECT_FALSE(camera->IsCulling());
    // No game object owns this camera, so the test destroys it itself.
    DestroySingleObject(camera);
}

TEST_F(CameraTest, ADisabledCameraIsSkippedByTheManagerButRendersForAScript)
{
    Camera* camera = MakeCamera("Main");
    camera->SetClearFlags(kClearSolidColor);
    camera->SetEnabled(false);
    CameraCullResults results;
    // Cull and the render manager both respect the enabled flag, whereas StandaloneRender below
    // ignores it because the caller asked for this camera directly.
    camera->Cull(results);
    EXPECT_FALSE(results.isCulled);
    GetRenderManager().RenderCameras(0);
    EXPECT_TRUE(device.clears.empty());
    camera->StandaloneRender(0, nullptr, "");
    EXPECT_EQ(device.clears.size(), 1u);
}

TEST_F(CameraTest, DeferredPathsFallBackToForwardWhereTheyCannotWork)
{
    // Both capabilities are switched on so that the first fallback can come only from the
    // orthographic lens.
    GetGraphicsCaps().renderingPath2Supported = true;
    GetGraphicsCaps().renderingPath3Supported = true;
    Camera* camera = MakeCamera("Main");
    camera->SetRenderingPath(kRenderPathDeferredShading);
    EXPECT_EQ(camera->CalculateRenderingPath(), int(kRenderPathDeferredShading));
    camera->SetOrthographic(true);
    EXPECT_EQ(camera->CalculateRenderingPath(), int(kRenderPathForwardValue));
    // Back to perspective, which leaves the missing capability as the only reason for the second
    // fallback.
    camera->SetOrthographic(false);
    GetGraphicsCaps().renderingPath3Supported = false;
    EXPECT_EQ(camera->CalculateRenderingPath(), int(kRenderPathForwardValue));
    // The orthographic deferred camera still clears and draws through the
    // forward loop.
    camera->SetOrthographic(true);
    camera->SetClearFlags(kClearSolidColor);
    camera->StandaloneRender(0, nullptr, "");
    EXPECT_EQ(device.clears.size(), 1u);
    // Records the path actually used, not the deferred one still requested on the camera.
    EXPECT_EQ(camera->GetLastRenderingPath(), int(kRenderPathForwardValue));
}

// Shared with CullAgain, which the sender calls as a plain function and which therefore cannot be
// handed the camera.
Camera* g_CullAgain = nullptr;
bool g_NestedCulled = true;
void CullAgain(CullingGroup&, const CullingGroupEvent*, int)
{
    CameraCullResults nested;
    g_CullAgain->Cull(nested);
    // Turns false at the first refused cull and stays so. That shows at least one refusal; the log
    // count in the test shows that every batch met one.
    g_NestedCulled = g_NestedCulled && nested.isCulled;
}

// Here the second cull comes from the culling group's events, later in the outer cull than
// OnPreCull, so the guard has to hold over that stage as well.
TEST_F(CameraTest, CullingTheSameCameraFromWithinItsCullIsRefused)
{
    Camera* camera = MakeCamera("Main");
    CullingGroup* group = CreateCullingGroup();
    group->targetCamera = camera->GetInstanceID();
    // The group has no spheres, yet the sender is still called for both of its batches, which is
    // why two refusals are logged.
    SetCullingGroupActive(*group, true);
    g_CullAgain = camera;
    g_NestedCulled = true;
    SetCullingGroupEventSender(&CullAgain);
    LogCapture log;
    CameraCullResults results;
    camera->Cull(results);
    // Removed before the checks and before the group is destroyed, so no later event can reach
    // CullAgain.
    SetCullingGroupEventSender(nullptr);
    EXPECT_TRUE(results.isCulled);
    EXPECT_FALSE(g_NestedCulled);
    // Once per event batch of the group.
    EXPECT_EQ(log.Count("Recursive culling with the same camera is not possible."), 2u);
    EXPECT_FALSE(camera->IsCulling());
    DestroyCullingGroup(group);
}

TEST_F(CameraTest, AGroupGivenUpByItsFinalizerIsFreedOnTheMainThreadLater)
{
    CullingGroup* group = CreateCullingGroup();
    SetCullingGroupActive(*group, true);
    LogCapture log;
    // The finalizer may not free the group itself: it logs the missing disposal and queues the
    // group, which is still counted as active.
    CullingGroupFinalizerFailure(group);
    EXPECT_TRUE(log.Contains("Culling group was not disposed."));
    EXPECT_EQ(GetActiveCullingGroupCount(), 1);
    // Frees what finalizers have queued, and only then does the active count drop to 0.
    ProcessDeferredCullingGroupFrees();
    EXPECT_EQ(GetActiveCullingGroupCount(), 0);
}
} // namespace
