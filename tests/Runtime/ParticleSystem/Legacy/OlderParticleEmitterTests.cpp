/*
 * Steps legacy particle emitters by hand and checks the particles they leave behind, along with
 * the capacity rule, the loading of old data and the reaction to activation. Many tests set equal
 * minimum and maximum rates so that the count is exact: 40 per second over a step of 0.25 gives
 * ten particles. Particles age and die through an animator on the same object, so tests without
 * one can add up counts over frames. The mesh tests share a four-vertex mesh, and one of them
 * replays the emitter's random stream, which ties it to the exact order of draws.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "tests/Runtime/ParticleSystem/Legacy/OlderParticleTestWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"

namespace
{
// Writes `old` and reads it into `target` through the tree of `old`.
template <class Old> void ReadAsStored(Old& old, Object& target, const char* root)
{
    // The sink writes into this buffer, so it is declared first and outlives the sink, the reader
    // and the transfer.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, root);
    // The cached writer must finish before bytes.size() is taken for the reader, because data
    // still waiting in its cache would be missing from the buffer.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree comes from the same Transfer as the write above, so its names, types and order
    // describe the bytes just written. The reader works from this layout and not from the target's
    // current one, which is what lets an older version load.
    BuildTypeTreeOf(old, root, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    target.VirtualRedirectTransfer(transfer);
}

// The emitter's fields as version 1 stored them.
struct StoredEmitter
{
    // A member and not a local, because it is the one value checked after loading.
    float emitterVelocityScale = 2.0f;
    // One template serves both the byte writer and the tree builder. A field added, moved or
    // renamed here changes data and layout together, so the two cannot disagree.
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        PPtr<GameObject> owner;
        t.Transfer(owner, "m_GameObject");
        bool on = true;
        t.Transfer(on, "m_Enabled");
        t.Transfer(on, "m_Emit");
        // The two bools take two bytes, so the stream is padded here before the first float.
        t.Align();
        float f = 1.0f;
        // The shared local stores 1.0 in all six fields, which gives ranges whose minimum equals
        // their maximum.
        for (const char* name : {"minSize", "maxSize", "minEnergy", "maxEnergy", "minEmission", "maxEmission"})
            t.Transfer(f, name);
        Vector3f v(0, 0, 0);
        t.Transfer(v, "worldVelocity");
        t.Transfer(v, "localVelocity");
        t.Transfer(v, "rndVelocity");
        t.Transfer(emitterVelocityScale, "emitterVelocityScale");
    }
};

// Records how much the list grew in each step. The difference is unsigned, so the helper suits
// only emitters whose list does not shrink during a step; losing one particle would show up as a
// huge count.
std::vector<size_t> FrameCounts(ParticleEmitter& e, int frames, float dt)
{
    std::vector<size_t> counts;
    for (int i = 0; i < frames; ++i)
    {
        const size_t before = e.GetParticles().size();
        e.StepFrame(dt);
        counts.push_back(e.GetParticles().size() - before);
    }
    return counts;
}

class OlderEmitterTest : public OlderParticleTest
{
};
} // namespace

// Continuous capacity is the whole part of maxEmission times maxEnergy, held to 16250, plus one: 6
// x 3 gives 19, 0.4 x 1 gives 1 and 20000 x 3 gives 16251. One-shot capacity is maxEmission under
// the same limit without the extra one, so 10 stays 10. Negative and NaN products must be caught
// before the conversion, since turning NaN or a value of -1 or below into an unsigned integer is
// undefined in C++.
TEST_F(OlderEmitterTest, CapacityFollowsTheSettingsAndNeverWraps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float maxEmission, maxEnergy;
        bool oneShot;
        uint32_t capacity;
    } cases[] = {
        {6, 3, false, 19},       {50, 3, false, 151}, {10, 3, true, 10},   {20000, 3, false, 16251},
        {20000, 3, true, 16250}, {-5, 3, false, 0},   {50, -1, false, 0},  {nan, 3, false, 0},
        {50, nan, false, 0},     {-1, 3, true, 0},    {0.4f, 1, false, 1},
    };
    // One emitter serves all rows, so each row sets all three inputs and nothing carries over from
    // the row before.
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.maxEmission << " x " << c.maxEnergy << (c.oneShot ? " one-shot" : ""));
        e->maxEmission = c.maxEmission;
        e->maxEnergy = c.maxEnergy;
        e->m_OneShot = c.oneShot;
        EXPECT_EQ(e->ComputeCapacity(), c.capacity);
    }
    // A capacity of 0 emits nothing, whatever the rate.
    e->minEmission = e->maxEmission = nan;
    e->m_OneShot = false;
    // maxEnergy is still 1 from the last row, so the NaN rate alone brings the capacity to 0.
    e->StepFrame(0.25f);
    EXPECT_TRUE(e->GetParticles().empty());
}

// A rate of 6 over 0.25 is 1.5 particles per frame. The first frame emits 1 and keeps 0.5, the
// second has 0.5 + 1.5 = 2 and keeps nothing, and the pattern repeats.
TEST_F(OlderEmitterTest, ContinuousCountsCarryTheFractionAndStopAtCapacity)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->minEmission = e->maxEmission = 6;
    e->maxEnergy = 3;
    EXPECT_EQ(FrameCounts(*e, 6, 0.25f), (std::vector<size_t>{1, 2, 1, 2, 1, 2}));
    // After an even number of frames the carried halves have been used up.
    EXPECT_FLOAT_EQ(e->GetEmissionAccumulator(), 0.0f);
    // Room for 6 x 3 + 1 = 19 is reserved although only nine particles exist so far.
    EXPECT_GE(e->GetParticles().capacity(), 19u);

    // Without an animator nothing dies: the list fills to 151 and stays.
    EllipsoidParticleEmitter* full = Emitter<EllipsoidParticleEmitter>("Full");
    full->minEmission = full->maxEmission = 50;
    full->maxEnergy = 3;
    // Twenty frames ask for 12.5 x 20 = 250 particles, well past the capacity of 151.
    for (int i = 0; i < 20; ++i)
        full->StepFrame(0.25f);
    EXPECT_EQ(full->GetParticles().size(), 151u);
    EXPECT_EQ(full->GetParticles().capacity(), 151u);

    // A product above the limit reserves 16251 but holds at most 16250.
    EllipsoidParticleEmitter* huge = Emitter<EllipsoidParticleEmitter>("Huge");
    huge->minEmission = huge->maxEmission = 20000;
    huge->maxEnergy = 3;
    // The first step alone asks for 20000, more than the limit. The other two show that the count
    // does not creep up to the 16251 reserved.
    for (int i = 0; i < 3; ++i)
        huge->StepFrame(1.0f);
    EXPECT_EQ(huge->GetParticles().size(), 16250u);
}

// For a one-shot emitter the emission value is a number of particles and not a rate, so a step of
// 0.25 yields ten and not 2.5.
TEST_F(OlderEmitterTest, OneShotEmitsAWholeBurstOnlyIntoAnEmptyList)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->m_OneShot = true;
    e->minEmission = e->maxEmission = 10;
    EXPECT_EQ(FrameCounts(*e, 3, 0.25f), (std::vector<size_t>{10, 0, 0}));
    // Emptied by hand, as no animator is there to do it. The burst that follows shows that the
    // empty list is the trigger, and not a flag that is used up once.
    e->GetParticles().resize_uninitialized(0);
    EXPECT_EQ(FrameCounts(*e, 2, 0.25f), (std::vector<size_t>{10, 0}));
}

// Rolled values are checked against their range, while energy is compared with the particle's own
// startEnergy. A roll of 1.5 is kept as startEnergy 1.5 and gives an energy of 1.751.
TEST_F(OlderEmitterTest, NewParticlesStartFromTheRolledEnergyAndSettings)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->minEnergy = 1;
    e->maxEnergy = 2;
    e->minSize = 0.5f;
    e->maxSize = 0.75f;
    e->angularVelocity = 90;
    Advance(0.25);
    e->StepFrame(0.25f);
    // On an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(e->GetParticles().empty());
    for (const EmitterParticle& p : e->GetParticles())
    {
        EXPECT_GE(p.startEnergy, 1.0f);
        EXPECT_LE(p.startEnergy, 2.0f);
        // The extra delta time balances the animator's step in this frame.
        EXPECT_FLOAT_EQ(p.energy, p.startEnergy + 0.25f + 0.001f);
        EXPECT_GE(p.size, 0.5f);
        EXPECT_LE(p.size, 0.75f);
        // The setting is in degrees and the particle stores radians: 90 x pi / 180 = pi / 2.
        EXPECT_FLOAT_EQ(p.angularVelocity, 3.14159265f / 2.0f);
        EXPECT_EQ(p.rotation, 0.0f);
        EXPECT_EQ(p.color, ColorRGBA32(255, 255, 255, 255));
    }
}

// The stored 2.0 has to arrive as 0.05, a fortieth of it. A plain copy of the field would leave
// 2.0, so the test fails if the version is ignored.
TEST_F(OlderEmitterTest, VersionOneVelocityScaleIsRescaled)
{
    EllipsoidParticleEmitter* e = NewTestObject<EllipsoidParticleEmitter>();
    StoredEmitter old;
    ReadAsStored(old, *e, "EllipsoidParticleEmitter");
    EXPECT_FLOAT_EQ(e->emitterVelocityScale, 0.05f);
}

TEST_F(OlderEmitterTest, SettingsSurviveEveryReader)
{
    MeshParticleEmitter* e = NewTestObject<MeshParticleEmitter>();
    e->minEmission = 7;
    // Three different components, so that checking z alone also notices swapped or shifted ones.
    e->tangentVelocity = Vector3f(1, 2, 3);
    e->m_OneShot = true;
    e->m_Systematic = true;
    e->m_MaxNormalVelocity = 4;
    ExpectObjectRoundTrips<MeshParticleEmitter>(*e,
                                                [](MeshParticleEmitter& copy, RoundTripReader)
                                                {
                                                    EXPECT_FLOAT_EQ(copy.minEmission, 7);
                                                    EXPECT_FLOAT_EQ(copy.tangentVelocity.z, 3);
                                                    EXPECT_TRUE(copy.m_OneShot);
                                                    EXPECT_TRUE(copy.m_Systematic);
                                                    EXPECT_FLOAT_EQ(copy.m_MaxNormalVelocity, 4);
                                                });
}

TEST_F(OlderEmitterTest, LocalSpaceEmitterIgnoresItsMovement)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->simulateInWorldSpace = false;
    e->minEmission = e->maxEmission = 40;
    e->StepFrame(0.25f);
    // The jump of 100 units would show up as distant positions or a large inherited velocity if
    // the emitter took its movement into account.
    e->GetGameObject().GetTransform()->SetPosition(Vector3f(100, 0, 0));
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 20u);
    for (const EmitterParticle& p : e->GetParticles())
    {
        EXPECT_LE(Magnitude(p.position), 1.0001f);
        EXPECT_EQ(SqrMagnitude(p.velocity), 0.0f);
    }
    // The recorded position stays at the origin in local space, so there is no path between frames
    // to spread particles along.
    EXPECT_EQ(SqrMagnitude(e->currentEmitterPosition), 0.0f);
}

TEST_F(OlderEmitterTest, WorldSpaceEmitterSpreadsAlongItsPath)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    // A zero ellipsoid puts particles exactly on the emitter's path, so x measures the path alone.
    e->m_Ellipsoid = Vector3f(0, 0, 0);
    e->emitterVelocityScale = 0.0f;
    e->minEmission = e->maxEmission = 40;
    // This step fixes the start of the path at the origin. Its particles are dropped below, so the
    // ten that are checked come from the frame with the move.
    e->StepFrame(0.25f);
    e->GetGameObject().GetTransform()->SetPosition(Vector3f(10, 0, 0));
    e->GetParticles().resize_uninitialized(0);
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 10u);
    // Both start values lie outside the reachable range of 0 to 10, so the first particle replaces
    // them.
    float lo = 100, hi = -100;
    for (const EmitterParticle& p : e->GetParticles())
    {
        lo = std::fmin(lo, p.position.x);
        hi = std::fmax(hi, p.position.x);
        EXPECT_EQ(p.position.y, 0.0f);
    }
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 10.0f);
    // Places along the path are random, so the spread is tested loosely. Emitting all ten at one
    // end of the move would give a spread of 0.
    EXPECT_GT(hi - lo, 3.0f);
}

TEST_F(OlderEmitterTest, DeactivationKeepsContinuousParticlesAndDropsOneShotOnes)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    // The animator ages the particles within the emitter's step, which the energy check further
    // down relies on.
    ParticleAnimator* animator = Add<ParticleAnimator>(*e);
    (void)animator;
    e->StepFrame(0.25f);
    const size_t n = e->GetParticles().size();
    ASSERT_GT(n, 0u);
    EXPECT_EQ(e->GetSharedState().hasEmitted, 1);
    GameObject& go = e->GetGameObject();
    go.Deactivate(0);
    EXPECT_FALSE(e->IsInActiveList());
    // The flag falls back to 0 while the particles stay, so it must not be read as a sign that the
    // list is empty.
    EXPECT_EQ(e->GetSharedState().hasEmitted, 0);
    EXPECT_EQ(e->GetParticles().size(), n);
    go.Activate();
    EXPECT_TRUE(e->IsInActiveList());
    const float energy = e->GetParticles()[0].energy;
    // With emission off the step adds nothing, and the only change to particle 0 is the animator
    // taking 0.25 from its energy.
    e->m_Emit = false;
    e->StepFrame(0.25f);
    EXPECT_FLOAT_EQ(e->GetParticles()[0].energy, energy - 0.25f);

    EllipsoidParticleEmitter* burst = Emitter<EllipsoidParticleEmitter>("Burst");
    burst->m_OneShot = true;
    burst->StepFrame(0.25f);
    ASSERT_FALSE(burst->GetParticles().empty());
    // A one-shot list survives deactivation and is cleared on activation. Since a burst needs an
    // empty list, this is what allows the next step to fire again.
    burst->GetGameObject().Deactivate(0);
    EXPECT_FALSE(burst->GetParticles().empty());
    burst->GetGameObject().Activate();
    EXPECT_TRUE(burst->GetParticles().empty());
}

// ---- ellipsoid ----

TEST_F(OlderEmitterTest, EllipsoidShellAndDegenerateShape)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->m_Ellipsoid = Vector3f(1, 2, 3);
    // A minimum range of 1 leaves no interior, so particles start on the surface only.
    e->m_MinEmitterRange = 1.0f;
    e->minEmission = e->maxEmission = 400;
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 100u);
    for (const EmitterParticle& p : e->GetParticles())
    {
        // Dividing by the radii 1, 2 and 3 maps the ellipsoid onto the unit sphere; the surface
        // point (0, 2, 0) becomes (0, 1, 0), whose length is 1.
        const Vector3f q(p.position.x, p.position.y / 2, p.position.z / 3);
        EXPECT_NEAR(Magnitude(q), 1.0f, 1e-4f);
    }

    EllipsoidParticleEmitter* point = Emitter<EllipsoidParticleEmitter>("Point", Vector3f(1, 2, 3));
    // Zero radii leave no outward direction to base the tangent velocity on. The velocity must
    // come out as exactly zero, not as NaN from dividing by a zero length.
    point->m_Ellipsoid = Vector3f(0, 0, 0);
    point->tangentVelocity = Vector3f(5, 5, 5);
    point->minEmission = point->maxEmission = 40;
    point->StepFrame(0.25f);
    ASSERT_FALSE(point->GetParticles().empty());
    for (const EmitterParticle& p : point->GetParticles())
    {
        EXPECT_EQ(p.position, Vector3f(1, 2, 3));
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
    }
    // Both corners sit on the emitter, so the bounds start from the first particle and do not
    // include the world origin.
    EXPECT_EQ(point->GetSharedState().boundsMin, Vector3f(1, 2, 3));
    EXPECT_EQ(point->GetSharedState().boundsMax, Vector3f(1, 2, 3));
}

// The z component of tangentVelocity is speed along the outward direction and the x component is
// speed around the y axis. On the unit sphere the offset is itself the outward direction, so with
// z = 2 a particle at (1, 0, 0) gets the velocity (2, 0, 0).
TEST_F(OlderEmitterTest, TangentVelocityCirclesTheYAxisAndPushesOutward)
{
    EllipsoidParticleEmitter* e = Emitter<EllipsoidParticleEmitter>();
    e->m_MinEmitterRange = 1.0f;
    e->tangentVelocity = Vector3f(0, 0, 2);
    e->minEmission = e->maxEmission = 40;
    e->StepFrame(0.25f);
    for (const EmitterParticle& p : e->GetParticles())
        EXPECT_NEAR(Magnitude(p.velocity - p.position * 2.0f), 0.0f, 1e-4f);

    EllipsoidParticleEmitter* spin = Emitter<EllipsoidParticleEmitter>("Spin");
    spin->m_MinEmitterRange = 1.0f;
    // The checks for this emitter accept either direction of turn; they fix only the plane and the
    // speed.
    spin->tangentVelocity = Vector3f(3, 0, 0);
    spin->minEmission = spin->maxEmission = 40;
    spin->StepFrame(0.25f);
    for (const EmitterParticle& p : spin->GetParticles())
    {
        // Perpendicular to the offset and to y, at the set speed.
        EXPECT_NEAR(Dot(p.velocity, p.position), 0.0f, 1e-4f);
        EXPECT_EQ(p.velocity.y, 0.0f);
        // Close to the poles the horizontal offset vanishes and the circling direction loses its
        // meaning, so the speed is tested only beyond 0.001 from the y axis.
        if (p.position.x * p.position.x + p.position.z * p.position.z > 1e-6f)
        {
            EXPECT_NEAR(Magnitude(p.velocity), 3.0f, 1e-4f);
        }
    }
}

// ---- mesh ----

namespace
{
// Puts one submesh over four fixed vertices. The indices may leave a vertex out, which lets tests
// tell picks by vertex from picks by triangle.
Mesh* FourPoints(int topology, const std::vector<uint16_t>& indices)
{
    Mesh* m = NewTestObject<Mesh>();
    const Vector3f v[4] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3), Vector3f(4, 4, 0)};
    m->SetVertices(v, 4);
    const Vector3f n[4] = {Vector3f(0, 2, 0), Vector3f(0, 2, 0), Vector3f(0, 2, 0), Vector3f(0, 2, 0)};
    m->SetNormals(n, 4);
    m->SetSubMeshCount(1, false);
    m->SetIndicesFromUInt16(indices.data(), uint32_t(indices.size()), 0, topology, false);
    return m;
}

// Same positions in the same order as in FourPoints. Results are compared with this list, so the
// two must change together.
const Vector3f kVertex[4] = {Vector3f(1, 0, 0), Vector3f(0, 2, 0), Vector3f(0, 0, 3), Vector3f(4, 4, 0)};
} // namespace

TEST_F(OlderEmitterTest, SystematicEmissionWalksTheVerticesAcrossFrames)
{
    MeshParticleEmitter* e = Emitter<MeshParticleEmitter>();
    e->m_Mesh = PPtr<Mesh>(FourPoints(kMeshTopologyTriangles, {0, 1, 2, 1, 2, 3})->GetInstanceID());
    e->m_Systematic = true;
    // Interpolation is on as well, to show that systematic emission wins: positions must be exact
    // vertices.
    e->m_InterpolateTriangles = true;
    // Written as count over frame time: 6 / 0.25 = 24 per second, which makes one step emit
    // exactly six.
    e->minEmission = e->maxEmission = 6.0f / 0.25f;
    e->m_Emit = true;
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 6u);
    const int expected[6] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e->GetParticles()[size_t(i)].position, kVertex[expected[i]]) << i;
    // The counter holds the next vertex. It wraps at the four vertices and not at the six indices.
    EXPECT_EQ(e->GetSystematicCounter(), 2);
    e->minEmission = e->maxEmission = 1.0f / 0.25f;
    // The single new particle lands on vertex 2 and not on vertex 0, because the walk resumes
    // where the last frame ended.
    e->StepFrame(0.25f);
    EXPECT_EQ(e->GetParticles().back().position, kVertex[2]);
}

TEST_F(OlderEmitterTest, LocalMeshEmitterScalesPointsAndNormals)
{
    MeshParticleEmitter* e = Emitter<MeshParticleEmitter>();
    // Vertex 3 belongs to no triangle here, but the systematic walk goes over vertices and still
    // emits from it as the fourth particle.
    e->m_Mesh = PPtr<Mesh>(FourPoints(kMeshTopologyTriangles, {0, 1, 2})->GetInstanceID());
    e->simulateInWorldSpace = false;
    e->m_Systematic = true;
    // Equal limits fix the normal speed at 3. Under a scale of 2 the inverse transpose halves
    // normals, so normalising before it would leave a length of 0.5 and a speed of 1.5.
    e->m_MinNormalVelocity = e->m_MaxNormalVelocity = 3.0f;
    e->GetGameObject().GetTransform()->SetLocalScale(Vector3f(2, 2, 2));
    e->minEmission = e->maxEmission = 4.0f / 0.25f;
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(e->GetParticles()[size_t(i)].position, kVertex[i] * 2.0f);
        // The normal is normalised after the inverse transpose of the scale.
        EXPECT_NEAR(Magnitude(e->GetParticles()[size_t(i)].velocity - Vector3f(0, 3, 0)), 0.0f, 1e-5f);
    }
}

TEST_F(OlderEmitterTest, TrianglePointsLieInsideTheirTriangle)
{
    MeshParticleEmitter* e = Emitter<MeshParticleEmitter>();
    // Vertex 3 is outside the triangle. At (4, 4, 0) the plane sum below would be 4 + 2 = 6, so a
    // point taken from it would stand out.
    e->m_Mesh = PPtr<Mesh>(FourPoints(kMeshTopologyTriangles, {0, 1, 2})->GetInstanceID());
    e->m_InterpolateTriangles = true;
    e->minEmission = e->maxEmission = 200;
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 50u);
    for (const EmitterParticle& p : e->GetParticles())
    {
        // The plane x + y/2 + z/3 = 1, inside the positive octant.
        EXPECT_NEAR(p.position.x + p.position.y / 2 + p.position.z / 3, 1.0f, 1e-5f);
        EXPECT_GE(std::fmin(p.position.x, std::fmin(p.position.y, p.position.z)), -1e-6f);
    }
}

TEST_F(OlderEmitterTest, DegenerateStripPickIsReplacedByAFreshPick)
{
    // Triangles e = 2 (0, 1, 2) whole, e = 3 and e = 4 degenerate: a pick of
    // 3 or 4 slides to the end and picks again, so the draws of the model
    // below must match the emitter's exactly.
    MeshParticleEmitter* e = Emitter<MeshParticleEmitter>();
    // The degenerate triples are (1, 2, 2) and (2, 2, 3).
    e->m_Mesh = PPtr<Mesh>(FourPoints(kMeshTopologyTriangleStrip, {0, 1, 2, 2, 3})->GetInstanceID());
    e->m_InterpolateTriangles = true;
    e->minEmission = e->maxEmission = 40;
    // Copied before the step so that the model starts from the state the emitter will use. Any
    // other draw from this generator before StepFrame would put the two out of step.
    XorshiftRandom model = MeshParticleEmitter::Random();
    e->StepFrame(0.25f);
    ASSERT_EQ(e->GetParticles().size(), 10u);
    int rejected = 0;
    for (const EmitterParticle& p : e->GetParticles())
    {
        model.Float(); // energy
        uint32_t pick;
        // The remainder plus 2 is the strip index at which the triangle ends. A raw value of 7
        // gives 7 % 3 + 2 = 3, which is degenerate and drawn again, while 6 gives 2 and is kept.
        while ((pick = model.Next() % 3 + 2) != 2)
            ++rejected;
        const float a = model.Float(), b = model.Float();
        float u = a, v = b;
        // Folds the outer half of the unit square back into the triangle. With a = 0.7 and b = 0.6
        // the weights become 0.3, 0.4 and 0.3; unfolded, the third would be -0.3 and the point
        // would lie outside.
        if (a + b > 1.0f)
        {
            u = 1.0f - a;
            v = 1.0f - b;
        }
        const Vector3f expected = kVertex[0] * u + kVertex[1] * v + kVertex[2] * (1.0f - u - v);
        EXPECT_NEAR(Magnitude(p.position - expected), 0.0f, 1e-5f);
        // These eight values do not affect the position, but they must be consumed: leaving one
        // out would shift the energy and pick of the next particle.
        for (int k = 0; k < 8; ++k)
            model.Float(); // path 2, normal speed, random velocity 3, spin, size
    }
    // Shows that this run really went through the retry. Without a rejected pick the comparison
    // would say nothing about it.
    EXPECT_GT(rejected, 0);
}

TEST_F(OlderEmitterTest, MeshesWithoutAWholeTriangleEmitNothingUsable)
{
    // The first strip has the triples (0, 0, 1), (0, 1, 1), (1, 1, 2) and (1, 2, 2), so picking
    // again can never succeed and the search has to end by itself. Two indices are too few for a
    // triangle, and lines have none.
    struct Case
    {
        const char* name;
        int topology;
        std::vector<uint16_t> indices;
    } cases[] = {
        {"all-degenerate strip", kMeshTopologyTriangleStrip, {0, 0, 1, 1, 2, 2}},
        {"strip of two", kMeshTopologyTriangleStrip, {0, 1}},
        {"lines", kMeshTopologyLines, {0, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MeshParticleEmitter* e = Emitter<MeshParticleEmitter>(c.name);
        e->m_Mesh = PPtr<Mesh>(FourPoints(c.topology, c.indices)->GetInstanceID());
        e->m_InterpolateTriangles = true;
        e->minEmission = e->maxEmission = 40;
        // Needed to make the outcome visible: without an animator the particles with zero energy
        // would stay in the list.
        ParticleAnimator* animator = Add<ParticleAnimator>(*e);
        (void)animator;
        e->StepFrame(0.25f);
        // Born with zero energy, removed by the animator in the same step.
        EXPECT_TRUE(e->GetParticles().empty());
    }
    // Without a mesh every particle starts at the mesh-space origin.
    MeshParticleEmitter* none = Emitter<MeshParticleEmitter>("None", Vector3f(2, 0, 0));
    none->minEmission = none->maxEmission = 40;
    none->emitterVelocityScale = 0;
    none->StepFrame(0.25f);
    ASSERT_EQ(none->GetParticles().size(), 10u);
    for (const EmitterParticle& p : none->GetParticles())
        EXPECT_EQ(p.position, Vector3f(2, 0, 0));
}

TEST_F(OlderEmitterTest, MeshEmitterFollowsItsMeshFilter)
{
    MeshParticleEmitter* e = Emitter<MeshParticleEmitter>();
    MeshFilter* filter = Add<MeshFilter>(*e);
    Mesh* mesh = FourPoints(kMeshTopologyTriangles, {0, 1, 2});
    filter->SetSharedMesh(mesh->GetInstanceID());
    // The emitter takes over the mesh that is set on the filter at the time of this call.
    e->FollowMeshFilter();
    EXPECT_EQ(e->m_Mesh.GetInstanceID(), mesh->GetInstanceID());
}
