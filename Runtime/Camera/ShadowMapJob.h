#pragma once

// Shadow-map jobs and their drawing.
//
// A render loop starts one job per shadow-casting light (StartShadowMapJob,
// main thread): that decides the cascade split, the map's size and format
// and fills the light's caster nodes, then schedules ShadowMapJob, which on
// a worker gathers the casters' (sub-mesh, material) parts and computes the
// light's matrices (one per cascade, per cube face, or one for a spot).
// RenderShadowMap then waits for the job, draws the casters into a pooled
// render texture and returns it; SetCascadeShaderParameters publishes the
// cascade values. Nothing reads what the job writes before its fence has
// been waited on.
//
// Sections: records; the header; operations.

#include <cstdint>

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Threads/JobQueue.h"

class RenderTexture;
class Shader;
class SharedMaterialData;
struct ShaderPassContext;

// ---- records ----

struct ShadowCascade
{
    bool valid = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f projectionView;
    Matrix4x4f shadowMatrix;
    Vector3f sphereCentre{0, 0, 0};
    float sphereRadius = -1e9f;
    float texelSizeX = 0, texelSizeY = 0;
    float nearDistance = 0, farDistance = 0;
    float orthoNear = 0, orthoFar = 0;
};

// One render node with at least one caster part.
struct ShadowMapCaster
{
    const AABB* bounds;
    int32_t nodeIndex;
    // Bit k: visible in cascade k.
    int32_t cascadeMask;
    uint64_t firstPart, endPart;
};

// One drawable (sub-mesh, material) of a caster.
struct ShadowCasterPart
{
    int32_t subMesh;
    int32_t subShaderIndex;
    Shader* shader;
    SharedMaterialData* material;
};

// ---- the header ----

class ShadowMapJobHeader : public ThreadSharedObject
{
public:
    ShadowMapJobHeader(const ShadowCullData& cullData, SharedLightData& light, const MinMaxAABB& receivers);
    ~ShadowMapJobHeader() override;
    void ReleaseReference() { Release(kMemTempJobAlloc); }

    SharedLightData* light;
    MinMaxAABB receiverBounds;
    int32_t projectionMode = 0;
    int32_t width = 0, height = 0;
    bool isCube = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = 0;
    float nearPlaneOffset = 0;
    int32_t format = 3;
    Matrix4x4f cameraProjection;
    Matrix4x4f cameraToWorld;
    MinMaxAABB casterBounds;
    ShadowCullData cullData;
    Shader* replacementShader = nullptr;
    int32_t replacementTag = -1;
    dynamic_array<ShadowMapCaster> casters{kMemTempJobAlloc};
    dynamic_array<ShadowCasterPart> casterParts{kMemTempJobAlloc};
    int32_t lightType = 0;
    float lightRange = 0;
    int32_t shadowType = 0;
    float bias = 0, normalBias = 0;
    Vector3f lightPosition{0, 0, 0};
    Vector3f lightDirection{0, 0, 1};
    RenderNodeQueue nodes{kMemTempJobAlloc};
    Matrix4x4f worldToShadow[4];
    JobFence fence;
    ShadowCascade cascades[4];
    Vector4f splitSpheres[4];
    float splitDistances[5] = {0, 0, 0, 0, 0};
    float splitFractions[5] = {0, 0, 0, 0, 0};
    int32_t columns = 1, rows = 1;
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t cascadeCounter = 0;
    int32_t cascadeCount = 1;
    Matrix4x4f faceView[6];
    Matrix4x4f faceProjection[6];
    Vector3f faceDirection[6];
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    bool tierCascades = false;
    bool buildHasShadows = true, buildHasSoftShadows = true;
    bool reversedDepth = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0;
    int32_t lightInstanceID = 0;
};

// ---- operations ----

struct ShadowMapJobRequest
{
    const ShadowCullData* cullData = nullptr;
    // The light's caster lists (from light culling); their fence is waited on.
    ShadowCullingEntry* casters = nullptr;
    const RenderNodeLODData* lod = nullptr;
    const ActiveLight* light = nullptr;
    MinMaxAABB receiverBounds;
    Shader* replacementShader = nullptr;
    int replacementTag = -1;
};

// Main thread. Null when there is nothing to draw (no receivers, no
// casters, no usable format); else a header holding one reference for the
// caller, who releases it after rendering.
ShadowMapJobHeader* StartShadowMapJob(const ShadowMapJobRequest& request);
// The job body; runs once on a worker (or inline for tests).
void ShadowMapJob(ShadowMapJobHeader& header);

// A copy whose third row (elements 2, 6, 10, 14) is negated with the flag.
Matrix4x4f ApplyReversedDepth(bool reversed, const Matrix4x4f& projection);
// Column-major right-handed perspective from the cotangent of half the
// field of view; clip depth -1..1.
Matrix4x4f ShadowPerspective(float cotangent, float aspect, float zNear, float zFar);
Matrix4x4f ShadowOrthographic(float left, float right, float bottom, float top, float zNear, float zFar);
// Scales clip -1..1 to 0..1 in x, y and z.
const Matrix4x4f& GetShadowTextureBiasMatrix();
// The cube faces' view axes (rows a, b, c of the view; the face looks along -c).
void GetShadowCubeFaceAxes(int face, Vector3f& a, Vector3f& b, Vector3f& c);

// "zazav_WorldToShadow1".."3", the split distances and spheres, the cascade
// scales; "SHADOWS_SINGLE_CASCADE" on the context for one cascade. Index 0
// of the matrices is the caller's to set.
void SetCascadeShaderParameters(const Matrix4x4f worldToShadow[4], int cascadeCount, const float splitDistances[5],
                                const Vector4f splitSpheres[4], ShaderPassContext& context);

// Draws the header's shadow map (main thread): a pooled render texture the
// caller binds and returns to the pool, or null.
RenderTexture* RenderShadowMap(ShadowMapJobHeader& header, ShaderPassContext& context);

// The work split of a shadow map's caster drawing, for n caster records.
int ShadowMapItemCount(int lightType, int workers, int casterCount);

// The sort key of one caster part.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialSortID, uint32_t nodeSortField, int subMesh,
                             bool staticBatched, int firstStaticSubMesh, float cameraDepth);
// int(min(z/w, 1) x 16383) of the point under the clip matrix; 0 behind.
int ShadowCasterCameraDepth(const Matrix4x4f& worldToClip, const Vector3f& point);

// What one work item drew, for statistics and tests.
struct ShadowMapItemRecord
{
    int firstFace = 0, lastFace = 0;
    int casterCount = 0;
};
// The items of the last RenderShadowMap call.
const dynamic_array<ShadowMapItemRecord>& GetLastShadowMapItems();
