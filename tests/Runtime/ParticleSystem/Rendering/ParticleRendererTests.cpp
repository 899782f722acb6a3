/*
 * Checks particle renderers from their settings to the recorded draw calls, without a real
 * graphics device. Most tests build a renderer with hand-filled particles, pass it to
 * PrepareParticleRenderers with a fixed view, write a render node and call the node's draw
 * function. What reaches the recorder is then compared with counts, offsets and positions worked
 * out by hand. Preparation has to come before the draw, since it fills the geometry and the chunk
 * tables that the draw reads. Other tests look at loading old data, at clamping of settings and at
 * the choice of vertex format.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleTrails.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"
#include "tests/support/LogCapture.h"

namespace
{
// Adds the particle classes and the mesh vertex format manager to the shared graphics world. The
// manager is created after the world is up and cleaned up after the world has gone down.
class ParticleRendererTest : public GraphicsTestWorld
{
protected:
    void RegisterClasses() override
    {
        ParticleSystem::RegisterClass();
        RegisterParticleSystemRendererClass();
    }
    void SetUp() override
    {
        GraphicsTestWorld::SetUp();
        InitializeMeshVertexFormatManager();
    }
    void TearDown() override
    {
        GraphicsTestWorld::TearDown();
        CleanupMeshVertexFormatManager();
    }

    // A renderer on its own object, with a system holding n particles
    // spread along x in front of the view, unless n < 0 (no system).
    ParticleSystemRenderer* Effect(int n, const char* name = "Effect")
    {
        // With n = 0 the object still gets a system, just an empty one; a negative n leaves the
        // system out altogether.
        GameObject* go = MakeTestGameObject(name);
        if (n >= 0)
        {
            ParticleSystem* system = NewTestObject<ParticleSystem>();
            go->AddComponentInternal(system);
            system->GetMainSettings().moveWithTransform = 1;
            ParticleArrays& p = system->GetParticles();
            // The store gets room for four particles more than are live; resize then sets the live
            // count that the tests compare with.
            p.reserve(size_t(n) + 4);
            p.resize(size_t(n));
            for (int i = 0; i < n; ++i)
            {
                // x runs from 0 to 0.99 and starts again after 100 particles, so particle 250 sits
                // at 0.5. Large systems thus stay in the same narrow strip.
                p.position[0][i] = float(i % 100) * 0.01f;
                p.position[1][i] = 0.0f;
                p.position[2][i] = 5.0f;
                for (int a = 0; a < 3; ++a)
                    p.velocity[a][i] = p.animatedVelocity[a][i] = 0.0f;
                p.rotation[2][i] = 0.0f;
                p.size[0][i] = 1.0f;
                p.color[i] = 0xFF00FF00u;
                // The seed is the particle's index, which keeps anything derived from it the same
                // from run to run.
                p.randomSeed[i] = uint32_t(i);
                p.agePercent[i] = 10.0f;
                p.inverseStartLifetime[i] = 1.0f;
            }
        }
        ParticleSystemRenderer* r = NewTestObject<ParticleSystemRenderer>();
        go->AddComponentInternal(r);
        return r;
    }

    // Gives the camera matrix a z scale of -1, so particles at world z = 5 land at -5 in camera
    // space, in front of a camera that looks down its negative z axis.
    static ParticleCameraView View()
    {
        ParticleCameraView v;
        v.worldToCamera.Get(2, 2) = -1.0f;
        return v;
    }

    // Builds a single triangle with optional normals and uv sets. Each submesh gets the same three
    // indices, so a higher submesh count changes the mesh's structure but not its shape.
    static Mesh* MakeMesh(bool normals, int uvSets, int submeshes = 1)
    {
        Mesh* m = NewTestObject<Mesh>();
        const Vector3f v[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        m->SetVertices(v, 3);
        if (normals)
        {
            const Vector3f n[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
            m->SetNormals(n, 3);
        }
        const float uv[6] = {0, 0, 1, 0, 0, 1};
        for (int k = 0; k < uvSets; ++k)
            m->SetUv(k, uv, 2, 3);
        m->SetSubMeshCount(submeshes, false);
        m->RecalculateBounds();
        const uint16_t tri[3] = {0, 1, 2};
        for (int s = 0; s < submeshes; ++s)
            m->SetIndicesFromUInt16(tri, 3, s, kMeshTopologyTriangles, false);
        return m;
    }

    // A box-like mesh of 24 vertices and 12 triangles.
    static Mesh* MakeMesh24()
    {
        Mesh* m = NewTestObject<Mesh>();
        Vector3f v[24];
        // Six layers of four corners: x and y step through 0 and 1, and z grows by 0.1 per layer.
        // Vertex 23 is therefore (1, 1, 0.5).
        for (int i = 0; i < 24; ++i)
            v[i] = Vector3f(float(i % 2), float((i / 2) % 2), float(i / 4) * 0.1f);
        m->SetVertices(v, 24);
        uint16_t tri[36];
        // Triangle t starts at vertex 2t and the modulo wraps the end: triangle 11 uses 22, 23 and
        // 0. Vertex 23 is thus the highest index used and vertex 0 the first, which the chunk
        // tests rely on.
        for (int t = 0; t < 12; ++t)
            for (int k = 0; k < 3; ++k)
                tri[3 * t + k] = uint16_t((2 * t + k) % 24);
        m->SetSubMeshCount(1, false);
        m->SetIndicesFromUInt16(tri, 36, 0, kMeshTopologyTriangles, false);
        m->RecalculateBounds();
        return m;
    }

    // The mesh is handed over by instance ID, and the particles are the same ones Effect lays out.
    ParticleSystemRenderer* MeshEffect(int n, Mesh* mesh)
    {
        ParticleSystemRenderer* r = Effect(n, "Meshes");
        r->GetSettings().m_RenderMode = kParticleRenderMesh;
        r->SetMesh(0, mesh->GetInstanceID());
        return r;
    }

    // Draws the renderer's node for slot 0.
    void DrawNode(ParticleSystemRenderer& r)
    {
        RenderNodeQueue queue;
        // Expects the renderer to be prepared already; this writes the node and draws it but
        // prepares nothing. The queue is local, so the node lives just long enough for the one
        // draw.
        const int index = WriteNode(r, queue);
        ASSERT_GE(index, 0);
        ChannelAssigns channels;
        channels.channelMask = 0xF;
        queue.GetNode(index).drawFunction(queue.GetNode(index), channels, 0);
    }
};
} // namespace

TEST_F(ParticleRendererTest, OldDataWithOtherStreamsUsesCustomStreams)
{
    // 27 is the mask for which custom streams are expected to stay off; 31 stands for data that
    // asked for something else.
    const int32_t masks[] = {27, 31};
    for (int32_t mask : masks)
    {
        ParticleSystemRenderer* source = NewTestObject<ParticleSystemRenderer>();
        source->GetSettings().m_VertexStreamMask = mask;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(*source, bytes, 0);
        TypeTree tree;
        BuildTypeTree(*source, tree, 0);
        // Lowering the root's version makes the freshly written bytes count as old data, so the
        // read goes through the upgrade step that derives the custom stream flag from the mask.
        tree.NodeAt(0).version = 1;
        ParticleSystemRenderer* loaded = NewTestObject<ParticleSystemRenderer>();
        MemoryCacheReader reader(bytes);
        ConvertingReadTransfer transfer(reader, 0, bytes.size(), tree.Root(), 0);
        loaded->VirtualRedirectTransfer(transfer);
        EXPECT_EQ(loaded->GetSettings().m_VertexStreamMask, mask);
        EXPECT_EQ(loaded->GetSettings().m_UseCustomVertexStreams, mask != 27) << mask;
    }
}

TEST_F(ParticleRendererTest, ConsistencyClampsSizesAndNormalBlend)
{
    struct Case
    {
        float minSize, maxSize, normal;
        float wantMin, wantMax, wantNormal;
    };
    // Row one lifts a negative minimum to 0. Row two raises the maximum 0.2 to the minimum 0.7, so
    // the minimum wins when the two cross, and cuts the normal blend from 3 to 1. Row three turns
    // a NaN minimum into 0 and a blend of -1 into 0.
    const Case cases[] = {
        {-1.0f, 0.2f, 1.0f, 0.0f, 0.2f, 1.0f},
        {0.7f, 0.2f, 3.0f, 0.7f, 0.7f, 1.0f},
        {NAN, 0.5f, -1.0f, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ParticleSystemRenderer* r = NewTestObject<ParticleSystemRenderer>();
        ParticleRendererSettings& s = r->GetSettings();
        s.m_MinParticleSize = c.minSize;
        s.m_MaxParticleSize = c.maxSize;
        s.m_NormalDirection = c.normal;
        r->CheckConsistency();
        EXPECT_EQ(s.m_MinParticleSize, c.wantMin);
        EXPECT_EQ(s.m_MaxParticleSize, c.wantMax);
        EXPECT_EQ(s.m_NormalDirection, c.wantNormal);
    }
}

TEST_F(ParticleRendererTest, VertexFormatFollowsStreamsAndTheFirstMesh)
{
    ParticleSystemRenderer* r = NewTestObject<ParticleSystemRenderer>();
    ParticleRendererSettings& s = r->GetSettings();
    s.m_UseCustomVertexStreams = true;
    s.m_VertexStreamMask = 27;
    r->EnsureVertexFormat();
    EXPECT_EQ(s.vertexStride, 36u);
    EXPECT_EQ(s.uvChannelCount, 1u);
    ASSERT_NE(r->vertexFormat, nullptr);
    s.m_VertexStreamMask = kParticleStreamsAll;
    // The format has to be asked for again after each change of the settings; the stride and
    // channel count are results stored by this call.
    r->EnsureVertexFormat();
    EXPECT_EQ(s.vertexStride, 176u);
    EXPECT_EQ(s.uvChannelCount, 2u);
    // Position is always written.
    s.m_VertexStreamMask = kParticleStreamColor;
    r->EnsureVertexFormat();
    EXPECT_EQ(s.effectiveStreamMask, uint32_t(kParticleStreamColor | kParticleStreamPosition));

    // Mesh mode without custom streams: the first usable mesh's channels.
    Mesh* twoSubmeshes = MakeMesh(true, 1, 2);
    Mesh* usable = MakeMesh(true, 2);
    s.m_UseCustomVertexStreams = false;
    s.m_RenderMode = kParticleRenderMesh;
    // The mesh in slot 0 has two submeshes and is passed over, so the one from slot 1 moves up to
    // cached place 0 and place 1 stays empty. Cached places therefore don't match the slots the
    // meshes were set in.
    r->SetMesh(0, twoSubmeshes->GetInstanceID());
    r->SetMesh(1, usable->GetInstanceID());
    r->RefreshMeshes();
    EXPECT_EQ(r->GetCachedMesh(0), usable);
    EXPECT_EQ(r->GetCachedMesh(1), nullptr);
    r->EnsureVertexFormat();
    EXPECT_EQ(s.vertexStride, 52u);
    EXPECT_EQ(s.uvChannelCount, 2u);
    EXPECT_GT(r->maxMeshExtent, 0.0f);
}

TEST_F(ParticleRendererTest, PreparationReservesPaddedQuadsAndDrawsTheLiveOnes)
{
    ParticleSystemRenderer* r = Effect(5);
    ParticleSystemRenderer* none = Effect(-1, "Empty");
    ParticleSystemRenderer* list[2] = {r, none};
    // The renderer without a system still counts as prepared, so the total is 2, but it adds no
    // billboard entry. Five particles are padded to eight quads: 8 × 4 vertices of 36 bytes make
    // 1152 bytes, and 8 × 6 indices make 48.
    const ParticlePreparationStats stats = PrepareParticleRenderers(list, 2, View());
    EXPECT_EQ(stats.prepared, 2);
    EXPECT_EQ(stats.billboardEntries, 1);
    EXPECT_EQ(stats.billboardVertices, 32u * 36u); // 8 quads of 36-byte vertices
    EXPECT_EQ(stats.sharedQuadIndices, 48u);
    EXPECT_EQ(r->preparedParticleCount, 5);
    EXPECT_EQ(none->preparedParticleCount, 0);
    // The job gave back the reference its record held on the store.
    EXPECT_EQ(r->GetParticleSystem()->GetParticles().refCount.load(), 1);
    EXPECT_TRUE(none->geometryChunk.IsEmpty());

    // The node draws the five live quads out of the chunk.
    RenderNodeQueue queue;
    const int index = WriteNode(*r, queue);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(index);
    ASSERT_NE(node.drawFunction, nullptr);
    // The upper 16 bits of the flag carry the stream mask, here 27, so nodes with different vertex
    // streams get different flags.
    EXPECT_EQ(node.batchFlag, (27u << 16) | 1u);
    ChannelAssigns channels;
    channels.channelMask = 0x1F;
    node.drawFunction(node, channels, 0);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = Recorder().draws[0];
    // The check is a lower bound of 20 vertices, four for each live particle, so it also holds if
    // padding follows them in the buffer.
    ASSERT_GE(draw.vertices.size(), 20u * 36u);
    float first[3];
    std::memcpy(first, draw.vertices.data(), 12);
    // Particle 0 is centred at x = 0 with size 1, which puts its first corner at -0.5; z stays 5
    // because the vertices are in world space.
    EXPECT_NEAR(first[0], -0.5f, 1e-4f);
    EXPECT_NEAR(first[2], 5.0f, 1e-4f);
    uint32_t colour;
    // The colour lies at byte 24 of the 36-byte vertex.
    std::memcpy(&colour, draw.vertices.data() + 24, 4);
    EXPECT_EQ(colour, 0xFF00FF00u);
    ASSERT_GE(draw.indices.size(), 6u);
    // The sixth index closes the second triangle of the first quad and has to reach that quad's
    // last vertex, number 3.
    EXPECT_EQ(draw.indices[5], 3u);

    // The slot-1 pass draws trails only: none here.
    node.drawFunction(node, channels, 1);
    EXPECT_EQ(Recorder().draws.size(), 1u);
}

TEST_F(ParticleRendererTest, EqualCamerasPrepareOnceAndAChangePreparesAgain)
{
    ParticleSystemRenderer* r = Effect(3);
    ParticleSystemRenderer* list[1] = {r};
    ParticleCameraView view = View();
    EXPECT_EQ(PrepareParticleRenderers(list, 1, view).prepared, 1);
    // The same view and the same particles again: the renderer is skipped and its first result
    // kept.
    EXPECT_EQ(PrepareParticleRenderers(list, 1, view).prepared, 0);
    // The changes pile up, so each call differs from the one before it in a single field. The
    // culling mask, the clip matrix and the camera matrix must each be enough to prepare again.
    view.cullingMask = 1;
    EXPECT_EQ(PrepareParticleRenderers(list, 1, view).prepared, 1);
    view.worldToClip.Get(0, 0) = 2.0f;
    EXPECT_EQ(PrepareParticleRenderers(list, 1, view).prepared, 1);
    view.worldToCamera.Get(0, 3) = 1.0f;
    EXPECT_EQ(PrepareParticleRenderers(list, 1, view).prepared, 1);
}

TEST_F(ParticleRendererTest, LargeSystemsShareOneIndexEntryOf16384Quads)
{
    ParticleSystemRenderer* r = Effect(20000);
    ParticleSystemRenderer* list[1] = {r};
    const ParticlePreparationStats stats = PrepareParticleRenderers(list, 1, View());
    // The shared indices stop at 16384 quads, or 98304 indices, although there are 20000
    // particles. That many quads have 65536 vertices, as many as a 16-bit index can address. The
    // particle count itself is not cut.
    EXPECT_EQ(stats.sharedQuadIndices, 98304u);
    EXPECT_EQ(r->preparedParticleCount, 20000);

    // With native quads no shared triangle indices are needed. The switch is global, so it is
    // turned off again below for the tests that follow.
    SetParticleNativeQuads(true);
    ParticleSystemRenderer* other = Effect(8, "Other");
    ParticleSystemRenderer* list2[1] = {other};
    EXPECT_EQ(PrepareParticleRenderers(list2, 1, View()).sharedQuadIndices, 0u);
    SetParticleNativeQuads(false);
}

// Both renderers hold four live particles, so the missing draws come from the render mode and from
// the unset mesh, not from an empty system. Their nodes are still written and can be drawn.
TEST_F(ParticleRendererTest, ModeNoneAndMissingMeshesDrawNothing)
{
    ParticleSystemRenderer* none = Effect(4);
    none->GetSettings().m_RenderMode = kParticleRenderNone;
    ParticleSystemRenderer* mesh = Effect(4, "Meshes");
    mesh->GetSettings().m_RenderMode = kParticleRenderMesh;
    ParticleSystemRenderer* list[2] = {none, mesh};
    const ParticlePreparationStats stats = PrepareParticleRenderers(list, 2, View());
    EXPECT_EQ(stats.billboardEntries, 0);
    RenderNodeQueue queue;
    for (ParticleSystemRenderer* r : list)
    {
        const int index = WriteNode(*r, queue);
        ASSERT_GE(index, 0);
        ChannelAssigns channels;
        queue.GetNode(index).drawFunction(queue.GetNode(index), channels, 0);
    }
    EXPECT_TRUE(Recorder().draws.empty());
}

TEST_F(ParticleRendererTest, MeshCopiesSplitIntoChunksUnder65535Vertices)
{
    Mesh* mesh = MakeMesh24();
    ParticleSystemRenderer* r = MeshEffect(3000, mesh);
    ParticleSystemRenderer* list[1] = {r};
    const ParticlePreparationStats stats = PrepareParticleRenderers(list, 1, View());
    EXPECT_EQ(stats.meshEntries, 1);
    const ParticleMeshChunks& c = r->meshChunks;
    // Each copy has 24 vertices and 36 indices. 65535 / 24 leaves room for 2730 whole copies, or
    // 65520 vertices, in the first chunk; the other 270 go to the second. The table holds running
    // ends and not sizes, hence 3000, 72000 and 108000 for chunk two.
    ASSERT_EQ(c.chunkCount, 2);
    EXPECT_EQ(c.chunkParticleEnd[0], 2730u);
    EXPECT_EQ(c.chunkVertexEnd[0], 65520u);
    EXPECT_EQ(c.chunkParticleEnd[1], 3000u);
    EXPECT_EQ(c.chunkVertexEnd[1], 72000u);
    EXPECT_EQ(c.chunkIndexEnd[1], 108000u);

    DrawNode(*r);
    ASSERT_EQ(Recorder().draws.size(), 2u); // one draw per chunk
    // The index data covers both chunks one after the other, so the second begins at 2730 × 36 =
    // 98280.
    const std::vector<uint16_t>& idx = Recorder().draws[1].indices;
    ASSERT_GE(idx.size(), 108000u);
    // The second chunk's indices start again at 0 and stay within it.
    EXPECT_EQ(idx[98280], 0u);
    uint16_t highest = 0;
    for (size_t i = 98280; i < 108000; ++i)
        highest = std::max(highest, idx[i]);
    // Chunk two has 270 copies, so its last vertex is 6479. Indices that ran on from the first
    // chunk would go past that.
    EXPECT_EQ(highest, 270u * 24u - 1u);
    highest = 0;
    for (size_t i = 0; i < 98280; ++i)
        highest = std::max(highest, idx[i]);
    EXPECT_EQ(highest, 65519u);
}

TEST_F(ParticleRendererTest, TooManyMeshVerticesWarnAndDropTheRest)
{
    LogCapture log;
    Mesh* mesh = MakeMesh24();
    ParticleSystemRenderer* r = MeshEffect(24000, mesh);
    ParticleSystemRenderer* list[1] = {r};
    PrepareParticleRenderers(list, 1, View());
    // 24000 copies of 24 vertices make 576000, while eight chunks of 65535 make the limit of
    // 524280. Copies are not split between chunks, so 8 × 65520 = 524160 vertices are kept, which
    // is 21840 particles.
    EXPECT_EQ(log.Count("Mesh particle system has too many vertices - some particles will be ignored (576000 exceeds "
                        "limit of 524280)"),
              1u);
    ASSERT_EQ(r->meshChunks.chunkCount, 8);
    EXPECT_EQ(r->meshChunks.chunkVertexEnd[7], 8u * 65520u);
    DrawNode(*r);
    EXPECT_EQ(Recorder().draws.size(), 8u);
}

TEST_F(ParticleRendererTest, MeshPivotScalesWithTheParticle)
{
    // The mesh has neither normals nor uv sets, which is why just position and colour remain in
    // the stream mask checked at the end.
    Mesh* mesh = MakeMesh(false, 0);
    ParticleSystemRenderer* r = MeshEffect(1, mesh);
    ParticleSystem* system = r->GetParticleSystem();
    system->GetMainSettings().moveWithTransform = 0;
    ParticleArrays& p = system->GetParticles();
    // The particle moves to the origin so that the first vertex shows nothing but size and pivot.
    // The size enters twice, once on the pivot and once on the whole vertex.
    p.position[0][0] = p.position[1][0] = p.position[2][0] = 0.0f;
    p.size[0][0] = 2.0f;
    r->GetSettings().m_Pivot = Vector3f(1, 0, 0);
    ParticleSystemRenderer* list[1] = {r};
    PrepareParticleRenderers(list, 1, View());
    DrawNode(*r);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    float first[3];
    std::memcpy(first, Recorder().draws[0].vertices.data(), 12);
    EXPECT_FLOAT_EQ(first[0], 4.0f); // (mesh vertex 0 + 1 × 2) × 2
    EXPECT_FLOAT_EQ(first[1], 0.0f);
    // No normals in the mesh: no normals in the stream set.
    EXPECT_EQ(r->GetSettings().effectiveStreamMask, uint32_t(kParticleStreamPosition | kParticleStreamColor));
}

TEST_F(ParticleRendererTest, SortedMeshesOfDifferentSizesStayInsideTheirChunks)
{
    // The chunk table follows the draw order the job writes in: with two
    // meshes of 24 and 3 vertices and distance sorting, every chunk's
    // indices stay below its own vertex count.
    Mesh* big = MakeMesh24();
    Mesh* small = MakeMesh(false, 0);
    ParticleSystemRenderer* r = MeshEffect(6000, big);
    r->SetMesh(1, small->GetInstanceID());
    r->GetSettings().m_SortMode = kParticleSortDistance;
    ParticleArrays& p = r->GetParticleSystem()->GetParticles();
    // 7919 shares no factor with 6000, so each of the 6000 depths from 1.00 to 60.99 occurs once,
    // in scrambled order; particle 1 lands at 20.19. Sorting then has to reorder the particles,
    // and the two mesh sizes mix differently than in storage order.
    for (size_t i = 0; i < p.count(); ++i)
        p.position[2][i] = float((i * 7919) % 6000) * 0.01f + 1.0f;
    ParticleSystemRenderer* list[1] = {r};
    PrepareParticleRenderers(list, 1, View());
    const ParticleMeshChunks c = r->meshChunks;
    ASSERT_GE(c.chunkCount, 2);
    DrawNode(*r);
    ASSERT_EQ(Recorder().draws.size(), size_t(c.chunkCount));
    const std::vector<uint16_t>& idx = Recorder().draws[0].indices;
    uint32_t vertexStart = 0, indexStart = 0;
    for (int k = 0; k < c.chunkCount; ++k)
    {
        // The table stores running ends, so a chunk's own vertex count is its end less the
        // previous one. Indices are relative to the chunk and must stay below that count.
        const uint32_t vertices = c.chunkVertexEnd[k] - vertexStart;
        EXPECT_LT(vertices, 65535u);
        for (uint32_t i = indexStart; i < c.chunkIndexEnd[k]; ++i)
            ASSERT_LT(idx[i], vertices) << "chunk " << k << " index " << i;
        vertexStart = c.chunkVertexEnd[k];
        indexStart = c.chunkIndexEnd[k];
    }
    // The last end equals the particle count, so no particle was dropped.
    EXPECT_EQ(c.chunkParticleEnd[c.chunkCount - 1], 6000u);
}

TEST_F(ParticleRendererTest, ModeNoneWithTrailsDrawsTheTrailsOnly)
{
    ParticleSystemRenderer* r = Effect(2);
    r->GetSettings().m_RenderMode = kParticleRenderNone;
    ParticleSystem* system = r->GetParticleSystem();
    TrailModule& trail = system->GetTrailModule();
    trail.enabled = true;
    ParticleArrays& p = system->GetParticles();
    p.ensureTrailHistory();
    // Just particle 0 gets history. Its own position and both points lie at z = 5, so every trail
    // vertex must have that depth too.
    p.trailHistory.Push(0, ParticleTrailPoint{1.0f, 0.0f, 5.0f, 0.0f});
    p.trailHistory.Push(0, ParticleTrailPoint{2.0f, 0.0f, 5.0f, 0.1f});
    ASSERT_EQ(CountTrailVertices(trail, p), 8u);

    ParticleSystemRenderer* list[1] = {r};
    const ParticlePreparationStats stats = PrepareParticleRenderers(list, 1, View());
    // The trail work must hand back its reference to the particle store as well, even with no
    // billboard entry.
    EXPECT_EQ(p.refCount.load(), 1);
    EXPECT_EQ(stats.billboardEntries, 0);
    EXPECT_EQ(stats.trailEntries, 1);
    EXPECT_EQ(r->trailVertexCount, 8u);

    RenderNodeQueue queue;
    const int index = WriteNode(*r, queue);
    ASSERT_GE(index, 0);
    const RenderNode& node = queue.GetNode(index);
    ChannelAssigns channels;
    channels.channelMask = 13;
    // Pass 0 would draw the particles and records nothing in this mode; pass 1 draws the trail.
    node.drawFunction(node, channels, 0);
    EXPECT_TRUE(Recorder().draws.empty());
    node.drawFunction(node, channels, 1);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = Recorder().draws[0];
    EXPECT_EQ(draw.topology, int(kPrimitiveTriangleStrip));
    ASSERT_GE(draw.vertices.size(), 8u * sizeof(ParticleTrailVertex));
    const ParticleTrailVertex* v = reinterpret_cast<const ParticleTrailVertex*>(draw.vertices.data());
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(v[k].position[2], 5.0f, 1e-4f) << k;
}

// Reset adds a renderer when the object has none, so a second Reset must find the first one and
// leave the count at 1.
TEST_F(ParticleRendererTest, SystemResetAddsTheRendererOnce)
{
    ParticleSystem* system = NewTestObject<ParticleSystem>();
    GameObject* go = MakeTestGameObject("Effect", nullptr, system);
    system->Reset();
    system->Reset();
    int renderers = 0;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        if (go->GetComponentAtIndex(i)->Is(TypeOf<ParticleSystemRenderer>()))
            ++renderers;
    EXPECT_EQ(renderers, 1);
    // Without a game object there is nothing to add to.
    NewTestObject<ParticleSystem>()->Reset();
}

TEST_F(ParticleRendererTest, JobWorkersWriteTheSameGeometry)
{
    // The three systems take different paths: sorting, stretching along a velocity and a colour
    // module. None of their counts is a multiple of four, so each ends in a partly filled group.
    ParticleSystemRenderer* sorted = Effect(37, "Sorted");
    sorted->GetSettings().m_SortMode = kParticleSortDistance;
    ParticleSystemRenderer* stretched = Effect(21, "Stretched");
    stretched->GetSettings().m_RenderMode = kParticleRenderStretch;
    ParticleArrays& moving = stretched->GetParticleSystem()->GetParticles();
    for (size_t i = 0; i < moving.count(); ++i)
        moving.velocity[1][i] = float(i);
    ParticleSystemRenderer* tinted = Effect(50, "Tinted");
    ColorModule& colour = tinted->GetParticleSystem()->GetColorModule();
    colour.enabled = true;
    colour.gradient.minMaxState = kMinMaxGradientColor;
    colour.gradient.maxColor = ColorRGBA32(10, 20, 30, 255);
    ParticleSystemRenderer* list[3] = {sorted, stretched, tinted};

    auto draw = [&](int cullingMask)
    {
        // The culling mask differs between the two runs because an equal view would be skipped,
        // and the second draw would then show the first run's geometry again.
        ParticleCameraView view = View();
        view.cullingMask = cullingMask;
        PrepareParticleRenderers(list, 3, view);
        RenderNodeQueue queue;
        const int index = WriteNode(*sorted, queue);
        ChannelAssigns channels;
        queue.GetNode(index).drawFunction(queue.GetNode(index), channels, 0);
        // The bytes are copied out before the recorder is cleared, so each run returns its own
        // data. All three systems are prepared, but the sorted one is the one drawn and compared.
        std::vector<uint8_t> bytes = Recorder().draws.back().vertices;
        Recorder().draws.clear();
        return bytes;
    };
    const std::vector<uint8_t> alone = draw(1);
    // The first run works without a job queue and the second with one; the vertex bytes must match
    // exactly.
    CreateJobQueue();
    const std::vector<uint8_t> withWorkers = draw(2);
    DestroyJobQueue();
    ASSERT_FALSE(alone.empty());
    EXPECT_EQ(alone, withWorkers);
}
