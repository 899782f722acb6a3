/*
 * Drives the managed RectTransform and RectTransformUtility calls against native rect transforms
 * living in a small object world. The fixture starts the object world and the scripting runtime
 * for each test, builds game objects, and hands out the managed wrapper of the native component.
 * Values set through the wrapper are read back through it or from the native object behind it.
 * Layout messages are counted by a callback registered for a listener component on each object,
 * and the count is zeroed once an object is built. Teardown takes things apart in the reverse
 * direction: objects first, then the runtime, then the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "engine-api/RectTransform.h"
#include "engine-api/RectTransformUtility.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using ZazavEngine::Rect;
using ZazavEngine::RectTransformUtility;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;
using MRect = ZazavEngine::RectTransform;

// Shared by the message callback and the tests. Building an object resets it, so a test should
// create its objects before it starts counting.
int g_Messages = 0;
// Records the order in which event handlers ran. It outlives a single test, so the test that uses
// it clears it first.
std::vector<std::string> g_Heard;
// Writes "null" when the sender's argument is lost, so the final comparison checks the argument as
// well as the call order.
void HearFirst(MRect* t)
{
    g_Heard.push_back(t != nullptr ? "first" : "null");
}
void HearSecond(MRect*)
{
    g_Heard.push_back("second");
}

// Has no behaviour of its own. It gives the dimensions-change message a component class to be
// registered for, so a message sent to its game object ends up in CountMessage.
class DimensionsListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(DimensionsListener)
public:
    using Zazav::Component::Component;
};

void CountMessage(Object*, int, MessageData&)
{
    ++g_Messages;
}

// Passed to FinishTestObjectWorld, which supplies the handler to register on. Without this
// callback g_Messages would stay at 0 and the checks for silence would prove nothing.
void AddCallbacks(MessageHandler& h)
{
    h.RegisterMessageCallback(TypeOf<DimensionsListener>(), kOnRectTransformDimensionsChange, &CountMessage, nullptr);
}

// The next representable float above f: for 5.0f that is about 5.0000005, the smallest change that
// can be asked for.
float NextUp(float f)
{
    return std::nextafter(f, INFINITY);
}

// EXPECT_FLOAT_EQ accepts values up to four units in the last place apart, which absorbs rounding
// in the layout arithmetic but cannot tell a one-unit change.
void ExpectVec(Vector2 v, float x, float y)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}

void ExpectVec3(Vector3 v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

class RectTransformBindings : public testing::Test
{
public:
    void SetUp() override
    {
        // The classes have to be registered between BeginTestObjectWorld and
        // FinishTestObjectWorld, and before any NewTestObject call creates one of them.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        UI::RectTransform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        RegisterObjectClass<DimensionsListener, Zazav::Component>("DimensionsListener", "", 1322, false);
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld(&AddCallbacks);
        // SetUp runs for each test, but the image registrar is added for the whole process, so the
        // flag keeps it from being added again.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        {
            // The capture covers only the assembly load and class lookup; its scope ends here so
            // that later log output is not swallowed.
            LogCapture quiet;
            manager->AfterLoad(0);
            GetCommonScriptingClasses();
        }
        // The ID is kept because it can still be looked up after the object has gone, when the
        // pointer could no longer be used.
        managerID = manager->GetInstanceID();
        g_Messages = 0;
    }
    void TearDown() override
    {
        // The event is static and would carry one test's handlers into the next. It is emptied
        // while the runtime that owns the delegates is still up.
        MRect::s_ReapplyDrivenProperties = nullptr;
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        // The manager may already have been destroyed with the other test objects, so it is looked
        // up by ID and destroyed only if still alive.
        if (Object* live = instance_id_map_detail::FindLive(managerID))
            DestroySingleObject(live);
        CleanupScriptingRuntime();
        EndTestObjectWorld();
    }

    // Builds an active game object with a reset rect transform and the listener, then optionally
    // parents it. The recursive update settles the layout before the counter is cleared, so
    // messages caused by the construction are not counted against the test.
    UI::RectTransform* MakeNative(const char* name, UI::RectTransform* parent = nullptr)
    {
        GameObject* go = NewTestObject<GameObject>();
        go->SetName(name);
        auto* t = NewTestObject<UI::RectTransform>();
        t->Reset();
        go->AddComponentInternal(t);
        go->AddComponentInternal(NewTestObject<DimensionsListener>());
        go->Activate();
        if (parent != nullptr)
            t->SetParent(parent, 0);
        t->UpdateRecursive(true);
        g_Messages = 0;
        return t;
    }
    // Works on managed wrappers at both ends: the parent is unwrapped to its native transform, and
    // the new native transform comes back wrapped.
    MRect* Make(const char* name, MRect* parent = nullptr)
    {
        UI::RectTransform* p = parent != nullptr ? static_cast<UI::RectTransform*>(parent->m_NativePtr) : nullptr;
        return Managed(MakeNative(name, p));
    }
    MRect* Managed(UI::RectTransform* native) { return reinterpret_cast<MRect*>(ScriptingWrapperFor(native)); }
    // Fills each element with a marker value, so that a test can tell slots that were written from
    // slots that were left alone.
    script::Array* Corners(int n, float fill)
    {
        script::Array* a = script::ArrayNew(script::ClassOf<Vector3>(), n);
        for (int i = 0; i < n; ++i)
            At(a, i) = Vector3{fill, fill, fill};
        return a;
    }
    // Returns a reference into the managed array itself, so it serves for writing the fill and for
    // reading results. The index must be in range for the array.
    static Vector3& At(script::Array* a, int i)
    {
        return *static_cast<Vector3*>(script::ArrayElementAddress(a, i, int32_t(sizeof(Vector3))));
    }

    MonoManager* manager = nullptr;
    int32_t managerID = 0;
};
} // namespace

TEST_F(RectTransformBindings, NearlyEqualValuesChangeNothingAndSendNothing)
{
    MRect* r = Make("a");
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(script::ClassGetName(script::ObjectGetClass(r)), "RectTransform");
    // The zeros stored here are positive, which the sign check on -0 below depends on.
    r->set_anchoredPosition(Vector2{5.0f, 0.0f});
    r->set_sizeDelta(Vector2{100.0f, 0.0f});
    // The two setters above were real changes, so both the counter and the changed flag are
    // cleared before the near-equal ones.
    g_Messages = 0;
    r->set_hasChanged(false);

    // One unit in the last place, and -0 onto 0: stored values stay.
    r->set_anchoredPosition(Vector2{NextUp(5.0f), -0.0f});
    r->set_sizeDelta(Vector2{NextUp(100.0f), -0.0f});
    EXPECT_EQ(g_Messages, 0);
    EXPECT_FALSE(r->get_hasChanged());
    auto* native = static_cast<UI::RectTransform*>(r->m_NativePtr);
    // Compared exactly, since EXPECT_FLOAT_EQ would also accept the neighbouring float and hide an
    // unwanted store.
    EXPECT_EQ(native->GetAnchoredPosition().x, 5.0f);
    EXPECT_FALSE(std::signbit(native->GetAnchoredPosition().y));

    // A real change lays out again, and the rect reads fresh at once.
    r->set_sizeDelta(Vector2{40.0f, 20.0f});
    EXPECT_EQ(g_Messages, 1);
    // With the pivot at its default of 0.5 the rect starts at minus half the size: -0.5 * 40 = -20
    // and -0.5 * 20 = -10.
    const Rect rect = r->get_rect();
    EXPECT_FLOAT_EQ(rect.m_XMin, -20.0f);
    EXPECT_FLOAT_EQ(rect.m_YMin, -10.0f);
    EXPECT_FLOAT_EQ(rect.m_Width, 40.0f);
    EXPECT_FLOAT_EQ(rect.m_Height, 20.0f);
    r->set_anchoredPosition(Vector2{7.0f, 0.0f});
    EXPECT_TRUE(r->get_hasChanged());

    // Opposite signs away from zero are never near.
    r->set_pivot(Vector2{1e-45f, 0.5f});
    // 1e-45f rounds to the smallest subnormal float, so the two pivots are a hair apart but on
    // opposite sides of zero. The sign bit shows that the second one was stored.
    r->set_pivot(Vector2{-1e-45f, 0.5f});
    EXPECT_TRUE(std::signbit(native->GetPivot().x));
}

TEST_F(RectTransformBindings, CornersWriteFourAndRefuseShortArrays)
{
    MRect* r = Make("a");
    // rect (10, 20, 30, 40): a pivot of (-1/3, -1/2) puts its corner there.
    r->set_sizeDelta(Vector2{30, 40});
    r->set_pivot(Vector2{-10.0f / 30.0f, -0.5f});
    const Rect rect = r->get_rect();
    EXPECT_FLOAT_EQ(rect.m_XMin, 10);
    EXPECT_FLOAT_EQ(rect.m_YMin, 20);
    script::Array* six = Corners(6, 9.0f);
    r->GetLocalCorners(six);
    // The corners run from the minimum corner up the left side, across the top and down the right:
    // x goes from 10 to 10 + 30 = 40, y from 20 to 20 + 40 = 60.
    ExpectVec3(At(six, 0), 10, 20, 0);
    ExpectVec3(At(six, 1), 10, 60, 0);
    ExpectVec3(At(six, 2), 40, 60, 0);
    ExpectVec3(At(six, 3), 40, 20, 0);
    // The array is longer than needed, and the slots after the fourth must keep their filler.
    ExpectVec3(At(six, 4), 9, 9, 9);
    ExpectVec3(At(six, 5), 9, 9, 9);

    // World corners add the transform's placement.
    r->set_position(Vector3{100, 200, 3});
    script::Array* four = Corners(4, 0.0f);
    r->GetWorldCorners(four);
    // Position plus local corner: 100 + 10 and 200 + 20 here, 100 + 40 and 200 + 60 for the
    // opposite corner, with z taken from the position.
    ExpectVec3(At(four, 0), 110, 220, 3);
    ExpectVec3(At(four, 2), 140, 260, 3);

    for (bool world : {false, true})
    {
        LogCapture log;
        script::Array* three = Corners(3, 9.0f);
        world ? r->GetWorldCorners(three) : r->GetLocalCorners(three);
        world ? r->GetWorldCorners(nullptr) : r->GetLocalCorners(nullptr);
        // Two errors per function: one for the array of three, one for the null array.
        EXPECT_EQ(log.Count(world ? MRect::kWorldCornersError : MRect::kLocalCornersError), 2u) << world;
        // The filler survives, so a short array is refused before anything is written, not filled
        // as far as it goes.
        ExpectVec3(At(three, 0), 9, 9, 9);
    }
}

TEST_F(RectTransformBindings, OffsetsAndEdgeInsets)
{
    MRect* r = Make("a");
    r->set_sizeDelta(Vector2{100, 100});
    // The minimum corner moves from -50 to -40 in x while the maximum stays at 50. The width drops
    // to 90 and the centred pivot moves to 5; y is already -50 and does not change.
    r->set_offsetMin(Vector2{-40, -50});
    ExpectVec(r->get_sizeDelta(), 90, 100);
    ExpectVec(r->get_anchoredPosition(), 5, 0);
    // Now the maximum corner moves from 50 to 60 with the minimum held at -40, so the width
    // returns to 100 and the pivot lands at 10.
    r->set_offsetMax(Vector2{60, 50});
    ExpectVec(r->get_sizeDelta(), 100, 100);
    ExpectVec(r->get_anchoredPosition(), 10, 0);

    // The expected position is the inset plus the pivot's share of the size, 10 + 0.5 * 50 = 35.
    // It is negative for Top and Right, where the anchor is 1 and the rect extends back from it.
    struct Case
    {
        MRect::Edge edge;
        int axis;
        float anchor, position;
    } cases[] = {
        {MRect::Edge::Top, 1, 1, -35},
        {MRect::Edge::Bottom, 1, 0, 35},
        {MRect::Edge::Right, 0, 1, -35},
        {MRect::Edge::Left, 0, 0, 35},
    };
    for (const Case& c : cases)
    {
        MRect* t = Make("edge");
        t->SetInsetAndSizeFromParentEdge(c.edge, 10, 50);
        EXPECT_FLOAT_EQ(t->get_anchorMin().get_Item(c.axis), c.anchor) << int(c.edge);
        EXPECT_FLOAT_EQ(t->get_anchorMax().get_Item(c.axis), c.anchor) << int(c.edge);
        EXPECT_FLOAT_EQ(t->get_sizeDelta().get_Item(c.axis), 50) << int(c.edge);
        EXPECT_FLOAT_EQ(t->get_anchoredPosition().get_Item(c.axis), c.position) << int(c.edge);
        // The other axis keeps its default anchor, so the call touches one axis only.
        EXPECT_FLOAT_EQ(t->get_anchorMin().get_Item(1 - c.axis), 0.5f) << int(c.edge);
    }
}

TEST_F(RectTransformBindings, SizeWithCurrentAnchorsReadsTheParentRect)
{
    MRect* parent = Make("parent");
    parent->set_sizeDelta(Vector2{200, 80});
    MRect* child = Make("child", parent);
    child->set_anchorMin(Vector2{0.25f, 0});
    child->set_anchorMax(Vector2{0.75f, 1});
    child->SetSizeWithCurrentAnchors(MRect::Axis::Horizontal, 150);
    child->SetSizeWithCurrentAnchors(MRect::Axis::Vertical, 20);
    // The anchors span (0.75 - 0.25) * 200 = 100 of the width and all 80 of the height. The size
    // delta is what remains: 150 - 100 = 50 and 20 - 80 = -60.
    ExpectVec(child->get_sizeDelta(), 50, -60);
    EXPECT_FLOAT_EQ(child->get_rect().m_Width, 150);
    // No rect parent: the sizes stand alone.
    parent->SetSizeWithCurrentAnchors(MRect::Axis::Horizontal, 30);
    EXPECT_FLOAT_EQ(parent->get_sizeDelta().x, 30);
}

TEST_F(RectTransformBindings, ScreenPointsMapThroughTheRectanglePlane)
{
    // Without a camera the screen point is used as a world position, and the ray starts at z =
    // -100 and runs along +z.
    const ZazavEngine::Ray ray = RectTransformUtility::ScreenPointToRay(nullptr, Vector2{3, 4});
    ExpectVec3(ray.m_Origin, 3, 4, -100);
    ExpectVec3(ray.m_Direction, 0, 0, 1);

    MRect* r = Make("a");
    r->set_position(Vector3{10, 10, 5});
    Vector3 world{};
    // The ray runs straight along z, so it keeps x and y and meets the rectangle's plane at z = 5.
    EXPECT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(r, Vector2{3, 4}, nullptr, world));
    ExpectVec3(world, 3, 4, 5);
    Vector2 local{};
    // The same hit relative to the rect's position: 3 - 10 = -7 and 4 - 10 = -6.
    EXPECT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(r, Vector2{3, 4}, nullptr, local));
    ExpectVec(local, -7, -6);

    // Turned edge-on, the ray never meets the plane.
    r->set_rotation(ZazavEngine::Quaternion{0, 0.70710677f, 0, 0.70710677f});
    // Filled with ones first, so the zeros checked below prove that a miss resets the outputs.
    world = Vector3{1, 1, 1};
    local = Vector2{1, 1};
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(r, Vector2{3, 4}, nullptr, world));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(r, Vector2{3, 4}, nullptr, local));
    ExpectVec3(world, 0, 0, 0);
    ExpectVec(local, 0, 0);
}

TEST_F(RectTransformBindings, FlipsTurnChildrenFullyAndTwiceRestore)
{
    MRect* parent = Make("parent");
    MRect* child = Make("child", parent);
    // No value is symmetric about its centre and no pair has equal halves, so a missed flip or
    // swap shows in the numbers.
    for (MRect* t : {parent, child})
    {
        t->set_pivot(Vector2{0.2f, 0.7f});
        t->set_anchorMin(Vector2{0.1f, 0.3f});
        t->set_anchorMax(Vector2{0.4f, 0.9f});
        t->set_anchoredPosition(Vector2{6, -8});
        t->set_sizeDelta(Vector2{30, 10});
    }
    // The root only mirrors its pivot, 1 - 0.2 = 0.8, and keeps its position and anchors. The
    // child is mirrored completely: x becomes -6, and the anchors trade places as 1 - 0.4 = 0.6
    // and 1 - 0.1 = 0.9.
    RectTransformUtility::FlipLayoutOnAxis(parent, 0, true, true);
    ExpectVec(parent->get_pivot(), 0.8f, 0.7f);
    ExpectVec(parent->get_anchoredPosition(), 6, -8);
    ExpectVec(parent->get_anchorMin(), 0.1f, 0.3f);
    ExpectVec(child->get_pivot(), 0.8f, 0.7f);
    ExpectVec(child->get_anchoredPosition(), -6, -8);
    ExpectVec(child->get_anchorMin(), 0.6f, 0.3f);
    ExpectVec(child->get_anchorMax(), 0.9f, 0.9f);

    // Exchanges x and y in the pivot, anchors, position and size, so a second identical call
    // brings the child back to where it was.
    RectTransformUtility::FlipLayoutAxes(child, false, false);
    ExpectVec(child->get_pivot(), 0.7f, 0.8f);
    ExpectVec(child->get_sizeDelta(), 10, 30);
    ExpectVec(child->get_anchoredPosition(), -8, -6);
    RectTransformUtility::FlipLayoutAxes(child, false, false);
    ExpectVec(child->get_anchorMin(), 0.6f, 0.3f);
    ExpectVec(child->get_sizeDelta(), 30, 10);

    RectTransformUtility::FlipLayoutOnAxis(nullptr, 0, false, true); // ignored
    RectTransformUtility::FlipLayoutAxes(nullptr, false, true);
}

TEST_F(RectTransformBindings, ReapplyEventRunsHandlersInOrderOnlyWhenSet)
{
    g_Heard.clear();
    MRect* r = Make("a");
    // Must leave g_Heard empty; an entry from this call would appear at the front of the final
    // list.
    MRect::SendReapplyDrivenProperties(r); // no handler: nothing
    // The delegates have to be made from the event's own delegate class, so the class is checked
    // before use.
    script::Class* k = MRect::s_ReapplyDrivenPropertiesClass;
    ASSERT_NE(k, nullptr);
    script::Delegate* first = script::DelegateFromFunctionPointer(k, reinterpret_cast<const void*>(&HearFirst));
    script::Delegate* second = script::DelegateFromFunctionPointer(k, reinterpret_cast<const void*>(&HearSecond));
    MRect::add_reapplyDrivenProperties(first);
    MRect::add_reapplyDrivenProperties(second);
    MRect::SendReapplyDrivenProperties(r);
    MRect::remove_reapplyDrivenProperties(first);
    MRect::SendReapplyDrivenProperties(r);
    // The first send reaches both handlers in the order they were added; the second, after the
    // removal, reaches only the remaining one.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"first", "second", "second"}));
}
