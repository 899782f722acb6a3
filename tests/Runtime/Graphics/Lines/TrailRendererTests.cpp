/*
 * Drives a trail renderer with hand-picked positions and clock values, and checks the points it
 * records, expires, draws, loads and animates. The fixture builds the object world and the
 * delayed-call queue, and swaps the destroy function for one that only notes an instance id. A
 * typical test makes a trail, then moves its object, raises the moved flag and updates at a chosen
 * time, in that order, because an update without the flag records nothing. A stand-alone struct
 * with the old field layout supplies input for the converting read, so that test needs no stored
 * asset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/LineParameters.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"

namespace
{
class TrailRendererTest : public GraphicsTestWorld
{
protected:
    void RegisterClasses() override
    {
        RegisterLineRendererClasses();
        RegisterTrailRendererClasses();
    }
    void SetUp() override
    {
        GraphicsTestWorld::SetUp();
        CreateDelayedCallManager();
        // Record what the queue would destroy; the world takes it down.
        Destroyed() = 0;
        // The lambda captures nothing, so the id travels through the static behind Destroyed().
        SetDelayedDestroyFunction([](Object* object) { Destroyed() = object->GetInstanceID(); });
    }
    // The play mode flag and the destroy function outlive a test, so both are put back here, where
    // they are also reached after a failed ASSERT.
    void TearDown() override
    {
        DestroyDelayedCallManager();
        SetDelayedDestroyFunction(nullptr);
        SetPlayModeFlag(false);
        GraphicsTestWorld::TearDown();
    }

    // Reset raises the moved flag, so the first update records the object's starting position
    // without a Step. It also sets the lifetime to 5 and the minimum distance to 0.1.
    TrailRenderer* MakeTrail()
    {
        TrailRenderer* r = AddRenderer<TrailRenderer>("Trail");
        r->SetMaterialCount(1);
        r->Reset();
        return r;
    }
    static void MoveTo(TrailRenderer& r, const Vector3f& p) { r.GetGameObjectPtr()->GetTransform()->SetPosition(p); }
    // Moves, tells the renderer as the transform message does, and updates.
    static void Step(TrailRenderer& r, const Vector3f& p, float now)
    {
        MoveTo(r, p);
        r.OnTransformChanged();
        r.UpdateAtTime(now);
    }
    // A function-local static keeps its value from one test to the next, which is why SetUp zeroes
    // it.
    static int32_t& Destroyed()
    {
        static int32_t id = 0;
        return id;
    }
    // The index is a storage slot, not an age: once the ring has wrapped, slot 0 can hold the
    // newest point.
    static Vector3f Slot(const TrailRenderer& r, int i) { return r.GetPointsObject()->points[size_t(i)].position; }
};

// Start width 4 and end width 2 differ so that the conversion has a real ratio to work out, and no
// two colours are alike, so a swapped key would show.
struct TrailVersion1
{
    float time = 2, startWidth = 4, endWidth = 2;
    ColorRGBA32 colors[5] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {0, 0, 0, 128}, {255, 255, 255, 0}};
    static const char* GetTypeString() { return "TrailRenderer"; }
    // Groups the five colours under one m_Colors node. Each is a separately named field rather
    // than an array element, so the names in kNames are part of the layout.
    struct Colors
    {
        ColorRGBA32* c;
        static const char* GetTypeString() { return "DeprecatedColors"; }
        template <class TF> void Transfer(TF& t)
        {
            static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]",
                                                  "m_Color[4]"};
            for (int i = 0; i < 5; ++i)
                t.Transfer(c[i], kNames[i]);
        }
    };
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(time, "m_Time");
        t.Transfer(startWidth, "m_StartWidth");
        t.Transfer(endWidth, "m_EndWidth");
        Colors c{colors};
        t.Transfer(c, "m_Colors");
    }
};
} // namespace

// Uses AddRenderer directly because MakeTrail would call Reset and raise the moved flag.
TEST_F(TrailRendererTest, StillTrailRecordsNothingUntilReset)
{
    TrailRenderer* r = AddRenderer<TrailRenderer>("Still");
    r->SetMaterialCount(1);
    EXPECT_EQ(r->GetLightProbeUsage(), 0);
    EXPECT_EQ(r->GetReflectionProbeUsage(), 0);
    EXPECT_EQ(r->GetMotionVectors(), 1);
    r->UpdateAtTime(1.0f);
    EXPECT_EQ(r->GetCount(), 0);
    RenderNodeQueue queue;
    EXPECT_EQ(WriteNode(*r, queue), -1);

    r->Reset(); // sets the moved flag
    EXPECT_EQ(r->GetTime(), 5.0f);
    EXPECT_EQ(r->GetMinVertexDistance(), 0.1f);
    r->UpdateAtTime(1.0f);
    EXPECT_EQ(r->GetCount(), 1);
    EXPECT_FALSE(r->HasMoved());
    // Each point gives two vertices: one recorded point plus the live position makes 2 * 2 = 4.
    EXPECT_EQ(r->GetVertexCount(), 4u); // the point and the live position
    EXPECT_GE(WriteNode(*r, queue), 0);
}

// The distance must be exceeded, not just reached, and it is measured from the last recorded point
// at 0, not from the previous position: 0.5 is refused, 0.5001 is accepted.
TEST_F(TrailRendererTest, MovingExactlyTheMinimumDistanceAddsNoPoint)
{
    TrailRenderer* r = MakeTrail();
    r->SetMinVertexDistance(0.5f);
    r->UpdateAtTime(0);
    Step(*r, Vector3f(0.5f, 0, 0), 0.1f);
    EXPECT_EQ(r->GetCount(), 1);
    Step(*r, Vector3f(0.5001f, 0, 0), 0.2f);
    EXPECT_EQ(r->GetCount(), 2);
    AABB world;
    r->GetWorldAABB(world);
    // The points span 0 to 0.5001 on x, and half of that is 0.25005, with no line width added on
    // this axis.
    EXPECT_FLOAT_EQ(world.extent.x, 0.25005f);
}

// The update consumes the flag although it stores no point, so the move does not stay pending.
TEST_F(TrailRendererTest, DisabledTrailRecordsNothingButClearsTheMovedFlag)
{
    TrailRenderer* r = MakeTrail();
    r->SetEnabled(false);
    r->UpdateAtTime(0);
    EXPECT_EQ(r->GetCount(), 0);
    EXPECT_FALSE(r->HasMoved());
}

// The first update uses up the moved flag, so the later ones can only expire points. An age of 0
// does not exceed a lifetime of 0, while at 1.5 the age is 0.5 and the point goes.
TEST_F(TrailRendererTest, ZeroLifetimeExpiresInTheFirstLaterUpdate)
{
    TrailRenderer* r = MakeTrail();
    r->SetTime(0);
    r->UpdateAtTime(1.0f);
    ASSERT_EQ(r->GetCount(), 1);
    r->UpdateAtTime(1.0f); // not later than its own time
    EXPECT_EQ(r->GetCount(), 1);
    r->UpdateAtTime(1.5f);
    EXPECT_EQ(r->GetCount(), 0);
}

TEST_F(TrailRendererTest, FullRingReordersOldestFirstAndGrowsByOne)
{
    TrailRenderer* r = MakeTrail();
    r->SetTime(1.0f);
    r->UpdateAtTime(0);                 // slot 0
    Step(*r, Vector3f(1, 0, 0), 0.5f);  // slot 1
    Step(*r, Vector3f(2, 0, 0), 0.9f);  // slot 2
    Step(*r, Vector3f(3, 0, 0), 1.2f);  // point 0 expires, the new one wraps into slot 0
    ASSERT_EQ(r->GetPointsObject()->points.size(), 3u);
    ASSERT_EQ(r->GetCount(), 3);
    EXPECT_EQ(r->GetTail(), 1);
    EXPECT_EQ(r->GetHead(), 0);

    TrailRenderer::TrailPoints* held = r->GetPointsObject();
    held->AddRef(); // a geometry job still reads the ring
    // At 1.3 the oldest point, recorded at 0.5, is only 0.8 old, so nothing expires and the ring
    // of three is full. The points come out of slots 1, 2, 0 into slots 0, 1, 2, and the new one
    // takes slot 3.
    Step(*r, Vector3f(4, 0, 0), 1.3f);
    EXPECT_EQ(r->GetHead(), 3);
    EXPECT_EQ(r->GetTail(), 0);
    EXPECT_EQ(r->GetCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Slot(*r, i), Vector3f(float(i + 1), 0, 0)) << i;
    EXPECT_NE(r->GetPointsObject(), held);
    EXPECT_EQ(held->points[0].position, Vector3f(3, 0, 0)); // the job's ring is untouched
    // Given back only after the last read through held, since the renderer has already moved on to
    // another ring.
    held->Release();
}

TEST_F(TrailRendererTest, AutodestructFiresOnceTheTrailFadesAfterHavingTwoPoints)
{
    SetPlayModeFlag(true);
    TrailRenderer* r = MakeTrail();
    r->SetAutodestruct(true);
    r->SetTime(1);
    r->UpdateAtTime(0);
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 0u); // never had two points
    // The single point has expired and the trail is empty, yet nothing is queued, because fading
    // counts only after two points have existed together.
    r->UpdateAtTime(5);
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 0u);

    Step(*r, Vector3f(1, 0, 0), 6);
    Step(*r, Vector3f(2, 0, 0), 6.5f);
    EXPECT_TRUE(r->HadTrail());
    // With a lifetime of 1, the point from 6 is 1.2 old and goes, while the one from 6.5 is 0.7
    // old and stays.
    r->UpdateAtTime(7.2f); // the first point goes: one remains
    EXPECT_EQ(r->GetCount(), 1);
    EXPECT_EQ(GetDelayedCallManager()->GetCallCount(), 1u);
    RunDelayedCallPass(kRunFrame);
    // The queued call destroys the game object, not just the trail component.
    EXPECT_EQ(Destroyed(), r->GetGameObjectPtr()->GetInstanceID());
}

// Two live points arm the trail even with autodestruct off. Reading data in which it is off clears
// that state, while time and distance survive the round trip.
TEST_F(TrailRendererTest, ReadingWithoutAutodestructDisarmsIt)
{
    TrailRenderer* r = MakeTrail();
    r->UpdateAtTime(0);
    Step(*r, Vector3f(1, 0, 0), 0.1f);
    ASSERT_TRUE(r->HadTrail());
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*r, bytes, 0);
    ReadObjectFromBuffer(*r, bytes, 0);
    EXPECT_FALSE(r->HadTrail());
    EXPECT_EQ(r->GetTime(), 5.0f);
    EXPECT_EQ(r->GetMinVertexDistance(), 0.1f);
}

TEST_F(TrailRendererTest, Version1WidthsAndFiveColoursConvert)
{
    TrailVersion1 old;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "TrailRenderer");
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree is built from the same struct that wrote the bytes, because the converting read
    // relies on it to find the old fields in them.
    BuildTypeTreeOf(old, "TrailRenderer", tree, 0);
    TrailRenderer* r = MakeTrail();
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    r->VirtualRedirectTransfer(transfer);
    const LineParameters& p = r->GetParameters();
    EXPECT_EQ(r->GetTime(), 2.0f);
    EXPECT_EQ(p.widthMultiplier, 4.0f);
    ASSERT_EQ(p.widthCurve.keys.size(), 2u);
    // The start width becomes the multiplier and the curve is relative to it: 2 / 4 = 0.5.
    EXPECT_EQ(p.widthCurve.keys[1].value, 0.5f);
    ASSERT_EQ(p.colorGradient.numColorKeys, 5);
    ASSERT_EQ(p.colorGradient.numAlphaKeys, 5);
    // Five keys spread evenly over 0 to 65535, so key 1 sits at 65535 / 4 = 16383.75. The
    // tolerance of 1 below absorbs the rounding.
    const uint16_t times[5] = {0, 16384, 32768, 49151, 65535};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(p.colorGradient.colorTimes[i], times[i], 1) << i;
    EXPECT_EQ(p.colorGradient.keys[1], ColorRGBA32(0, 255, 0, 255));
    EXPECT_EQ(p.colorGradient.keys[3].a, 128);
}

TEST_F(TrailRendererTest, StripRunsFromTheObjectToTheOldestPoint)
{
    TrailRenderer* r = MakeTrail();
    r->UpdateAtTime(0);
    Step(*r, Vector3f(2, 0, 0), 0.1f);
    MoveTo(*r, Vector3f(3, 0, 0)); // the live position, not yet recorded
    BaseRenderer* visible[1] = {r};
    int camera = 0;
    TrailRenderer::PrepareGeometry(visible, 1, &camera, Matrix4x4f::identity);
    RenderNodeQueue queue;
    const int node = WriteNode(*r, queue);
    ASSERT_GE(node, 0);
    ChannelAssigns channels;
    channels.channelMask = 13;
    DrawStripNode(queue.GetNode(node), channels, 0);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = Recorder().draws[0];
    ASSERT_EQ(draw.vertexCount, 6u); // three points
    LineVertex first, last;
    std::memcpy(&first, draw.vertices.data(), sizeof(first));
    // The last of six vertices starts at byte 5 * 24 = 120.
    std::memcpy(&last, draw.vertices.data() + 5 * 24, sizeof(last));
    EXPECT_EQ(first.position.x, 3.0f);
    EXPECT_EQ(first.u, 0.0f);
    EXPECT_EQ(last.position.x, 0.0f);
    EXPECT_EQ(last.u, 1.0f);
    // One reference means that preparing and drawing have given back whatever they took on the
    // ring.
    EXPECT_EQ(r->GetPointsObject()->GetRefCount(), 1);
}

TEST_F(TrailRendererTest, TrailRegistersTheWidthBindingForItsClass)
{
    IAnimationBinding* trail = nullptr;
    IAnimationBinding* line = nullptr;
    // The conditional yields the pointer variable itself, so the assignment goes to trail or line
    // according to the entry's key.
    for (const auto& entry : Registered())
        (entry.first == 96 * 100 + 30 ? trail : entry.first == 120 * 100 + 29 ? line : trail) = entry.second;
    ASSERT_EQ(Registered().size(), 2u);
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(trail, line); // one binding serves both classes
    TrailRenderer* r = MakeTrail();
    BoundCurve bound;
    bound.targetObject = static_cast<Object*>(r);
    trail->SetFloatValue(bound, 2.5f);
    EXPECT_EQ(r->GetParameters().widthMultiplier, 2.5f);
}
