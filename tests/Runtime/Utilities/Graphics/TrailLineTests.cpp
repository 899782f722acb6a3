/*
 * Covers two reference-counted blocks, line parameters and trail points, together with the factory
 * that builds a renderer in a raw block. Unshare is the step before writing: a sole holder gets
 * the same object back, while a shared one is copied and the caller's reference moves from the old
 * object to the copy. The remaining checks fix the defaults, what a reset leaves alone, how the
 * point array grows and who frees memory when a constructor throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Runtime/Utilities/LineParameters.h"
#include "Runtime/Utilities/TrailPoints.h"

TEST(LineParameters, Defaults)
{
    LineParameters* p = LineParameters::Create(kMemRenderer);
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(p->label, kMemRenderer);
    EXPECT_EQ(p->widthMultiplier, 1.0f);
    // The curve has a single key, so times before and after it must give the same value.
    for (float t : {-1.0f, 0.0f, 0.5f, 3.0f})
        EXPECT_EQ(p->widthCurve.Evaluate(t), 1.0f);
    EXPECT_EQ(p->widthCurve.preInfinity, kCurveClamp);
    EXPECT_EQ(p->widthCurve.rotationOrder, 4);
    EXPECT_EQ(p->colorGradient.numColorKeys, 2);
    EXPECT_EQ(p->colorGradient.keys[0], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(p->colorGradient.keys[1], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(p->colorGradient.alphaTimes[1], 65535);
    EXPECT_EQ(p->numCornerVertices + p->numCapVertices + p->alignment + p->textureMode, 0);
    p->Release(kMemRenderer);
}

TEST(LineParameters, ResetKeepsWrapModesAndGradientMode)
{
    LineParameters* p = LineParameters::Create(kMemRenderer);
    p->widthCurve.SetPostInfinity(2); // repeat
    p->widthCurve.AddKey(Keyframe(0.5f, 4.0f));
    p->colorGradient.mode = kGradientFixed;
    p->widthMultiplier = 3.0f;
    p->numCapVertices = 7;
    // Only the keys and plain values return to their defaults. The wrap mode and gradient mode set
    // above are expected to survive.
    p->Reset();
    EXPECT_EQ(p->widthCurve.postInfinity, kCurveRepeat);
    EXPECT_EQ(p->colorGradient.mode, int(kGradientFixed));
    ASSERT_EQ(p->widthCurve.keys.size(), 1u);
    EXPECT_EQ(p->widthCurve.keys[0].value, 1.0f);
    EXPECT_EQ(p->widthMultiplier, 1.0f);
    EXPECT_EQ(p->numCapVertices, 0);
    p->Release(kMemRenderer);
}

TEST(LineParameters, UnshareCopiesOnlyWhenShared)
{
    LineParameters* p = LineParameters::Create(kMemRenderer);
    // With a count of 1 nobody else can see a change, so no copy is made.
    EXPECT_EQ(LineParameters::Unshare(p), p);
    p->AddRef(); // a job holds it
    p->widthMultiplier = 2.0f;
    p->widthCurve.AddKey(Keyframe(1.0f, 3.0f));
    // The count on p was 2. Unshare gives up the caller's share, leaving 1 for the job, and the
    // copy starts with 1 of its own. From here p must be released for the job and mine for the
    // caller.
    LineParameters* mine = LineParameters::Unshare(p);
    ASSERT_NE(mine, p);
    EXPECT_EQ(mine->GetRefCount(), 1);
    EXPECT_EQ(p->GetRefCount(), 1);
    EXPECT_EQ(mine->widthMultiplier, 2.0f);
    EXPECT_EQ(mine->widthCurve.keys.size(), 2u);
    // The keys need storage of their own; with a shared array, the write below would reach the
    // job's object.
    EXPECT_NE(mine->widthCurve.keys.data(), p->widthCurve.keys.data());
    mine->widthCurve.keys[1].value = 9.0f;
    EXPECT_EQ(p->widthCurve.keys[1].value, 3.0f); // the job's copy is unchanged
    p->Release(kMemRenderer);
    mine->Release(kMemRenderer);
}

TEST(TrailPoints, UnshareAndPointArray)
{
    TrailRendererPoints* t = TrailRendererPoints::Create(kMemRenderer);
    EXPECT_EQ(TrailRendererPoints::Unshare(t), t);

    size_t rooms[5];
    for (int i = 0; i < 5; ++i)
    {
        t->points.push_back(TrailPoint{Vector3f(float(i), 0, 0), float(i)});
        // Room doubles when the array is full: 1, 2, 4, 4, 8 for one to five points.
        rooms[i] = t->points.capacity();
    }
    EXPECT_EQ(rooms[0], 1u);
    EXPECT_EQ(rooms[1], 2u);
    EXPECT_EQ(rooms[2], 4u);
    EXPECT_EQ(rooms[3], 4u);
    EXPECT_EQ(rooms[4], 8u);

    t->AddRef();
    TrailRendererPoints* mine = TrailRendererPoints::Unshare(t);
    ASSERT_NE(mine, t);
    EXPECT_EQ(mine->GetRefCount(), 1);
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_EQ(mine->points.size(), 5u);
    EXPECT_EQ(mine->points.capacity(), 5u); // exactly as many as it holds
    EXPECT_EQ(mine->points[4].time, 4.0f);
    EXPECT_EQ(mine->points.get_memory_label(), kMemRenderer);
    EXPECT_EQ(t->points.size(), 5u);

    TrailPoint three[3] = {{Vector3f(1, 1, 1), 1}, {Vector3f(2, 2, 2), 2}, {Vector3f(3, 3, 3), 3}};
    // Three points fit in the existing room for 8, so assigning them keeps the storage.
    t->points.assign(three, three + 3);
    EXPECT_EQ(t->points.capacity(), 8u);
    EXPECT_EQ(t->points.size(), 3u);

    // Clear gives the storage back as well as the points, so growth starts again from 1.
    mine->Clear();
    EXPECT_EQ(mine->points.capacity(), 0u);
    EXPECT_EQ(mine->points.data(), nullptr);
    mine->points.push_back(three[0]);
    EXPECT_EQ(mine->points.capacity(), 1u);

    TrailRendererPoints* empty = TrailRendererPoints::Create(kMemRenderer);
    // The second reference forces a copy even though there is nothing to copy. The copy must then
    // allocate no storage.
    empty->AddRef();
    TrailRendererPoints* emptyCopy = TrailRendererPoints::Unshare(empty);
    EXPECT_TRUE(emptyCopy->points.empty());
    EXPECT_EQ(emptyCopy->points.data(), nullptr);

    // After the two Unshare calls each of the four objects has one reference left, so one release
    // apiece frees them all.
    empty->Release();
    emptyCopy->Release();
    t->Release();
    mine->Release();
}

namespace
{
// Stands in for a renderer whose constructor can be made to throw. Its 48-byte payload fits well
// within the 256-byte block requested below.
struct FailingRenderer
{
    explicit FailingRenderer(bool fail)
    {
        if (fail)
            throw std::runtime_error("construction failed");
    }
    char payload[48];
};
} // namespace

// When the constructor throws, the caller never receives a pointer, so only the factory can return
// the block it had already obtained.
TEST(TrailPoints, FactoryFreesTheBlockWhenConstructionFails)
{
    // Under the sanitizers a leaked block fails the run.
    EXPECT_THROW(ProduceRendererInBlock<FailingRenderer>(256, kMemRenderer, true), std::runtime_error);
    FailingRenderer* r = ProduceRendererInBlock<FailingRenderer>(256, kMemRenderer, false);
    ASSERT_NE(r, nullptr);
    r->~FailingRenderer();
    DeleteWithLabel(r, kMemRenderer);
}
