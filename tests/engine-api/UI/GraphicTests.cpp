// Graphic against the recording fakes: the default quad, the empty mesh of a
// negative rect, what queues a rebuild and what does not, the material
// fallback, pixel snapping only on a pixel-perfect screen canvas, and a
// graphic without a canvas renderer logged by the pass.

#include <string>

#include "engine-api/Canvas.h"
#include "engine-api/CanvasGroup.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/RectTransform.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/GraphicRegistry.h"
#include "engine-api/UI/ICanvasRaycastFilter.h"
#include "engine-api/UI/IMeshModifier.h"
#include "engine-api/UI/VertexHelper.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace
{
using ZazavEngine::Canvas;
using ZazavEngine::CanvasRenderer;
using ZazavEngine::Color;
using ZazavEngine::Material;
using ZazavEngine::Rect;
using ZazavEngine::RectTransform;
using ZazavEngine::UI::Graphic;
using ZazavEngine::UI::GraphicRegistry;
using ZazavEngine::UI::VertexHelper;

class Plain : public Graphic
{
};

// A filter that refuses while `refuse` is set, and counts its questions.
class Filter : public ZazavEngine::Behaviour, public ZazavEngine::ICanvasRaycastFilter
{
public:
    bool refuse = false;
    int asked = 0;
    bool IsRaycastLocationValid(ZazavEngine::Vector2, ZazavEngine::Camera*) override
    {
        ++asked;
        return !refuse;
    }
};

// Material modifiers that record what they were given and answer their own.
class Swap : public ZazavEngine::Behaviour, public ZazavEngine::UI::IMaterialModifier, public ZazavEngine::UI::IMeshModifier
{
public:
    Material* given = nullptr;
    Material* answer = nullptr;
    int verts = -1;
    Material* GetModifiedMaterial(Material* base) override
    {
        given = base;
        return answer;
    }
    void ModifyMesh(ZazavEngine::Mesh*) override {}
    void ModifyMesh(VertexHelper* vh) override { verts = vh->get_vertexCount(); }
};

void RegisterPlainImage(script::ImageBuilder& b)
{
    script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
    b.Class<Plain>("UITest", "Plain").Parent<Graphic>();
    b.Class<Swap>("UITest", "Swap")
        .Parent<ZazavEngine::Behaviour>()
        .Implements<ZazavEngine::UI::IMaterialModifier>()
        .Implements<ZazavEngine::UI::IMeshModifier>();
    b.Class<Filter>("UITest", "Filter").Parent<ZazavEngine::Behaviour>().Implements<ZazavEngine::ICanvasRaycastFilter>();
}

class GraphicTest : public ui_test::UITest
{
protected:
    void SetUp() override
    {
        static bool added = false;
        if (!added)
            script::AddImageRegistrar("GraphicTest.dll", &RegisterPlainImage);
        added = true;
        UITest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "GraphicTest.dll"), nullptr);
        ui_test::Fakes().defaultMaterial = Live<Material>();
        ui_test::Fakes().rect = Rect{-50, -20, 100, 40};
        ui_test::Fakes().gameObject = Live<ZazavEngine::GameObject>();
        g = Live<Plain>();
        g->m_RectTransform = Live<RectTransform>();
        g->m_CanvasRender = Live<CanvasRenderer>();
        g->m_Canvas = Live<Canvas>();
    }
    template <class T> T* Live()
    {
        T* o = NewObject<T>();
        o->m_NativePtr = this;
        return o;
    }
    static void Pass() { ZazavEngine::Canvas::SendWillRenderCanvases(); }
    Plain* g = nullptr;
};
} // namespace

TEST_F(GraphicTest, TheDefaultQuadRunsAroundTheRect)
{
    VertexHelper* vh = VertexHelper::New();
    g->m_Color = Color{1, 0, 0, 1};
    g->OnPopulateMesh(vh);
    ASSERT_EQ(vh->get_vertexCount(), 4);
    const float expected[4][4] = {{-50, -20, 0, 0}, {-50, 20, 0, 1}, {50, 20, 1, 1}, {50, -20, 1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        ZazavEngine::UIVertex v{};
        vh->GetVertex(v, i);
        EXPECT_EQ(v.position.x, expected[i][0]) << i;
        EXPECT_EQ(v.position.y, expected[i][1]) << i;
        EXPECT_EQ(v.uv0.x, expected[i][2]) << i;
        EXPECT_EQ(v.uv0.y, expected[i][3]) << i;
        EXPECT_EQ(v.color.r, 255);
        EXPECT_EQ(v.color.g, 0);
    }
    std::string indices;
    for (int32_t i = 0; i < vh->get_indexCount(); ++i)
        indices += std::to_string(vh->m_Indices->get_Item(i));
    EXPECT_EQ(indices, "012230");
}

TEST_F(GraphicTest, ARebuildFillsTheWorkerMeshAndTheMaterial)
{
    for (const auto& [width, vertices] : {std::pair<float, size_t>{100, 4}, {0, 4}, {-1, 0}})
    {
        ui_test::Fakes().rect = Rect{0, 0, width, 10};
        g->SetAllDirty();
        ui_test::TakeCalls();
        ui_test::Fakes().positions.clear();
        Pass();
        const std::string calls = ui_test::TakeCalls();
        EXPECT_NE(calls.find("SetMesh"), std::string::npos) << width;
        EXPECT_NE(calls.find("materialCount 1, SetMaterial default 0, SetTexture"), std::string::npos) << calls;
        EXPECT_EQ(ui_test::Fakes().positions.size(), vertices) << width;
        EXPECT_EQ(calls.find("Clear 1"), 0u) << calls; // an empty mesh for a negative width
    }
    // The own material once set; setting it again does nothing.
    Material* own = Live<Material>();
    g->set_material(own);
    EXPECT_EQ(g->get_material(), own);
    Pass();
    EXPECT_NE(ui_test::TakeCalls().find("SetMaterial own 0"), std::string::npos);
    g->set_material(own);
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), "");
    g->set_material(nullptr);
    EXPECT_EQ(g->get_material(), static_cast<Material*>(ui_test::Fakes().defaultMaterial));
}

TEST_F(GraphicTest, OnlyARealChangeOfAnActiveGraphicQueues)
{
    g->set_color(Color{1, 1, 1, 1}); // its own colour
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), "");
    ui_test::Fakes().active = false;
    g->set_color(Color{0.2f, 0.8f, 0.3f, 1});
    g->SetAllDirty();
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), "");
    ui_test::Fakes().active = true;
    g->set_color(Color{0.9f, 0.3f, 0.6f, 1});
    g->set_color(Color{0.9f, 0.3f, 0.6f, 0.5f}); // queued once
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), "Clear 1, channel 0 4, channel 2 4, channel 3 4, channel 4 4, channel 1 4, "
                                    "channel 7 4, triangles 0 6, bounds, SetMesh");
    // Culled: nothing rebuilt, the flag kept.
    ui_test::Fakes().cull = true;
    g->SetVerticesDirty();
    Pass();
    EXPECT_EQ(ui_test::TakeCalls(), "");
    EXPECT_TRUE(g->m_VertsDirty);
}

TEST_F(GraphicTest, PixelSnappingOnlyOnAPixelPerfectScreenCanvas)
{
    ui_test::Fakes().adjusted = Rect{-50, -20, 101, 41};
    struct Case
    {
        int32_t mode;
        float scale;
        bool pixelPerfect;
        bool snaps;
    } cases[] = {
        {0, 1, true, true}, {1, 2, true, true}, {2, 1, true, false}, {0, 0, true, false}, {0, 1, false, false},
    };
    for (const Case& c : cases)
    {
        ui_test::Fakes().renderMode = c.mode;
        ui_test::Fakes().scaleFactor = c.scale;
        ui_test::Fakes().pixelPerfect = c.pixelPerfect;
        EXPECT_EQ(g->GetPixelAdjustedRect().m_Width, c.snaps ? 101 : 100) << c.mode << " " << c.scale;
    }
    g->m_Canvas = nullptr; // no canvas found (the lookup answers none)
    ui_test::Fakes().pixelPerfect = true;
    EXPECT_EQ(g->GetPixelAdjustedRect().m_Width, 100);
}

TEST_F(GraphicTest, WithoutACanvasRendererThePassLogsANullReference)
{
    g->m_CanvasRender = nullptr; // and the lookup finds none
    ui_test::Fakes().transform = g->m_RectTransform;
    g->SetVerticesDirty();
    engine_api_test::g_EngineLog.clear();
    Pass();
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 2u); // once a graphic stage
    EXPECT_EQ(engine_api_test::ClassNameOf(engine_api_test::g_EngineLog[0].exception), "System.NullReferenceException")
        << engine_api_test::g_EngineLog[0].text;
    EXPECT_EQ(engine_api_test::g_EngineLog[0].context, g->m_RectTransform);
}

TEST_F(GraphicTest, TheRegistryKeepsOneEntryAndForgetsADestroyedCanvas)
{
    Canvas* c = Live<Canvas>();
    Plain* other = Live<Plain>();
    GraphicRegistry::RegisterGraphicForCanvas(c, g);
    GraphicRegistry::RegisterGraphicForCanvas(c, g);
    GraphicRegistry::RegisterGraphicForCanvas(c, other);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(c)->get_Count(), 2);
    GraphicRegistry::UnregisterGraphicForCanvas(c, g);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(c)->get_Item(0), other);

    // The canvas goes first: its graphics still leave, and the entry with them.
    c->m_NativePtr = nullptr;
    GraphicRegistry::RegisterGraphicForCanvas(c, g); // refused
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(c)->get_Count(), 1);
    GraphicRegistry::UnregisterGraphicForCanvas(c, other);
    EXPECT_EQ(GraphicRegistry::get_instance()->m_Canvases->get_Count(), 0);
    auto* empty = GraphicRegistry::GetGraphicsForCanvas(c);
    EXPECT_EQ(empty->get_Count(), 0);
    EXPECT_EQ(GraphicRegistry::GetGraphicsForCanvas(Live<Canvas>()), empty); // the shared one
    GraphicRegistry::UnregisterGraphicForCanvas(nullptr, g);                  // nothing
}

TEST_F(GraphicTest, RaycastAsksFiltersUpToASortingCanvas)
{
    // Three levels: the graphic's own object, a parent holding a canvas that
    // overrides sorting and a group that ignores its parents, a grandparent
    // with a group and a filter that would refuse.
    auto& f = ui_test::Fakes();
    auto* own = Live<ZazavEngine::Transform>();
    auto* parent = Live<ZazavEngine::Transform>();
    auto* grand = Live<ZazavEngine::Transform>();
    f.transform = own;
    f.parents[own] = parent;
    f.parents[parent] = grand;
    Filter* near = Live<Filter>();
    auto* group = Live<ZazavEngine::CanvasGroup>();
    auto* sorting = Live<Canvas>();
    auto* outerGroup = Live<ZazavEngine::CanvasGroup>();
    Filter* far = Live<Filter>();
    far->refuse = true;
    f.components[own] = {g, near};
    f.components[parent] = {group, sorting};
    f.components[grand] = {outerGroup, far};
    f.blocking = {group};
    f.ignoringParents = {group};
    f.overriding = {sorting};

    EXPECT_TRUE(g->Raycast(ZazavEngine::Vector2{1, 2}, nullptr));
    EXPECT_EQ(far->asked, 0); // the sorting canvas ends the walk

    // Without the sorting canvas the walk goes on: the outer group is not
    // asked (its child ignores parents), the refusing filter is.
    f.components[parent] = {group};
    EXPECT_FALSE(g->Raycast(ZazavEngine::Vector2{1, 2}, nullptr));
    EXPECT_EQ(far->asked, 1);

    // A group that does not block refuses; so does an inactive graphic.
    f.blocking.clear();
    EXPECT_FALSE(g->Raycast(ZazavEngine::Vector2{1, 2}, nullptr));
    f.blocking = {group};
    far->refuse = false;
    EXPECT_TRUE(g->Raycast(ZazavEngine::Vector2{1, 2}, nullptr));
    f.active = false;
    EXPECT_FALSE(g->Raycast(ZazavEngine::Vector2{1, 2}, nullptr));
    EXPECT_EQ(near->asked, 4);
}

TEST_F(GraphicTest, ModifiersSeeEachOthersResultInComponentOrder)
{
    Swap* first = Live<Swap>();
    Swap* second = Live<Swap>();
    first->answer = Live<Material>();
    second->answer = Live<Material>();
    ui_test::Fakes().components[g] = {first, g, second};
    EXPECT_EQ(g->get_materialForRendering(), second->answer);
    EXPECT_EQ(first->given, g->get_material());
    EXPECT_EQ(second->given, first->answer);

    // The vertex helper's path hands each mesh modifier the finished quad.
    g->set_useMeshBasedGeneration(false);
    g->SetVerticesDirty();
    Pass();
    EXPECT_EQ(first->verts, 4);
    EXPECT_EQ(second->verts, 4);
}
