/*
 * Checks how legacy particles become quads and when their renderer takes part in the scene.
 * Geometry tests fill a ParticleRenderData by hand, or let the renderer fill it from an emitter
 * and a camera view, then pass it to WriteQuads and read four vertices per particle. Other tests
 * cover the texture sheet, corrected settings, version 1 data, visibility and bounds. On the
 * drawing path a render node takes its own copy of the particles, so the order is to prepare the
 * node, draw it and then run its cleanup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/ParticleSystem/Legacy/OlderParticleTestWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"

namespace
{
class OlderRendererTest : public OlderParticleTest
{
protected:
    // World-space data with an identity view over the given particles.
    static ParticleRenderData Data(std::vector<EmitterParticle>& particles, int mode = OlderParticleRenderMode::Facing)
    {
        ParticleRenderData d;
        d.renderMode = mode;
        // A limit far above the sizes used here, so quads keep their own size unless a test
        // supplies a real limit.
        d.sizeOffset = 1000.0f;
        // Points into the caller's vector, which must stay alive and keep its size while the data
        // is in use.
        d.particles = particles.data();
        d.particleCount = int32_t(particles.size());
        return d;
    }
    // WriteQuads gets a bare pointer without a length, so the buffer must hold four vertices per
    // particle beforehand. The returned count is checked for all modes, which means that even a
    // mode that shows nothing has to account for its vertices.
    static std::vector<OlderParticleVertex> Quads(const ParticleRenderData& d)
    {
        std::vector<OlderParticleVertex> v(size_t(d.particleCount) * 4);
        EXPECT_EQ(ParticleRenderer::WriteQuads(d, v.data()), uint32_t(v.size()));
        return v;
    }
    // Splits the quad along the diagonal from corner 0 to corner 2 and adds both triangle areas. A
    // 2 x 2 quad gives 2 + 2 = 4, and a quad collapsed to a line gives 0.
    static float Area(const OlderParticleVertex* q)
    {
        return Magnitude(Cross(q[1].position - q[0].position, q[2].position - q[0].position)) * 0.5f +
               Magnitude(Cross(q[2].position - q[0].position, q[3].position - q[0].position)) * 0.5f;
    }
};
} // namespace

TEST_F(OlderRendererTest, SheetFramesRunLeftToRightFromTheTopAndFollowTheAge)
{
    ParticleRenderer* r = NewTestObject<ParticleRenderer>();
    r->m_UVAnimation.xTile = 2;
    r->m_UVAnimation.yTile = 2;
    r->BuildUVFrames();
    ASSERT_EQ(r->GetUVFrameCount(), 4);
    // Frame i sits in column i % 2 and row i / 2 from the top. Since v grows upward, the top row
    // starts at v = 0.5 and the bottom row at 0.
    const float expected[4][2] = {{0, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0.5f, 0}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(r->GetUVFrames()[i].u, expected[i][0]);
        EXPECT_FLOAT_EQ(r->GetUVFrames()[i].v, expected[i][1]);
        EXPECT_FLOAT_EQ(r->GetUVFrames()[i].width, 0.5f);
        EXPECT_FLOAT_EQ(r->GetUVFrames()[i].height, 0.5f);
    }
    // The frame follows the used share of a life of 4. Energy 0.5 gives 3.5 / 4 = 0.875, and 0.875
    // x 4 = 3.5 picks frame 3. With 8 frames per life the sheet runs twice: 0.875 x 8 = 7 wraps to
    // 3, and energy 2.8 gives 0.3 x 8 = 2.4, frame 2. Energies below zero or above the starting
    // value must give frame 0 and not an index outside the table.
    struct Case
    {
        int framesPerLife;
        float energy;
        int frame;
    } cases[] = {{4, 3.9f, 0}, {4, 0.5f, 3}, {8, 0.5f, 3}, {8, 2.8f, 2}, {4, -1.0f, 0}, {4, 5.0f, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.framesPerLife << " frames, energy " << c.energy);
        std::vector<EmitterParticle> p = {Particle(Vector3f(0, 0, -5), Vector3f(0, 0, 0), 4.0f)};
        p[0].energy = c.energy;
        ParticleRenderData d = Data(p);
        d.uvFrames = r->GetUVFrames();
        d.uvFrameCount = 4;
        d.framesPerLife = c.framesPerLife;
        const std::vector<OlderParticleVertex> v = Quads(d);
        const UVFrame& f = r->GetUVFrames()[c.frame];
        // Corner 3 carries the lower left of the frame and corner 1 the upper right, so these two
        // fix the whole rectangle.
        EXPECT_FLOAT_EQ(v[3].uv[0], f.u);
        EXPECT_FLOAT_EQ(v[3].uv[1], f.v);
        EXPECT_FLOAT_EQ(v[1].uv[0], f.u + 0.5f);
        EXPECT_FLOAT_EQ(v[1].uv[1], f.v + 0.5f);
    }
}

TEST_F(OlderRendererTest, LoadedTilesAreCheckedAndASingleTileUsesTheWholeTexture)
{
    ParticleRenderer* r = NewTestObject<ParticleRenderer>();
    r->m_UVAnimation.xTile = 0;
    r->m_UVAnimation.yTile = -3;
    r->m_UVAnimation.cycles = -1;
    r->m_MaxParticleSize = -2;
    // Raises the tile counts to at least 1 and the cycles and size limit to at least 0. A tile
    // count of 0 would leave the frame width, one over the count, undefined.
    r->CheckConsistency();
    EXPECT_EQ(r->m_UVAnimation.xTile, 1);
    EXPECT_EQ(r->m_UVAnimation.yTile, 1);
    EXPECT_EQ(r->m_UVAnimation.cycles, 0.0f);
    EXPECT_EQ(r->m_MaxParticleSize, 0.0f);
    r->BuildUVFrames();
    // A single tile gives a count of 0 and not 1: there is no table, and the quad uses the full
    // texture range.
    EXPECT_EQ(r->GetUVFrameCount(), 0);
    std::vector<EmitterParticle> p = {Particle(Vector3f(0, 0, -5), Vector3f(0, 0, 0), 1.0f)};
    const std::vector<OlderParticleVertex> v = Quads(Data(p));
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_EQ(v[size_t(c)].uv[0], uv[c][0]);
        EXPECT_EQ(v[size_t(c)].uv[1], uv[c][1]);
        // With the identity view the camera looks along negative z, so this normal points back at
        // it.
        EXPECT_EQ(v[size_t(c)].normal, Vector3f(0, 0, 1));
    }

    ParticleRenderer* saved = NewTestObject<ParticleRenderer>();
    // The copy is compared with the number 5 below, which pins the stored value of this mode.
    // Renumbering the modes would change what saved data means.
    saved->m_StretchParticles = OlderParticleRenderMode::UprightY;
    saved->m_UVAnimation.xTile = 3;
    saved->m_UVAnimation.cycles = 2.5f;
    ExpectObjectRoundTrips<ParticleRenderer>(*saved,
                                             [](ParticleRenderer& copy, RoundTripReader)
                                             {
                                                 EXPECT_EQ(copy.m_StretchParticles, 5);
                                                 EXPECT_EQ(copy.m_UVAnimation.xTile, 3);
                                                 EXPECT_FLOAT_EQ(copy.m_UVAnimation.cycles, 2.5f);
                                             });
}

namespace
{
// Version 1 had a single frame count instead of the sheet.
struct StoredRenderer
{
    // Has no sheet fields, so loading must work out the tiles from the frame count.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        int32_t mode = 3, frames = 4;
        t.Transfer(mode, "m_StretchParticles");
        t.Transfer(frames, "m_AnimatedTextureCount");
    }
};
} // namespace

// Four frames load as four columns in a single row, from which BuildUVFrames makes four entries
// again.
TEST_F(OlderRendererTest, VersionOneFrameCountBecomesTheColumns)
{
    StoredRenderer old;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "ParticleRenderer");
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, "ParticleRenderer", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    ParticleRenderer* r = NewTestObject<ParticleRenderer>();
    r->VirtualRedirectTransfer(transfer);
    EXPECT_EQ(r->m_StretchParticles, 3);
    EXPECT_EQ(r->m_UVAnimation.xTile, 4);
    EXPECT_EQ(r->m_UVAnimation.yTile, 1);
    r->BuildUVFrames();
    EXPECT_EQ(r->GetUVFrameCount(), 4);
}

// The size limit is the slope times the view-space z, which is negative in front of the camera. A
// quarter of the width 2 at near distance 1 gives the slope -0.5, and -0.5 x -10 allows a size of
// 5.
TEST_F(OlderRendererTest, PerspectiveSizeLimitCapsAQuarterOfTheViewWidth)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    ParticleRenderer* r = Add<ParticleRenderer>(*e);
    e->GetParticles().push_back(Particle(Vector3f(0, 0, -10), Vector3f(0, 0, 0), 1.0f, 100.0f));
    e->GetParticles().push_back(Particle(Vector3f(0, 0, -10), Vector3f(0, 0, 0), 1.0f, 1.0f));
    OlderParticleCameraView view;
    view.nearClip = 1.0f;
    view.viewWidth = 2.0f;
    ParticleRenderData d;
    r->FillRenderData(d, view);
    ASSERT_EQ(d.particleCount, 2);
    EXPECT_FLOAT_EQ(d.sizeSlope, -0.5f);
    const std::vector<OlderParticleVertex> v = Quads(d);
    // At depth 10 the view is 20 wide: the big one is cut to 5, the small
    // one keeps its size.
    EXPECT_FLOAT_EQ(Magnitude(v[1].position - v[0].position), 5.0f);
    EXPECT_FLOAT_EQ(Magnitude(v[5].position - v[4].position), 1.0f);
    // The caller owns the particle copy made by FillRenderData. It must be released before the
    // next call puts another pointer in its place.
    FreeWithLabel(d.particles, kMemTempJobAlloc);

    view.orthographic = true;
    // An orthographic view is equally wide at all depths, so the slope is 0 and a quarter of the
    // width 2 becomes the constant limit 0.5.
    r->FillRenderData(d, view);
    EXPECT_EQ(d.sizeSlope, 0.0f);
    EXPECT_FLOAT_EQ(d.sizeOffset, 0.5f);
    FreeWithLabel(d.particles, kMemTempJobAlloc);
}

TEST_F(OlderRendererTest, ModesShapeTheirQuads)
{
    using namespace OlderParticleRenderMode;
    // Facing with a tiny rotation differs from the unrotated quad by it.
    std::vector<EmitterParticle> p = {Particle(Vector3f(1, 2, -5), Vector3f(0, 0, 0), 1.0f, 2.0f),
                                      Particle(Vector3f(1, 2, -5), Vector3f(0, 0, 0), 1.0f, 2.0f)};
    // Small enough to keep the shape, but not zero, so the two particles can be compared corner by
    // corner.
    p[1].rotation = 0.0001f;
    for (int mode : {Facing, FlatXZ, UprightY})
    {
        SCOPED_TRACE(mode);
        const std::vector<OlderParticleVertex> v = Quads(Data(p, mode));
        for (int c = 0; c < 4; ++c)
        {
            // A corner lies sqrt(2) from the centre and moves by angle times radius, about
            // 0.00014. If rotated and unrotated quads numbered their corners differently, the gap
            // would be 2 or more.
            EXPECT_NEAR(Magnitude(v[size_t(c)].position - v[size_t(c) + 4].position), 0.0001f * std::sqrt(2.0f), 2e-5f);
            EXPECT_NEAR(Magnitude(v[size_t(c)].position - Vector3f(1, 2, -5)), std::sqrt(2.0f), 1e-5f);
        }
        // The size is the full side length, so a size of 2 covers an area of 4.
        EXPECT_NEAR(Area(v.data()), 4.0f, 1e-4f);
    }
    // FlatXZ lies in the emitter's x-z plane.
    const std::vector<OlderParticleVertex> flat = Quads(Data(p, FlatXZ));
    for (int c = 0; c < 4; ++c)
        EXPECT_FLOAT_EQ(flat[size_t(c)].position.y, 2.0f);

    // Stretched at rest: head and tail coincide, no area; damaged modes and
    // a particle moving along the view ray draw nothing, all finite.
    std::vector<EmitterParticle> still = {Particle(Vector3f(0, 0, -5), Vector3f(0, 0, 0), 1.0f),
                                          Particle(Vector3f(0, 0, -5), Vector3f(0, 0, -3), 1.0f)};
    // The second particle moves along z only and has no sideways direction to stretch in. Dividing
    // by that zero length would produce positions that are not finite.
    for (int mode : {int(ScreenStretched), int(VelocityStretched), 6, -1})
    {
        SCOPED_TRACE(mode);
        const std::vector<OlderParticleVertex> v = Quads(Data(still, mode));
        // Measures the first quad only, the particle at rest; the loop below covers the vertices
        // of both.
        EXPECT_NEAR(Area(v.data()), 0.0f, 1e-6f);
        for (const OlderParticleVertex& x : v)
            EXPECT_TRUE(IsFinite(x.position));
    }
    // Screen-stretched along x: from the particle forward by the length.
    std::vector<EmitterParticle> moving = {Particle(Vector3f(0, 0, -5), Vector3f(2, 0, 0), 1.0f, 1.0f)};
    ParticleRenderData d = Data(moving, ScreenStretched);
    // The length is the size 1 times 3. The speed of 2 does not enter, or the quad would be 6
    // long.
    d.lengthScale = 3.0f;
    const std::vector<OlderParticleVertex> s = Quads(d);
    EXPECT_NEAR(s[1].position.x - s[0].position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(s[0].position.y - s[3].position.y), 1.0f, 1e-5f);
    d.renderMode = VelocityStretched;
    const std::vector<OlderParticleVertex> b = Quads(d);
    // Here corner 1 lies behind corner 0, so the sign is the reverse of the screen-stretched quad
    // while the length stays 3.
    EXPECT_NEAR(b[1].position.x - b[0].position.x, -3.0f, 1e-5f);
    EXPECT_GT(Area(b.data()), 0.5f);
}

TEST_F(OlderRendererTest, SortedFacingDrawsInAscendingKeyOrder)
{
    std::vector<EmitterParticle> p = {Particle(Vector3f(0, 0, 5), Vector3f(0, 0, 0), 1.0f),
                                      Particle(Vector3f(0, 0, -1), Vector3f(0, 0, 0), 2.0f),
                                      Particle(Vector3f(0, 0, 2), Vector3f(0, 0, 0), 3.0f)};
    // With the identity view the key order is that of z: -1, 2, 5. A facing quad is flat in z, so
    // its first vertex already shows which particle it came from.
    const std::vector<OlderParticleVertex> v = Quads(Data(p, OlderParticleRenderMode::SortedFacing));
    EXPECT_FLOAT_EQ(v[0].position.z, -1.0f);
    EXPECT_FLOAT_EQ(v[4].position.z, 2.0f);
    EXPECT_FLOAT_EQ(v[8].position.z, 5.0f);
    // The emitter's list is left as it was.
    EXPECT_FLOAT_EQ(p[0].position.z, 5.0f);
}

TEST_F(OlderRendererTest, VisibilityAndBoundsFollowTheEmitter)
{
    GameObject* lonely = MakeTestGameObject("NoEmitter");
    ParticleRenderer* alone = NewTestObject<ParticleRenderer>();
    lonely->AddComponentInternal(alone);
    // There is no emitter on this object, so the refresh must cope without one and leave the
    // renderer out of the scene.
    alone->RefreshVisibility();
    EXPECT_FALSE(alone->IsInScene());
    EXPECT_FALSE(alone->IsPending());
    AABB box;
    alone->GetWorldAABB(box);
    EXPECT_EQ(box.extent, Vector3f(0, 0, 0));

    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>("Emitter", Vector3f(10, 0, 0));
    ParticleRenderer* r = Add<ParticleRenderer>(*e);
    e->m_Emit = false;
    r->RefreshVisibility();
    EXPECT_FALSE(r->IsInScene());
    // The queue is null here, so the return of -1 for an emitter without particles has to come
    // before the queue is used.
    EXPECT_EQ(r->PrepareRenderNode(nullptr, RenderNodeFlattenRequest{r, 0, 0, nullptr}), -1);
    e->GetParticles().push_back(Particle(Vector3f(10, 1, 0), Vector3f(0, 0, 0), 1.0f));
    // The particle was added by hand and not by an emitter step, so the shared bounds and the
    // largest size have to be filled in by hand too.
    e->GetSharedState().GrowBounds(Vector3f(10, 1, 0));
    e->GetSharedState().GrowBounds(Vector3f(12, 1, 0));
    e->GetSharedState().grownMaxParticleSize = 1.0f;
    r->RefreshVisibility();
    EXPECT_TRUE(r->IsInScene());
    r->GetWorldAABB(box);
    EXPECT_NEAR(box.center.x, 11.0f, 1e-5f);
    // Half of the range from 10 to 12 is 1. The added 0.7071 is half the diagonal of a quad of
    // size 1, the farthest a corner can reach at any rotation.
    EXPECT_NEAR(box.extent.x, 1.0f + 0.70710677f, 1e-5f);
    r->GetLocalAABB(box);
    // Relative to the emitter at x = 10, the centre 11 becomes 1.
    EXPECT_NEAR(box.center.x, 1.0f, 1e-5f);
    e->GetParticles().resize_uninitialized(0);
    // The grown bounds are still in place, so it is the empty list that hides the renderer.
    r->RefreshVisibility();
    EXPECT_FALSE(r->IsInScene());
}

TEST_F(OlderRendererTest, NodeDrawsACopyOfTheParticlesAsQuads)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    ParticleRenderer* r = Add<ParticleRenderer>(*e);
    for (int i = 0; i < 3; ++i)
        e->GetParticles().push_back(Particle(Vector3f(float(i), 0, -5), Vector3f(0, 0, 0), 1.0f));
    RenderNodeQueue queue;
    const int index = WriteNode(*r, queue);
    ASSERT_GE(index, 0);
    RenderNode& node = queue.GetNode(index);
    ASSERT_NE(node.drawFunction, nullptr);
    // The emitter moves on before the draw: the node keeps its copy.
    e->GetParticles().resize_uninitialized(0);
    ChannelAssigns channels;
    node.drawFunction(node, channels, 0);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    // Three particles with four vertices each, although the emitter's own list is empty by now.
    EXPECT_EQ(Recorder().draws[0].vertexCount, 12u);
    EXPECT_EQ(Recorder().draws[0].stride, 36u);
    EXPECT_EQ(Recorder().draws[0].topology, int(kPrimitiveQuads));
    ASSERT_NE(node.cleanupFunction, nullptr);
    node.cleanupFunction(queue, uint32_t(index));
    // Cleared after the manual call so that the queue has no cleanup left to run a second time for
    // this node.
    node.cleanupFunction = nullptr;
}

TEST_F(OlderRendererTest, QuadsFaceATurnedCameraAndFollowALocalEmitter)
{
    // The camera turned a quarter about y: its right axis is world −z.
    Matrix4x4f cameraToWorld;
    // Equal y and w parts of 0.7071 are a turn of 90 degrees, which also carries the camera's z
    // axis onto world +x.
    cameraToWorld.SetTR(Vector3f(0, 0, 0), Quaternionf(0, 0.70710677f, 0, 0.70710677f));
    Matrix4x4f worldToCamera;
    ASSERT_TRUE(InvertMatrix4x4Full(cameraToWorld, worldToCamera));
    std::vector<EmitterParticle> p = {Particle(Vector3f(1, 0, 0), Vector3f(0, 0, 0), 1.0f, 2.0f)};
    ParticleRenderData d = Data(p);
    d.viewMatrix = worldToCamera;
    // The particle position is now relative to the emitter, so x = 1 moved by the emitter matrix
    // lands at 6.
    d.worldSpace = 0;
    d.emitterMatrix.SetTranslate(Vector3f(5, 0, 0));
    const std::vector<OlderParticleVertex> v = Quads(d);
    // The midpoint of two opposite corners is the centre of the quad, whichever way it is turned.
    const Vector3f centre = (v[0].position + v[2].position) * 0.5f;
    EXPECT_NEAR(Magnitude(centre - Vector3f(6, 0, 0)), 0.0f, 1e-5f);
    const Vector3f back = cameraToWorld.GetAxisZ();
    for (int c = 0; c < 4; ++c)
    {
        // No corner is offset along the camera's z axis, so the quad is parallel to the view
        // plane. An unturned quad would reach 1 unit along that axis, as its size is 2.
        EXPECT_NEAR(Dot(v[size_t(c)].position - centre, back), 0.0f, 1e-5f);
        EXPECT_NEAR(Dot(v[size_t(c)].normal, back), 1.0f, 1e-5f);
    }
    // K1 − K0 runs along the camera's right axis.
    EXPECT_NEAR(Dot(Normalize(v[1].position - v[0].position), cameraToWorld.GetAxisX()), 1.0f, 1e-5f);
}
