// Native side of ZazavEngine.Graphics, GL, GeometryUtility and Gizmos:
// immediate-mode and mesh drawing, blits, the GL matrix stacks and clearing
// on the current device, frustum planes and plane-box tests, and the inert
// gizmos of the player. The three GL matrix stacks (world, view,
// projection) live here for the whole run.

#include <cmath>
#include <cstdint>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/FullScreenOrtho.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/GraphicsHelper.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// This number is only reported to scripts. None of the draws below takes an instance count, so
// changing it alters what managed code is told and nothing in how these functions draw.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;
// The minimum length asked of a managed plane array before extraction. It has to agree with the
// number of planes ExtractProjectionPlanes writes.
constexpr int32_t kFrustumPlaneCount = 6;

// The three stacks are pushed and popped together, so their depths stay equal and one of them can
// answer for all.
struct GLMatrixStacks
{
    MatrixStack world, view, projection;
};
// Holds saved matrices only. The current ones live in the device: the GL load calls change the
// device and leave these stacks alone, and GL_PushMatrix and GL_PopMatrix copy between the two.
GLMatrixStacks g_Stacks;

// The channels the last script SetPass applied, or none (the default set).
const uint32_t* ScriptPassChannels()
{
    // The returned pointer aims into the recorded pass result and is not a copy, so callers fetch
    // it anew for each draw instead of keeping it.
    const ScriptingLastSetPass& last = GetScriptingLastSetPass();
    const auto* channels = static_cast<const ShaderLab::ChannelAssigns*>(last.result);
    return channels != nullptr ? &channels->sourceMap : nullptr;
}

// An optional engine-object argument: null when null or destroyed.
template <class T> T* NativeOrNull(ScriptingObjectPtr managed)
{
    // The cached pointer is untyped and is read as an Object first, so that the second cast can
    // adjust the address for T's place in the class hierarchy. Neither cast checks the type: the
    // caller must ask for the class the managed argument is declared with.
    return managed != nullptr ? static_cast<T*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed))) : nullptr;
}

// For calls that cannot work without a material. A destroyed material raises the same exception as
// a null one, because NativeOrNull returns null for both, so callers may use the result without
// testing it.
Material* RequireMaterial(ScriptingObjectPtr material)
{
    Material* native = NativeOrNull<Material>(material);
    if (native == nullptr)
        RaiseArgumentException("material is null");
    return native;
}

// ---------------------------------------------------------------------------
// Graphics

int32_t Graphics_Internal_GetMaxDrawMeshInstanceCount()
{
    return kMaxDrawMeshInstanceCount;
}

// Draws immediately with whatever pass the script set last. The current camera's view matrix is
// swapped in for this one draw, and the device's own view is put back afterwards.
void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix, int32_t submesh)
{
    Mesh& native = *ManagedObjectToNative<Mesh>(mesh);
    const ScriptingLastSetPass& last = GetScriptingLastSetPass();
    // An ID of 0 means no pass has been recorded. The ID is also looked up again because the
    // shader may have been destroyed since SetPass, which leaves a nonzero ID that no longer
    // resolves.
    if (last.shaderInstanceID == 0 || DereferenceInstanceID(last.shaderInstanceID) == nullptr)
    {
        // A missing pass is logged and not raised, so the script carries on with nothing drawn and
        // the device matrices untouched.
        LogErrorF("DrawMesh requires material.SetPass before!");
        return;
    }
    // With no recorded channels the mask keeps its default-constructed value.
    ChannelAssigns channels;
    if (const uint32_t* recorded = ScriptPassChannels())
        channels.channelMask = *recorded;
    GfxDevice& device = GetGfxDevice();
    // Taken by value, since the device's view matrix may be overwritten before it is needed again.
    const Matrix4x4f savedView = device.GetViewMatrix();
    // With no render manager or no current camera, the mesh is drawn with the view matrix already
    // on the device.
    if (RenderManager* manager = GetRenderManagerPtr())
        if (Camera* camera = manager->GetCurrentCamera())
            device.SetViewMatrix(camera->GetWorldToCameraMatrix());
    DrawMeshNow(channels, native, *matrix, submesh);
    // Without this, the camera's view would leak into later GL calls. After GL_LoadIdentity and a
    // mesh draw, for example, the following immediate vertices must still see the identity view.
    device.SetViewMatrix(savedView);
}

void Graphics_Blit(ScriptingObjectPtr source, ScriptingObjectPtr destination)
{
    // Neither texture is required here: a null or destroyed one is handed on as a null pointer
    // without raising.
    ImageFilters::Blit(GetDefaultPassContext(), NativeOrNull<Texture>(source),
                       NativeOrNull<RenderTexture>(destination));
}

void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, int32_t pass, ScriptingBool setRenderTarget)
{
    // Resolved before the blit starts, so a missing material raises before any drawing is done.
    Material* native = RequireMaterial(material);
    ImageFilters::BlitWithMaterial(
        GetDefaultPassContext(), NativeOrNull<Texture>(source), NativeOrNull<RenderTexture>(destination), native, pass,
        ScriptingBoolToNative(setRenderTarget), -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void Graphics_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, ScriptingArrayPtr offsets)
{
    // As in Internal_BlitMaterial, the material is mandatory while both textures may be null.
    Material* native = RequireMaterial(material);
    if (offsets == nullptr)
        RaiseArgumentException("offsets is null");
    const int32_t count = ScriptingArrayLength(offsets);
    // An empty array is accepted, unlike a null one. It has no element 0 to take the address of,
    // so the blit receives a count of 0 and a null pointer. Otherwise the offsets are read in
    // place, which relies on the managed elements having the layout of Vector2f.
    const auto* data =
        count > 0 ? static_cast<const Vector2f*>(ScriptingArrayElementAddress(offsets, 0, sizeof(Vector2f))) : nullptr;
    ImageFilters::BlitMultiTap(GetDefaultPassContext(), NativeOrNull<Texture>(source),
                               NativeOrNull<RenderTexture>(destination), native, count, data, -1);
}

// ---------------------------------------------------------------------------
// GL

void GL_BeginInternal(int32_t mode)
{
    int primitive;
    // The script's mode numbers match OpenGL's primitive codes, and just these four are accepted.
    // A line strip, 2 in OpenGL, ends in the exception.
    switch (mode)
    {
    case 1:
        primitive = kPrimitiveLines;
        break;
    case 4:
        primitive = kPrimitiveTriangles;
        break;
    case 5:
        primitive = kPrimitiveTriangleStrip;
        break;
    case 7:
        primitive = kPrimitiveQuads;
        break;
    default:
        // This must not return: primitive has no value on this path.
        RaiseZazavException("Invalid mode for GL.Begin");
    }
    // The channels are read at Begin, so a script sets its pass first. Unlike the mesh draw, no
    // pass is demanded: null channels select the default set.
    GetGfxDevice().ImmediateBegin(primitive, ScriptPassChannels());
}

void GL_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_TexCoord2(float x, float y)
{
    // Gives every texture unit the same coordinate, with the third component fixed at 0.
    // GL_MultiTexCoord2 sets a single unit.
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

void GL_MultiTexCoord2(int32_t unit, float x, float y)
{
    GetGfxDevice().ImmediateTexCoord(unit, x, y, 0.0f);
}

void GL_LoadOrtho()
{
    // This acts on the device, not on the stacks, so a script that wants its earlier matrices back
    // has to push them first.
    LoadFullScreenOrthoMatrix(GetGfxDevice(), -1.0f, 100.0f);
}

void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(*matrix);
    // The combined matrix is derived from the projection, so it is refreshed after the new
    // projection is in place.
    device.UpdateViewProjectionMatrix();
}

void GL_LoadIdentity()
{
    // Only the view is reset; the world and projection matrices stay as they are.
    GetGfxDevice().SetViewMatrix(Matrix4x4f::identity);
}

// Saves copies and leaves the device's current matrices in force, so drawing goes on unchanged
// until something loads a new one.
void GL_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    g_Stacks.view.Push(device.GetViewMatrix());
    g_Stacks.world.Push(device.GetWorldMatrix());
    g_Stacks.projection.Push(device.GetProjectionMatrix());
}

// Restores in reverse order of saving: after pushing state A and then state B, the first pop
// brings back B and the second A.
void GL_PopMatrix()
{
    // A stack's top is the matrix the matching push saved; an extra pop
    // finds the bottom entry and applies that again.
    const Matrix4x4f world = g_Stacks.world.Top();
    const Matrix4x4f view = g_Stacks.view.Top();
    const Matrix4x4f projection = g_Stacks.projection.Top();
    // The tops were copied above because popping gives up the entries they came from.
    g_Stacks.world.Pop();
    g_Stacks.view.Pop();
    g_Stacks.projection.Pop();
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, ScriptingBool renderIntoTexture,
                                             Matrix4x4f* out)
{
    // A working copy, because the conversion below rewrites its argument and the caller's matrix
    // is const. The device's own projection is not set here; the result goes only to the caller.
    Matrix4x4f m = *projection;
    const bool clipSpace = GetGraphicsCaps().usesOpenGLTextureCoords;
    // The last argument can be true only when the device does not use OpenGL texture coordinates.
    // With them it is false whatever the script passes; without them it follows renderIntoTexture.
    GetGfxDevice().CalculateDeviceProjectionMatrix(m, clipSpace,
                                                   !clipSpace && ScriptingBoolToNative(renderIntoTexture));
    *out = m;
}

void GL_INTERNAL_CALL_Internal_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, const float* color,
                                     float depth)
{
    // Colour is bit 1, and a depth clear sets bits 2 and 4 together. Colour alone gives 1, depth
    // alone 6, both 7. With neither, the call still goes out with 0.
    uint32_t flags = 0;
    if (ScriptingBoolToNative(clearColor))
        flags |= 1u;
    if (ScriptingBoolToNative(clearDepth))
        flags |= 2u | 4u;
    GraphicsHelper::Clear(flags, color, 0, &GetDefaultPassContext().properties, depth);
}

void GL_ClearWithSkybox(ScriptingBool clearDepth, ScriptingObjectPtr camera)
{
    // A null or destroyed camera is passed on as null.
    ClearWithSkybox(ScriptingBoolToNative(clearDepth), NativeOrNull<Camera>(camera));
}

// ---------------------------------------------------------------------------
// GeometryUtility

// False as soon as the box lies wholly behind one plane (a box touching a
// plane is inside). Every plane is tested, however many: no 32-bit mask
// to run out of.
bool TestAABBAgainstPlanes(const Plane* planes, int count, const AABB& box)
{
    // With no planes nothing can exclude the box, so the answer is true and the null plane pointer
    // is never read. For a plane facing +x through the origin, a box centred at x = -3 with extent
    // 1 spans -4 to -2 and fails, while one centred at -1 reaches 0 and passes.
    return count <= 0 || IntersectAABBPlanes(box, planes, count);
}

void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix)
{
    // Six planes are written: a shorter array would be written past its end.
    if (planes == nullptr)
        RaiseArgumentException("planes is null");
    // A longer array is allowed; the planes go into its first six elements.
    if (ScriptingArrayLength(planes) < kFrustumPlaneCount)
        RaiseArgumentException("planes must hold at least %d elements", kFrustumPlaneCount);
    // The planes are written straight into the managed array's storage, so Plane must keep the
    // same layout as the managed struct.
    ExtractProjectionPlanes(*matrix, static_cast<Plane*>(ScriptingArrayElementAddress(planes, 0, sizeof(Plane))));
}

ScriptingBool GeometryUtility_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, const ManagedBounds* bounds)
{
    const int32_t count = ScriptingArrayLength(planes);
    // Both types hold a centre and extents, so the values carry over without halving or doubling.
    const AABB box(Vector3f(bounds->center[0], bounds->center[1], bounds->center[2]),
                   Vector3f(bounds->extents[0], bounds->extents[1], bounds->extents[2]));
    // An empty array yields a null pointer, which TestAABBAgainstPlanes accepts together with a
    // count of 0.
    const Plane* data =
        count > 0 ? static_cast<const Plane*>(ScriptingArrayElementAddress(planes, 0, sizeof(Plane))) : nullptr;
    return ScriptingBoolFromNative(TestAABBAgainstPlanes(data, count, box));
}

// ---------------------------------------------------------------------------
// Gizmos: the player draws none.

void Gizmos_INTERNAL_CALL_DrawLine(const Vector3f*, const Vector3f*) {}
// The empty bodies still need their rows in the table below, so that scripts calling gizmos find a
// native function and simply draw nothing.
void Gizmos_INTERNAL_CALL_DrawWireSphere(const Vector3f*, float) {}
void Gizmos_INTERNAL_CALL_DrawWireCube(const Vector3f*, const Vector3f*) {}
void Gizmos_INTERNAL_CALL_DrawFrustum(const Vector3f*, float, float, float, float) {}
// The colour is discarded, so a later get_color does not return it.
void Gizmos_INTERNAL_set_color(const float*) {}
void Gizmos_INTERNAL_set_matrix(const Matrix4x4f*) {}

// The output is filled even though no colour is stored, so the caller does not read unset memory.
// The answer is opaque white whatever was set before.
void Gizmos_INTERNAL_get_color(float* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f;
}

// Reports the identity even after set_matrix, which stores nothing.
void Gizmos_INTERNAL_get_matrix(Matrix4x4f* out)
{
    *out = Matrix4x4f::identity;
}
} // namespace

// The GL stacks as the bindings see them (tests).
int GetGLMatrixStackDepth()
{
    // The view stack speaks for all three, which holds as long as every push and pop touches them
    // together.
    return g_Stacks.view.GetDepth();
}

// Each row pairs the managed method's full name with its native function. The list takes ROW as a
// parameter so that the table macro decides what a row expands to. A new binding needs a row here,
// with its name spelled exactly as on the managed side.
#define ZZ_GRAPHICS_BINDINGS(ROW)                                                                                      \
    ROW("ZazavEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",                                           \
        GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes)                                                          \
    ROW("ZazavEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB", GeometryUtility_INTERNAL_CALL_TestPlanesAABB)     \
    ROW("ZazavEngine.Gizmos::INTERNAL_CALL_DrawLine", Gizmos_INTERNAL_CALL_DrawLine)                                   \
    ROW("ZazavEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", Gizmos_INTERNAL_CALL_DrawWireSphere)                       \
    ROW("ZazavEngine.Gizmos::INTERNAL_CALL_DrawWireCube", Gizmos_INTERNAL_CALL_DrawWireCube)                           \
    ROW("ZazavEngine.Gizmos::INTERNAL_CALL_DrawFrustum", Gizmos_INTERNAL_CALL_DrawFrustum)                             \
    ROW("ZazavEngine.Gizmos::INTERNAL_get_color", Gizmos_INTERNAL_get_color)                                           \
    ROW("ZazavEngine.Gizmos::INTERNAL_set_color", Gizmos_INTERNAL_set_color)                                           \
    ROW("ZazavEngine.Gizmos::INTERNAL_get_matrix", Gizmos_INTERNAL_get_matrix)                                         \
    ROW("ZazavEngine.Gizmos::INTERNAL_set_matrix", Gizmos_INTERNAL_set_matrix)                                         \
    ROW("ZazavEngine.GL::BeginInternal", GL_BeginInternal)                                                             \
    ROW("ZazavEngine.GL::End", GL_End)                                                                                 \
    ROW("ZazavEngine.GL::Vertex3", GL_Vertex3)                                                                         \
    ROW("ZazavEngine.GL::TexCoord2", GL_TexCoord2)                                                                     \
    ROW("ZazavEngine.GL::MultiTexCoord2", GL_MultiTexCoord2)                                                           \
    ROW("ZazavEngine.GL::LoadOrtho", GL_LoadOrtho)                                                                     \
    ROW("ZazavEngine.GL::INTERNAL_CALL_LoadProjectionMatrix", GL_INTERNAL_CALL_LoadProjectionMatrix)                   \
    ROW("ZazavEngine.GL::LoadIdentity", GL_LoadIdentity)                                                               \
    ROW("ZazavEngine.GL::PushMatrix", GL_PushMatrix)                                                                   \
    ROW("ZazavEngine.GL::PopMatrix", GL_PopMatrix)                                                                     \
    ROW("ZazavEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix", GL_INTERNAL_CALL_GetGPUProjectionMatrix)               \
    ROW("ZazavEngine.GL::INTERNAL_CALL_Internal_Clear", GL_INTERNAL_CALL_Internal_Clear)                               \
    ROW("ZazavEngine.GL::ClearWithSkybox", GL_ClearWithSkybox)                                                         \
    ROW("ZazavEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount", Graphics_Internal_GetMaxDrawMeshInstanceCount)   \
    ROW("ZazavEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", Graphics_INTERNAL_CALL_Internal_DrawMeshNow2)     \
    ROW("ZazavEngine.Graphics::Blit", Graphics_Blit)                                                                   \
    ROW("ZazavEngine.Graphics::Internal_BlitMaterial", Graphics_Internal_BlitMaterial)                                 \
    ROW("ZazavEngine.Graphics::Internal_BlitMultiTap", Graphics_Internal_BlitMultiTap)

// Stands outside the unnamed namespace so that other code can reach GetGraphicsBindings. The
// functions themselves are local to this source and are reached through the table.
ZZ_DEFINE_BINDING_TABLE(GetGraphicsBindings, ZZ_GRAPHICS_BINDINGS)
