/*
 * Clears the current render target and draws the textured quad for blits. Clear compares the
 * viewport with the target size and uses either the device's own clear or a quad drawn through a
 * replaceable pass applier. The applier and the switch that forces the quad are process-wide, so a
 * change affects all later clears. The quad path borrows the device's matrices and wireframe state
 * and puts them back.
 */
#include "Runtime/Textures/GraphicsHelper.h"

#include <algorithm>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace GraphicsHelper
{
namespace
{
// The built-in clear shader (loaded once by the shader module): its active
// subshader must have the 8 passes, one per combination of clear flags.
bool ApplyClearShaderPass(GfxDevice& device, int pass, const ShaderPropertySheet* sheet)
{
    Shader* shader = GetClearShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr)
        return false;
    const int active = shader->GetActiveSubShaderIndex();
    if (active < 0 || size_t(active) >= runtime->subShaders.size() || runtime->subShaders[size_t(active)] == nullptr)
        return false;
    const std::vector<ShaderLab::Pass*>& passes = runtime->subShaders[size_t(active)]->passes;
    // The pass number indexes the list directly, so it must be 0 to 7; DrawClearQuad ensures this
    // by masking the flags.
    if (passes.size() != 8 || passes[size_t(pass)] == nullptr)
        return false;
    ShaderLab::SubProgram* programs[kShaderTypeCount] = {};
    passes[size_t(pass)]->ApplyPass(0, sheet, GetDefaultPassContext(), shader, pass, nullptr, programs);
    return true;
}

ClearPassApplier g_ClearPass = &ApplyClearShaderPass;
bool g_ClearWithQuad = false;

void DrawClearQuad(GfxDevice& device, uint32_t flags, const float color[4], const ShaderPropertySheet* sheet)
{
    // The pass is applied first: without the shader nothing is drawn and the
    // device state stays as it was.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();
    Matrix4x4f identity, ortho;
    identity.SetIdentity();
    // The projection spans 0 to 1 in x and y, so the unit quad below covers the whole viewport.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
    // Only the low three flag bits choose the pass: flags of 9 select pass 1.
    if (g_ClearPass == nullptr || !g_ClearPass(device, int(flags & 7), sheet))
    {
        // The matrices were replaced before the pass was tried, so this exit must restore them
        // too.
        device.SetWorldMatrix(savedWorld);
        device.SetViewMatrix(savedView);
        device.SetProjectionMatrix(savedProjection);
        return;
    }
    const bool wireframe = device.GetWireframe();
    // In wireframe only the quad's edges would be drawn, leaving its inside uncleared.
    device.SetWireframe(false);
    device.ImmediateBegin(2);
    device.ImmediateColor(color[0], color[1], color[2], color[3]);
    device.ImmediateVertex(0.0f, 0.0f, -100.0f);
    device.ImmediateVertex(0.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 1.0f, -100.0f);
    device.ImmediateVertex(1.0f, 0.0f, -100.0f);
    device.ImmediateEnd();
    device.SetWireframe(wireframe);
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}
} // namespace

void SetClearPassApplier(ClearPassApplier applier)
{
    // Null brings back the built-in applier, so the pointer is never left empty.
    g_ClearPass = applier != nullptr ? applier : &ApplyClearShaderPass;
}

void SetClearWithQuad(bool value)
{
    g_ClearWithQuad = value;
}

void Clear(uint32_t clearFlags, const float color[4], int stencil, const ShaderPropertySheet* sheet, float depth)
{
    GfxDevice* devicePointer = GetGfxDeviceUnchecked();
    if (devicePointer == nullptr)
        return;
    GfxDevice& device = *devicePointer;
    const RectInt viewport = device.GetViewport();
    const RenderSurfaceBase* target = device.GetActiveRenderColorSurface(0);
    if (target == nullptr)
        target = device.GetBackBufferColorSurface();
    const int mip = 0;
    // With no surface to measure, the viewport's own size is used, and then only a non-zero origin
    // makes it partial.
    const int targetWidth = target != nullptr ? std::max(1, target->width >> mip) : viewport.width;
    const int targetHeight = target != nullptr ? std::max(1, target->height >> mip) : viewport.height;
    // On a 1920 x 1080 target, a 960 x 1080 viewport at the origin is partial.
    const bool partial = viewport.x != 0 || viewport.y != 0 || viewport.width != targetWidth ||
                         viewport.height != targetHeight;
    // Where the device cannot limit a clear to the viewport, its own clear would also wipe the
    // target outside it.
    if ((!GetGraphicsCaps().hasClearLimitedToViewport && partial) || g_ClearWithQuad)
        DrawClearQuad(device, clearFlags, color, sheet);
    else
        device.Clear(clearFlags, color, depth, stencil);
}

void DrawBlitQuad(GfxDevice& device, int pass, bool flipV, float x, float y, float width, float height)
{
    // x, y, width and height select a part of the texture; the quad's corners stay at 0 and 1.
    // With y = 0 and height = 1, flipping gives the lower corners v = 1 and the upper ones v = 0.
    float vA = y, vB = y + height;
    if (flipV)
        std::swap(vA, vB);
    // No matrix or shader is set here, so the caller must have both in place. Each texture
    // coordinate is set before the vertex it belongs to.
    device.ImmediateBegin(2);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    device.ImmediateTexCoordAll(x, vA, 0.0f);
    device.ImmediateVertex(0.0f, 0.0f, 0.1f);
    device.ImmediateTexCoordAll(x, vB, 0.0f);
    device.ImmediateVertex(0.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(x + width, vB, 0.0f);
    device.ImmediateVertex(1.0f, 1.0f, 0.1f);
    device.ImmediateTexCoordAll(x + width, vA, 0.0f);
    device.ImmediateVertex(1.0f, 0.0f, 0.1f);
    device.ImmediateEnd();
}
} // namespace GraphicsHelper
