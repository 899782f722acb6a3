/*
 * Checks line renderers from stored points to the triangle strip that is drawn. Points and
 * parameters are reference-counted blocks that render jobs may hold, so several tests take a
 * reference as a job would and check that a write leaves the held block alone. The strip builder
 * is called directly with identity or turned views to compare vertices with hand-worked values.
 * One test runs the full path: geometry is prepared for a camera, nodes are written, and both
 * strips come out in a single draw.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/LineParameters.h"
#include "tests/Runtime/Graphics/GraphicsTestWorld.h"

namespace
{
class LineRendererTest : public GraphicsTestWorld
{
protected:
    void RegisterClasses() override { RegisterLineRendererClasses(); }

    // Creates a line with one material slot. The positions are set before AfterLoad, so it sees
    // the final points; an empty list is allowed and gives a line without points.
    LineRenderer* MakeLine(std::initializer_list<Vector3f> points)
    {
        LineRenderer* r = AddRenderer<LineRenderer>("Line");
        r->SetMaterialCount(1);
        r->SetPositions(points.begin(), points.size());
        r->AfterLoad(0);
        return r;
    }
};

// Old data: the world-space flag under its former name.
struct OldLineRenderer
{
    dynamic_array<Vector3f> positions{kMemTempAlloc};
    // Opposite to the value Reset gives the current class, so a read that missed the old name
    // would show.
    bool worldSpace = false;
    static const char* GetTypeString() { return "LineRenderer"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(positions, "m_Positions");
        t.Transfer(worldSpace, "m_WorldSpace");
    }
};

float Distance(const Vector3f& a, const Vector3f& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
} // namespace

TEST_F(LineRendererTest, NewLineHasNoPointsUntilReset)
{
    LineRenderer* r = NewTestObject<LineRenderer>();
    // A newly made object has no defaults for its points yet; Reset supplies the two that make it
    // renderable.
    EXPECT_TRUE(r->GetPositions().empty());
    EXPECT_FALSE(r->IsRenderable());
    EXPECT_EQ(r->GetMotionVectors(), 0);
    EXPECT_EQ(r->GetLightProbeUsage(), 0);
    EXPECT_EQ(r->GetReflectionProbeUsage(), 0);
    r->Reset();
    ASSERT_EQ(r->GetPositions().size(), 2u);
    EXPECT_EQ(r->GetPositions()[1], Vector3f(0, 0, 1));
    EXPECT_TRUE(r->GetUseWorldSpace());
    EXPECT_TRUE(r->IsRenderable());
}

TEST_F(LineRendererTest, OnePointIsNotRenderedAndGetsNoNode)
{
    LineRenderer* r = MakeLine({Vector3f(0, 0, 0)});
    EXPECT_FALSE(r->IsRenderable());
    RenderNodeQueue queue;
    // A strip needs two points, so the node path turns a single one down and WriteNode reports -1.
    EXPECT_EQ(WriteNode(*r, queue), -1);
    const Vector3f two[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    r->SetPositions(two, 2);
    r->AfterLoad(0);
    EXPECT_TRUE(r->IsRenderable());
    EXPECT_GE(WriteNode(*r, queue), 0);
}

TEST_F(LineRendererTest, StreamHoldsFourPlusTwelveBytesPerPoint)
{
    LineRenderer* empty = MakeLine({});
    LineRenderer* three = MakeLine({Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)});
    dynamic_array<uint8_t> a(kMemTempAlloc), b(kMemTempAlloc);
    WriteObjectToBuffer(*empty, a, 0);
    WriteObjectToBuffer(*three, b, 0);
    // 3 points * 12 bytes. The rest of the stream is the same size for both lines, so the
    // difference is the point data alone.
    EXPECT_EQ(b.size() - a.size(), 36u);

    // A stored line without points reads back without points, not with the
    // reset's two; a render job's points stay with the job.
    LineRenderer* back = NewTestObject<LineRenderer>();
    back->Reset();
    LineRenderer::LinePoints* held = back->GetPointsObject();
    // Stands in for a render job that still uses the points.
    held->AddRef();
    ReadObjectFromBuffer(*back, a, 0);
    EXPECT_TRUE(back->GetPositions().empty());
    // The read sees that the points are shared and puts a new block in their place; the held one
    // keeps its two points.
    EXPECT_NE(back->GetPointsObject(), held);
    EXPECT_EQ(held->positions.size(), 2u);
    held->Release();

    ReadObjectFromBuffer(*back, b, 0);
    ASSERT_EQ(back->GetPositions().size(), 3u);
    EXPECT_EQ(back->GetPositions()[2], Vector3f(7, 8, 9));
}

TEST_F(LineRendererTest, OldWorldSpaceNameReadsIntoUseWorldSpace)
{
    OldLineRenderer old;
    old.positions.push_back(Vector3f(1, 0, 0));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "LineRenderer");
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, "LineRenderer", tree, 0);
    LineRenderer* r = NewTestObject<LineRenderer>();
    r->Reset();
    // Makes sure that the flag starts out true, so the false below must come from the stream.
    ASSERT_TRUE(r->GetUseWorldSpace());
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    r->VirtualRedirectTransfer(transfer);
    EXPECT_FALSE(r->GetUseWorldSpace());
    EXPECT_EQ(r->GetPositions().size(), 1u);
}

TEST_F(LineRendererTest, ConsistencyClampsAndVertexCountFollowsCornersAndCaps)
{
    LineRenderer* r = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0)});
    LineParameters* before = r->GetParametersObject();
    before->AddRef(); // a job holds it
    // The block is shared, so the first writable access makes a copy. The next one finds that copy
    // unshared and writes to it directly.
    r->GetWritableParameters().numCornerVertices = 120;
    r->GetWritableParameters().widthMultiplier = -1;
    EXPECT_NE(r->GetParametersObject(), before);
    EXPECT_EQ(before->numCornerVertices, 0);
    before->Release(kMemBaseObject);
    // Writes are not clamped on their own: 120 corners become 90 and a width of -1 becomes 0 only
    // in this call.
    r->CheckConsistency();
    EXPECT_EQ(r->GetParameters().numCornerVertices, 90);
    EXPECT_EQ(r->GetParameters().widthMultiplier, 0.0f);

    r->GetWritableParameters().numCornerVertices = 4;
    // 3 points * 2 vertices, plus 4 corner vertices * 2 sides at the one inner point: 6 + 8 = 14.
    EXPECT_EQ(r->GetVertexCount(), 14u);
    r->GetWritableParameters().numCapVertices = 2;
    // Each end adds 2 * 2 + 4 = 8 vertices, so 14 + 16 = 30.
    EXPECT_EQ(r->GetVertexCount(), 30u);
}

TEST_F(LineRendererTest, WorldSpaceBoundsIgnoreTheTransform)
{
    LineRenderer* r = MakeLine({Vector3f(0, 0, 0), Vector3f(2, 4, 0)});
    r->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(100, 0, 0));
    AABB world;
    r->GetWorldAABB(world);
    // The bounds are those of the bare points; the object's x of 100 is left out, and so is the
    // line's width.
    EXPECT_EQ(world.center, Vector3f(1, 2, 0));
    EXPECT_EQ(world.extent, Vector3f(1, 2, 0));
    r->SetUseWorldSpace(false);
    r->GetWorldAABB(world);
    // The points now count as local, so the same box moves by the object's 100 to a centre of 1 +
    // 100.
    EXPECT_EQ(world.center, Vector3f(101, 2, 0));
}

TEST_F(LineRendererTest, BuilderWritesTheCountedVerticesAlongTheLine)
{
    LineParameters* p = LineParameters::Create(kMemTempAlloc);
    // A right angle with legs of length 2: it has one inner point to round and a total length of
    // 4.
    const Vector3f points[3] = {Vector3f(0, 0, 0), Vector3f(2, 0, 0), Vector3f(2, 2, 0)};
    struct Case
    {
        int corners, caps, textureMode;
    } cases[] = {{0, 0, 0}, {4, 0, 0}, {4, 2, 1}, {1, 5, 0}};
    for (const Case& c : cases)
    {
        p->numCornerVertices = c.corners;
        p->numCapVertices = c.caps;
        p->textureMode = c.textureMode;
        const uint32_t expected = p->GetStripVertexCount(3);
        // One vertex more than the count, filled with a known pattern, shows whether the builder
        // writes past what GetStripVertexCount promised.
        std::vector<LineVertex> out(expected + 1);
        std::memset(&out[expected], 0xAB, sizeof(LineVertex));
        EXPECT_EQ(BuildLineStrip(out.data(), *p, Matrix4x4f::identity, Matrix4x4f::identity, points, 3), expected);
        uint8_t guard[sizeof(LineVertex)];
        std::memset(guard, 0xAB, sizeof(guard));
        EXPECT_EQ(std::memcmp(&out[expected], guard, sizeof(guard)), 0) << "wrote past the count";
        // Every vertex stays within half the width (0.5) of the polyline's
        // corner points' hull and the last u is the line's end.
        for (uint32_t i = 0; i < expected; ++i)
        {
            EXPECT_GE(out[i].position.x, -0.5f - 1e-5f);
            EXPECT_LE(out[i].position.y, 2.5f + 1e-5f);
        }
        // A cap of n takes 2n + 4 vertices, and no caps take none. The end cap lies behind the
        // last point's pair, so it is skipped to reach that pair: with 4 corners and caps of 2, 30
        // - 8 - 2 gives vertices 20 and 21.
        const int capVertices = c.caps >= 1 ? 2 * c.caps + 4 : 0;
        const LineVertex& lastLeft = out[expected - capVertices - 2];
        // Mode 1 counts u in units of length and ends at 2 + 2 = 4; mode 0 stretches it from 0 to
        // 1.
        EXPECT_FLOAT_EQ(lastLeft.u, c.textureMode == 1 ? 4.0f : 1.0f);
        EXPECT_EQ(lastLeft.v, 1.0f);
        EXPECT_EQ(out[expected - capVertices - 1].v, 0.0f);
    }
    // Released with the same memory label it was created with.
    p->Release(kMemTempAlloc);
}

// Colours are evaluated four points at a time; every point, the last ones
// of a count that is no multiple of four included, gets the gradient's
// colour at its share of the length.
TEST_F(LineRendererTest, EachPointTakesTheGradientColourAtItsShareOfTheLength)
{
    LineParameters* p = LineParameters::Create(kMemTempAlloc);
    Gradient& g = p->colorGradient;
    g.numColorKeys = 3;
    g.keys[0] = ColorRGBA32(255, 0, 0, 255);
    g.keys[1] = ColorRGBA32(0, 255, 0, 128);
    g.keys[2] = ColorRGBA32(0, 0, 255, 0);
    // Colour and alpha keys get different middle times, so mixing up the two tracks would change
    // the result. Times run from 0 to 65535.
    g.colorTimes[0] = 0, g.colorTimes[1] = 20000, g.colorTimes[2] = 65535;
    g.numAlphaKeys = 3;
    g.alphaTimes[0] = 0, g.alphaTimes[1] = 40000, g.alphaTimes[2] = 65535;
    // 2 is less than one group of four and 4 fills it exactly; 5 and 7 leave one and three points
    // over.
    for (int count : {2, 4, 5, 7})
    {
        std::vector<Vector3f> points;
        float x = 0;
        for (int i = 0; i < count; ++i)
        {
            points.push_back(Vector3f(x, 0, 0));
            // Gives x = 0, 1, 3, 6, 10 and so on. With 5 points the shares are 0, 0.1, 0.3, 0.6
            // and 1, so colours spaced by point number would be wrong.
            x += float(i + 1); // uneven steps, exact in float
        }
        const float total = points.back().x;
        const uint32_t n = p->GetStripVertexCount(count);
        std::vector<LineVertex> out(n);
        ASSERT_EQ(BuildLineStrip(out.data(), *p, Matrix4x4f::identity, Matrix4x4f::identity, points.data(), count),
                  uint32_t(2 * count));
        for (int i = 0; i < count; ++i)
        {
            // Both vertices of a point carry the same colour. With no corners or caps, point i
            // owns vertices 2i and 2i + 1.
            const ColorRGBA32 expected = g.Evaluate(points[size_t(i)].x / total);
            EXPECT_EQ(out[size_t(2 * i)].color, expected) << count << " points, point " << i;
            EXPECT_EQ(out[size_t(2 * i + 1)].color, expected) << count << " points, point " << i;
        }
    }
    p->Release(kMemTempAlloc);
}

TEST_F(LineRendererTest, StraightLineEdgesSitHalfAWidthAside)
{
    LineParameters* p = LineParameters::Create(kMemTempAlloc);
    // A width of 0.5 puts the edges 0.25 to either side of the line, the left one first.
    p->widthMultiplier = 0.5f;
    const GradientColorKey colors[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    p->colorGradient.SetColorKeys(colors, 2);
    const Vector3f points[2] = {Vector3f(0, 0, 0), Vector3f(3, 0, 0)};
    LineVertex out[4];
    ASSERT_EQ(BuildLineStrip(out, *p, Matrix4x4f::identity, Matrix4x4f::identity, points, 2), 4u);
    EXPECT_EQ(out[0].position, Vector3f(0, 0.25f, 0));
    EXPECT_EQ(out[1].position, Vector3f(0, -0.25f, 0));
    EXPECT_EQ(out[3].position, Vector3f(3, -0.25f, 0));
    EXPECT_EQ(out[0].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_GE(out[2].color.b, 254); // the gradient evaluates in 16-bit time steps
    EXPECT_EQ(out[1].u, 0.0f);
    EXPECT_EQ(out[3].u, 1.0f);

    // Through a view turned a quarter about z the edges still face it.
    Matrix4x4f toView = Matrix4x4f::identity, fromView;
    // Maps x to y and y to -x, so the line along world x runs along y in view space.
    toView.Get(0, 0) = 0;
    toView.Get(0, 1) = 1;
    toView.Get(1, 0) = -1;
    toView.Get(1, 1) = 0;
    ASSERT_TRUE(InvertMatrix4x4Full(toView, fromView));
    BuildLineStrip(out, *p, toView, fromView, points, 2);
    // The edges are set apart in view space and brought back through fromView. The line still lies
    // along world x, so they are again 0.5 apart with x = 0.
    EXPECT_NEAR(Distance(out[0].position, out[1].position), 0.5f, 1e-6f);
    EXPECT_NEAR(out[0].position.x, 0.0f, 1e-6f);
    p->Release(kMemTempAlloc);
}

TEST_F(LineRendererTest, PreparedStripIsDrawnFromTheNodesChunk)
{
    LineRenderer* a = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    LineRenderer* b = MakeLine({Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(2, 1, 0)});
    BaseRenderer* visible[2] = {a, b};
    // Only its address is used, as the camera's identity; the value plays no part.
    int camera = 0;
    LineRenderer::PrepareGeometry(visible, 2, &camera, Matrix4x4f::identity);
    // No camera builds nothing and keeps what the camera's pass built.
    LineRenderer::PrepareGeometry(visible, 2, nullptr, Matrix4x4f::identity);
    RenderNodeQueue queue;
    // The nodes are written after the geometry was prepared, so that they can refer to the strips
    // built for this view.
    const int na = WriteNode(*a, queue), nb = WriteNode(*b, queue);
    ASSERT_GE(na, 0);
    ASSERT_GE(nb, 0);
    const int indices[2] = {na, nb};
    ChannelAssigns channels;
    channels.channelMask = 13;
    DrawStripNodes(queue.GetNodes(), indices, 2, channels, 0);
    ASSERT_EQ(Recorder().draws.size(), 1u);
    const RecordingDynamicVBO::Draw& draw = Recorder().draws[0];
    EXPECT_EQ(draw.topology, int(kPrimitiveTriangleStrip));
    EXPECT_EQ(draw.stride, 24u);
    EXPECT_EQ(draw.vertexCount, 10u); // 4 + 6, one chunk
    LineVertex v;
    // The chunk holds a's 4 vertices first, so b starts at byte 4 * 24 = 96. The copy avoids
    // reading a LineVertex in place from raw bytes. b lies at y = 1, and half its width of 1 makes
    // 1.5.
    std::memcpy(&v, draw.vertices.data() + 4 * 24, sizeof(v)); // b's first vertex
    EXPECT_EQ(v.position, Vector3f(0, 1.5f, 0));
    // The same view again reuses the strips: no second reservation.
    const size_t reserved = Recorder().reserved.size();
    LineRenderer::PrepareGeometry(visible, 2, &camera, Matrix4x4f::identity);
    EXPECT_EQ(Recorder().reserved.size(), reserved);
    // A count of 1 is the renderer's own reference, so later writes need no copy.
    EXPECT_EQ(a->GetPointsObject()->GetRefCount(), 1); // the jobs let go
    EXPECT_EQ(a->GetParametersObject()->GetRefCount(), 1);
}

TEST_F(LineRendererTest, WidthMultiplierBindingUsesTheInvertedCRC)
{
    ASSERT_EQ(Registered().size(), 1u);
    // Class 120 with kind 29, in the form that the fixture's registrar stores.
    EXPECT_EQ(Registered()[0].first, 120 * 100 + 29);
    IAnimationBinding* binding = Registered()[0].second;
    GenericBinding generic;
    ASSERT_TRUE(binding->GenerateBinding("widthMultiplier", false, generic));
    // The attribute is the bitwise complement of the CRC over the 15 characters of the name,
    // without the terminator.
    EXPECT_EQ(generic.attribute, ~ComputeCRC32("widthMultiplier", 15));
    uint32_t index = 0;
    EXPECT_EQ(binding->BindValue(nullptr, generic, index), 100002);
    GenericBinding other;
    binding->GenerateBinding("widthCurve", false, other);
    // -1 means not bound: first for another property's name, then for the right name generated
    // with the flag set to true.
    EXPECT_EQ(binding->BindValue(nullptr, other, index), -1);
    binding->GenerateBinding("widthMultiplier", true, other);
    EXPECT_EQ(binding->BindValue(nullptr, other, index), -1);

    LineRenderer* r = MakeLine({Vector3f(0, 0, 0), Vector3f(1, 0, 0)});
    LineParameters* held = r->GetParametersObject();
    held->AddRef();
    BoundCurve bound;
    bound.targetObject = static_cast<Object*>(r);
    // Animation writes take the same copy-on-write path as other setters, so a block held by a job
    // keeps its width of 1.
    binding->SetFloatValue(bound, 3.0f);
    EXPECT_EQ(binding->GetFloatValue(bound), 3.0f);
    EXPECT_EQ(held->widthMultiplier, 1.0f); // the job's copy is untouched
    held->Release(kMemBaseObject);
}
