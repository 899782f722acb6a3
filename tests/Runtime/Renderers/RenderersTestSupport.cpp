/*
 * Builds a fresh object world and device for each renderer test and takes them down again. SetUp
 * saves the graphics capabilities before changing them, registers the classes between the begin
 * and finish calls of the object world, and sets texture state and the camera hook after that. The
 * hook reads a file-level rectangle that SetCamera writes, so a test can change the camera at any
 * point after SetUp.
 */
#include "tests/Runtime/Renderers/RenderersTestSupport.h"

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
RectInt g_Camera;
bool CameraRect(RectInt& rect)
{
    // A width of zero or less means no camera: rect then stays as the caller passed it.
    if (g_Camera.width <= 0)
        return false;
    rect = g_Camera;
    return true;
}
} // namespace

void RenderersTest::SetCamera(int width, int height)
{
    g_Camera = RectInt{0, 0, width, height};
}

void RenderersTest::SetUp()
{
    savedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 1024;
    caps.maxTextureSize = 4096;
    for (bool& f : caps.renderTextureFormatSupport)
        f = true;
    m_Scope = new ScopedTestGfxDevice(device);
    RenderSurfaceBase color = {}, depth = {};
    color.colorSurface = 1;
    device.SetBackBufferColorDepthSurface(&color, &depth);
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    RenderTexture::RegisterClass();
    FinishTestObjectWorld();
    InitializeTextureState();
    g_Camera = RectInt();
    RenderTextureCameraHooks hooks;
    hooks.getCurrentCameraPixelRect = &CameraRect;
    SetRenderTextureCameraHooks(hooks);
    RenderTexture::SetActive(nullptr);
}

void RenderersTest::TearDown()
{
    CleanupRenderBufferManager();
    DestroyAllTestObjects();
    EndTestObjectWorld();
    CleanupTextureState();
    SetRenderTextureCameraHooks(RenderTextureCameraHooks());
    delete m_Scope;
    GetGraphicsCaps() = savedCaps;
}
