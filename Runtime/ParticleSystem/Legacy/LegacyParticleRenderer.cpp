/*
 * Draws the particles of the emitter on the same game object as quads. For a camera,
 * PrepareOlderParticleRenderers first stores a view in the particle renderers; PrepareRenderNode
 * then copies that view, the particles and the texture frames into a ParticleRenderData attached
 * to a render node. DrawNode works from this copy alone, letting WriteQuads turn it into four
 * world-space vertices per particle, and ReleaseNodeData frees the particle copy afterwards.
 * Visibility and bounds follow the emitter's live list through RefreshVisibility and UpdateBounds.
 */
#include "Runtime/ParticleSystem/Legacy/LegacyParticleRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const uint32_t kStride = sizeof(OlderParticleVertex);
// Position, normal, colour, first texture coordinate.
const uint32_t kChannelMask = 15;

// The format is built on the first call that finds a manager and kept from then on. Without a
// manager the result is null and the next call tries again, so callers must accept null.
MeshVertexFormat* QuadVertexFormat()
{
    static MeshVertexFormat* format = nullptr;
    if (format == nullptr)
        if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
        {
            VertexChannelLayout layout;
            BuildDefaultSingleStreamLayout(kChannelMask, layout);
            format = manager->GetMeshVertexFormat(layout);
        }
    return format;
}

struct SortKey
{
    float key;
    int32_t index;
};
} // namespace

ParticleRenderer::ParticleRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererParticle, label, mode)
{
    // Stays off until RefreshVisibility finds particles in the emitter.
    m_Renderable = false;
}

ParticleRenderer::~ParticleRenderer()
{
    FreeUVFrames();
}

// Clears the pointer and the count together, so repeated calls are harmless and WriteQuads falls
// back to the whole texture when no new table follows.
void ParticleRenderer::FreeUVFrames()
{
    if (m_UVFrames != nullptr)
        FreeWithLabel(m_UVFrames, kMemParticles);
    m_UVFrames = nullptr;
    m_UVFrameCount = 0;
}

template <class TransferFunction> void ParticleRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_CameraVelocityScale, "m_CameraVelocityScale");
    transfer.Transfer(m_StretchParticles, "m_StretchParticles");
    transfer.Transfer(m_LengthScale, "m_LengthScale");
    transfer.Transfer(m_VelocityScale, "m_VelocityScale");
    transfer.Transfer(m_MaxParticleSize, "m_MaxParticleSize");
    // Version 1 data holds one frame count instead of the UV animation block. It is read as the
    // number of columns, and the early return leaves the rows and cycles at the values they
    // already have.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_UVAnimation.xTile, "m_AnimatedTextureCount");
            return;
        }
    transfer.Transfer(m_UVAnimation, "UV Animation");
}

IMPLEMENT_OBJECT_SERIALIZE(ParticleRenderer)

void ParticleRenderer::Reset()
{
    Renderer::Reset();
    m_CameraVelocityScale = 0.0f;
    m_StretchParticles = OlderParticleRenderMode::Facing;
    m_LengthScale = 2.0f;
    m_VelocityScale = 0.0f;
    m_MaxParticleSize = 0.25f;
    m_UVAnimation = UVAnimation();
}

void ParticleRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    // The negated test also catches NaN, which fails any comparison and would slip through a plain
    // "<= 0" check. The cycles test below relies on the same form.
    if (!(m_MaxParticleSize > 0.0f))
        m_MaxParticleSize = 0.0f;
    if (!(m_UVAnimation.xTile > 1))
        m_UVAnimation.xTile = 1;
    if (!(m_UVAnimation.yTile > 1))
        m_UVAnimation.yTile = 1;
    if (!(m_UVAnimation.cycles > 0.0f))
        m_UVAnimation.cycles = 0.0f;
}

void ParticleRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    BuildUVFrames();
}

// Builds the table of texture cells from the tile counts. It must run again after the tile counts
// change, since WriteQuads reads the finished table and not the tiles. A table that is refused or
// can't be allocated leaves the count at 0, and the quads then show the whole texture.
void ParticleRenderer::BuildUVFrames()
{
    FreeUVFrames();
    if (m_UVAnimation.xTile <= 0)
        m_UVAnimation.xTile = 1;
    if (m_UVAnimation.yTile <= 0)
        m_UVAnimation.yTile = 1;
    // Widened to 64 bits so that the product of two large tile counts can't overflow before the
    // limit is tested.
    const int64_t X = m_UVAnimation.xTile, Y = m_UVAnimation.yTile;
    const int64_t count = X * Y;
    // A sheet beyond any texture's cells is refused rather than allocated.
    if (count <= 1 || count > (1 << 20))
        return;
    m_UVFrames = static_cast<UVFrame*>(AllocateAligned(sizeof(UVFrame) * size_t(count), 16, kMemParticles,
                                                       kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (m_UVFrames == nullptr)
        return;
    m_UVFrameCount = int32_t(count);
    const float fx = 1.0f / float(X), fy = 1.0f / float(Y);
    // Cells run left to right, then from the top row down, while v grows upwards. With 4 columns
    // and 2 rows, cell 0 starts at (0, 0.5) and cell 5 at (0.25, 0), each 0.25 wide and 0.5 high.
    for (int64_t i = 0; i < count; ++i)
        m_UVFrames[i] = UVFrame{float(i % X) / float(X), 1.0f - fy - float(i / X) / float(Y), fx, fy};
}

// Looks the emitter up afresh on each call, so no pointer can go stale when components change. The
// result is null without a game object or an emitter, and callers have to test for it.
ParticleEmitter* ParticleRenderer::GetEmitter() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<ParticleEmitter>() : nullptr;
}

void ParticleRenderer::RefreshVisibility()
{
    if (ParticleEmitter* emitter = GetEmitter())
    {
        // An empty list switches the renderer off, and bounds are marked as changed only when
        // there is something to enclose. The scene registration comes last so that it works with
        // the new flag.
        m_Renderable = !emitter->GetParticles().empty();
        if (m_Renderable)
            BoundsChanged();
    }
    else
        SetPendingSceneUpdate(false);
    Renderer::UpdateSceneRegistration();
}

// Adds the far end of each stretched quad; the particle positions are already in the box. For
// velocity (0, 0, 4), size 1, length scale 2 and velocity scale 0 the factor is 2 * 1 / 4 = 0.5,
// so the point lies 2 units behind the particle. Particles almost at rest are skipped, which also
// avoids dividing by a speed near 0.
void ParticleRenderer::ExtendBoundsByStretch(MinMaxAABB& box, const ParticleEmitter& emitter) const
{
    for (const EmitterParticle& p : emitter.GetParticles())
    {
        const float speed2 = SqrMagnitude(p.velocity);
        if (!(speed2 > 1e-5f))
            continue;
        const float speed = std::sqrt(speed2);
        box.Encapsulate(p.position - p.velocity * (m_VelocityScale + m_LengthScale * p.size / speed));
    }
}

void ParticleRenderer::UpdateBounds()
{
    // Saved before the base call, so the decision below rests on the flag as it was on entry.
    const bool dirty = m_BoundsDirty;
    Renderer::UpdateTransformInfo();
    if (!dirty)
        return;
    ParticleEmitter* emitter = GetEmitter();
    if (emitter == nullptr || emitter->GetParticles().empty())
    {
        m_TransformInfo.localAABB = m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        return;
    }
    const EmitterSharedState& s = emitter->GetSharedState();
    MinMaxAABB box(s.boundsMin, s.boundsMax);
    if (m_StretchParticles == OlderParticleRenderMode::VelocityStretched)
        ExtendBoundsByStretch(box, *emitter);
    // A quad of size s has its corners s / 2 * sqrt(2), about 0.707 s, from its centre. Growing by
    // that much covers a quad at any rotation: the largest size 2 adds about 1.414 on each side.
    const float grow = s.grownMaxParticleSize * 0.70710677f;
    box.min = box.min - Vector3f(grow, grow, grow);
    box.max = box.max + Vector3f(grow, grow, grow);
    const AABB aabb = box.ToAABB();
    Vector3f position(0, 0, 0);
    Quaternionf rotation = Quaternionf::identity();
    if (Transform* t = GetTransformForRendering())
        t->GetPositionAndRotation(position, rotation);
    // The box is in the space the particles are simulated in, so the other box is derived from it.
    // Only position and rotation take part, in keeping with the scale-free emitter matrix that
    // FillRenderData takes for drawing.
    if (s.simulateInWorldSpace)
    {
        m_TransformInfo.worldAABB = aabb;
        m_TransformInfo.localAABB = InverseTransformAABBTR(aabb, position, rotation);
    }
    else
    {
        m_TransformInfo.localAABB = aabb;
        m_TransformInfo.worldAABB = TransformAABBTR(aabb, position, rotation);
    }
}

// ---- render nodes ----

void ParticleRenderer::FillRenderData(ParticleRenderData& d, const OlderParticleCameraView& view) const
{
    ParticleEmitter* emitter = GetEmitter();
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    d.emitterMatrix = Matrix4x4f::identity;
    if (t != nullptr)
        t->GetLocalToWorldMatrixNoScale(d.emitterMatrix);
    d.viewMatrix = view.worldToCamera;
    d.worldSpace = emitter != nullptr && emitter->GetSharedState().simulateInWorldSpace ? 1 : 0;
    d.cameraVelocity = view.velocity;
    // Particles simulated in local space have local velocities, so the camera's velocity is
    // brought into the same space before WriteQuads subtracts one from the other.
    if (!d.worldSpace && t != nullptr)
        d.cameraVelocity = t->InverseTransformDirection(view.velocity);
    d.cameraRotation = view.rotation;
    const float limit = view.viewWidth * m_MaxParticleSize;
    if (view.orthographic)
    {
        d.sizeSlope = 0.0f;
        d.sizeOffset = limit;
    }
    else
    {
        // The size cap is a share of the view width, which grows with distance in a perspective
        // view. View-space z is negative ahead of the camera, hence the minus sign. A near width
        // of 2, a maximum of 0.25 and a near clip of 0.5 give a slope of -1, so at z = -10 a
        // particle may be 10 units wide. An orthographic view has the same width at every depth
        // and uses the fixed offset instead.
        d.sizeSlope = view.nearClip > 0.0f ? -limit / view.nearClip : 0.0f;
        d.sizeOffset = 0.0f;
    }
    d.cameraVelocityScale = m_CameraVelocityScale;
    d.velocityScale = m_VelocityScale;
    d.lengthScale = m_LengthScale;
    d.renderMode = m_StretchParticles;
    const float frames = float(m_UVFrameCount) * m_UVAnimation.cycles;
    // The range test keeps the conversion to int defined for huge or NaN products. Eight frames at
    // 2.5 cycles give 20 frame steps over a particle's life.
    d.framesPerLife = frames > 0.0f && frames < 2147483647.0f ? int32_t(frames) : 0;
    d.particleCount = 0;
    d.particles = nullptr;
    if (emitter != nullptr && !emitter->GetParticles().empty())
    {
        const size_t n = emitter->GetParticles().size();
        // The node gets its own copy, so the emitter may change its list before the node is drawn.
        // If the allocation fails the count stays 0 and DrawNode skips the node. ReleaseNodeData
        // must free this block under the same label.
        d.particles = static_cast<EmitterParticle*>(AllocateAligned(
            n * sizeof(EmitterParticle), 16, kMemTempJobAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (d.particles != nullptr)
        {
            std::memcpy(d.particles, emitter->GetParticles().data(), n * sizeof(EmitterParticle));
            d.particleCount = int32_t(n);
        }
    }
    d.uvFrameCount = 0;
    d.uvFrames = nullptr;
}

int ParticleRenderer::PrepareRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    ParticleEmitter* emitter = GetEmitter();
    // Tested before the node is flattened, so that leaving here has no node references to give
    // back.
    if (emitter == nullptr || emitter->GetParticles().empty() || request.materialBuffer == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    if (index < 0)
        return index;
    RenderNode& node = nodes[index];
    PagedBuffer& pages = *request.materialBuffer;
    // One block holds the render data and, right behind it, the texture frames. If the current
    // page has no room, a new page of at least this size is added and the reservation is tried
    // once more.
    const size_t bytes = sizeof(ParticleRenderData) + sizeof(UVFrame) * size_t(m_UVFrameCount);
    void* p = pages.Reserve(bytes);
    if (p == nullptr && pages.AllocatePage(std::max<size_t>(bytes, PagedBuffer::kFirstPageSize)))
        p = pages.Reserve(bytes);
    if (p == nullptr)
    {
        // The node has been filled by now and holds references, which have to be released because
        // the caller gets -1 and no node.
        ReleaseRenderNodeReferences(node);
        return -1;
    }
    ParticleRenderData* d = new (p) ParticleRenderData;
    // Uses the view last stored by PrepareOlderParticleRenderers, so that step has to run for this
    // camera first. The frame fields are left empty by this call and are set below, once the place
    // of the copied table is known.
    FillRenderData(*d, m_PreparedView);
    if (m_UVFrameCount > 0)
    {
        UVFrame* frames = reinterpret_cast<UVFrame*>(d + 1);
        std::memcpy(frames, m_UVFrames, sizeof(UVFrame) * size_t(m_UVFrameCount));
        d->uvFrames = frames;
        d->uvFrameCount = m_UVFrameCount;
    }
    node.typeRecord = d;
    node.drawFunction = &ParticleRenderer::DrawNode;
    node.batchDrawFunction = nullptr;
    node.cleanupFunction = &ParticleRenderer::ReleaseNodeData;
    return index;
}

// Frees the particle copy but not the ParticleRenderData, which lies in the page buffer. Clearing
// the pointer and the count makes a second call find nothing to free and a late draw find nothing
// to draw.
void ParticleRenderer::ReleaseNodeData(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int(nodeIndex));
    if (ParticleRenderData* d = static_cast<ParticleRenderData*>(node.typeRecord))
    {
        if (d->particles != nullptr)
            FreeWithLabel(d->particles, kMemTempJobAlloc);
        d->particles = nullptr;
        d->particleCount = 0;
    }
}

void ParticleRenderer::DrawNode(const RenderNode& node, const ChannelAssigns& channels, int)
{
    const ParticleRenderData* d = static_cast<const ParticleRenderData*>(node.typeRecord);
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (d == nullptr || device == nullptr || d->particleCount <= 0 || d->particles == nullptr)
        return;
    // Four vertices per particle and no indices, since the chunk is drawn as quads. WriteQuads
    // fills exactly this many when the count is positive.
    const uint32_t vertices = 4u * uint32_t(d->particleCount);
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(kStride, vertices, 0, kPrimitiveQuads, chunk) || chunk.vertices == nullptr)
        return;
    const uint32_t written = WriteQuads(*d, static_cast<OlderParticleVertex*>(chunk.vertices));
    vbo.ReleaseChunk(chunk, written, 0);
    // WriteQuads has already applied the emitter matrix, so any other world matrix would move the
    // particles twice.
    device->SetWorldMatrix(Matrix4x4f::identity);
    if (node.customProperties != nullptr)
        device->SetShaderPropertiesShared(*node.customProperties);
    MeshVertexFormat* format = QuadVertexFormat();
    vbo.DrawChunk(chunk, kChannelMask,
                  format != nullptr ? format->GetVertexDeclaration(channels.channelMask, nullptr) : nullptr, nullptr,
                  0);
}

// ---- quads ----

namespace
{
Vector3f Column3(const Matrix4x4f& m, int c)
{
    return m.GetAxis(c);
}

// View-space z of a world point, negative ahead of the camera; the sign matches sizeSlope in
// FillRenderData.
float Depth(const Matrix4x4f& v, const Vector3f& q)
{
    return v.Get(2, 0) * q.x + v.Get(2, 1) * q.y + v.Get(2, 2) * q.z + v.Get(2, 3);
}

// Each component moved away from 0 to at least 0.01, keeping its sign.
float AwayFromZero(float x)
{
    return x < 0.0f ? std::fmin(x, -0.01f) : std::fmax(x, 0.01f);
}
} // namespace

// Writes the corners of each particle's quad in world space and returns the number of vertices, 0
// for no particles. Axes that don't depend on the particle are worked out first, then the loop
// picks the corners by render mode. The out buffer must hold four vertices per particle.
uint32_t ParticleRenderer::WriteQuads(const ParticleRenderData& data, OlderParticleVertex* out)
{
    using namespace OlderParticleRenderMode;
    const int count = data.particleCount;
    if (count <= 0 || data.particles == nullptr)
        return 0;
    const Matrix4x4f M = data.worldSpace ? Matrix4x4f::identity : data.emitterMatrix;
    const Matrix4x4f& V = data.viewMatrix;
    // C leads from view space back to the world, and its first three columns are the camera's axes
    // there. A view matrix without an inverse falls back to the identity.
    Matrix4x4f C;
    if (!InvertMatrix4x4Full(V, C))
        C = Matrix4x4f::identity;
    const Vector3f X = Column3(C, 0), Y = Column3(C, 1), Z = Column3(C, 2);
    int mode = data.renderMode;

    // The in-plane axes of the two flat modes: the emitter's X and Z axes for FlatXZ, and for
    // UprightY the emitter's Y axis with a width axis at right angles to it. If the cross product
    // nearly vanishes, the width axis is zero and the quads have no area.
    Vector3f a(0, 0, 0), b(0, 0, 0);
    if (mode == FlatXZ)
    {
        a = Column3(M, 0);
        b = Column3(M, 2);
    }
    else if (mode == UprightY)
    {
        const Vector3f u = Column3(M, 1);
        const Vector3f f = M.MultiplyVector3(RotateVectorByQuat(data.cameraRotation, Vector3f(0, 0, 1)));
        const Vector3f uf = Cross(u, f);
        const float length = Magnitude(uf);
        a = length > 1e-5f ? uf / length : Vector3f(0, 0, 0);
        b = u;
    }
    // Takes a particle position straight to view space, whichever space it is simulated in.
    Matrix4x4f P = V;
    if (!data.worldSpace)
        MultiplyMatrices4x4(V, M, P);

    // Sorted: drawn from a copy in ascending key order, then as Facing.
    const EmitterParticle* particles = data.particles;
    EmitterParticle* sorted = nullptr;
    if (mode == SortedFacing)
    {
        const Vector3f axis(P.Get(0, 2), P.Get(1, 2), P.Get(2, 2));
        SortKey* keys = static_cast<SortKey*>(AllocateAligned(sizeof(SortKey) * size_t(count), 16, kMemTempAlloc,
                                                              kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        sorted =
            static_cast<EmitterParticle*>(AllocateAligned(sizeof(EmitterParticle) * size_t(count), 16, kMemTempAlloc,
                                                          kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        // When either allocation fails, the particles are drawn unsorted instead of being dropped.
        // Sorting small key and index pairs moves less memory than sorting whole particles, which
        // are copied once at the end.
        if (keys != nullptr && sorted != nullptr)
        {
            for (int i = 0; i < count; ++i)
                keys[i] = SortKey{Dot(particles[i].position, axis), i};
            std::sort(keys, keys + count, [](const SortKey& l, const SortKey& r) { return l.key < r.key; });
            for (int i = 0; i < count; ++i)
                sorted[i] = particles[keys[i].index];
            particles = sorted;
        }
        if (keys != nullptr)
            FreeWithLabel(keys, kMemTempAlloc);
        mode = Facing;
    }

    OlderParticleVertex* v = out;
    for (int i = 0; i < count; ++i, v += 4)
    {
        const EmitterParticle& p = particles[i];
        // UprightY shares the FlatXZ corners, because the two modes differ only in the axes a and
        // b chosen above.
        int m = mode == SortedFacing ? Facing : (mode == UprightY ? FlatXZ : mode);
        const Vector3f w = M.MultiplyPoint3(p.position);
        const float s = p.size;
        // Caps the size for the depth z, then halves it, as corners are measured from the centre.
        // With offset 0 and slope -0.05, a particle of size 2 at z = -10 is capped at 0.5 and
        // yields 0.25.
        auto half = [&](float z) { return std::fmin(data.sizeOffset + data.sizeSlope * z, s) * 0.5f; };
        Vector3f K[4];
        const float theta = p.rotation;
        if (m == Facing)
        {
            const float h = half(Depth(V, w));
            Vector3f R = X * h, U = Y * h;
            if (theta != 0.0f)
            {
                // Turns both axes by the same angle, so the quad stays square. At 90 degrees R
                // becomes -Y and U becomes X, a clockwise turn as the camera sees it.
                const float c = std::cos(theta), sn = std::sin(theta);
                R = (X * c - Y * sn) * h;
                U = (X * sn + Y * c) * h;
            }
            // Corners go top left, top right, bottom right, bottom left. The uv table below has
            // the same order, so changing one means changing the other.
            K[0] = w - R + U;
            K[1] = w + R + U;
            K[2] = w + R - U;
            K[3] = w - R - U;
        }
        else if (m == FlatXZ)
        {
            Vector3f A, B;
            if (theta != 0.0f)
            {
                const float h = half(Depth(V, w));
                const float c = std::cos(theta), sn = std::sin(theta);
                A = (a * c - b * sn) * h;
                B = (a * sn + b * c) * h;
            }
            else
            {
                // An unrotated flat quad takes its cap at a z lowered by 0.707 of its size, which
                // allows a larger quad in perspective; a rotated one uses the depth of its centre.
                const float h = half(Depth(V, w) - 0.70710677f * s);
                A = a * h;
                B = b * h;
            }
            K[0] = w - A + B;
            K[1] = w + A + B;
            K[2] = w + A - B;
            K[3] = w - A - B;
        }
        else if (m == ScreenStretched || m == VelocityStretched)
        {
            const Vector3f g = p.velocity - data.cameraVelocityScale * data.cameraVelocity;
            const float g2 = SqrMagnitude(g);
            // Multiplied by g, this gives a stretch of speed * velocityScale + size * lengthScale.
            // Speed 4, size 1, velocity scale 0.1 and length scale 2 give k = 0.1 + 0.5 = 0.6 and
            // a length of 2.4. Near rest k is 0, which avoids the division and puts both ends at
            // one point.
            const float k = g2 > 1e-5f ? data.velocityScale + data.lengthScale * s / std::sqrt(g2) : 0.0f;
            const Vector3f H = P.MultiplyPoint3(p.position);
            Vector3f n(0, 0, 0), T;
            if (m == ScreenStretched)
            {
                T = P.MultiplyPoint3(p.position + g * k);
                const float h = half(T.z);
                float dx = T.x - H.x, dy = T.y - H.y;
                // If both ends fall on the same screen point there is no direction to build the
                // width on, so the x axis stands in and the width runs along y. Otherwise the
                // width is the screen direction turned by 90 degrees: (3, 4) gives (-4, 3) * h /
                // 5.
                if (dx * dx + dy * dy < 1e-5f)
                {
                    dx = 1.0f;
                    dy = 0.0f;
                }
                const float length = std::sqrt(dx * dx + dy * dy);
                n = Vector3f(-dy, dx, 0) * (h / length);
            }
            else
            {
                T = P.MultiplyPoint3(p.position - g * k);
                const float h = half(T.z);
                // H1 approximates the line from the camera to the particle. Its cross product with
                // the stretch is perpendicular to both, which turns the flat side of the quad
                // towards the viewer.
                const Vector3f H1(AwayFromZero(H.x), AwayFromZero(H.y), AwayFromZero(H.z));
                const Vector3f c = Cross(H1, H - T);
                const float length = std::sqrt(c.x * c.x + c.y * c.y);
                // At rest relative to the view: no width direction, no area.
                if (length > 0.0f && std::isfinite(length))
                    n = Vector3f(c.x, c.y, 0) * (h / length);
            }
            // The ends and the width are in view space, so C takes the corners back to the world.
            // The texture's u runs from the particle's own position at 0 to the stretched end at
            // 1.
            K[0] = C.MultiplyPoint3(H + n);
            K[1] = C.MultiplyPoint3(T + n);
            K[2] = C.MultiplyPoint3(T - n);
            K[3] = C.MultiplyPoint3(H - n);
        }
        else
        {
            // Damaged data: a mode without corners draws nothing visible.
            K[0] = K[1] = K[2] = K[3] = w;
        }
        float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        if (data.uvFrameCount > 0 && data.uvFrames != nullptr)
        {
            // Energy counts down, so age runs from 0 at birth to 1 at the end. With energy 1 of 4
            // the age is 0.75; 20 frame steps give position 15, and a table of 8 frames wraps that
            // to frame 7. A ratio of 0 / 0 is NaN, which fmin replaces by 1, giving age 0.
            const float ratio = p.energy / p.startEnergy;
            const float age = ratio < 0.0f ? 1.0f : 1.0f - std::fmin(ratio, 1.0f);
            const float framePos = float(data.framesPerLife) * age;
            // The limits keep the conversion to an unsigned integer defined, and the remainder
            // keeps the index inside the table.
            const uint32_t frame =
                (framePos > 0.0f && framePos < 4294967040.0f ? uint32_t(framePos) : 0u) % uint32_t(data.uvFrameCount);
            const UVFrame& f = data.uvFrames[frame];
            const float t[4][2] = {
                {f.u, f.v + f.height}, {f.u + f.width, f.v + f.height}, {f.u + f.width, f.v}, {f.u, f.v}};
            std::memcpy(uv, t, sizeof(uv));
        }
        for (int c = 0; c < 4; ++c)
        {
            v[c].position = K[c];
            // The camera's Z axis serves as the normal in all modes, including the flat ones whose
            // quads may face elsewhere.
            v[c].normal = Z;
            v[c].color = p.color;
            v[c].uv[0] = uv[c][0];
            v[c].uv[1] = uv[c][1];
        }
    }
    if (sorted != nullptr)
        FreeWithLabel(sorted, kMemTempAlloc);
    return uint32_t(count) * 4u;
}

// ---- cameras and registration ----

void PrepareOlderParticleRenderers(BaseRenderer** renderers, int count, void* camera, const Matrix4x4f& worldToCamera)
{
    if (camera == nullptr || count <= 0)
        return;
    Camera& cam = *static_cast<Camera*>(camera);
    OlderParticleCameraView view;
    view.worldToCamera = worldToCamera;
    view.orthographic = cam.GetOrthographic();
    view.nearClip = cam.GetNear();
    view.velocity = cam.GetVelocity();
    if (GameObject* go = cam.GetGameObjectPtr())
        if (Transform* t = go->GetTransform())
            view.rotation = t->GetRotation();
    float rect[4];
    cam.GetCameraTargetRect(rect);
    // Measures the view's width in world units on the near plane, between the two ends of one
    // horizontal edge of the target rectangle. FillRenderData scales this width by
    // m_MaxParticleSize to get the size cap.
    const Vector3f left = cam.ScreenToWorldPoint(Vector3f(rect[0], rect[1], view.nearClip));
    const Vector3f right = cam.ScreenToWorldPoint(Vector3f(rect[0] + rect[2], rect[1], view.nearClip));
    view.viewWidth = Magnitude(right - left);
    // The list may hold null entries and other renderer types, so the type is checked before the
    // cast.
    for (int i = 0; i < count; ++i)
        if (renderers[i] != nullptr && renderers[i]->GetRendererType() == kRendererParticle)
            static_cast<ParticleRenderer*>(renderers[i])->SetPreparedView(view);
}

void RegisterOlderParticleRendererCallbacks()
{
    RegisterRendererTypeCallback(kRendererParticle, &PrepareOlderParticleRenderers);
    RegisterRenderNodeFillCallbacks(kRendererParticle, &DefaultMainThreadRenderNodeFill, nullptr, nullptr, nullptr);
}

void UnregisterOlderParticleRendererCallbacks()
{
    // Has to name the same function that was registered, here passed as an untyped pointer.
    UnregisterRendererTypeCallback(kRendererParticle, reinterpret_cast<void*>(&PrepareOlderParticleRenderers));
    UnregisterRenderNodeFillCallbacks(kRendererParticle);
}

// Hands over the two functions above as the class's initialize and cleanup callbacks, so the
// renderer type's callbacks are installed and removed along with the class.
void ParticleRenderer::RegisterClass()
{
    RegisterObjectClass<ParticleRenderer, Renderer>("ParticleRenderer", "", 26, false, false,
                                                    &RegisterOlderParticleRendererCallbacks, nullptr,
                                                    &UnregisterOlderParticleRendererCallbacks);
}
