// The layout rebuilder: the root a mark climbs to, one request per root,
// the order of its four passes, and requests whose root went away.

#include <gtest/gtest.h>

#include "engine-api/UI/LayoutRebuilder.h"
#include "tests/engine-api/UI/Layout/LayoutFixture.h"

namespace layout_test
{
namespace
{
using Rebuilder = LayoutTest;

// Reads the root without taking the request off the queue. The index must be below Queued(), which
// is why callers assert the count first.
Transform* QueuedRoot(int32_t i)
{
    return AsCanvasElement(CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Item(i))->get_transform();
}

// Both marked rects have no group of their own; the climb goes through inner to outer, since a
// change in a leaf can alter the size of every group above it.
TEST_F(Rebuilder, AMarkClimbsTheChainOfEnabledGroupsAndQueuesOneRequestPerRoot)
{
    RectTransform* outer = NewRect(nullptr);
    auto* outerGroup = Probe<GroupProbe>(outer, "outer");
    RectTransform* inner = NewRect(outer);
    Probe<GroupProbe>(inner, "inner");
    RectTransform* a = NewRect(inner);
    RectTransform* b = NewRect(inner);

    LayoutRebuilder::MarkLayoutForRebuild(a);
    LayoutRebuilder::MarkLayoutForRebuild(b);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(0), outer);
    // The refused second request went back to the pool.
    EXPECT_EQ(LayoutRebuilder::s_Rebuilders->get_countActive(), 1);

    // A disabled group ends the chain: the root is the group below it.
    RunPass();
    // The pass has emptied the queue, so the next mark shows the new root and isn't refused as a
    // duplicate.
    TheScene().disabled.insert(outerGroup);
    LayoutRebuilder::MarkLayoutForRebuild(a);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(0), inner);
}

TEST_F(Rebuilder, ARectNeedsAControllerOfItsOwnWhenNoGroupIsAbove)
{
    RectTransform* lone = NewRect(nullptr);
    // A layout element only reports sizes; nothing on this rect would apply them, so a rebuild has
    // no work to do.
    Probe<SizeProbe>(lone, "element");
    LayoutRebuilder::MarkLayoutForRebuild(lone);
    LayoutRebuilder::MarkLayoutForRebuild(nullptr);
    EXPECT_EQ(Queued(), 0);

    auto* fitter = Probe<SelfProbe>(lone, "fit");
    // The controller must also be enabled: the first mark below queues nothing, the same mark
    // after enabling queues the rect itself.
    TheScene().disabled.insert(fitter);
    LayoutRebuilder::MarkLayoutForRebuild(lone);
    EXPECT_EQ(Queued(), 0);
    TheScene().disabled.erase(fitter);
    LayoutRebuilder::MarkLayoutForRebuild(lone);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(0), lone);
}

// Widths are set before heights are even calculated, because a height may depend on the final
// width, as with wrapped text. Calculations go from the children up, so that a group can sum its
// children.
TEST_F(Rebuilder, EveryHorizontalValueSettlesBeforeAnyVerticalSelfControllersFirst)
{
    RectTransform* root = NewRect(nullptr);
    // The group is added before the self controller, so the expected "setH fit" ahead of "setH
    // group" comes from the rebuilder's own order and not from the component order.
    Probe<GroupProbe>(root, "group");
    Probe<SelfProbe>(root, "fit");
    RectTransform* child = NewRect(root);
    Probe<SizeProbe>(child, "child");
    RectTransform* bare = NewRect(child); // no elements: not visited
    // Has an element, but its parent has none; the walk stops at the bare rect and "hidden" never
    // appears in the log.
    Probe<SizeProbe>(NewRect(bare), "hidden");

    LayoutRebuilder::MarkLayoutForRebuild(child);
    RunPass();
    EXPECT_EQ(Log(), "calcH child, calcH group, setH fit, setH group, calcV child, calcV group, setV fit, setV group");
    EXPECT_EQ(Queued(), 0);
    // After the pass the registry has finished with the request, and it is back in the pool.
    EXPECT_EQ(LayoutRebuilder::s_Rebuilders->get_countActive(), 0);
}

TEST_F(Rebuilder, RebuildRunsOnlyInTheLayoutStageAndDisabledBehavioursAreSkipped)
{
    RectTransform* root = NewRect(nullptr);
    auto* group = Probe<GroupProbe>(root, "group");
    // Built by hand and never queued, so each stage can be passed to Rebuild directly.
    LayoutRebuilder* request = LayoutRebuilder::New();
    request->Initialize(root);
    for (CanvasUpdate stage : {CanvasUpdate::Prelayout, CanvasUpdate::PostLayout, CanvasUpdate::PreRender,
                               CanvasUpdate::LatePreRender})
        request->Rebuild(stage);
    EXPECT_EQ(Log(), "");
    // This single stage runs all four passes, both axes included.
    request->Rebuild(CanvasUpdate::Layout);
    EXPECT_EQ(Log(), "calcH group, setH group, calcV group, setV group");

    TheScene().disabled.insert(group);
    // The disabled flag is read at rebuild time, so switching it back below is enough to have the
    // calls return.
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(Log(), "");
    TheScene().disabled.erase(group);
    LayoutRebuilder::ForceRebuildLayoutImmediate(root);
    EXPECT_EQ(Log(), "calcH group, setH group, calcV group, setV group");
}

TEST_F(Rebuilder, ARequestWhoseRootWasDestroyedIsDroppedAndPooled)
{
    RectTransform* root = NewRect(nullptr);
    Probe<GroupProbe>(root, "group");
    LayoutRebuilder::MarkLayoutForRebuild(root);
    ASSERT_EQ(Queued(), 1);
    // The queue still holds the request for the destroyed root; the pass must cope with it and not
    // lay it out.
    Destroy(root);
    RunPass();
    EXPECT_EQ(Log(), "");
    EXPECT_EQ(Queued(), 0);
    EXPECT_EQ(LayoutRebuilder::s_Rebuilders->get_countActive(), 0);
    // The dropped request is not lost: it is the one now waiting in the pool for reuse.
    EXPECT_EQ(LayoutRebuilder::s_Rebuilders->get_countInactive(), 1);
}

// The queue must tell requests apart by equality and use the hash only as a first sort, or the
// second root would never be laid out.
TEST_F(Rebuilder, TwoRootsWhoseHashesCollideStayTwoRequests)
{
    RectTransform* a = NewRect(nullptr);
    RectTransform* b = NewRect(nullptr);
    Probe<GroupProbe>(a, "a");
    Probe<GroupProbe>(b, "b");
    LayoutRebuilder* first = LayoutRebuilder::New();
    first->Initialize(a);
    LayoutRebuilder* same = LayoutRebuilder::New();
    same->Initialize(a);
    LayoutRebuilder* colliding = LayoutRebuilder::New();
    colliding->Initialize(b);
    // Forces the collision, as two live rects would hardly ever have the same hash by themselves.
    colliding->m_CachedHashFromTransform = first->GetHashCode();

    EXPECT_TRUE(first->Equals(same));
    EXPECT_FALSE(first->Equals(colliding));
    EXPECT_FALSE(first->Equals(a)); // another object of the same hash
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(first));
    // Refused because it equals a request already queued, though it is a different object; the
    // colliding one is accepted.
    EXPECT_FALSE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(same));
    EXPECT_TRUE(CanvasUpdateRegistry::TryRegisterCanvasElementForLayoutRebuild(colliding));
    EXPECT_EQ(Queued(), 2);
    RunPass();
    // Both roots laid out, in the registry's order (equal depths: either first).
    const std::string log = Log();
    // Whichever root comes first, its four passes finish before the other's begin; the passes of
    // two requests are not interleaved.
    EXPECT_TRUE(log == "calcH a, setH a, calcV a, setV a, calcH b, setH b, calcV b, setV b" ||
                log == "calcH b, setH b, calcV b, setV b, calcH a, setH a, calcV a, setV a")
        << log;
}

TEST_F(Rebuilder, TheEnginesDrivenPropertiesEventMarksTheRect)
{
    RectTransform* root = NewRect(nullptr);
    Probe<GroupProbe>(root, "group");
    RectTransform* child = NewRect(root);
    LayoutRebuilder::EnsureInitialized();
    LayoutRebuilder::EnsureInitialized(); // subscribes once
    // Raises the event as the engine would; the mark for the child then climbs to the group on the
    // root.
    RectTransform::SendReapplyDrivenProperties(child);
    ASSERT_EQ(Queued(), 1);
    EXPECT_EQ(QueuedRoot(0), root);
    // A delegate holds an invocation list only when several are combined, so null shows that the
    // second EnsureInitialized added nothing.
    EXPECT_EQ(RectTransform::s_ReapplyDrivenProperties->m_InvocationList, nullptr); // one handler, not combined
}
TEST_F(Rebuilder, AGraphicsLayoutMarkReachesTheRebuilderForItsGroupsRoot)
{
    RectTransform* row = NewRect(nullptr);
    Probe<GroupProbe>(row, "group");
    RectTransform* cell = NewRect(row);
    auto* graphic = Add<ProbeGraphic>(cell);
    // A disabled graphic takes no part in layout, so its mark is dropped before it gets to the
    // rebuilder.
    TheScene().disabled.insert(graphic);
    graphic->SetLayoutDirty();
    EXPECT_EQ(Queued(), 0);
    TheScene().disabled.erase(graphic);
    graphic->SetLayoutDirty();
    ASSERT_EQ(Queued(), 1);
    // The cell has no controller of its own, so the request can only come from the climb to the
    // row's group.
    EXPECT_EQ(QueuedRoot(0), row);
}
} // namespace
} // namespace layout_test
