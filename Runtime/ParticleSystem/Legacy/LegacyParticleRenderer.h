#pragma once

// ParticleRenderer: draws the particles of the older emitter on its game
// object as one quad per particle (camera-facing, in an emitter plane or
// stretched along the velocity), optionally sorted, with texture-sheet
// frames over the particle's life. Its render node owns copies of the
// particles and frames and builds the quads into the dynamic vertex buffer
// when it draws. Persistent type id 26, renderer kind 4.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/Legacy/ParticleEmitter.h"
#include "Runtime/Renderers/Renderer.h"

class RenderNodeQueue;
struct ChannelAssigns;
class PagedBuffer;

// m_StretchParticles.
namespace OlderParticleRenderMode
{
enum : int32_t
{
    Facing = 0,
    ScreenStretched = 1,
    SortedFacing = 2,
    VelocityStretched = 3,
    FlatXZ = 4,
    UprightY = 5,
};
} // namespace OlderParticleRenderMode

struct UVFrame
{
    float u, v, width, height;
};

struct UVAnimation
{
    int32_t xTile = 1;
    int32_t yTile = 1;
    float cycles = 1.0f;
    static const char* GetTypeString() { return "UVAnimation"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(xTile, "x Tile");
        transfer.Transfer(yTile, "y Tile");
        transfer.Transfer(cycles, "cycles");
    }
};

// What one render node draws, built when the node is prepared.
struct ParticleRenderData
{
    Matrix4x4f emitterMatrix = Matrix4x4f::identity;
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    Vector3f cameraVelocity = Vector3f(0, 0, 0);
    Quaternionf cameraRotation = Quaternionf(0, 0, 0, 1);
    float sizeSlope = 0.0f;
    float sizeOffset = 0.0f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    int32_t renderMode = OlderParticleRenderMode::Facing;
    int32_t framesPerLife = 0;
    uint8_t worldSpace = 1;
    int32_t particleCount = 0;
    EmitterParticle* particles = nullptr;
    int32_t uvFrameCount = 0;
    const UVFrame* uvFrames = nullptr;
};

// 36 bytes: position, normal, colour, first texture coordinate.
struct OlderParticleVertex
{
    Vector3f position;
    Vector3f normal;
    ColorRGBA32 color;
    float uv[2];
};
static_assert(sizeof(OlderParticleVertex) == 36, "the registered vertex format");

// The camera a renderer is being prepared for.
struct OlderParticleCameraView
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Quaternionf rotation = Quaternionf(0, 0, 0, 1);
    Vector3f velocity = Vector3f(0, 0, 0);
    bool orthographic = false;
    float nearClip = 0.3f;
    // The view's width at the near plane, world units.
    float viewWidth = 1.0f;
};

class ParticleRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(ParticleRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ParticleRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void UpdateTransformInfo() override { UpdateBounds(); }
    void UpdateSceneRegistration() override { RefreshVisibility(); }
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override
    {
        return PrepareRenderNode(nodes, request);
    }

    void BuildUVFrames();
    void RefreshVisibility();
    void UpdateBounds();
    void ExtendBoundsByStretch(MinMaxAABB& box, const ParticleEmitter& emitter) const;
    int PrepareRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request);
    // The node data for a camera (particles copied with "TempJobAlloc";
    // the caller owns the copy).
    void FillRenderData(ParticleRenderData& data, const OlderParticleCameraView& view) const;
    // The camera the next preparation is for.
    void SetPreparedView(const OlderParticleCameraView& view) { m_PreparedView = view; }

    static void DrawNode(const RenderNode& node, const ChannelAssigns& channels, int subsetIndex);
    static void ReleaseNodeData(RenderNodeQueue& queue, uint32_t nodeIndex);
    // Four vertices per particle into `out`; returns the vertex count.
    static uint32_t WriteQuads(const ParticleRenderData& data, OlderParticleVertex* out);

    ParticleEmitter* GetEmitter() const;
    int GetUVFrameCount() const { return m_UVFrameCount; }
    const UVFrame* GetUVFrames() const { return m_UVFrames; }

    float m_CameraVelocityScale = 0.0f;
    int32_t m_StretchParticles = OlderParticleRenderMode::Facing;
    float m_LengthScale = 2.0f;
    float m_VelocityScale = 0.0f;
    float m_MaxParticleSize = 0.25f;
    UVAnimation m_UVAnimation;

private:
    void FreeUVFrames();
    UVFrame* m_UVFrames = nullptr;
    int32_t m_UVFrameCount = 0;
    OlderParticleCameraView m_PreparedView;
};

// The renderer-type callback of kind 4: records the camera each visible
// older particle renderer is about to be drawn for.
void PrepareOlderParticleRenderers(BaseRenderer** renderers, int count, void* camera, const Matrix4x4f& worldToCamera);
void RegisterOlderParticleRendererCallbacks();
void UnregisterOlderParticleRendererCallbacks();
