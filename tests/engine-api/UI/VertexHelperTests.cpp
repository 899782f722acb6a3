// The vertex helper's streams: defaults of the short AddVertex, quads after
// existing vertices, the stream conversions through the canvas renderer's
// real split, FillMesh's vertex limit against a recording mesh,
// and the pooled lists going back on Dispose.

#include <string>
#include <vector>

#include "engine-api/Mesh.h"
#include "engine-api/UI/ObjectPool.h"
#include "engine-api/UI/VertexHelper.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace
{
using ZazavEngine::Color32;
using ZazavEngine::Mesh;
using ZazavEngine::UIVertex;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;
using ZazavEngine::UI::VertexHelper;

class VertexHelperTest : public ui_test::UITest
{
protected:
    // The helper comes after the base set-up because New needs the started runtime and the opened
    // UI image.
    void SetUp() override
    {
        UITest::SetUp();
        h = VertexHelper::New();
    }
    // The x coordinate serves as the vertex's identity, so a test can read it back from the
    // positions and see which vertex landed where.
    static UIVertex Vertex(float x)
    {
        UIVertex v{};
        v.position = Vector3{x, 0, 0};
        v.color = Color32{1, 2, 3, 4};
        return v;
    }
    std::string Indices()
    {
        std::string out;
        for (int32_t i = 0; i < h->get_indexCount(); ++i)
        {
            if (!out.empty())
                out += ',';
            out += std::to_string(h->m_Indices->get_Item(i));
        }
        return out;
    }
    VertexHelper* h = nullptr;
};
} // namespace

TEST_F(VertexHelperTest, ShortVerticesTakeTheDefaultsAndQuadsFollowExistingOnes)
{
    EXPECT_EQ(h->get_vertexCount(), 0);
    EXPECT_EQ(h->get_indexCount(), 0);
    h->AddVertex(Vector3{1, 2, 3}, Color32{9, 8, 7, 6}, Vector2{0.5f, 0.25f});
    UIVertex v{};
    h->GetVertex(v, 0);
    // The short form passes no second uv, normal or tangent, so these values are the ones the
    // helper fills in.
    EXPECT_EQ(v.uv1.x, 0);
    EXPECT_EQ(v.uv1.y, 0);
    EXPECT_EQ(v.normal.z, -1);
    EXPECT_EQ(v.normal.x, 0);
    EXPECT_EQ(v.tangent.x, 1);
    EXPECT_EQ(v.tangent.w, -1);
    EXPECT_EQ(v.color.r, 9);

    // Together with the short vertex above these make four, so the quad's corners are 4 to 7 and
    // its triangles 4,5,6 and 6,7,4.
    for (int i = 0; i < 3; ++i)
        h->AddVertex(Vertex(float(i)));
    auto quad = script::ArrayOf<UIVertex>::New(4);
    for (int i = 0; i < 4; ++i)
        quad[i] = Vertex(10.0f + float(i));
    h->AddQuad(quad);
    EXPECT_EQ(h->get_vertexCount(), 8);
    EXPECT_EQ(Indices(), "4,5,6,6,7,4");

    // A short array fails at the missing corner; the earlier ones stay.
    auto three = script::ArrayOf<UIVertex>::New(3);
    EXPECT_THROW(h->AddQuad(three), script::ManagedException);
    // The eight vertices plus the three corners added before the failure make 11, so index 11 is
    // the first one out of range.
    EXPECT_EQ(h->get_vertexCount(), 11);
    EXPECT_THROW(h->GetVertex(v, 11), script::ManagedException);
}

TEST_F(VertexHelperTest, StreamsGoThroughTheCanvasRendererSplits)
{
    for (int i = 0; i < 10; ++i)
        h->AddVertex(Vertex(float(i)));
    // Puts three indices in place first, to show that AddVertexStream replaces the vertices but
    // appends to the indices.
    h->AddTriangle(7, 8, 9);
    auto* verts = script::List<UIVertex>::New();
    for (int i = 0; i < 3; ++i)
        verts->Add(Vertex(100.0f + float(i)));
    auto* indices = script::List<int32_t>::New();
    indices->Add(0);
    indices->Add(2);
    h->AddVertexStream(verts, indices);
    // Ten vertices have become three, while the new indices 0 and 2 follow the old 7, 8 and 9
    // without renumbering.
    EXPECT_EQ(h->get_vertexCount(), 3);
    EXPECT_EQ(h->m_Colors->get_Count(), 3);
    EXPECT_EQ(h->m_Positions->get_Item(2).x, 102);
    EXPECT_EQ(Indices(), "7,8,9,0,2");

    auto* six = script::List<UIVertex>::New();
    for (int i = 0; i < 6; ++i)
        six->Add(Vertex(float(i)));
    h->AddTriangleStream(six);
    // Unlike the vertex stream, a triangle stream replaces the indices too: the five old ones give
    // way to 0 to 5.
    EXPECT_EQ(h->get_vertexCount(), 6);
    EXPECT_EQ(Indices(), "0,1,2,3,4,5");
    h->AddTriangleStream(nullptr); // nothing

    // GetTriangleStream's merge needs the scripting manager's classes: the
    // canvas binding suite checks it.
}

TEST_F(VertexHelperTest, FillMeshStopsAtTheVertexLimitAfterClearing)
{
    auto* mesh = NewObject<Mesh>();
    // Any non-null address makes the mesh count as live; the mesh fakes ignore the object they are
    // called on.
    mesh->m_NativePtr = this;
    h->AddQuad(script::ArrayOf<UIVertex>::New(4));
    h->FillMesh(mesh);
    // Six channels of four elements, then six indices for the quad's two triangles, with the
    // bounds last, once the data is in.
    EXPECT_EQ(ui_test::TakeCalls(), "Clear 1, channel 0 4, channel 2 4, channel 3 4, channel 4 4, channel 1 4, "
                                    "channel 7 4, triangles 0 6, bounds");

    // 64999 is the largest count that passes, 65000 the first that is refused.
    for (const auto& [count, fails] : {std::pair<int, bool>{64999, false}, {65000, true}})
    {
        h->Clear();
        for (int i = 0; i < count; ++i)
            h->AddVertex(Vector3{}, Color32{}, Vector2{});
        ui_test::Fakes().calls.clear();
        if (fails)
            EXPECT_THROW(h->FillMesh(mesh), script::ManagedException);
        else
            h->FillMesh(mesh);
        const std::vector<std::string>& calls = ui_test::Fakes().calls;
        EXPECT_EQ(calls.front(), "Clear 1");
        // Success logs nine calls: the clear, six channels, the triangles and the bounds. On
        // failure only the clear is there, so the mesh has already lost its old contents when the
        // exception comes.
        EXPECT_EQ(calls.size(), fails ? 1u : 9u) << count;
    }
}

TEST_F(VertexHelperTest, DisposeReturnsTheListsAndEndsTheHelper)
{
    auto* pool = ZazavEngine::UI::ListPool<Vector3>::GetPool();
    // Read while h still holds its lists; comparing against this baseline keeps other users of the
    // shared pool out of the result.
    const int32_t active = pool->get_countActive();
    h->AddVertex(Vector3{1, 1, 1}, Color32{}, Vector2{});
    h->Dispose();
    EXPECT_EQ(pool->get_countActive(), active - 2); // positions and normals
    EXPECT_THROW(h->get_vertexCount(), script::ManagedException);
    VertexHelper* next = VertexHelper::New();
    EXPECT_EQ(next->get_vertexCount(), 0); // the pooled list came back empty
}
