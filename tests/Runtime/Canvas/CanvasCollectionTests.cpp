// A canvas's record collection and per-frame update: one placeholder per
// nested canvas at its first renderer's place, child canvases ordered by
// sorting order, depths numbered through the placeholders, pop records after
// the renderer's children, and an unchanged canvas scheduling nothing.

#include <gtest/gtest.h>

#include <pthread.h>

#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::Canvas;
using UI::CanvasRenderer;

class CanvasCollectionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Material::RegisterClass();
        UI::RegisterCanvasModuleClasses();
        FinishTestObjectWorld();
        m_Root = NewTestObject<Canvas>();
        m_Root->m_RenderMode = UI::kScreenSpaceOverlay;
        m_RootGo = MakeTestGameObject("root", nullptr, m_Root);
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    CanvasRenderer* Element(const char* name, GameObject* parent)
    {
        CanvasRenderer* r = NewTestObject<CanvasRenderer>();
        MakeTestGameObject(name, parent, r);
        return r;
    }
    Canvas* Nested(const char* name, GameObject* parent, int16_t order)
    {
        Canvas* c = NewTestObject<Canvas>();
        c->m_SortingOrder = order;
        c->m_OverrideSorting = false;
        MakeTestGameObject(name, parent, c);
        return c;
    }

    Canvas* m_Root = nullptr;
    GameObject* m_RootGo = nullptr;
};

TEST_F(CanvasCollectionTest, NestedCanvasesStandInAsOnePlaceholderAndNumberInSortedOrder)
{
    CanvasRenderer* first = Element("first", m_RootGo);
    Canvas* a = Nested("a", m_RootGo, 5);
    std::vector<CanvasRenderer*> inA;
    for (const char* name : {"a0", "a1", "a2"})
        inA.push_back(Element(name, &a->GetGameObject()));
    Canvas* b = Nested("b", m_RootGo, 1);
    CanvasRenderer* inB = Element("b0", &b->GetGameObject());
    CanvasRenderer* last = Element("last", m_RootGo);
    ASSERT_EQ(a->GetParentCanvas(), m_Root);
    ASSERT_EQ(b->GetParentCanvas(), m_Root);

    m_Root->CollectRecords();
    // first, a's placeholder, b's placeholder, last.
    ASSERT_EQ(m_Root->m_Records.records.size(), 4u);
    EXPECT_TRUE(m_Root->m_Records.records[1].nestedCanvas);
    EXPECT_TRUE(m_Root->m_Records.records[2].nestedCanvas);
    EXPECT_EQ(m_Root->GetChildCanvases(), (std::vector<Canvas*>{b, a})); // by sorting order
    a->CollectRecords();
    b->CollectRecords();
    m_Root->CollectRecords();
    // B's renderer takes the first placeholder's depths, A's the second's.
    EXPECT_EQ(first->GetAbsoluteDepth(), 0);
    EXPECT_EQ(inB->GetAbsoluteDepth(), 1);
    EXPECT_EQ(inA[0]->GetAbsoluteDepth(), 2);
    EXPECT_EQ(inA[2]->GetAbsoluteDepth(), 4);
    EXPECT_EQ(last->GetAbsoluteDepth(), 5);
}

TEST_F(CanvasCollectionTest, APopRecordFollowsTheRenderersChildren)
{
    CanvasRenderer* parent = Element("parent", m_RootGo);
    parent->SetHasPopInstruction(true);
    Element("child", &parent->GetGameObject());
    m_Root->CollectRecords();
    ASSERT_EQ(m_Root->m_Records.records.size(), 3u);
    EXPECT_EQ(parent->GetMainSlot().recordIndex, 0);
    EXPECT_EQ(parent->GetPopSlot().recordIndex, 2);
}

TEST_F(CanvasCollectionTest, AnUnchangedCanvasSchedulesNothing)
{
    Element("one", m_RootGo);
    m_Root->UpdateBatches();
    EXPECT_EQ(m_Root->m_Records.flags & UI::kCanvasStructureChanged, 0);
    EXPECT_EQ(UI::GetCanvasManager().GetDirtyRenderers(*m_Root)->size(), 0u);
    CanvasRenderer* two = Element("two", m_RootGo);
    two->FindCanvas();
    EXPECT_NE(m_Root->m_Records.flags & UI::kCanvasRecollect, 0);
    m_Root->UpdateBatches();
    EXPECT_EQ(m_Root->m_Records.records.size(), 2u);
    EXPECT_EQ(m_Root->m_Records.flags & UI::kCanvasStructureChanged, 0);
}

TEST(CanvasConsistencyTest, APlainTransformGivesWayToARectTransform)
{
    BeginTestObjectWorld();
    Transform::RegisterClass();
    UI::RectTransform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    NamedObject::RegisterClass();
    UI::RegisterCanvasModuleClasses();
    FinishTestObjectWorld();
    Canvas* canvas = NewTestObject<Canvas>();
    GameObject* go = MakeTestGameObject("canvas", nullptr, canvas);
    GameObject* child = MakeTestGameObject("child", go);
    go->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
    canvas->CheckConsistency();
    Transform* t = go->GetTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_NE(dynamic_cast<UI::RectTransform*>(t), nullptr);
    EXPECT_EQ(t->GetChildCount(), 1);
    EXPECT_EQ(child->GetTransform()->GetParent(), t);
    EXPECT_FLOAT_EQ(t->GetLocalPosition().y, 2);
    canvas->CheckConsistency(); // already one: nothing more
    EXPECT_EQ(go->GetTransform(), t);
    DestroyRootHierarchies();
    DestroyAllTestObjects();
    EndTestObjectWorld();
}

TEST(CanvasFittingTest, AnOverlayRootFillsTheScreenAtItsScaleFactor)
{
    BeginTestObjectWorld();
    Transform::RegisterClass();
    UI::RectTransform::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    NamedObject::RegisterClass();
    UI::RegisterCanvasModuleClasses();
    FinishTestObjectWorld();
    // The screen manager owns its screen: it deletes it when replaced.
    SetScreenManager(new FixedSizeScreen(1000, 600));
    GameObject* go = NewTestObject<GameObject>();
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    go->AddComponentInternal(rect);
    Canvas* canvas = NewTestObject<Canvas>();
    canvas->m_RenderMode = UI::kScreenSpaceOverlay;
    go->AddComponentInternal(canvas);
    go->Activate();
    rect->SetLocalPosition(Vector3f(7, 8, 0.5f));

    canvas->SetScaleFactor(2);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(500, 300));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(500, 300));
    EXPECT_EQ(rect->GetPosition(), Vector3f(500, 300, 0)); // z 0.5 went to 0
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));

    // A world-space canvas keeps its rect.
    canvas->m_RenderMode = UI::kWorldSpace;
    rect->SetSizeDelta(Vector2f(10, 10));
    canvas->SetScaleFactor(1);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(10, 10));

    SetScreenManager(nullptr);
    DestroySingleObject(go);
    DestroyAllTestObjects();
    EndTestObjectWorld();
}
} // namespace

// Runs `work` on a thread whose stack holds a few hundred kilobytes: a walk
// that recursed once per level would overflow it at these depths.
void RunOnSmallStack(void (*work)(void*), void* argument)
{
    struct Call
    {
        void (*work)(void*);
        void* argument;
    } call{work, argument};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 512 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* p) -> void* {
                      Call* c = static_cast<Call*>(p);
                      c->work(c->argument);
                      return nullptr;
                  },
                  &call),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

void UpdateCanvas(void* canvas)
{
    static_cast<Canvas*>(canvas)->UpdateBatches();
}

TEST_F(CanvasCollectionTest, DeepHierarchiesCollectAndUpdateWithoutRecursion)
{
    // Building the chain activates it recursively (the engine's own
    // activation), which the sanitizer builds' larger frames cannot take at
    // the full depth; the canvas walks are checked on the small stack either way.
    constexpr int kDepth = ZZ_SANITIZER_BUILD ? 2000 : 12000;
    GameObject* at = m_RootGo;
    for (int i = 0; i < kDepth; ++i)
        at = MakeTestGameObject("link", at);
    CanvasRenderer* deepest = Element("deepest", at);
    RunOnSmallStack(&UpdateCanvas, m_Root);
    ASSERT_EQ(m_Root->m_Records.records.size(), 1u);
    EXPECT_EQ(deepest->GetMainSlot().recordIndex, 0);
    EXPECT_EQ(deepest->GetAbsoluteDepth(), 0);
}

TEST_F(CanvasCollectionTest, DeeplyNestedCanvasesNumberThroughEveryLevel)
{
    constexpr int kDepth = 600;
    std::vector<CanvasRenderer*> renderers;
    GameObject* at = m_RootGo;
    for (int i = 0; i < kDepth; ++i)
    {
        renderers.push_back(Element("r", at));
        at = &Nested("c", at, 0)->GetGameObject();
    }
    // The first update collects each level's records top down, so numbering
    // at the root sees only its own level; the second numbers all of them.
    RunOnSmallStack(&UpdateCanvas, m_Root);
    UI::GetCanvasManager().MarkAllForRecollection();
    RunOnSmallStack(&UpdateCanvas, m_Root);
    EXPECT_EQ(renderers.front()->GetAbsoluteDepth(), 0);
    EXPECT_EQ(renderers[kDepth / 2]->GetAbsoluteDepth(), kDepth / 2);
    EXPECT_EQ(renderers.back()->GetAbsoluteDepth(), kDepth - 1);
    // Each level holds its renderer and one placeholder for the next.
    EXPECT_EQ(m_Root->m_Records.records.size(), 2u);
    EXPECT_TRUE(m_Root->m_Records.records[1].nestedCanvas);
}
