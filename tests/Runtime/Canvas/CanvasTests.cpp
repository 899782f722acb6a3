// UI::Canvas: every reader round-trips it; nested canvases inherit from the
// root; parent search, override sorting and the top-level list; the script
// setters' clamps and the messages they send; animated fields. UI::CanvasGroup:
// its setter's notifications and the alpha products.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::Canvas;

// Counts the canvas messages its game object receives.
class CanvasListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(CanvasListener)
public:
    explicit CanvasListener(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }
    // Count for each message name. Reading a name that never arrived through operator[] inserts it
    // with 0, so tests can compare without checking for presence.
    std::map<std::string, int> received;
};

// The message is a template argument, so each instantiation is a plain function that already knows
// which name to count. The cast relies on AddCallbacks registering it for CanvasListener only.
template <MessageRecord* Message> void Count(Object* receiver, int, MessageData&)
{
    ++static_cast<CanvasListener*>(receiver)->received[Message->name];
}

// Handed to FinishTestObjectWorld, after CanvasListener has been registered as a class. A message
// that is not listed here is never counted, so a new test for another message needs a line here.
void AddCallbacks(MessageHandler& handler)
{
    const TypeRecord* self = TypeOf<CanvasListener>();
    handler.RegisterMessageCallback(self, kOnRectTransformDimensionsChange, &Count<&kOnRectTransformDimensionsChange>,
                                    nullptr);
    handler.RegisterMessageCallback(self, kOnCanvasHierarchyChanged, &Count<&kOnCanvasHierarchyChanged>, nullptr);
    handler.RegisterMessageCallback(self, kOnCanvasGroupChanged, &Count<&kOnCanvasGroupChanged>, nullptr);
}

// Fixture that starts with no canvases; each test builds its own hierarchy with MakeCanvas and
// compares the manager's top-level list and the canvases' child lists.
class CanvasTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        NamedObject::RegisterClass();
        Camera::RegisterClass();
        UI::RegisterCanvasModuleClasses();
        RegisterObjectClass<CanvasListener, Zazav::Component>("CanvasListener", "", 4401, false);
        FinishTestObjectWorld(&AddCallbacks);
    }
    void TearDown() override
    {
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        // The manager must have let go of each canvas once the objects are destroyed. The check
        // runs before the world ends, and a stale pointer left here would leak into the next
        // test's lists.
        EXPECT_TRUE(UI::GetCanvasManager().GetTopLevelCanvases().empty());
        EndTestObjectWorld();
    }

    // A game object with a canvas (set up by `prepare` before activation)
    // under `parent`.
    Canvas* MakeCanvas(const char* name, GameObject* parent = nullptr, int32_t mode = UI::kScreenSpaceOverlay,
                       int16_t sortingOrder = 0, bool overrideSorting = false)
    {
        Canvas* canvas = NewTestObject<Canvas>();
        // The fields are written directly because the manager places the canvas by mode, order and
        // override as soon as it becomes active. Setting them later would skip the placement under
        // test.
        canvas->m_RenderMode = mode;
        canvas->m_SortingOrder = sortingOrder;
        canvas->m_OverrideSorting = overrideSorting;
        // Attaches the canvas to its object and parent, with the fields above already final.
        MakeTestGameObject(name, parent, canvas);
        return canvas;
    }
    static GameObject* GO(Canvas* c) { return &c->GetGameObject(); }
    static const std::vector<Canvas*>& TopLevel() { return UI::GetCanvasManager().GetTopLevelCanvases(); }
};

// The values are picked to expose narrowing or lost signs: -300 does not fit in one byte, and -2
// must come back negative.
TEST_F(CanvasTest, EveryReaderRoundTripsTheStoredFields)
{
    Canvas* canvas = NewTestObject<Canvas>();
    canvas->m_RenderMode = 1;
    canvas->m_PlaneDistance = 12.5f;
    canvas->m_PixelPerfect = true;
    canvas->m_ReceivesEvents = false;
    canvas->m_OverrideSorting = true;
    canvas->m_OverridePixelPerfect = true;
    canvas->m_SortingBucketNormalizedSize = 0.25f;
    canvas->m_SortingLayerID = 77;
    canvas->m_SortingOrder = -300;
    canvas->m_TargetDisplay = -2;
    ExpectObjectRoundTrips<Canvas>(*canvas, [](Canvas& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_RenderMode, 1);
        EXPECT_EQ(copy.m_PlaneDistance, 12.5f);
        EXPECT_TRUE(copy.m_PixelPerfect);
        EXPECT_FALSE(copy.m_ReceivesEvents);
        EXPECT_TRUE(copy.m_OverrideSorting);
        EXPECT_TRUE(copy.m_OverridePixelPerfect);
        EXPECT_EQ(copy.m_SortingBucketNormalizedSize, 0.25f);
        EXPECT_EQ(copy.m_SortingLayerID, 77);
        EXPECT_EQ(copy.m_SortingOrder, -300);
        EXPECT_EQ(copy.m_TargetDisplay, -2);
    });
    // No alignment after the last field: base (12 + 1, aligned 16) + 4 + 12
    // + 4 + 4 bools + 4 + 4 + 2 + 1.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*canvas, bytes, 0);
    // 16 + 4 + 12 + 4 + 4 + 4 + 4 + 2 + 1 = 51 bytes, and 51 % 4 = 3. Padding after the last field
    // would make the remainder 0.
    EXPECT_EQ(bytes.size() % 4, 3u);
}

TEST_F(CanvasTest, NestedCanvasTakesRootSettingsWhateverItsOwn)
{
    Canvas* root = MakeCanvas("root");
    root->m_ScaleFactor = 2;
    root->m_ReferencePixelsPerUnit = 50;
    root->m_TargetDisplay = 3;
    root->m_SortingOrder = 7;
    root->m_PixelPerfect = true;
    // Built by hand instead of with MakeCanvas, because more fields must be set before it is
    // attached. Each one differs from the root's value, so a getter that returned the child's own
    // setting would be caught.
    Canvas* child = NewTestObject<Canvas>();
    child->m_RenderMode = UI::kWorldSpace;
    child->m_ScaleFactor = 9;
    child->m_ReferencePixelsPerUnit = 9;
    child->m_TargetDisplay = 5;
    child->m_SortingOrder = 99;
    MakeTestGameObject("child", GO(root), child);

    // An assertion that stops the test, since without the parent link none of the inherited values
    // below would mean anything.
    ASSERT_EQ(child->GetParentCanvas(), root);
    EXPECT_EQ(child->GetRenderMode(), UI::kScreenSpaceOverlay);
    EXPECT_EQ(child->GetScaleFactor(), 2);
    EXPECT_EQ(child->GetReferencePixelsPerUnit(), 50);
    EXPECT_EQ(child->GetTargetDisplay(), 3);
    EXPECT_EQ(child->GetSortingOrder(), 7);
    EXPECT_TRUE(child->GetPixelPerfect());
    EXPECT_EQ(TopLevel(), std::vector<Canvas*>{root});
    EXPECT_EQ(root->GetChildCanvases(), std::vector<Canvas*>{child});

    // A nested canvas that does not override sorting ignores the setter.
    child->SetSortingOrder(5);
    EXPECT_EQ(child->m_SortingOrder, 99);
    EXPECT_EQ(child->GetSortingOrder(), 7);
}

// The mode is worked out on each read: the stored field stays kScreenSpaceCamera, and
// GetRenderMode reports overlay whenever the camera reference leads to no object. Assigning a
// camera is therefore enough to switch the reported mode, with no setter call.
TEST_F(CanvasTest, CameraModeWithoutLiveCameraActsAsOverlay)
{
    Canvas* canvas = MakeCanvas("cam", nullptr, UI::kScreenSpaceCamera);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kScreenSpaceOverlay);
    EXPECT_EQ(canvas->m_RenderMode, UI::kScreenSpaceCamera);

    Camera* camera = NewTestObject<Camera>();
    MakeTestGameObject("camera", nullptr, camera);
    canvas->m_Camera = PPtr<Camera>(camera);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kScreenSpaceCamera);
    EXPECT_EQ(canvas->GetWorldCamera(), camera);
    // An id that belongs to no object stands for a camera that is gone, and it must act the same
    // as having none.
    canvas->m_Camera = PPtr<Camera>(123456);
    EXPECT_EQ(canvas->GetRenderMode(), UI::kScreenSpaceOverlay);
    EXPECT_EQ(canvas->GetWorldCamera(), nullptr);
}

// Disabling takes the canvas out of the manager's list but not out of the parent search. The child
// is still nested below it, so the child does not become top-level and the list stays empty.
TEST_F(CanvasTest, DisabledCanvasOnActiveObjectStillParents)
{
    Canvas* root = MakeCanvas("root");
    root->SetEnabled(false);
    EXPECT_FALSE(root->IsAddedToManager());
    EXPECT_TRUE(TopLevel().empty());
    Canvas* child = MakeCanvas("child", GO(root));
    EXPECT_EQ(child->GetParentCanvas(), root);
    EXPECT_TRUE(TopLevel().empty());
    EXPECT_EQ(root->GetChildCanvases(), std::vector<Canvas*>{child});
}

// A nested canvas is in exactly one of two lists: the top-level list while it overrides sorting,
// otherwise its parent's child list. Its parent canvas is the root in both cases.
TEST_F(CanvasTest, OverrideSortingMovesBetweenTheLists)
{
    Canvas* root = MakeCanvas("root", nullptr, UI::kScreenSpaceOverlay, 4);
    Canvas* nested = MakeCanvas("nested", GO(root), UI::kScreenSpaceOverlay, 1, true);
    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_TRUE(root->GetChildCanvases().empty());
    // Sorting order 1 goes before the root's 4.
    EXPECT_EQ(TopLevel(), (std::vector<Canvas*>{nested, root}));
    EXPECT_EQ(UI::GetCanvasManager().GetRenderOrder(*nested), 0u);
    EXPECT_EQ(nested->GetSortingOrder(), 1);

    // Without the override, nested reports the root's order 4 instead of its own 1, and its render
    // order goes from 0, ahead of the root, to 1, right after it.
    nested->SetOverrideSorting(false);
    EXPECT_EQ(TopLevel(), std::vector<Canvas*>{root});
    EXPECT_EQ(root->GetChildCanvases(), std::vector<Canvas*>{nested});
    EXPECT_EQ(nested->GetSortingOrder(), 4);
    EXPECT_EQ(UI::GetCanvasManager().GetRenderOrder(*nested), 1u);

    // A root ignores the setter but keeps reporting its stored value.
    root->m_OverrideSorting = true;
    root->SetOverrideSorting(false);
    EXPECT_TRUE(root->m_OverrideSorting);
}

// Reparenting through the transform alone must move the canvas between the lists. Both canvases
// have order 0, so b comes back after a when it is detached.
TEST_F(CanvasTest, ParentChangesMoveTheCanvasAndDeactivationRemovesIt)
{
    Canvas* a = MakeCanvas("a");
    Canvas* b = MakeCanvas("b");
    EXPECT_EQ(TopLevel(), (std::vector<Canvas*>{a, b}));
    GO(b)->GetTransform()->SetParent(GO(a)->GetTransform());
    EXPECT_EQ(b->GetParentCanvas(), a);
    EXPECT_EQ(TopLevel(), std::vector<Canvas*>{a});
    EXPECT_EQ(a->GetChildCanvases(), std::vector<Canvas*>{b});
    GO(b)->GetTransform()->SetParent(nullptr);
    EXPECT_EQ(b->GetParentCanvas(), nullptr);
    EXPECT_TRUE(a->GetChildCanvases().empty());
    EXPECT_EQ(TopLevel(), (std::vector<Canvas*>{a, b}));

    // Deactivating the whole game object removes the canvas, as disabling the component does.
    GO(a)->Deactivate(0);
    EXPECT_EQ(TopLevel(), std::vector<Canvas*>{b});
}

// On creation a canvas goes in front of those with a higher order and behind those with an equal
// one: zero (0) lands before one (1), and oneAgain (1) after it.
TEST_F(CanvasTest, OverlayInsertionAndSortOrder)
{
    Canvas* one = MakeCanvas("one", nullptr, UI::kScreenSpaceOverlay, 1);
    Canvas* zero = MakeCanvas("zero", nullptr, UI::kScreenSpaceOverlay, 0);
    Canvas* oneAgain = MakeCanvas("one again", nullptr, UI::kScreenSpaceOverlay, 1);
    EXPECT_EQ(TopLevel(), (std::vector<Canvas*>{zero, one, oneAgain}));

    // Its order is 0, lower than the 1 of two overlays, yet it goes last because the mode is
    // compared before the order.
    Canvas* world = MakeCanvas("world", nullptr, UI::kWorldSpace);
    EXPECT_EQ(TopLevel().back(), world);
    // Setting an overlay canvas's order re-sorts: modes first, then order,
    // then the smaller instance id.
    zero->SetSortingOrder(2);
    // The full sort breaks the tie between the two canvases of order 1 by instance id and not by
    // creation, so the expected order has to be worked out from the ids.
    Canvas* firstOne = one->GetInstanceID() < oneAgain->GetInstanceID() ? one : oneAgain;
    Canvas* secondOne = firstOne == one ? oneAgain : one;
    EXPECT_EQ(TopLevel(), (std::vector<Canvas*>{firstOne, secondOne, zero, world}));
}

// Values outside the 16-bit range wrap around instead of being clamped: 40000 - 65536 = -25536,
// and 65541 - 65536 = 5.
TEST_F(CanvasTest, SortingOrderKeepsTheLowSixteenBits)
{
    Canvas* canvas = MakeCanvas("c");
    const std::pair<int32_t, int16_t> cases[] = {{32768, -32768}, {40000, -25536}, {-1, -1}, {65536 + 5, 5}};
    for (const auto& [given, stored] : cases)
    {
        canvas->SetSortingOrder(given);
        EXPECT_EQ(canvas->GetSortingOrder(), stored) << given;
    }
}

TEST_F(CanvasTest, ScaleAndPixelsPerUnitClampAndSendOnlyOnChange)
{
    Canvas* canvas = MakeCanvas("c");
    // The listener sits on an object below the canvas, so it counts messages the canvas sends down
    // its hierarchy.
    CanvasListener* listener = NewTestObject<CanvasListener>();
    MakeTestGameObject("below", GO(canvas), listener);
    auto sent = [&] { return listener->received["OnRectTransformDimensionsChange"]; };

    // 0 is raised to the minimum of 0.0001, which differs from the old value and sends one
    // message. The next three calls leave the stored value at 0.0001, so none of them sends
    // another.
    canvas->SetScaleFactor(0);
    EXPECT_EQ(canvas->m_ScaleFactor, 0.0001f);
    EXPECT_EQ(sent(), 1);
    canvas->SetScaleFactor(0.0001f);
    canvas->SetScaleFactor(-3);
    canvas->SetScaleFactor(NAN);
    EXPECT_EQ(sent(), 1);
    EXPECT_EQ(canvas->m_ScaleFactor, 0.0001f);

    // NaN leaves the 100 as it was and sends nothing. The second message counted below therefore
    // comes from -1, which becomes 0.0001.
    canvas->SetReferencePixelsPerUnit(NAN);
    EXPECT_EQ(canvas->m_ReferencePixelsPerUnit, 100);
    canvas->SetReferencePixelsPerUnit(-1);
    EXPECT_EQ(canvas->m_ReferencePixelsPerUnit, 0.0001f);
    EXPECT_EQ(sent(), 2);

    // A nested canvas's setter acts on the root.
    Canvas* nested = MakeCanvas("nested", GO(canvas));
    nested->SetScaleFactor(3);
    EXPECT_EQ(canvas->m_ScaleFactor, 3);
    EXPECT_EQ(nested->m_ScaleFactor, 1);
}

TEST_F(CanvasTest, SortingLayerSetterIgnoredOnOverlayAndUnknownIdsBecomeZero)
{
    Canvas* overlay = MakeCanvas("overlay");
    overlay->SetSortingLayerID(0x1234);
    EXPECT_EQ(overlay->m_SortingLayerID, 0);
    Canvas* world = MakeCanvas("world", nullptr, UI::kWorldSpace);
    // A nonzero start value, so that the fall to 0 is visible and cannot be confused with an
    // ignored call.
    world->m_SortingLayerID = 5;
    world->SetSortingLayerID(0x1234); // not listed by any tag manager
    EXPECT_EQ(world->m_SortingLayerID, 0);
}

// Writing the field directly skips the setter, so AfterLoad has to bring the value back into 0 to
// 1. NaN becomes 0 here, whereas a CanvasGroup's alpha turns NaN into 1.
TEST_F(CanvasTest, AnimatedBucketSizeIsClampedAfterLoad)
{
    Canvas* canvas = MakeCanvas("c");
    const std::pair<float, float> cases[] = {{2, 1}, {-0.5f, 0}, {0.3f, 0.3f}, {NAN, 0}};
    for (const auto& [written, stored] : cases)
    {
        canvas->m_SortingBucketNormalizedSize = written;
        // Cleared before each load, so the structure flag checked at the end was raised after the
        // last reset.
        canvas->m_Records.flags = 0;
        canvas->AfterLoad(16);
        EXPECT_EQ(canvas->m_SortingBucketNormalizedSize, stored) << written;
    }
    // Loaded data is clamped by the consistency check too.
    canvas->m_SortingBucketNormalizedSize = 7;
    canvas->m_ScaleFactor = 0;
    canvas->CheckConsistency();
    EXPECT_EQ(canvas->m_SortingBucketNormalizedSize, 1);
    // The consistency check uses a minimum of 0.001, while SetScaleFactor goes down to 0.0001.
    EXPECT_EQ(canvas->m_ScaleFactor, 0.001f);
    EXPECT_EQ(canvas->m_Records.flags & UI::kCanvasStructureChanged, UI::kCanvasStructureChanged);
}

TEST_F(CanvasTest, AnimatedOverrideSortingIsAppliedOnce)
{
    Canvas* root = MakeCanvas("root");
    Canvas* nested = MakeCanvas("nested", GO(root));
    CanvasListener* listener = NewTestObject<CanvasListener>();
    MakeTestGameObject("below", GO(nested), listener);
    // Building the hierarchy may already have sent messages, so the counts start afresh here.
    listener->received.clear();
    // The field changes without the setter, so only AfterLoad can notice it. The first call moves
    // the canvas to the top-level list, behind the root of equal order, and sends one message; the
    // second finds nothing new and stays silent.
    nested->m_OverrideSorting = true;
    nested->AfterLoad(16);
    EXPECT_EQ(TopLevel(), (std::vector<Canvas*>{root, nested}));
    EXPECT_EQ(listener->received["OnCanvasHierarchyChanged"], 1);
    nested->AfterLoad(16);
    EXPECT_EQ(listener->received["OnCanvasHierarchyChanged"], 1);
}

// The message goes to b's hierarchy only, yet a and its child must be marked too. One canvas's
// change affects them all, even those in other trees.
TEST_F(CanvasTest, HierarchyChangeMarksEveryCanvasForRecollection)
{
    Canvas* a = MakeCanvas("a");
    Canvas* child = MakeCanvas("child", GO(a));
    Canvas* b = MakeCanvas("b");
    for (Canvas* c : {a, child, b})
        c->m_Records.flags = 0;
    MessageData none;
    Transform::SendMessageToHierarchy(*GO(b)->GetTransform(), kOnCanvasHierarchyChanged, none);
    for (Canvas* c : {a, child, b})
        EXPECT_TRUE(c->NeedsRecollection());
}

// Sets the fields before the group joins `go`, so it is never attached with default values.
UI::CanvasGroup* AddGroup(GameObject* go, float alpha, bool ignoreParents = false)
{
    UI::CanvasGroup* group = NewTestObject<UI::CanvasGroup>();
    group->m_Alpha = alpha;
    group->m_IgnoreParentGroups = ignoreParents;
    go->AddComponentInternal(group);
    return group;
}

// m_BlocksRaycasts is left alone, so the copy also shows that its default is true. On load, alpha
// is clamped to 0 to 1 and NaN becomes fully opaque.
TEST_F(CanvasTest, GroupRoundTripsAndClampsOnLoad)
{
    UI::CanvasGroup* group = NewTestObject<UI::CanvasGroup>();
    group->m_Alpha = 0.25f;
    group->m_Interactable = false;
    group->m_IgnoreParentGroups = true;
    ExpectObjectRoundTrips<UI::CanvasGroup>(*group, [](UI::CanvasGroup& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_Alpha, 0.25f);
        EXPECT_FALSE(copy.m_Interactable);
        EXPECT_TRUE(copy.m_BlocksRaycasts);
        EXPECT_TRUE(copy.m_IgnoreParentGroups);
    });
    const std::pair<float, float> cases[] = {{-1, 0}, {3, 1}, {NAN, 1}, {0.5f, 0.5f}};
    for (const auto& [stored, kept] : cases)
    {
        group->m_Alpha = stored;
        group->CheckConsistency();
        EXPECT_EQ(group->m_Alpha, kept) << stored;
    }
}

TEST_F(CanvasTest, GroupSetterComparesBeforeClampingAndOnlyEnabledGroupsSend)
{
    CanvasListener* listener = NewTestObject<CanvasListener>();
    GameObject* go = MakeTestGameObject("group", nullptr, listener);
    UI::CanvasGroup* group = AddGroup(go, 1);
    auto sent = [&] { return listener->received["OnCanvasGroupChanged"]; };
    // A baseline, since adding the group may itself send messages.
    const int before = sent();
    // 1.5 is compared with the stored 1 before it is clamped, so a message goes out although the
    // stored value ends up at 1 again. Passing 1 compares equal, and neither it nor NaN sends
    // anything.
    group->SetAlpha(1.5f);
    EXPECT_EQ(group->m_Alpha, 1);
    EXPECT_EQ(sent(), before + 1);
    group->SetAlpha(1);
    group->SetAlpha(NAN);
    EXPECT_EQ(sent(), before + 1);

    // A disabled group still stores a new alpha but tells nobody. The count is read again after
    // the call because disabling may send a message of its own.
    group->SetEnabled(false);
    const int disabled = sent();
    group->SetAlpha(0.3f);
    EXPECT_EQ(group->m_Alpha, 0.3f);
    EXPECT_EQ(sent(), disabled);
    // The product starts at the 0.5 passed in and skips the disabled group; counting its 0.3 would
    // give 0.15.
    EXPECT_EQ(UI::GetCanvasGroupAlpha(go->GetTransform(), nullptr, 0.5f), 0.5f);
}

TEST_F(CanvasTest, GroupAlphaProducts)
{
    // canvas (0.5) > panel (0.5) > element: canvas colour 0.5, element 0.5.
    Canvas* canvas = MakeCanvas("canvas");
    AddGroup(GO(canvas), 0.5f);
    GameObject* panel = MakeTestGameObject("panel", GO(canvas));
    AddGroup(panel, 0.5f);
    GameObject* element = MakeTestGameObject("element", panel);
    // Passed as the place to stop: the walk up from an element ends before the canvas's own
    // object, whose group is already in the canvas's alpha. Each group thus counts once, and 0.5 *
    // 0.5 gives the 0.25 checked below.
    Transform* canvasT = GO(canvas)->GetTransform();
    EXPECT_EQ(UI::GetCanvasGroupAlphaOfCanvas(*canvas), 0.5f);
    EXPECT_EQ(UI::GetCanvasGroupAlpha(element->GetTransform(), canvasT, 1), 0.5f);
    EXPECT_EQ(UI::GetCanvasGroupAlphaOfCanvas(*canvas) * UI::GetCanvasGroupAlpha(element->GetTransform(), canvasT, 1),
              0.25f);

    // An ignore-parent group at 0.8 below one at 0 cuts the product.
    GameObject* hidden = MakeTestGameObject("hidden", GO(canvas));
    AddGroup(hidden, 0);
    GameObject* shown = MakeTestGameObject("shown", hidden);
    AddGroup(shown, 0.8f, true);
    GameObject* leaf = MakeTestGameObject("leaf", shown);
    // The walk multiplies in the 0.8 and stops at that group, so the 0 above it never takes part;
    // otherwise the product would be 0.
    EXPECT_EQ(UI::GetCanvasGroupAlpha(leaf->GetTransform(), canvasT, 1), 0.8f);
    Canvas* nested = MakeCanvas("nested", shown);
    // The walk for a canvas continues above its own object. It reaches the 0.8 group and ends
    // there, leaving out both the 0 and the outer canvas's 0.5.
    EXPECT_EQ(UI::GetCanvasGroupAlphaOfCanvas(*nested), 0.8f);
    // Placed directly below the group at 0 with nothing to cut the walk, so the whole canvas is
    // invisible.
    Canvas* plain = MakeCanvas("plain", hidden);
    EXPECT_EQ(UI::GetCanvasGroupAlphaOfCanvas(*plain), 0.0f);
}
} // namespace
