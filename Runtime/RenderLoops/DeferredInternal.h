#pragma once

// What the deferred shading and pre-pass files share; nobody else
// includes it.

#include "Runtime/Objects/Object.h"
#include "Runtime/RenderLoops/BuiltinShaderMaterial.h"
#include "Runtime/RenderLoops/DeferredShading.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"

class GfxDevice;
class Material;
class Shader;
struct BuiltinShaderSettings;
struct ShaderPassContext;
struct RenderSurfaceBase;
struct DeviceStencilState;
class ShaderPropertySheet;

namespace deferred
{
struct PropertyIDs
{
    int lightPos, lightDir, lightColor, lightTexture0, lightTextureB0, lightBuffer, lightAsQuad, stencilNonBackground,
        shadowMapTexture, shadowOffsets[4], cameraDepthTexture, cameraNormalsTexture, lastCameraDepthTexture, lastCameraNormalsTexture,
        cameraReflectionsTexture, gbuffer[4], srcBlend, dstBlend, depthNormals, lastDepthNormals, ambient, lightmapFade,
        shadowFadeCenterAndType, worldToLight, lightShadowData, specCube0, specCube0HDR, specCube0BoxMin,
        specCube0BoxMax, specCube0ProbePosition, specCube1ProbePosition;
};
const PropertyIDs& IDs();

// The graphics settings' built-in shader setting of `kind` (null without
// graphics settings).
const BuiltinShaderSettings* GetBuiltinSetting(int kind);

// One immediate quad over the viewport rectangle at eye depth z; corners'
// normals carry their world points (the view ray of "_LightAsQuad").
void DrawViewportQuad(GfxDevice& device, void* camera, float x, float y, float w, float h, float z);
// A pass of `material`, or false when it does not apply.
bool ApplyMaterialPass(Material& material, int pass, ShaderPassContext& context);

struct LightingInputs
{
    void* camera = nullptr;
    const DeferredCameraData* cameraData = nullptr;
    const dynamic_array<DeferredLightRecord>* lights = nullptr;
    int mainLight = -1;
    const LightLayerStencilTable* table = nullptr;
    RenderTexture* lightBuffer = nullptr;
    RenderSurfaceBase* depthSurface = nullptr;
    Material* material = nullptr;
    // Pre-pass: the pass is 1 with HDR else 0, no blend factors are set.
    bool prepass = false;
    bool hdr = false;
    // For the shadow maps: the culling output and the box of the shadow
    // receivers (empty: +inf / -inf), and whether one of them was left to
    // the forward loop (the maps then stay in the camera's cache for it).
    CullResults* cullResults = nullptr;
    const float* receiverMin = nullptr;
    const float* receiverMax = nullptr;
    bool receiversInForward = false;
};
// One light to draw, with its shadow-map job (started when the list is
// built, finished when the light is drawn; null when cached or none).
struct DeferredLightEntry
{
    const DeferredLightRecord* light = nullptr;
    void* shadowJob = nullptr;
};
// The visible lights to draw, in order, the main light last.
struct DeferredLightList
{
    dynamic_array<DeferredLightEntry> entries{kMemTempAlloc};
};
void InitDeferredLightEntry(RenderLoopContext& context, const LightingInputs& inputs, DeferredLightEntry& entry,
                            const DeferredLightRecord& light);
void BuildDeferredLightList(RenderLoopContext& context, const LightingInputs& inputs, DeferredLightList& out);
void ReleaseDeferredLightList(DeferredLightList& list);
// The three light volume meshes, kept by instance id; a slot whose mesh is
// gone is loaded again.
void LoadLightVolumeMeshes();

// Draws the lights into the light buffer; the count drawn.
int RenderLighting(RenderLoopContext& context, const LightingInputs& inputs, DeferredLoopStats* stats);

void RunCameraEvent(RenderLoopContext& context, int event, DeferredLoopStats* stats);
// The camera target's size: its target, else the context's viewport.
void GetCameraTargetSize(RenderLoopContext& context, int& width, int& height);
RenderSurfaceBase* CameraDepthSurface(RenderTexture* target);
RenderSurfaceBase* CameraColorSurface(RenderTexture* target);
// A stencil state (cached by value on the device's behalf for the frame).
DeviceStencilState* MakeStencilState(GfxDevice& device, bool enable, int compare, uint8_t readMask, uint8_t writeMask,
                                     int passOp, int failOp, int zFailOp);

// The reflections buffer (null when none could be had), then its
// composite into the light buffer.
RenderTexture* RenderReflections(RenderLoopContext& context, const DeferredCameraData& camera, RenderTexture* target,
                                 DeferredLoopStats* stats);
void CompositeReflections(RenderLoopContext& context, const DeferredCameraData& camera, RenderTexture* buffer,
                          RenderTexture* lightBuffer, RenderTexture* target);

// The depth of objects left to the forward loop into the shared depth.
void RenderForwardObjectsDepth(RenderLoopContext& context, const dynamic_array<RenderObjectRecord>& objects,
                               RenderSurfaceBase* color, RenderSurfaceBase* depth, RenderTexture* target,
                               bool depthModeBit0);
// "Deferred Depth" on OpenGL ES 3 class devices; null elsewhere.
RenderTexture* ResolveDeferredDepthTexture(RenderLoopContext& context, RenderTexture* target, int width, int height);

void FinishLoopStats(const DeferredLoopStats& stats);

// The opaque objects of a deferred or pre-pass loop, sorted, with their
// classification.
struct DeferredRenderLoop
{
    dynamic_array<RenderObjectRecord> objects{kMemTempJobAlloc};
    // Bit 0 inside the shadow distance, bit 1 drawn forward instead.
    dynamic_array<uint8_t> flags{kMemTempJobAlloc};
    float receiverMin[3] = {__builtin_huge_valf(), __builtin_huge_valf(), __builtin_huge_valf()};
    float receiverMax[3] = {-__builtin_huge_valf(), -__builtin_huge_valf(), -__builtin_huge_valf()};
    bool receiversInForward = false;
    // What the G-buffer jobs read for the per-object lighting inputs.
    CullResults* cullResults = nullptr;
    LightingSnapshot snapshot;
    dynamic_array<LightmapTexturePair> lightmapPairs{kMemTempJobAlloc};
    LightmapBindingData lightmaps;
    // Deferred reflections draw the probes: objects bind the black cube.
    bool deferredReflections = false;
};
// The per-object lighting inputs the G-buffer jobs read, taken on the main
// thread before they run.
void CaptureGBufferInputs(DeferredRenderLoop& c, CullResults& cullResults, bool deferredReflections);
void SortOpaque(RenderLoopContext& context, dynamic_array<RenderObjectRecord>& objects, bool prepass);
// Objects without a sub-shader of `path` (and lightmapped ones under a
// mixed main light) go to `forward`.
void DeferredClassifyJob(RenderLoopContext& context, DeferredRenderLoop& c, dynamic_array<RenderObjectRecord>& forward,
              bool mainLightMixed, int path);
// One G-buffer job: a range of the loop's sorted objects.
struct DeferredRenderLoopScratch
{
    RenderLoopContext* context = nullptr;
    DeferredRenderLoop* loop = nullptr;
    const LightLayerStencilTable* table = nullptr;
    DeviceStencilState* stencil = nullptr;
    ShaderPassContext* passContext = nullptr;
    int first = 0, last = 0;
};
// Draws the range's passes of `lightMode` with the stencil references of
// the G-buffer; the objects drawn.
int DeferredGBufferJob(DeferredRenderLoopScratch& scratch, int lightMode, int path);
void WidenBounds(DeferredRenderLoop& c);
// Makes the camera's target (or its screen surface) active.
void ActivateCameraTarget(RenderLoopContext& context, RenderTexture* target);
// By the camera's clear settings; colourOnly keeps depth and stencil.
void ClearCamera(RenderLoopContext& context, bool colorOnly);
void SetWhiteOrBlack(ShaderPropertySheet& sheet, int id, bool black);
// Built-in names ("zazav_LightmapFade", "_LightShadowData", ...) reach the
// shaders only through the device's built-in values, the others through the
// sheet: these write the device's value for a built-in name, and the sheet
// either way.
void SetGlobalVector(ShaderPropertySheet& sheet, int id, const float value[4]);
void SetGlobalMatrix(ShaderPropertySheet& sheet, int id, const Matrix4x4f& value);
} // namespace deferred
