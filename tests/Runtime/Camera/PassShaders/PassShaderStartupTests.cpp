// The sample folder's own pass shaders in the player on Mesa: the shader
// name map finds each one supported, the graphics settings name the
// depth-normals and motion-vector shaders, a plain Blit through the copy
// shader moves real pixels from one render texture to another and the cube
// blend mixes two cubes on every face.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Starts the engine from a freshly written data folder inside a child process and draws with the
// shaders found there. The boot has to come first in the child, because the name map, the graphics
// settings and the device used later exist only after it. The parent writes the folder beforehand,
// then judges the child by its exit status and by the text it printed.
bool BootSample(const std::string& folder, const std::string& app)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    InstallGLESDeviceFactory();
    GfxDevicePlatformQueries q;
    q.selectedRenderingAPI = [] { return 3; };
    SetGfxDevicePlatformQueries(q);
    const char* argv[] = {"zazav"};
    SetProcessArguments(1, argv);
    PlayerPreInitialize();
    return PlayerInitEngineNoGraphics(folder.c_str(), app.c_str()) && PlayerInitEngineGraphics();
}

// Missing settings, an unresolved object and an object that is not a shader all give an empty
// name, so the caller's comparison fails instead of reading through null.
std::string BuiltinName(int slot)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return "";
    Object* o = DereferenceInstanceID(settings->GetBuiltinShaderSettings(slot).GetShaderInstanceID());
    return o != nullptr && o->Is<Shader>() ? static_cast<Shader*>(o)->GetName() : "";
}

// Null means the surface could not be created, which the test checks before drawing. These cubes
// do not come from the temporary pool, so the test destroys them itself.
RenderTexture* MakeCube(int size)
{
    auto* t = static_cast<RenderTexture*>(
        Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemRenderer, kCreateObjectDefault));
    t->SetWidth(size);
    t->SetHeight(size);
    t->SetDepthFormat(0);
    t->SetDimension(4);
    t->SetMipMap(false);
    return t->Create() ? t : nullptr;
}

// A clear reaches only the face that is bound, hence one per face. The last face stays active
// afterwards, so a caller must bind its own target before drawing or reading.
void ClearCube(RenderTexture* t, const float color[4])
{
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(t, 0, face);
        GetGfxDevice().Clear(kGfxClearAll, color, 1.0f, 0);
    }
}

TEST(PassShaderStartup, TheSampleFolderProvidesThePassShadersAndTheBlitsMovePixels)
{
    ScratchFolder scratch("zz_pass_shaders");
    const std::string app = scratch.Path();
    const std::string folder = app + "/Data";
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    // The engine's state is global to the process, so the boot gets a child of its own. The paths
    // are captured by value.
    ChildResult r = RunInChild(
        [folder, app]
        {
            CHILD_CHECK(BootSample(folder, app));
            for (const char* name :
                 {"Hidden/BlitCopy", "Hidden/BlitCopyDepth", "Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur",
                  "Hidden/Internal-MotionVectors", "Hidden/Internal-DepthNormalsTexture"})
            {
                Shader* s = GetScriptMapper()->FindShader(name);
                CHILD_CHECK(s != nullptr);
                CHILD_CHECK(s->IsSupported());
            }
            // This goes from a settings slot to the shader object, a separate route from the name
            // map above; both have to lead to the right shader.
            CHILD_CHECK(BuiltinName(kBuiltinShaderDepthNormals) == "Hidden/Internal-DepthNormalsTexture");
            CHILD_CHECK(BuiltinName(kBuiltinShaderMotionVectors) == "Hidden/Internal-MotionVectors");

            ImageFilters::InitBlitMaterials();
            CHILD_CHECK(ImageFilters::GetBlitCopyMaterial() != nullptr);
            RenderTexture* source = GetTemporaryRenderTexture(8, 8, 0, 0, 0, 1);
            RenderTexture* target = GetTemporaryRenderTexture(8, 8, 0, 0, 0, 1);
            CHILD_CHECK(source != nullptr && target != nullptr);
            GfxDevice& device = GetGfxDevice();
            const float orange[4] = {1.0f, 0.5f, 0.0f, 1.0f}, black[4] = {0, 0, 0, 1};
            RenderTexture::SetActive(source);
            device.Clear(kGfxClearAll, orange, 1.0f, 0);
            RenderTexture::SetActive(target);
            // Starting from black means that orange in the target can only have come through the
            // blit.
            device.Clear(kGfxClearAll, black, 1.0f, 0);
            ImageFilters::Blit(GetDefaultPassContext(), source, target);
            RenderTexture::SetActive(target);
            uint8_t pixel[4] = {};
            CHILD_CHECK(device.ReadPixels(4, 4, 1, 1, pixel));
            // Half of 255 is 127.5, so the green byte may round to 127 or 128; red and blue sit at
            // the ends of the range and must be exact.
            CHILD_CHECK(pixel[0] == 255 && pixel[1] >= 127 && pixel[1] <= 128 && pixel[2] == 0);
            RenderTexture::SetActive(nullptr);
            ReleaseTemporaryRenderTexture(source);
            ReleaseTemporaryRenderTexture(target);

            // Half way between a red and a blue cube, on every face.
            RenderTexture* a = MakeCube(8);
            RenderTexture* b = MakeCube(8);
            RenderTexture* blended = MakeCube(8);
            CHILD_CHECK(a != nullptr && b != nullptr && blended != nullptr);
            const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
            ClearCube(a, red);
            ClearCube(b, blue);
            ClearCube(blended, black);
            // At weight 0.5 red and blue each come to 127.5, and the check below accepts 126 to
            // 129 to leave room for rounding. Green is in neither cube, so it must stay 0.
            CHILD_CHECK(CubemapBlend(a, b, blended, 0.5f));
            for (int face = 0; face < 6; ++face)
            {
                RenderTexture::SetActive(blended, 0, face);
                CHILD_CHECK(device.ReadPixels(4, 4, 1, 1, pixel));
                CHILD_CHECK(pixel[0] >= 126 && pixel[0] <= 129 && pixel[1] == 0 && pixel[2] >= 126 && pixel[2] <= 129);
            }
            // The last face read is still active, so it is unbound before its cube is destroyed.
            RenderTexture::SetActive(nullptr);
            for (RenderTexture* t : {a, b, blended})
                DestroySingleObject(t);
            PlayerCleanup();
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
    // A shader problem may be reported in the log while the child still exits with 0, so the
    // output is searched as well.
    for (const char* absent :
         {"Shader Unsupported", "Unable to use Blit", "failed compiling", "GLSL compilation failed", "GLSL link failed",
          "could not be loaded from the resource file"})
        EXPECT_EQ(r.output.find(absent), std::string::npos) << absent << "\n" << r.output;
}
} // namespace
