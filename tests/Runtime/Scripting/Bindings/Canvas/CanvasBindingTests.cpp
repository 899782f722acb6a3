/*
 * Checks the canvas, canvas renderer and rect transform bindings by calling the managed wrappers
 * and comparing the results with the engine objects behind them. The fixture builds an object
 * world, starts the script runtime in it and sets up one canvas with a renderer on a child object.
 * Listener tests add delegates to the static list on the managed Canvas class, then raise the
 * event from script or through the engine's frame step, and read the order of calls from g_Calls.
 * Both that list and g_Calls outlive a test, so setup resets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasGroup.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Material.h"
#include "engine-api/RectTransformUtility.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using ZazavEngine::Color32;
using ZazavEngine::UIVertex;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

std::vector<std::string> g_Calls;
void ListenerA()
{
    g_Calls.push_back("A");
}
void ListenerB()
{
    g_Calls.push_back("B");
}
// Records "!" before it raises, so a test can see that it ran although nothing after it does.
void Raising()
{
    g_Calls.push_back("!");
    script::RaiseInvalidOperation("listener failed");
}

// Gives the bare class name without its namespace, so callers compare with
// "IndexOutOfRangeException" and not with the "System." form.
std::string ExceptionClassOf(const script::ManagedException& e)
{
    return script::ClassGetName(script::ObjectGetClass(e.object));
}

class CanvasBindings : public testing::Test
{
public:
    void SetUp() override
    {
        BeginTestObjectWorld();
        // Classes can be registered only between the begin and finish calls of the object world,
        // so a test that needs another engine class has to add it to this block.
        Transform::RegisterClass();
        UI::RectTransform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterMeshModuleClasses();
        RegisterScriptingEngineClasses();
        UI::RegisterCanvasModuleClasses();
        FinishTestObjectWorld();
        static std::once_flag once;
        // Setup runs for every test, but the registrar is added for the whole process, so the once
        // flag keeps later tests from adding it again.
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        // The assembly list has to be in place before AfterLoad, which works from it.
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        {
            LogCapture quiet;
            manager->AfterLoad(0);
            GetCommonScriptingClasses();
        }
        // Kept because teardown can't rely on the pointer: by then the manager may already have
        // been destroyed with the other test objects.
        managerID = manager->GetInstanceID();
        g_Calls.clear();
        ZazavEngine::Canvas::s_WillRenderCanvases = nullptr;

        canvas = NewTestObject<UI::Canvas>();
        canvas->m_RenderMode = UI::kScreenSpaceOverlay;
        canvasGo = MakeTestGameObject("canvas", nullptr, canvas);
        renderer = NewTestObject<UI::CanvasRenderer>();
        // The renderer's object is a child of the canvas object, which makes the canvas its root
        // canvas.
        MakeTestGameObject("element", canvasGo, renderer);
    }
    void TearDown() override
    {
        ZazavEngine::Canvas::s_WillRenderCanvases = nullptr;
        // Objects go before the script runtime, as their managed wrappers belong to it, and the
        // object world ends last.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        // Looks the manager up by its ID and destroys it only if it is still alive, which avoids a
        // second destruction through a stale pointer.
        if (Object* live = instance_id_map_detail::FindLive(managerID))
            DestroySingleObject(live);
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }
    // The cast is unchecked: T has to be the managed class that matches the native object, or the
    // wrapper's fields are read with the wrong layout.
    template <class T> T* Managed(Object* native) { return reinterpret_cast<T*>(ScriptingWrapperFor(native)); }

    MonoManager* manager = nullptr;
    int32_t managerID = 0;
    UI::Canvas* canvas = nullptr;
    GameObject* canvasGo = nullptr;
    UI::CanvasRenderer* renderer = nullptr;
};

TEST_F(CanvasBindings, CanvasPropertiesThroughTheWrapper)
{
    auto* c = Managed<ZazavEngine::Canvas>(canvas);
    ASSERT_NE(c, nullptr);
    // The sorting order is kept in 16 signed bits, so larger values wrap: 32768 - 65536 is -32768,
    // and 40000 - 65536 is -25536.
    for (const auto& [set, want] : {std::pair<int32_t, int32_t>{32767, 32767}, {32768, -32768}, {40000, -25536}})
    {
        c->set_sortingOrder(set);
        EXPECT_EQ(c->get_sortingOrder(), want) << set;
    }
    // A scale of 0 is raised to 0.0001, so code that divides by the scale factor does not meet a
    // zero.
    c->set_scaleFactor(0);
    EXPECT_FLOAT_EQ(c->get_scaleFactor(), 0.0001f);
    c->set_referencePixelsPerUnit(50);
    c->set_referencePixelsPerUnit(NAN); // ignored, as for the scale factor
    EXPECT_FLOAT_EQ(c->get_referencePixelsPerUnit(), 50);
    EXPECT_TRUE(c->get_isRootCanvas());
    // Compares pointers: asking for the root canvas gives back the same wrapper and not a second
    // one for the same canvas.
    EXPECT_EQ(c->get_rootCanvas(), c);
    EXPECT_EQ(c->get_renderMode(), 0);
    EXPECT_EQ(c->get_worldCamera(), nullptr);

    auto* r = Managed<ZazavEngine::CanvasRenderer>(renderer);
    EXPECT_EQ(r->get_absoluteDepth(), -1);

    // Made once, named, kept for the run.
    ZazavEngine::Material* material = ZazavEngine::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(ZazavEngine::Canvas::GetDefaultCanvasMaterial(), material);
    Material* native = UI::GetDefaultCanvasMaterial();
    ASSERT_NE(native, nullptr);
    EXPECT_STREQ(native->GetName(), "Default UI Material");
    EXPECT_EQ(native->GetHideFlags(), 61u);
    EXPECT_STREQ(UI::GetETC1SupportedCanvasMaterial()->GetName(), "ETC1 Supported UI Material");
}

TEST_F(CanvasBindings, SetMaterialWithATextureRaisesTheSlotCountToOne)
{
    auto* r = Managed<ZazavEngine::CanvasRenderer>(renderer);
    Material* first = NewTestObject<Material>();
    auto* m = Managed<ZazavEngine::Material>(first);
    // The typed null selects the overload that takes a texture; the one with an int further down
    // takes a slot index. The renderer starts without slots, so this call has to make the first.
    r->SetMaterial(m, static_cast<ZazavEngine::Texture*>(nullptr));
    EXPECT_EQ(r->get_materialCount(), 1);
    EXPECT_EQ(renderer->GetMaterialID(0), first->GetInstanceID());
    r->set_materialCount(3);
    Material* second = NewTestObject<Material>();
    r->SetMaterial(Managed<ZazavEngine::Material>(second), static_cast<ZazavEngine::Texture*>(nullptr));
    // The count is only ever raised to one by this call: with three slots it stays at 3, and only
    // slot 0 gets the new material.
    EXPECT_EQ(r->get_materialCount(), 3);
    EXPECT_EQ(renderer->GetMaterialID(0), second->GetInstanceID());

    LogCapture log;
    r->set_materialCount(2);
    // With two slots the valid indices are 0 and 1, so 2 is the first one refused. It logs an
    // error and does not grow the list.
    r->SetMaterial(m, 2);
    EXPECT_EQ(log.Count("Failed setting material. Index is out of bounds."), 1u);
    r->set_materialCount(-5); // no huge resize
    EXPECT_EQ(r->get_materialCount(), 2);
}

TEST_F(CanvasBindings, SplittingWritesEachListAndKeepsLongEnoughArrays)
{
    auto* vertices = script::List<UIVertex>::New();
    auto* positions = script::List<Vector3>::New();
    auto* colors = script::List<Color32>::New();
    auto* uv0s = script::List<Vector2>::New();
    auto* uv1s = script::List<Vector2>::New();
    auto* normals = script::List<Vector3>::New();
    auto* tangents = script::List<Vector4>::New();
    auto* indices = script::List<int32_t>::New();

    // An empty split: counts 0, versions moved on, arrays untouched.
    script::Array* before = positions->_items.Get();
    const int32_t version = positions->_version;
    ZazavEngine::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0s, uv1s, normals, tangents,
                                                      indices);
    EXPECT_EQ(positions->get_Count(), 0);
    // The version moves on even though nothing was written, so an enumerator over the list that
    // was started before the call will notice the change.
    EXPECT_EQ(positions->_version, version + 1);
    EXPECT_EQ(positions->_items.Get(), before);

    // Grows the backing array well past the ten vertices to come. The split then has room enough
    // and must shrink the count from 100 to 10 in the same array, without allocating a new one.
    for (int i = 0; i < 100; ++i)
        positions->Add(Vector3{0, 0, 0});
    script::Array* hundred = positions->_items.Get();
    for (int i = 0; i < 10; ++i)
    {
        // Values vary with i in the position, colour and first uv, so an entry written to the
        // wrong place or list shows up below.
        UIVertex v{};
        v.position = Vector3{float(i), 1, 2};
        v.color = Color32{uint8_t(i), 2, 3, 4};
        v.uv0 = Vector2{0.5f, float(i)};
        v.tangent = Vector4{1, 0, 0, -1};
        vertices->Add(v);
    }
    ZazavEngine::CanvasRenderer::SplitUIVertexStreams(vertices, positions, colors, uv0s, uv1s, normals, tangents,
                                                      indices);
    EXPECT_EQ(positions->get_Count(), 10);
    EXPECT_EQ(positions->_items.Get(), hundred);
    EXPECT_FLOAT_EQ(positions->get_Item(7).x, 7);
    EXPECT_EQ(colors->get_Item(3).r, 3);
    EXPECT_FLOAT_EQ(uv0s->get_Item(9).y, 9);
    EXPECT_FLOAT_EQ(tangents->get_Item(0).w, -1);
    ASSERT_EQ(indices->get_Count(), 10);
    // The split writes the plain sequence 0 to 9, one index for each vertex.
    EXPECT_EQ(indices->get_Item(9), 9);

    // Back together through an index list, in its order.
    indices->Clear();
    for (int32_t i : {2, 0, 9})
        indices->Add(i);
    auto* rebuilt = script::List<UIVertex>::New();
    ZazavEngine::CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0s, uv1s, normals, tangents,
                                                      indices);
    ASSERT_EQ(rebuilt->get_Count(), 3);
    // The index list is 2, 0, 9, so the first rebuilt vertex is the old number 2 and the last is
    // number 9, whose uv0.y is 9.
    EXPECT_FLOAT_EQ(rebuilt->get_Item(0).position.x, 2);
    EXPECT_FLOAT_EQ(rebuilt->get_Item(2).uv0.y, 9);

    // An index past the lists raises before anything is written.
    indices->Add(10);
    const int32_t rebuiltVersion = rebuilt->_version;
    try
    {
        ZazavEngine::CanvasRenderer::CreateUIVertexStream(rebuilt, positions, colors, uv0s, uv1s, normals, tangents,
                                                          indices);
        ADD_FAILURE() << "no exception";
    }
    catch (const script::ManagedException& e)
    {
        EXPECT_EQ(ExceptionClassOf(e), "IndexOutOfRangeException");
    }
    EXPECT_EQ(rebuilt->get_Count(), 3);
    EXPECT_EQ(rebuilt->_version, rebuiltVersion);
}

TEST_F(CanvasBindings, WillRenderCanvasesRunsListenersInOrderAndARaisingOneStopsThem)
{
    // The class pointer read next is only checked after this call, which also shows that an empty
    // listener list does not raise.
    ZazavEngine::Canvas::ForceUpdateCanvases(); // no listeners: nothing
    script::Class* k = ZazavEngine::Canvas::s_WillRenderCanvasesClass;
    ASSERT_NE(k, nullptr);
    auto* a = script::DelegateFromFunctionPointer(k, reinterpret_cast<const void*>(&ListenerA));
    auto* b = script::DelegateFromFunctionPointer(k, reinterpret_cast<const void*>(&ListenerB));
    ZazavEngine::Canvas::add_willRenderCanvases(a);
    ZazavEngine::Canvas::add_willRenderCanvases(b);
    ZazavEngine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"A", "B"}));

    // Both are taken out so that the raising listener can be added ahead of ListenerA, whose
    // missing "A" then proves that the exception ended the run.
    ZazavEngine::Canvas::remove_willRenderCanvases(a);
    ZazavEngine::Canvas::remove_willRenderCanvases(b);
    auto* raising = script::DelegateFromFunctionPointer(k, reinterpret_cast<const void*>(&Raising));
    ZazavEngine::Canvas::add_willRenderCanvases(raising);
    ZazavEngine::Canvas::add_willRenderCanvases(a);
    g_Calls.clear();
    // Called directly, the event lets the exception out to its caller. Catching and logging it is
    // left to the engine's frame step, which the next test covers.
    EXPECT_THROW(ZazavEngine::Canvas::SendWillRenderCanvases(), script::ManagedException);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"!"}));
}

TEST_F(CanvasBindings, TheFramesWillRenderStepLogsARaisingListenerAndUpdatesTheCanvasesAnyway)
{
    script::Class* k = ZazavEngine::Canvas::s_WillRenderCanvasesClass;
    ASSERT_NE(k, nullptr);
    ZazavEngine::Canvas::add_willRenderCanvases(
        script::DelegateFromFunctionPointer(k, reinterpret_cast<const void*>(&Raising)));
    // The canvas has to be waiting for a recollection at this point, or the check after the step
    // would pass without any work done.
    ASSERT_TRUE(canvas->NeedsRecollection());
    LogCapture log;
    UI::GetCanvasManager().WillRenderCanvases();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"!"}));
    EXPECT_TRUE(log.Contains("InvalidOperationException")) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_FALSE(canvas->NeedsRecollection()); // the frame went on
    // Once a frame: the next step calls the listener once more.
    UI::GetCanvasManager().WillRenderCanvases();
    // The failing listener is not removed from the list, so it runs again on each step.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"!", "!"}));
}

TEST_F(CanvasBindings, ScreenPointTestTakesRectTransformsOnly)
{
    GameObject* go = NewTestObject<GameObject>();
    UI::RectTransform* rect = NewTestObject<UI::RectTransform>();
    rect->Reset();
    rect->SetPivot(Vector2f(0, 0));
    // With the pivot at (0, 0) the rectangle reaches from the origin to (100, 50), so x = 100 lies
    // on the right edge and counts as inside, while 100.01 does not.
    rect->SetSizeDelta(Vector2f(100, 50));
    go->AddComponentInternal(rect);
    go->Activate();
    auto* managedRect = Managed<ZazavEngine::Transform>(rect);
    auto* plain = Managed<ZazavEngine::Transform>(canvasGo->GetTransform());
    using U = ZazavEngine::RectTransformUtility;
    EXPECT_TRUE(U::RectangleContainsScreenPoint(managedRect, Vector2{100, 25}, nullptr)); // on the edge
    EXPECT_FALSE(U::RectangleContainsScreenPoint(managedRect, Vector2{100.01f, 25}, nullptr));
    // The point test needs a rectangle: a plain transform and a null one both answer false and do
    // not raise.
    EXPECT_FALSE(U::RectangleContainsScreenPoint(plain, Vector2{0, 0}, nullptr));
    EXPECT_FALSE(U::RectangleContainsScreenPoint(nullptr, Vector2{0, 0}, nullptr));
    // No canvas: unchanged.
    const Vector2 p = U::PixelAdjustPoint(Vector2{10.3f, 4.2f}, managedRect, nullptr);
    EXPECT_FLOAT_EQ(p.x, 10.3f);
    // With neither a rect transform nor a canvas the result is an empty rectangle and no
    // exception.
    EXPECT_FLOAT_EQ(U::PixelAdjustRect(nullptr, nullptr).m_Width, 0);
}
} // namespace
