#pragma once

// ParticleSystemRenderer: the renderer component that draws the particles of
// the ParticleSystem on its game object. It keeps the drawing settings, the
// vertex format they imply, the meshes of the mesh mode and the bounds the
// system writes into it; per camera the render preparation fills its
// prepared fields and its render node draws that part of the frame's chunk.
// Persistent type id 199, renderer type 7.
//
// Sections: settings and streams; the renderer; render preparation and the
// geometry jobs; billboard kernels; drawing.

#include <cstdint>

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/Renderer.h"

class Mesh;
class MeshVertexFormat;
class ParticleSystem;
struct ParticleArrays;
struct ParticleRenderModules;

// ---- settings and streams ----

enum ParticleRenderMode : uint16_t
{
    kParticleRenderBillboard = 0,
    kParticleRenderStretch = 1,
    kParticleRenderHorizontalBillboard = 2,
    kParticleRenderVerticalBillboard = 3,
    kParticleRenderMesh = 4,
    kParticleRenderNone = 5,
};

enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortDistance = 1,
    kParticleSortOldestInFront = 2,
    kParticleSortYoungestInFront = 3,
};

enum ParticleRenderAlignment : int32_t
{
    kParticleAlignView = 0,
    kParticleAlignWorld = 1,
    kParticleAlignLocal = 2,
    kParticleAlignFacing = 3,
};

// ParticleVertexStreams.
enum ParticleVertexStreams : uint32_t
{
    kParticleStreamPosition = 0x1,
    kParticleStreamNormal = 0x2,
    kParticleStreamTangent = 0x4,
    kParticleStreamColor = 0x8,
    kParticleStreamUV = 0x10,
    kParticleStreamUV2BlendFrame = 0x20,
    kParticleStreamCenterVertexIndex = 0x40,
    kParticleStreamSize = 0x80,
    kParticleStreamRotation = 0x100,
    kParticleStreamVelocity = 0x200,
    kParticleStreamLifetime = 0x400,
    kParticleStreamCustom1 = 0x800,
    kParticleStreamCustom2 = 0x1000,
    kParticleStreamRandom = 0x2000,
    kParticleStreamsDefault = 27,
    kParticleStreamsAll = 0x3FFF,
};

// The stream bits under the names the renderer's settings use.
namespace ParticleVertexStream
{
constexpr uint32_t Position = kParticleStreamPosition, Normal = kParticleStreamNormal, Tangent = kParticleStreamTangent,
                   Color = kParticleStreamColor, UV = kParticleStreamUV, UV2BlendFrame = kParticleStreamUV2BlendFrame,
                   CenterVertexIndex = kParticleStreamCenterVertexIndex, Size = kParticleStreamSize,
                   Rotation = kParticleStreamRotation, Velocity = kParticleStreamVelocity,
                   Lifetime = kParticleStreamLifetime, Custom1 = kParticleStreamCustom1,
                   Custom2 = kParticleStreamCustom2, Random = kParticleStreamRandom;
} // namespace ParticleVertexStream

// The bytes per vertex of the billboard layout of a stream set.
uint32_t ParticleVertexStride(uint32_t streams);

// The serialized settings, with the derived format fields the geometry
// kernels read (a copy travels with every job).
struct ParticleRendererSettings
{
    uint16_t m_RenderMode = kParticleRenderBillboard;
    uint16_t m_SortMode = kParticleSortNone;
    float m_MinParticleSize = 0.0f;
    float m_MaxParticleSize = 0.5f;
    float m_CameraVelocityScale = 0.0f;
    float m_VelocityScale = 0.0f;
    float m_LengthScale = 2.0f;
    float m_SortingFudge = 0.0f;
    float m_NormalDirection = 1.0f;
    int32_t m_RenderAlignment = kParticleAlignView;
    Vector3f m_Pivot = Vector3f(0.0f, 0.0f, 0.0f);
    bool m_UseCustomVertexStreams = false;
    int32_t m_VertexStreamMask = kParticleStreamsDefault;
    uint32_t effectiveStreamMask = 0;
    uint16_t vertexStride = 0;
    uint16_t uvChannelCount = 0;
};

// A mesh of the mesh mode as the jobs read it: its channels copied out on
// the main thread (missing texture-coordinate sets repeat the previous).
struct ParticleMeshSource
{
    ParticleMeshSource();
    uint32_t vertexCount = 0;
    bool hasColours = false;
    dynamic_array<float> positions, normals, tangents, uv[4];
    dynamic_array<uint8_t> colours;
    dynamic_array<uint16_t> indices;
};

// Where the mesh geometry of one renderer lies: per chunk (under 65535
// vertices each, at most eight) the particle, vertex and index ends.
struct ParticleMeshChunks
{
    enum
    {
        kMaxChunks = 8,
        kChunkVertexLimit = 65535,
    };
    int32_t meshCount = 0;
    int32_t chunkCount = 0;
    int32_t maxMeshVertexCount = 0;
    uint32_t chunkParticleEnd[kMaxChunks] = {};
    uint32_t chunkVertexEnd[kMaxChunks] = {};
    uint32_t chunkIndexEnd[kMaxChunks] = {};
};

// ---- the renderer ----

class ParticleSystemRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleSystemRenderer)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleSystemRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateTransformInfo() override;
    void UpdateLocalBounds() override;
    void UpdateSceneRegistration() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;

    // The vertex format of the current stream set, rebuilt when the set,
    // the custom flag or (mesh mode) the first mesh may have changed.
    void EnsureVertexFormat();
    // The usable meshes (one submesh each) packed from the first slot,
    // strip meshes converted to triangle lists.
    void RefreshMeshes();
    // "OnDidModifyMeshDelete": drops the slots of a mesh going away.
    void OnMeshDeleted(int32_t meshInstanceID);

    AABB GetLocalBounds();
    const AABB& GetWorldBounds() const { return worldBounds; }
    // The particle system's bounds after its update.
    void SetWorldBounds(const AABB& bounds);
    float GetSortingFudge() const { return m_Settings.m_SortingFudge; }

    ParticleRendererSettings& GetSettings() { return m_Settings; }
    const ParticleRendererSettings& GetSettings() const { return m_Settings; }
    void SetMesh(int slot, int32_t meshInstanceID);
    int32_t GetMeshID(int slot) const { return m_Meshes[slot].GetInstanceID(); }
    // The cached mesh of a slot, null when it is gone since.
    Mesh* GetCachedMesh(int slot) const;
    const dynamic_array<uint16_t>& GetStripIndexCache(int slot) const { return stripIndexCaches[slot]; }
    // The system on the same game object, null without one.
    ParticleSystem* GetParticleSystem() const;

    // Derived and prepared state, read and written by the preparation.
    uint8_t formatBuiltForCustomStreams = 0;
    float maxMeshExtent = 0.0f;
    // By instance id: a mesh destroyed meanwhile resolves to null.
    int32_t cachedMeshes[4] = {};
    dynamic_array<uint16_t> stripIndexCaches[4];
    AABB worldBounds{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    DynamicVBOChunkHandle geometryChunk;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    int32_t preparedParticleCount = 0;
    Matrix4x4f preparedLocalToWorld = Matrix4x4f::identity;
    ParticleMeshChunks meshChunks;
    Matrix4x4f preparedWorldToCamera = Matrix4x4f::identity;
    Matrix4x4f preparedWorldToClip = Matrix4x4f::identity;
    int32_t preparedCullingMask = 0;
    MeshVertexFormat* vertexFormat = nullptr;
    int32_t preparedStride = 0;
    uint8_t mirrored = 0;
    DynamicVBOChunkHandle trailChunk;
    uint32_t trailVertexCount = 0;
    uint32_t trailVertexByteOffset = 0;

    static void MainThreadFill(struct RenderNodeChunkContext& context, const struct RenderNodeFillItem& item);

private:
    // Fills the node's particle data and draw functions from the prepared
    // fields of this camera.
    bool PrepareRenderNode(RenderNode& node, PagedBuffer& pages);

    ParticleRendererSettings m_Settings;
    PPtr<Mesh> m_Meshes[4];
};

// ---- render preparation and the geometry jobs ----

// Per system and camera: everything the geometry job reads.
struct ParticleRenderJob
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    Matrix4x4f localToWorld = Matrix4x4f::identity;
    Matrix4x4f localToCamera = Matrix4x4f::identity;
    Matrix4x4f systemRotation = Matrix4x4f::identity;
    Vector3f cameraVelocity = Vector3f(0, 0, 0);
    uint32_t renderFlags = 1u | (1u << 12);
    float depthPlane[4] = {0, 0, 0, 0};
    float perspMinSize = 0, perspMaxSize = 0;
    float orthoMinSize = 0, orthoMaxSize = 0;
    float tileCount = 1, invTilesX = 1, invTilesY = 1;
    Vector3f billboardAxisA = Vector3f(0, 0, 0);
    Vector3f billboardAxisB = Vector3f(0, 0, 0);
    float normalBendCos = 0;
    Vector3f normalBendVector = Vector3f(0, 0, 0);
    Vector3f emitterScale = Vector3f(1, 1, 1);
    ParticleMeshChunks meshChunks;
    ParticleRendererSettings settings;
    ParticleArrays* particles = nullptr;
    ParticleRenderModules* modules = nullptr;
    // Mesh mode: the counted meshes and the draw order the chunk table was
    // built in (null without sorting).
    const ParticleMeshSource* meshSources = nullptr;
    const struct ParticleSortEntry* drawOrder = nullptr;
};

enum ParticleRenderFlagBits : uint32_t
{
    kParticleFlagSheetUV = 1u << 24,
    kParticleFlagSheetUV2 = 1u << 25,
    kParticleFlagFrames = 1u << 28,
    kParticleFlagFlip = 1u << 29,
    kParticleFlagSharedRotation = 1u << 30,
    kParticleFlagLocalSpace = 1u << 31,
};

struct ParticleSortEntry
{
    uint32_t index;
    float key;
};

// The render-time per-particle arrays of one job (N4 entries each).
struct ParticleRenderArrays
{
    uint32_t* colour = nullptr;
    float* sizeX = nullptr;
    float* sizeY = nullptr;
    float* sizeZ = nullptr;
    float* frame = nullptr;
    ParticleSortEntry* sortEntries = nullptr;
    size_t count = 0;
    void* block = nullptr;
};

void AllocateParticleRenderArrays(ParticleRenderArrays& arrays, size_t n, bool frames, bool size3D, bool sorting);
void FreeParticleRenderArrays(ParticleRenderArrays& arrays);

// The camera's values the preparation reads (from a Camera, or a test).
struct ParticleCameraView
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f worldToClip = Matrix4x4f::identity;
    int32_t cullingMask = -1;
    bool orthographic = false;
    float nearClip = 0.3f;
    float viewWidth = 1.0f;
    Vector3f velocity = Vector3f(0, 0, 0);
};

// What one preparation scheduled (kept for tests and the draw planning).
struct ParticlePreparationStats
{
    int billboardEntries = 0;
    int meshEntries = 0;
    int trailEntries = 0;
    int prepared = 0;
    uint32_t sharedQuadIndices = 0;
    uint32_t billboardVertices = 0;
};

// The renderer-type callback: prepares the visible renderers for a camera.
void PrepareVisibleParticleRenderers(BaseRenderer** renderers, int count, void* camera,
                                     const Matrix4x4f& worldToCamera);
ParticlePreparationStats PrepareParticleRenderers(ParticleSystemRenderer** renderers, int count,
                                                  const ParticleCameraView& view);
void FillParticleRenderJob(ParticleSystemRenderer& renderer, ParticleSystem& system, const ParticleCameraView& view,
                           ParticleRenderJob& job);
// Inside the job: render modules, sorting, axes, flags and the normal blend.
void PrepareParticleRenderJob(ParticleRenderJob& job, ParticleRenderArrays& arrays);
// Colours and sizes copied from the store, then the render modules.
void EvaluateRenderModules(ParticleRenderModules& modules, ParticleArrays& particles, ParticleRenderArrays& arrays);
void SortParticlesForRendering(const Matrix4x4f& localToCamera, const Matrix4x4f& cameraToLocal,
                               const ParticleArrays& particles, int sortMode, ParticleRenderArrays& arrays);
// The triangles of `quads` quads: v, v+1, v+2, v, v+2, v+3 for v = 4q.
void WriteParticleQuadIndices(uint16_t* out, uint32_t quads);
// The billboard geometry of one system into `vertices` (4 × N4 vertices).
void GenerateParticleBillboards(void* vertices, const ParticleRenderJob& job, ParticleRenderArrays& arrays);
// Whether the device draws quads natively (no shared index entry).
void SetParticleNativeQuads(bool native);

// ---- mesh particles ----

// The mesh of particle `seed` among `meshCount` meshes.
int ChooseParticleMesh(uint32_t seed, int meshCount);
// Copies the leading usable meshes of the renderer into `sources` (four
// entries) and builds the chunk table over the particles in draw order
// (`order`, null for index order); logs when eight chunks are not enough.
void BuildMeshChunks(ParticleSystemRenderer& renderer, ParticleMeshChunks& chunks, const ParticleArrays& particles,
                     const ParticleSortEntry* order, ParticleMeshSource* sources);
// The mesh copies of one system, chunk by chunk as the table says.
void GenerateMeshParticles(const ParticleRenderJob& job, const ParticleRenderArrays& arrays, void* vertices,
                           uint16_t* indices);

// ---- billboard kernels ----

// (cos θ, sin θ) by the kernels' polynomial.
void PolySinCos(float theta, float& c, float& s);
void GenerateBillboardGeometry(void* out, const ParticleRenderJob& job, const ParticleRendererSettings& settings,
                               const ParticleRenderModules* modules, const ParticleArrays& particles,
                               const ParticleRenderArrays& render);
void GenerateBillboardGeometryNoPivot(void* out, const ParticleRenderJob& job, const ParticleRendererSettings& settings,
                                      const ParticleRenderModules* modules, const ParticleArrays& particles,
                                      const ParticleRenderArrays& render);

// ---- drawing ----

// The draws of one billboard renderer: ranges of at most 16384 quads from
// its first vertex byte (ranges count whole vertices of the stride).
int PlanParticleDrawRanges(uint32_t particleCount, uint32_t stride, uint32_t firstVertexByte, DynamicVBOChunkRange* out,
                           int capacity);

void RegisterParticleSystemRendererClass();
