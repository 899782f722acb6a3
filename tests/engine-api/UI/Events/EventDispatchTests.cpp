// Event dispatch over a small fake hierarchy: which handlers run, in what
// order, what a failing handler does, the up-hierarchy walk (nested walks
// included), the pointer data's press history and the raycast records.

#include <string>

#include "tests/engine-api/UI/Events/EventFixture.h"

using namespace event_test;
using namespace ZazavEngine;
using namespace ZazavEngine::EventSystems;

TEST_F(EventDispatchTest, ExecuteRunsEligibleHandlersInComponentOrder)
{
    struct Case
    {
        // Each case sets up to one obstacle and gives the joined handler calls, the result of the
        // dispatch and the number of engine log entries expected from it.
        const char* what;
        bool disableFirst, inactiveObject, raiseInFirst;
        const char* calls;
        bool result;
        size_t logged;
    };
    const Case cases[] = {
        {"two enabled", false, false, false, "a, b, plain", true, 0},
        {"first disabled", true, false, false, "b, plain", true, 0},
        {"object inactive", false, true, false, "", false, 0},
        {"first throws", false, false, true, "a, b, plain", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is emptied per case because the exact number of entries is compared.
        engine_api_test::g_EngineLog.clear();
        // A fresh object per case keeps the disabled and inactive marks of earlier cases, which
        // stay in the scene, from affecting this one.
        GameObject* go = Make();
        ClickProbe* a = Probe(go, "a");
        Add<Transform>(go); // not a handler
        Probe(go, "b");
        Add<PlainClick>(go); // not a behaviour: always eligible
        if (c.disableFirst)
            g_Scene.disabled.insert(a);
        // An inactive object rules out all its handlers, even the plain one that has no enabled
        // state, while disabling a probe rules out that component alone.
        if (c.inactiveObject)
            g_Scene.inactive.insert(go);
        // The raising handler records its call first, so "a" is still listed. The exception is
        // logged, the handlers after it run, and the result stays true.
        a->raise = c.raiseInFirst;
        EXPECT_EQ(Click(go), c.result);
        EXPECT_EQ(Calls(), c.calls);
        ASSERT_EQ(engine_api_test::g_EngineLog.size(), c.logged);
        if (c.logged > 0)
        {
            EXPECT_EQ(engine_api_test::g_EngineLog[0].text, "handler failed");
        }
    }
    // A disabled behaviour alone: no handler found.
    GameObject* lone = Make();
    // With its only handler disabled, the object gives the same result as a null target: false,
    // and nothing is called.
    g_Scene.disabled.insert(Probe(lone, "x"));
    EXPECT_FALSE(Click(lone));
    EXPECT_FALSE(Click(nullptr));
    EXPECT_EQ(Calls(), "");
}

TEST_F(EventDispatchTest, WrongEventDataIsLoggedAndTheOthersStillRun)
{
    GameObject* go = Make();
    Probe(go, "a");
    Probe(go, "b");
    // Base data where pointer data is needed: each call fails inside.
    EXPECT_TRUE(Click(go, BaseEventData::New(nullptr)));
    // No handler body ran, although the dispatch returned true: the result tells that eligible
    // handlers were found, not that they succeeded. Each of the two probes leaves its own log
    // entry.
    EXPECT_EQ(Calls(), "");
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 2u);
    EXPECT_EQ(engine_api_test::ClassNameOf(engine_api_test::g_EngineLog[0].exception), "System.ArgumentException");
    // The message has to name both the type that was passed and the type that was needed.
    EXPECT_NE(engine_api_test::g_EngineLog[0].text.find("BaseEventData"), std::string::npos);
    EXPECT_NE(engine_api_test::g_EngineLog[0].text.find("PointerEventData"), std::string::npos);
    // Base data is what a select handler takes.
    EXPECT_TRUE(
        EventDispatch::Execute<ISelectHandler>(go, BaseEventData::New(nullptr), &EventDispatch::dispatchSelect));
    EXPECT_EQ(Calls(), "select a, select b");
}

TEST_F(EventDispatchTest, UpHierarchyStopsAtTheNearestHandler)
{
    GameObject* grand = Make();
    GameObject* parent = Make(grand);
    GameObject* child = Make(parent);
    Probe(grand, "grand");
    Probe(parent, "parent");
    // The nearest object has a handler, but a disabled one, so the walk passes it and stops at the
    // parent. The grandparent's enabled handler must not run, which is why only "parent" is
    // recorded.
    g_Scene.disabled.insert(Probe(child, "child"));
    EXPECT_EQ(
        EventDispatch::ExecuteUpHierarchy<IPointerClickHandler>(child, Pointer(), &EventDispatch::dispatchPointerClick),
        parent);
    EXPECT_EQ(Calls(), "parent");
    EXPECT_EQ(EventDispatch::FindHandlerObject<IPointerClickHandler>(child), parent);
    EXPECT_EQ(EventDispatch::FindHandlerObject<IPointerClickHandler>(nullptr), nullptr);
    // No probe handles drag, so the search goes past the topmost object and ends with null.
    EXPECT_EQ(EventDispatch::FindHandlerObject<IDragHandler>(child), nullptr);
    EXPECT_EQ(EventDispatch::ExecuteUpHierarchy<IDragHandler>(child, Pointer(), &EventDispatch::dispatchDrag), nullptr);
    EXPECT_TRUE(EventDispatch::CanHandle<ISelectHandler>(grand));
    // CanHandle looks at the given object alone. The child's only handler is disabled, so the
    // answer is false even though its ancestors could take the event.
    EXPECT_FALSE(EventDispatch::CanHandle<ISelectHandler>(child));
}

namespace
{
// The nested walk's start is passed through this variable because the function that starts it
// takes no arguments. It must be set before the click reaches the mid probe.
GameObject* g_Other = nullptr;
void ClickOtherUpHierarchy()
{
    EventDispatch::ExecuteUpHierarchy<IPointerClickHandler>(g_Other, PointerEventData::New(nullptr),
                                                            &EventDispatch::dispatchPointerClick);
}
} // namespace

// A handler that starts its own up-hierarchy walk must not disturb the walk
// it runs in.
TEST_F(EventDispatchTest, NestedUpHierarchyWalksKeepTheirOwnChains)
{
    GameObject* root = Make();
    GameObject* mid = Make(root);
    GameObject* leaf = Make(mid);
    // The leaf's disabled handler sends the walk on; the mid handler, when
    // reached, walks a deep other chain before the outer walk goes on.
    g_Scene.disabled.insert(Probe(leaf, "leaf"));
    // The outer chain has three objects and this one four, with its only handler at the far end.
    // If both walks shared one list, the inner walk would overwrite every entry the outer one
    // still relies on.
    GameObject* o1 = Make();
    GameObject* o2 = Make(o1);
    GameObject* o3 = Make(o2);
    GameObject* o4 = Make(o3);
    Probe(o1, "other");
    g_Other = o4;
    ClickProbe* midProbe = Add<ClickProbe>(mid);
    midProbe->name = "mid";
    midProbe->inside = &ClickOtherUpHierarchy;
    EXPECT_EQ(
        EventDispatch::ExecuteUpHierarchy<IPointerClickHandler>(leaf, Pointer(), &EventDispatch::dispatchPointerClick),
        mid);
    // The mid probe records its name before it starts the nested walk, so "other" comes second.
    // The outer walk still returned mid, the object whose handler it ran, and not o1.
    EXPECT_EQ(Calls(), "mid, other");
    // The chain lists all went back to their pool.
    script::List<Transform*>* chain = UI::ListPool<Transform*>::Get();
    EXPECT_EQ(chain->get_Count(), 0);
    UI::ListPool<Transform*>::Release(chain);
}

TEST_F(EventDispatchTest, PressHistoryAndPointerQueries)
{
    GameObject* a = Make();
    GameObject* b = Make();
    PointerEventData* p = Pointer();
    EXPECT_EQ(p->pointerId, -1);
    EXPECT_TRUE(p->useDragThreshold);
    ASSERT_NE(p->hoveredObjects, nullptr);
    // The presses are a, b, b. Setting the same object again must not shift the history, or the
    // last pressed object would become b instead of staying a.
    p->set_pressedObject(a);
    p->set_pressedObject(b);
    p->set_pressedObject(b);
    EXPECT_EQ(p->get_pressedObject(), b);
    EXPECT_EQ(p->get_lastPressedObject(), a);
    EXPECT_FALSE(p->IsMoving());
    EXPECT_FALSE(p->IsScrolling());
    // One value has only a negative y and the other only a small positive x, so a single non-zero
    // component of either sign has to be enough for both queries.
    p->delta = {0, -0.5f};
    p->scrollDelta = {1e-3f, 0};
    EXPECT_TRUE(p->IsMoving());
    EXPECT_TRUE(p->IsScrolling());
    EXPECT_EQ(p->currentRaycastCamera(), nullptr); // no raycaster

    // The used flag starts false, is set by Use and is cleared by Reset, so the same data object
    // can serve another event.
    auto* consumable = BaseEventData::New(nullptr);
    EXPECT_FALSE(consumable->get_used());
    consumable->Use();
    EXPECT_TRUE(consumable->get_used());
    consumable->Reset();
    EXPECT_FALSE(consumable->get_used());
}

TEST_F(EventDispatchTest, RaycastRecordsAndTheRaycasterList)
{
    GameObject* go = Make();
    auto* raycaster = Add<TestRaycaster>(go);
    RaycastResult r{};
    EXPECT_EQ(r.worldNormal.y, 0.0f); // a default record is all zero
    r.set_gameObject(go);
    r.module = raycaster;
    r.distance = 3;
    EXPECT_TRUE(r.get_isValid());
    const std::string text = engine_api_test::Utf8(r.ToString());
    // The text "obj" is the name that the fake ToString call gives to each object.
    EXPECT_NE(text.find("obj"), std::string::npos);
    EXPECT_NE(text.find("distance: 3"), std::string::npos);
    // The record still holds a non-null reference, but the object's native side is gone. Validity
    // has to follow the native pointer, and an invalid record prints as an empty string.
    go->m_NativePtr = nullptr; // destroyed
    EXPECT_FALSE(r.get_isValid());
    EXPECT_EQ(engine_api_test::Utf8(r.ToString()), "");
    // A cleared record differs from a default one: its normal is (0, 1, 0) and not all zero, while
    // the distance returns to 0.
    r.Clear();
    EXPECT_FALSE(r.get_isValid());
    EXPECT_EQ(r.worldNormal.x, 0.0f);
    EXPECT_EQ(r.worldNormal.y, 1.0f);
    EXPECT_EQ(r.worldNormal.z, 0.0f);
    EXPECT_EQ(r.distance, 0.0f);

    // Without an override both priorities are the lowest int32 value, so no other value can rank
    // below them.
    EXPECT_EQ(raycaster->get_sortOrderPriority(), INT32_MIN);
    EXPECT_EQ(raycaster->get_renderOrderPriority(), INT32_MIN);
    auto* other = Add<TestRaycaster>(Make());
    script::List<BaseRaycaster*>* list = RaycasterManager::GetRaycasters();
    // The list is shared by all raycasters, so it is emptied first to make the counts below depend
    // only on the calls made here.
    list->Clear();
    raycaster->OnEnable();
    other->OnEnable();
    raycaster->OnEnable(); // twice: listed once
    ASSERT_EQ(list->get_Count(), 2);
    // The first call takes the raycaster out even though it was enabled twice, because it was
    // listed once. The second finds nothing to remove and must leave the other entry alone.
    raycaster->OnDisable();
    raycaster->OnDisable(); // not listed: nothing
    ASSERT_EQ(list->get_Count(), 1);
    EXPECT_EQ(list->get_Item(0), other);
    // The remaining entry is taken out so that the shared list does not keep it after the test.
    other->OnDisable();
}
