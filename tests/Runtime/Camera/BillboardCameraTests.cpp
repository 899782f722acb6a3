// A camera's render set-up publishes the billboard vectors of its view
// through the billboard module's set-up, with the quality level's
// face-camera flag; without the module nothing is written.

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/RenderLoops/BillboardCameraHook.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Returns a reference into the device's built-in values, so the test can plant a value through it
// as well as read what the camera wrote.
Vector4f& BillboardVector(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
    return GetGfxDevice().GetBuiltinValues().vectors[index];
}
} // namespace

TEST_F(CameraTest, RenderSetupPublishesTheBillboardVectorsOfTheCamerasView)
{
    QualitySettings* quality = NewTestObject<QualitySettings>();
    quality->Reset();
    SetManagerInSlot(kManagerQualitySettings, quality);
    // The pass context is global and may already exist. The test remembers whether it made one, so
    // that at the end it destroys only its own.
    const bool hadContext = GetGlobalShaderPassContextPtr() != nullptr;
    if (!hadContext)
        CreateGlobalShaderPassContext();
    const ShaderKeyword keyword = ShaderKeywordRegistry::GetOrCreate("BILLBOARD_FACE_CAMERA_POS");
    Camera* camera = MakeCamera("Camera", Vector3f(1, 2, 3));
    const Vector4f sentinel(7, 7, 7, 7);
    // No expected result equals (7, 7, 7, 7), so finding it unchanged after a render set-up means
    // that nothing wrote the tangent.
    BillboardVector("zazav_BillboardTangent") = sentinel;

    SetBillboardCameraSetup(nullptr);
    camera->SetupRender(0);
    EXPECT_EQ(BillboardVector("zazav_BillboardTangent"), sentinel) << "no billboard module, nothing written";

    SetBillboardCameraSetup(static_cast<BillboardCameraSetupFunction>(&SetupBillboardCamera));
    // True comes first, so the second round has to switch the keyword off again; a set-up that
    // only ever enabled it would fail there.
    for (bool face : {true, false})
    {
        quality->GetCurrentMutable().billboardsFaceCameraPosition = face;
        camera->SetupRender(0);
        EXPECT_EQ(GetGlobalShaderPassContextPtr()->keywords.IsEnabled(keyword), face);
        // Looking down +z: the view axis row is (0, 0, -1), the tangent
        // (1, 0, 0), the normal (0, 0, 1) and the angle 3/2 pi.
        EXPECT_EQ(BillboardVector("zazav_BillboardTangent"), Vector4f(1, 0, 0, 0));
        EXPECT_EQ(BillboardVector("zazav_BillboardNormal"), Vector4f(0, 0, 1, 0));
        const Vector4f params = BillboardVector("zazav_BillboardCameraParams");
        // The params vector packs two things: the camera's position in x, y and z, and the view
        // angle in w.
        EXPECT_EQ(Vector3f(params.x, params.y, params.z), Vector3f(1, 2, 3));
        EXPECT_FLOAT_EQ(params.w, 1.5f * float(M_PI));
    }
    // The hook, the context and the manager slot all outlive the test body, so each is put back;
    // otherwise the slot would go on naming this test's quality settings.
    SetBillboardCameraSetup(nullptr);
    if (!hadContext)
        DestroyGlobalShaderPassContext();
    SetManagerInSlot(kManagerQualitySettings, nullptr);
}
