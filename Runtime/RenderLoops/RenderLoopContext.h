#pragma once

// The per-camera entry of the render loops. A camera render captures its
// state into a RenderLoopContext (a reference-counted snapshot the loops and
// their jobs read, never the camera), the dispatcher turns the visible
// (node, material) pairs into render object records split by render queue,
// and runs the passes of the camera's rendering path in a fixed order.
//
// The loops sit beneath the camera module: whatever they need of the camera
// (clears, skybox, render set-up, command buffers, image filters) and of
// lighting (light assignment, shadows, lightmaps, probes) goes through the
// two hook tables below, which the modules above install. Empty slots do
// nothing: no lights, no shadows, no command buffers.
//
// Sections: records and the context; hooks; operations.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Threads/JobQueue.h"

class GfxDevice;
class Shader;
class RenderTexture;
class RenderNodeQueue;
class SharedRendererScene;
struct ShaderPassContext;
struct CullResults;
struct RenderNode;
struct ObjectLightData;
struct LightingSnapshot;
struct ReflectionProbePair;

enum RenderingPathValue
{
    kRenderPathVertexLit = 0,
    kRenderPathForwardValue = 1,
    kRenderPathLightPrePass = 2,
    kRenderPathDeferredShading = 3,
};

// Render queues at or below this are opaque.
enum
{
    kOpaqueQueueLast = 2500,
    kTransparentQueueFirst = 2501,
    kQueueEnd = 5000,
    kBuiltinRenderTextureSlots = 16,
};

// One visible (node, material slot) pair; 40 bytes.
struct RenderObjectRecord
{
    Shader* shader;
    uint32_t materialSortKey;
    uint32_t nodeIndex;
    int16_t renderQueue;
    uint16_t subsetIndex;
    int16_t subShaderIndex;
    uint16_t materialSlot;
    float sortDistance;
    float distanceAlongView;
    uint32_t batchKey;
    // Zero where records are made, so that two records compare as bytes.
    uint32_t reserved;
};
static_assert(sizeof(RenderObjectRecord) == 40, "render object records are 40 bytes");

// What culling captured of the camera, copied into the context at the start
// of each render loop. The loops read matrices from here only.
struct CameraRenderingParameters
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    // Without jitter; equals the projection unless the camera jitters.
    Matrix4x4f nonJitteredProjection = Matrix4x4f::identity;
    Vector3f position{0, 0, 0};
    // Pixel rectangle x, y, width, height.
    float viewport[4] = {0, 0, 0, 0};
    bool orthographic = false;
    int32_t transparencySortMode = 0;
    int32_t opaqueSortMode = 0;
    uint32_t depthTextureMode = 0;
    float shadowDistance = 0;
    int32_t cameraInstanceID = 0;
    bool jitterTransparent = false;
};

class CameraRenderLoop;

// The order the opaque forward sort gave a camera's last frame (for each
// entry of that frame's input, its place in the sorted order). The next
// frame starts from it and keeps it only as far as it checks out in order.
// `scratch` is the room the check works in, kept so a frame allocates
// nothing.
// A sort of nodes all kept from their queue's last fill also keeps its
// input, records and output (the entries as two words each), and the
// serial of the fill it sorted: the next sort of the same nodes (kept from
// that fill) with the same input and records gives that output again.
struct ForwardSortHistory
{
    dynamic_array<uint32_t> rank{kMemRenderer};
    dynamic_array<uint64_t> scratch{kMemRenderer};
    uint64_t fill = 0;
    // The fill of the last sort when it gave its kept output again (else 0).
    uint64_t reusedFill = 0;
    bool frontToBack = false;
    dynamic_array<uint64_t> input{kMemRenderer};
    dynamic_array<RenderObjectRecord> records{kMemRenderer};
    dynamic_array<uint64_t> output{kMemRenderer};
};

class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext();
    ~RenderLoopContext() override;

    void* camera = nullptr;
    CameraRenderingParameters parameters;
    const void* shadowCullData = nullptr;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    float viewport[4] = {0, 0, 0, 0};
    Vector3f cameraPosition{0, 0, 0};
    bool orthographicSort = false;
    bool skipCallbackNodes = false;
    bool hasReplacementShader = false;
    SharedRendererScene* scene = nullptr;
    RenderNodeQueue* nodeQueue = nullptr;
    RenderNodeQueue* secondQueue = nullptr;
    dynamic_array<RenderObjectRecord> opaque{kMemTempJobAlloc};
    dynamic_array<RenderObjectRecord> transparent{kMemTempJobAlloc};
    JobFence depthPassFence;
    CameraRenderLoop* loop = nullptr;

    void ReleaseReference() { Release(kMemTempJobAlloc); }
};

// The runs the opaque forward jobs drew entry by entry at each Add (first
// and end entry of each, in drawing order, per job) on a frame whose sorted
// order the sort keeps, and what else decided them. A frame whose sort
// gives that kept order again, with the same jobs, light offsets, shadows
// and loop flags, draws the same runs without asking each entry whether it
// joins (every join test reads only what those hold the same).
struct ForwardJoinHistory
{
    enum
    {
        kJobs = 16,
    };
    struct JobRuns
    {
        dynamic_array<int32_t> runs{kMemRenderer};
        int first = 0, end = 0;
        bool complete = false;
    };
    // The sort's fill the runs were drawn for (0: none).
    uint64_t fill = 0;
    bool shadowsRendered = false;
    uint32_t loopFlags = 0;
    int jobs = 0;
    dynamic_array<uint32_t> lightOffsets{kMemRenderer};
    JobRuns jobRuns[kJobs];
};

// One per camera, created with it.
class CameraRenderLoop
{
public:
    RenderLoopContext* context = nullptr;
    RenderTexture* builtinTextures[kBuiltinRenderTextureSlots] = {};
    // Written by the opaque sort job, which the loop waits for.
    ForwardSortHistory opaqueSort;
    // Written by the opaque forward jobs, one part each.
    ForwardJoinHistory opaqueJoins;
};

// ---- hooks ----

// What the loops ask of the camera being rendered (the context's camera).
struct RenderLoopCameraHooks
{
    // Clears the camera's current target by its clear flags; colourOnly keeps
    // depth and stencil.
    void (*clear)(void* camera, bool colorOnly) = nullptr;
    void (*renderSkybox)(void* camera) = nullptr;
    // Restores the camera's viewport and, with selectTarget, its own target.
    void (*restoreRenderSetup)(void* camera, uint32_t setupFlags, bool selectTarget) = nullptr;
    void (*executeCommandBuffers)(void* camera, int cameraEvent, RenderNodeQueue* queue) = nullptr;
    // Runs one phase's image filters from `source`; the filter lists belong
    // to the camera.
    void (*runImageFilters)(void* camera, bool opaque, RenderTexture* source) = nullptr;
    bool (*hasImageFilters)(void* camera, bool opaque) = nullptr;
    RenderTexture* (*getCurrentTarget)(void* camera) = nullptr;
    // The motion-vector pass, after the skybox and before the opaque image
    // effects.
    void (*renderMotionVectors)(void* camera) = nullptr;
    // The loops' VR eye viewport hand-over (the opaque pass).
    void (*setVRViewport)(const float viewport[4]) = nullptr;
    // The reflection probes a node blends (false: no probes in this world).
    bool (*getObjectReflectionProbes)(const RenderNode& node, ReflectionProbePair& out) = nullptr;
    // True while every node gets the same pair (the world has no probe
    // boxes): a loop may then ask once instead of for every node.
    bool (*reflectionProbesUniform)() = nullptr;
};
void SetRenderLoopCameraHooks(const RenderLoopCameraHooks& hooks);
const RenderLoopCameraHooks& GetRenderLoopCameraHooks();

// What a light assignment is given for one object.
struct ObjectLightRequest
{
    const CullResults* cullResults = nullptr;
    const RenderNode* node = nullptr;
    uint32_t nodeIndex = 0;
    uint32_t objectFlags = 0;
    int maxPixelLights = 0;
    const LightingSnapshot* snapshot = nullptr;
    // Optional sharing of one answer between objects: an assignment whose
    // answer is a shared one writes its tag (never 0) to *sharedTag, else 0;
    // when that tag is `knownTag` it leaves `out` unwritten (the caller has
    // the answer already and reuses the record it passed).
    uint64_t knownTag = 0;
    uint64_t* sharedTag = nullptr;
};

// The lights of many objects at once: object i is the node of
// objects[i].nodeIndex with objectFlags[i] (kObjectNoLights: none wanted).
// Each object's offsets[i] names its record in `records` (room for `count`):
// objects given the shared answer last written point at its record, the
// others at a zeroed record of their own. Returns the records written.
struct ObjectLightBatch
{
    const CullResults* cullResults = nullptr;
    const RenderNode* nodes = nullptr;
    const RenderObjectRecord* objects = nullptr;
    const uint32_t* objectFlags = nullptr;
    int count = 0;
    int maxPixelLights = 0;
    const LightingSnapshot* snapshot = nullptr;
    ObjectLightData* records = nullptr;
    uint32_t* offsets = nullptr;
};

// Lighting as the loops reach it: light assignment, shadows, the lighting
// globals and probes. Installed by the lighting module; every empty slot
// behaves as a scene without lights.
struct RenderLoopLightingHooks
{
    // Waits for the camera's light-culling job.
    void (*waitForLightCulling)(const CullResults& results) = nullptr;
    // Fills the object's light data (the record at `out` is zeroed first).
    void (*assignObjectLights)(const ObjectLightRequest& request, ObjectLightData& out) = nullptr;
    // Optional: the same for a whole list (the loops then use it instead).
    int (*assignObjectLightsBatch)(const ObjectLightBatch& batch) = nullptr;
    // Quality, distance and device allow shadows for this camera.
    bool (*shadowsEnabled)(const CullResults& results) = nullptr;
    // Light built-ins for a pass: the main light and ambient (forward base),
    // one additive light, the vertex lights; clearLights resets them.
    void (*setMainLight)(const ObjectLightData& lights, ShaderPassContext& context) = nullptr;
    void (*setAdditiveLight)(const void* activeLight, float fade, ShaderPassContext& context) = nullptr;
    // The additive light's scissor rectangle within the pixel viewport;
    // false (scissor untouched) for lights that cover the whole view.
    bool (*setAdditiveLightScissor)(const void* activeLight, const float viewport[4], GfxDevice& device) = nullptr;
    // A renderer's light probe proxy volume values (-1: none), sent when the
    // drawn node's volume differs from the last one's.
    void (*setProbeVolume)(const CullResults& results, int volumeIndex, GfxDevice& device) = nullptr;
    void (*setVertexLights)(const ObjectLightData& lights, ShaderPassContext& context) = nullptr;
    void (*clearLights)(ShaderPassContext& context) = nullptr;
    // Lightmap textures and global values, then the render settings' fog
    // and ambient, before a loop draws.
    void (*setupLightmapsAndGlobals)(ShaderPassContext& context) = nullptr;
    // Turns the scene's fog on or off (flag and fog built-ins); answers the
    // flag it had.
    bool (*setFogEnabled)(bool enabled) = nullptr;
    // Ambient and probe inputs for this loop.
    void (*captureLightingSnapshot)(LightingSnapshot& out) = nullptr;
};
void SetRenderLoopLightingHooks(const RenderLoopLightingHooks& hooks);
const RenderLoopLightingHooks& GetRenderLoopLightingHooks();

// ---- operations ----

CameraRenderLoop* CreateCameraRenderLoop();
void DestroyCameraRenderLoop(CameraRenderLoop* loop);

// A new context holding one reference on the scene, stored in the loop.
RenderLoopContext* CreateRenderLoopContext(void* camera, const CameraRenderingParameters& parameters,
                                           SharedRendererScene& scene, CameraRenderLoop& loop);

// The opaque and transparent lists of the context's node queue, with the
// replacement shader when one is given (tag -1 accepts its first sub-shader).
void BuildRenderObjectLists(RenderLoopContext& context, Shader* replacementShader, int replacementTag);

// One camera's loop: path 3 deferred shading, 2 light pre-pass, anything
// else forward (0 its vertex-lit form). The deferred paths hand the objects
// they cannot draw to the forward loop.
void RunCameraRenderLoop(CameraRenderLoop& loop, int renderingPath, CullResults& cullResults,
                         const void* shadowCullData, bool skipCallbackNodes, Shader* replacementShader,
                         int replacementTag);

void RenderImageFilters(CameraRenderLoop& loop, RenderTexture* source, bool opaque);
// The objects a deferred path (3 or 2) left: drawn forward without dynamic
// batching or stereo eye setup (path 3 without fog), then their depth and
// depth-normals.
void RenderForwardOnlyObjects(int renderingPath, RenderLoopContext& context, CullResults& cullResults,
                              bool targetHasOwnDepth, RenderTexture* colorTarget, RenderTexture* depthNormalsTarget,
                              const dynamic_array<RenderObjectRecord>& list);
// The camera depth texture's and depth-normals texture's share of `list`
// (nothing without a colour target or objects).
void RenderDepthAndDepthNormals(RenderLoopContext& context, RenderTexture* colorTarget,
                                RenderTexture* depthNormalsTarget, const dynamic_array<RenderObjectRecord>& list,
                                bool targetHasOwnDepth, bool skipDepth, bool opaquePhase);
// View = the context's world-to-camera; projection = the regular or the
// non-jittered one.
void SetCameraMatricesForPass(const RenderLoopContext& context, bool useRegularProjection);
// Returns the built-in slots' textures, drops the context.
void ReleaseCameraRenderLoopTargets(CameraRenderLoop& loop);

void SetBuiltinRenderTexture(CameraRenderLoop& loop, int id, RenderTexture* texture);
// Id 1 is the texture of the device's active colour surface.
RenderTexture* GetBuiltinRenderTexture(CameraRenderLoop& loop, int id);
