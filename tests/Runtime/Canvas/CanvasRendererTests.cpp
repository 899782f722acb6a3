// UI::CanvasRenderer: which setters raise which dirty bits and enter the
// canvas's dirty set, material slots and their bounds, meshes with too many
// submeshes, and the vertex and index contributions.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::Canvas;
using UI::CanvasRenderer;

// Fixture with one overlay canvas and one renderer on a child game object. Each test begins with
// the renderer attached to m_Canvas and its dirty flags at zero, so a later flag value shows only
// what the test itself raised.
class CanvasRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered between BeginTestObjectWorld and FinishTestObjectWorld, and the
        // first NewTestObject comes only after both.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Material::RegisterClass();
        UI::RegisterCanvasModuleClasses();
        FinishTestObjectWorld();
        m_Canvas = NewTestObject<Canvas>();
        // The mode is written straight to the field before the canvas gets its game object, so it
        // is already in place when the canvas is attached.
        m_Canvas->m_RenderMode = UI::kScreenSpaceOverlay;
        GameObject* root = MakeTestGameObject("canvas", nullptr, m_Canvas);
        m_Renderer = NewTestObject<CanvasRenderer>();
        MakeTestGameObject("element", root, m_Renderer);
        // Resolves the canvas explicitly, then drops any bits raised while the hierarchy was
        // built. Without the clear, the exact flag comparisons below would depend on setup.
        m_Renderer->FindCanvas();
        m_Renderer->ClearDirtyFlags();
    }
    void TearDown() override
    {
        // Game object trees go first, then loose objects such as meshes and materials, and the
        // world that held them last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // Looks the renderer up in the manager's set for m_Canvas, where a null set counts as "not
    // dirty". It dereferences m_Canvas, so it must not be called once a test has destroyed the
    // canvas and nulled the pointer.
    bool InDirtySet() const
    {
        const std::vector<UI::CanvasRenderer*>* set = UI::GetCanvasManager().GetDirtyRenderers(*m_Canvas);
        return set != nullptr && std::find(set->begin(), set->end(), m_Renderer) != set->end();
    }
    // Builds a mesh whose submeshes all share the same two triangles over vertices 0 to 3, so
    // `vertices` must be at least 4. Each submesh therefore refers to 4 vertices and 6 indices,
    // the numbers behind the totals expected below. The name "quads" is part of the warning text
    // that one test counts.
    Mesh* MakeMesh(int submeshes, uint32_t vertices)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        mesh->SetName("quads");
        std::vector<Vector3f> positions(vertices, Vector3f(0, 0, 0));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), vertices));
        // The submesh count is set before the index loop, because each SetIndicesFromInt32 call
        // addresses an existing submesh by i.
        mesh->SetSubMeshCount(submeshes, false);
        const int32_t indices[6] = {0, 1, 2, 2, 3, 0};
        for (int i = 0; i < submeshes; ++i)
            EXPECT_TRUE(mesh->SetIndicesFromInt32(indices, 6, i, 0, true));
        return mesh;
    }

    Canvas* m_Canvas = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
};

// Runs the cases in order on one renderer, and state carries over: "same clipping" expects 0 only
// because "clipping on" came just before it. Reordering or removing a row changes what the later
// rows should expect.
TEST_F(CanvasRendererTest, SettersRaiseTheirBitsOnlyOnChangeExceptColorMeshAndClear)
{
    const float white[4] = {1, 1, 1, 1};
    const float clip[4] = {0, 0, 10, 10};
    struct Case
    {
        const char* name;
        std::function<void(CanvasRenderer&)> act;
        // Exact flag value expected after the call. Each nonzero value in the table includes
        // 0x800, and 0 also means the renderer must stay out of the dirty set.
        uint16_t bits;
    };
    const Case cases[] = {
        {"same colour", [&](CanvasRenderer& r) { r.SetColor(white); }, 0x840},
        {"null mesh", [](CanvasRenderer& r) { r.SetMesh(nullptr); }, 0x825},
        {"clear", [](CanvasRenderer& r) { r.Clear(); }, 0xC6D | 0x825},
        {"clipping on", [&](CanvasRenderer& r) { r.EnableRectClipping(clip); }, 0x810},
        {"same clipping", [&](CanvasRenderer& r) { r.EnableRectClipping(clip); }, 0},
        {"clipping off", [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0x810},
        {"clipping off again", [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0},
        {"cull", [](CanvasRenderer& r) { r.SetCull(true); }, 0xA00},
        {"same cull", [](CanvasRenderer& r) { r.SetCull(true); }, 0},
        {"material count", [](CanvasRenderer& r) { r.SetMaterialCount(2); }, 0x808},
        {"same material count", [](CanvasRenderer& r) { r.SetMaterialCount(2); }, 0},
        {"negative material count", [](CanvasRenderer& r) { r.SetMaterialCount(-1); }, 0},
        {"null texture on none", [](CanvasRenderer& r) { r.SetTexture(nullptr); }, 0},
        {"group changed", [](CanvasRenderer& r) { r.OnCanvasGroupChanged(); }, 0x880},
    };
    for (const Case& c : cases)
    {
        // Flags and set membership are separate state, so both are reset. A renderer left in the
        // set by the previous case would make a case expecting 0 fail.
        m_Renderer->ClearDirtyFlags();
        UI::GetCanvasManager().RemoveDirtyRenderers(*m_Canvas);
        c.act(*m_Renderer);
        EXPECT_EQ(m_Renderer->GetDirtyFlags(), c.bits) << c.name;
        EXPECT_EQ(InDirtySet(), c.bits != 0) << c.name;
    }
    // The rejected -1 left the earlier count of 2 in place.
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2);
}

TEST_F(CanvasRendererTest, MaterialSlotsAndTheirBounds)
{
    // With a count of 2 the valid slots are 0 and 1, so index 2 probes just past the end and -1
    // just before the start. Both must log and leave the flags alone.
    Material* material = NewTestObject<Material>();
    m_Renderer->SetMaterialCount(2);
    m_Renderer->ClearDirtyFlags();
    LogCapture log;
    m_Renderer->SetMaterial(material, 2);
    m_Renderer->SetMaterial(material, -1);
    EXPECT_EQ(log.Count("Failed setting material. Index is out of bounds."), 2u);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0);

    // A slot raises 0x808 only when its material really changes. Setting the same one again raises
    // nothing, while null is an accepted value that empties the slot and makes its id read 0.
    m_Renderer->SetMaterial(material, 1);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0x808);
    EXPECT_EQ(m_Renderer->GetMaterialID(1), material->GetInstanceID());
    m_Renderer->ClearDirtyFlags();
    m_Renderer->SetMaterial(material, 1);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0);
    m_Renderer->SetMaterial(nullptr, 1);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0x808);
    EXPECT_EQ(m_Renderer->GetMaterialID(1), 0);
}

// The draw count is the smallest of the material count, the submesh count and 8. With 10
// submeshes, 3 materials give 3 and 9 materials give 8, while the submesh list itself keeps all 10
// entries.
TEST_F(CanvasRendererTest, TenSubmeshesWarnOnceAndDrawAsManyAsMaterials)
{
    Mesh* mesh = MakeMesh(10, 4);
    m_Renderer->SetMaterialCount(3);
    // The capture starts after MakeMesh, so the single warning counted is the one SetMesh gives.
    LogCapture log;
    m_Renderer->SetMesh(mesh);
    EXPECT_EQ(log.Count("Mesh 'quads' has more than the 8 submeshes. Extra submeshes will be ignored."), 1u);
    EXPECT_EQ(m_Renderer->GetSubmeshes().size(), 10u);
    EXPECT_EQ(m_Renderer->GetDrawCount(), 3);
    m_Renderer->SetMaterialCount(9);
    EXPECT_EQ(m_Renderer->GetDrawCount(), 8);
    m_Renderer->Clear();
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 0);
    EXPECT_EQ(m_Renderer->GetMeshData(), nullptr);
}

// UpdateContributions replaces the renderer's previous share in the running totals instead of
// adding to it. Two submeshes of 4 vertices and 6 indices give 100 + 8 = 108 and 100 + 12 = 112; a
// pop instruction doubles the share to 116 and 124.
TEST_F(CanvasRendererTest, ContributionsDoubleWithPopAndVanishWhenCulled)
{
    Mesh* mesh = MakeMesh(2, 4);
    m_Renderer->SetMesh(mesh);
    // Declared outside the loop on purpose: each case starts from the totals the last one left.
    // The 100 stands for other renderers' shares and must come back exactly when this one is
    // culled.
    uint32_t vertices = 100, indices = 100;
    struct Case
    {
        bool pop, cull;
        uint32_t wantVertices, wantIndices;
    };
    const Case cases[] = {
        {false, false, 108, 112},
        {true, false, 116, 124},
        {true, true, 100, 100},
        {false, false, 108, 112},
    };
    for (const Case& c : cases)
    {
        m_Renderer->SetHasPopInstruction(c.pop);
        m_Renderer->SetCull(c.cull);
        m_Renderer->UpdateContributions(vertices, indices);
        EXPECT_EQ(vertices, c.wantVertices) << c.pop << c.cull;
        EXPECT_EQ(indices, c.wantIndices) << c.pop << c.cull;
    }
}

TEST_F(CanvasRendererTest, MovedAfterClearAndNoDepthBeforeCollection)
{
    EXPECT_FALSE(m_Renderer->GetHasMoved());
    EXPECT_EQ(m_Renderer->GetAbsoluteDepth(), -1);
    m_Renderer->Clear();
    EXPECT_TRUE(m_Renderer->GetHasMoved());
    // Ends the moved state that Clear raised. The colour change after it makes the renderer dirty
    // again but must not report it as moved.
    m_Renderer->ClearDirtyFlags();
    const float red[4] = {1, 0, 0, 1};
    m_Renderer->SetColor(red);
    EXPECT_FALSE(m_Renderer->GetHasMoved());
}

TEST_F(CanvasRendererTest, CanvasMoveMarksItsRenderersButNotANestedCanvasOnes)
{
    Canvas* nested = NewTestObject<Canvas>();
    GameObject* nestedGo = MakeTestGameObject("nested", &m_Canvas->GetGameObject(), nested);
    CanvasRenderer* inner = NewTestObject<CanvasRenderer>();
    MakeTestGameObject("inner", nestedGo, inner);
    // The search stops at the nearest canvas above, so inner belongs to nested and not to
    // m_Canvas.
    inner->FindCanvas();
    EXPECT_EQ(inner->GetCanvas(), nested);
    m_Renderer->ClearDirtyFlags();
    inner->ClearDirtyFlags();
    // A canvas move that only scaled the canvas: records refresh without a
    // batch rebuild request.
    m_Canvas->OnTransformChanged(0x10);
    // The canvas is told first, so its renderers can see that they moved along with it. m_Renderer
    // moved with its own canvas and gets 0x013; inner's canvas was not told of a move, so inner
    // also gets 0x800.
    m_Renderer->OnTransformChanged(0x10);
    inner->OnTransformChanged(0x10);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0x013);
    EXPECT_EQ(inner->GetDirtyFlags(), 0x813);
}

TEST_F(CanvasRendererTest, CanvasDestroyedWhileDisabledIsForgotten)
{
    // A disabled canvas sends no hierarchy message when it goes away.
    m_Canvas->SetEnabled(false);
    // A disabled canvas is still found, which sets up the case: the renderer now refers to a
    // canvas that is about to go.
    m_Renderer->FindCanvas();
    ASSERT_EQ(m_Renderer->GetCanvas(), m_Canvas);
    GameObject& go = m_Canvas->GetGameObject();
    // The component is taken off its game object before it is destroyed, so the object does not
    // keep a dead entry. `go` is fetched beforehand because m_Canvas cannot be used afterwards.
    go.RemoveComponentAtIndex(1);
    DestroySingleObject(m_Canvas);
    m_Canvas = nullptr;
    EXPECT_EQ(m_Renderer->GetCanvas(), nullptr);
    const float red[4] = {1, 0, 0, 1};
    // Setters must keep working with no canvas: the bits are raised although there is no dirty set
    // to enter.
    m_Renderer->SetColor(red);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0x840);
}

// ---- records ----

TEST_F(CanvasRendererTest, RegistrationFillsTheRecordAtTheNextSynchronisation)
{
    Mesh* mesh = MakeMesh(2, 4);
    Material* material = NewTestObject<Material>();
    m_Renderer->SetMesh(mesh);
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(material, 0);
    const float red[4] = {1, 0, 0, 0.5f};
    m_Renderer->SetColor(red);
    // Cleared so that the 0xBFF below comes from registration alone and not from the setters
    // above.
    m_Renderer->ClearDirtyFlags();

    m_Renderer->RegisterWithCanvas(m_Canvas, false);
    UI::CanvasRenderRecordList& list = m_Canvas->m_Records;
    ASSERT_EQ(list.records.size(), 1u);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0xBFF);
    EXPECT_TRUE(InDirtySet());
    EXPECT_EQ(m_Renderer->GetAbsoluteDepth(), -1); // numbered only by a collection
    // Reset so that the rebuild flag checked below can only come from SynchroniseRecords.
    list.flags = 0;
    m_Renderer->SynchroniseRecords();

    // A reference into the list that is read again at the end of the test, so no further record
    // may be registered in between.
    const UI::CanvasRenderRecord& r = list.records[0];
    EXPECT_EQ(r.drawCount, 1); // two submeshes, one material
    EXPECT_EQ(r.materialIDs[0], material->GetInstanceID());
    EXPECT_EQ(r.meshData, mesh->GetSharedMeshData());
    EXPECT_FLOAT_EQ(r.color[3], 0.5f);
    EXPECT_EQ(list.vertexTotal, 8u); // every submesh counts, drawn or not
    EXPECT_EQ(list.indexTotal, 12u);
    EXPECT_EQ(list.flags & UI::kCanvasRebuildBatches, UI::kCanvasRebuildBatches);
    EXPECT_EQ(m_Renderer->GetDirtyFlags(), 0);

    // A moved renderer refreshes its matrix and bounds; without 0x800 the
    // batches stay.
    m_Renderer->GetGameObject().GetTransform()->SetLocalPosition(Vector3f(10, 0, 0));
    // Drops whatever the position change raised by itself. Only the two explicit calls below then
    // decide the flags, with the canvas again told before the renderer.
    m_Renderer->ClearDirtyFlags();
    m_Canvas->OnTransformChanged(0x10);
    m_Renderer->OnTransformChanged(0x10);
    list.flags = 0;
    m_Renderer->SynchroniseRecords();
    EXPECT_EQ(list.flags, 0);
    EXPECT_FLOAT_EQ(r.canvasBounds[0], mesh->GetBounds().GetMin().x + 10);
}

// A renderer with a pop instruction registers twice, the second time with true, and gets two
// records. One submesh of 4 vertices then counts as 2 * 4 = 8.
TEST_F(CanvasRendererTest, APopRecordDoublesTheTotalsAndReleasedSlotsLeaveTheTable)
{
    Mesh* mesh = MakeMesh(1, 4);
    m_Renderer->SetMesh(mesh);
    m_Renderer->SetHasPopInstruction(true);
    m_Renderer->RegisterWithCanvas(m_Canvas, false);
    m_Renderer->RegisterWithCanvas(m_Canvas, true);
    m_Renderer->SynchroniseRecords();
    UI::CanvasRenderRecordList& list = m_Canvas->m_Records;
    EXPECT_EQ(list.records.size(), 2u);
    EXPECT_EQ(list.vertexTotal, 8u);
    EXPECT_EQ(list.records[1].meshData, list.records[0].meshData);

    // Each record holds a reference of its own.
    SharedMeshData* data = mesh->GetSharedMeshData();
    // Taken while both records still hold the mesh data. The mesh stays alive, so `data` can still
    // be read after the renderer is gone.
    const int before = data->GetRefCount();
    m_Renderer->GetGameObject().RemoveComponentAtIndex(1);
    DestroySingleObject(m_Renderer);
    m_Renderer = nullptr;
    EXPECT_EQ(list.rendererTable[0], nullptr);
    EXPECT_EQ(list.rendererTable[1], nullptr);
    EXPECT_EQ(list.records[0].meshData, nullptr);
    // Two references must go, one for each record. The check is "at most", so it also holds if
    // destroying the renderer releases more.
    EXPECT_LE(data->GetRefCount(), before - 2);
}

TEST_F(CanvasRendererTest, InheritedAlphaTakesTheGroupsBetweenRendererAndCanvas)
{
    // 0.5 on the canvas, 0.5 on the element's parent: the canvas's own group
    // reaches the element through the canvas colour, not twice.
    UI::CanvasGroup* onCanvas = NewTestObject<UI::CanvasGroup>();
    m_Canvas->GetGameObject().AddComponentInternal(onCanvas);
    onCanvas->m_Alpha = 0.5f;
    UI::CanvasGroup* between = NewTestObject<UI::CanvasGroup>();
    GameObject* parent = MakeTestGameObject("parent", &m_Canvas->GetGameObject(), between);
    between->m_Alpha = 0.5f;
    // The element is moved under the faded parent before it registers, so the first
    // synchronisation already walks the new chain. Counting the canvas's group as well would give
    // 0.25 instead of 0.5.
    m_Renderer->GetGameObject().GetTransform()->SetParent(parent->GetTransform(), 0);
    m_Renderer->RegisterWithCanvas(m_Canvas, false);
    m_Renderer->SynchroniseRecords();
    EXPECT_FLOAT_EQ(m_Canvas->m_Records.records[0].inheritedAlpha, 0.5f);
    EXPECT_FLOAT_EQ(UI::GetCanvasGroupAlphaOfCanvas(*m_Canvas), 0.5f);
}
} // namespace
