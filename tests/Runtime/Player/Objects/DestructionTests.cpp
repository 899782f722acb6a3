/*
 * Covers the rules that decide whether an object may be destroyed, and what happens when it is.
 * Requests go to DestroyObjectChecked, which returns false and logs a reason on refusal. Otherwise
 * it runs deactivation callbacks, detaches the object and hands hierarchies on for batched
 * deletion, children first. Several tests destroy objects from inside those callbacks. As live
 * objects are unregistered before the worker deletes them, the live count can be checked at once,
 * but the destroy log only after the worker has stopped.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/Object.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "tests/Runtime/Player/Objects/PlayerObjectsTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
using DestructionTest = PlayerObjectsTest;

// Compares pointers without following the object pointer, so it may be called for an object that
// is already gone. That is why the id is a separate argument, to be read while the object still
// lives.
bool Live(const Object* o, int32_t id)
{
    return instance_id_map_detail::FindLive(id) == o;
}

TEST_F(DestructionTest, RefusedComponentDestroysKeepEverything)
{
    GameObject* go = MakeGO("G");
    Zazav::Component* body = Add(go, "Rigidbody");
    Add(go, "HingeJoint");
    GameObject* canvas = MakeGO("C");
    Add(canvas, "Canvas");
    GameObject* text = MakeGO("T");
    Add(text, "TextMesh");
    Transform* t = go->GetTransform();

    struct Case
    {
        Zazav::Component* target;
        bool force;
        const char* message;
    };
    // Force skips the dependency rule but not the transform rule. The RectTransform of 'C' shows
    // both: unforced it is held by its Canvas, and forced it is refused for being a transform. The
    // two texts for the plain Transform differ only in "transform" and "Transform".
    const Case cases[] = {
        {t, false,
         "Can't destroy Transform component of 'G'. If you want to destroy the game object, please call 'Destroy' on "
         "the game object instead. Destroying the transform component is not allowed."},
        {t, true,
         "Can't destroy Transform component of 'G'. If you want to destroy the game object, please call 'Destroy' on "
         "the game object instead. Destroying the Transform component is not allowed."},
        {body, false, "Can't remove Rigidbody because HingeJoint depends on it"},
        {canvas->GetTransform(), false, "Can't remove RectTransform because Canvas depends on it"},
        {canvas->GetTransform(), true,
         "Can't destroy RectTransform component of 'C'. If you want to destroy the game object, please call 'Destroy' "
         "on the game object instead. Destroying the RectTransform component is not allowed."},
        {text->GetComponentAtIndex(1), false, "Can't remove MeshRenderer because TextMesh depends on it"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        int32_t id = c.target->GetInstanceID();
        LogCapture log;
        EXPECT_FALSE(DestroyObjectChecked(c.target, c.force));
        // Exactly one entry is expected, so a refusal stops at the first rule that fails and does
        // not report the others.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.message);
        EXPECT_TRUE(Live(c.target, id));
    }
    EXPECT_EQ(ComponentNames(go), "Transform,Rigidbody,HingeJoint");

    // Forced, the dependency no longer holds it.
    EXPECT_TRUE(DestroyObjectChecked(body, true));
    // The joint stays behind without its Rigidbody, since forced removal does not take the
    // dependents along.
    EXPECT_EQ(ComponentNames(go), "Transform,HingeJoint");
}

TEST_F(DestructionTest, RemovalIsBlockedOnlyByExactClassRequirementsOfTheLastOfItsKind)
{
    GameObject* go = MakeGO("G");
    Zazav::Component* sphere = Add(go, "SphereCollider");
    EXPECT_TRUE(CanRemoveComponent(*sphere, nullptr));
    Zazav::Component* a = Add(go, "AudioSource");
    Zazav::Component* b = Add(go, "AudioSource");
    ASSERT_NE(b, nullptr);
    // A requirement by an abstract class (AudioBehaviour) names no exact id.
    Add(go, "AudioLowPassFilter");
    // The filter needs an AudioListener or an AudioSource, and neither of the two sources is tied
    // to it by an exact id.
    EXPECT_TRUE(CanRemoveComponent(*a, nullptr));
    EXPECT_TRUE(DestroyObjectChecked(sphere, false));
    EXPECT_TRUE(DestroyObjectChecked(a, false));
    EXPECT_EQ(ComponentNames(go), "Transform,AudioSource,AudioLowPassFilter");
}

TEST_F(DestructionTest, GameObjectRefusals)
{
    GameObject* go = MakeGO("G");
    Probe* guarded = static_cast<Probe*>(Add(go, "Probe"));
    // The flag sits on the component, yet the message names "G", the name of the game object that
    // owns it.
    guarded->SetHideFlags(kHideFlagDontDestroy);
    LogCapture log;
    EXPECT_FALSE(DestroyObjectChecked(guarded, false));
    EXPECT_TRUE(log.Contains("Destroying object \"G\" is not allowed at this time."));
    // Cleared so that the refusals below can come only from the switch for immediate destruction.
    guarded->SetHideFlags(0);

    // The switch outlives the call, so the former value is kept and put back; otherwise the
    // destroys further down would be refused for the wrong reason.
    int previous = SetDisableImmediateDestroy(1);
    EXPECT_FALSE(DestroyObjectChecked(guarded, false));
    EXPECT_FALSE(DestroyObjectChecked(go, false));
    SetDisableImmediateDestroy(previous);
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted"));
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted"));

    Object* bundle = Object::CreateByType(TypeRegistry::FindTypeByPersistentID(kIdAssetBundle), 0, kMemBaseObject,
                                          kCreateObjectDefault);
    EXPECT_FALSE(DestroyObjectChecked(bundle, false));
    EXPECT_TRUE(log.Contains("Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                             "destroy an AssetBundle."));

    // A child destroying its sibling while the parent deactivates.
    GameObject* parent = MakeGO("P");
    GameObject* a = MakeGO("A", parent);
    GameObject* b = MakeGO("B", parent);
    Probe* probe = static_cast<Probe*>(Add(a, "Probe"));
    // Starts as false, so a true value later also proves that the callback ran.
    bool refused = false;
    probe->onDeactivate = [&](Probe*) { refused = !DestroyObjectChecked(b, false); };
    log.Clear();
    // Deactivating the parent reaches A and its probe, which then tries to destroy its sibling B
    // in the middle of the walk. Allowing that would change the child list being walked.
    parent->Deactivate(0);
    EXPECT_TRUE(refused);
    EXPECT_EQ(log.Count("Cannot destroy GameObject while it's parent is being activated or deactivated."), 1u);
    // The callback refers to locals of this test, so it must be gone before a later deactivation
    // of the probe could call it.
    probe->onDeactivate = nullptr;
    EXPECT_EQ(Object::GetLiveObjectCount() > 0, true);
}

TEST_F(DestructionTest, HierarchiesGoChildrenFirstThroughTheDeletionThread)
{
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    GameObject* keep = MakeGO("Keep");
    // Placed under another object to show that destroying it also removes it from a parent that
    // stays alive.
    GameObject* root = MakeGO("Root", keep);
    static_cast<Probe*>(Add(root, "Probe"))->mark = 1;
    GameObject* child = MakeGO("Child", root);
    static_cast<Probe*>(Add(child, "Probe"))->mark = 2;
    GameObject* grandChild = MakeGO("GrandChild", child);
    static_cast<Probe*>(Add(grandChild, "Probe"))->mark = 3;
    GameObject* second = MakeGO("Second", root);
    static_cast<Probe*>(Add(second, "Probe"))->mark = 4;
    // Enough objects for several batches.
    for (int i = 0; i < 150; ++i)
        static_cast<Probe*>(Add(MakeGO("Leaf", second), "Probe"))->mark = 5;
    size_t before = Object::GetLiveObjectCount();

    // All 462 objects leave the registry during this call: 154 game objects, each with a transform
    // and a probe.
    EXPECT_TRUE(DestroyObjectChecked(root, false));
    // 154 game objects with a transform and a probe each.
    EXPECT_EQ(Object::GetLiveObjectCount(), before - 154 * 3);
    EXPECT_EQ(keep->GetTransform()->GetChildCount(), 0);
    StopBatchDeleteThread();
    std::vector<int> order = TakeDestroyLog();
    // Only the probes write to the log, so it has 154 entries: 3, 2, then 150 times 5, then 4 and
    // 1. GrandChild goes before Child, the leaves before Second, and Root last.
    ASSERT_EQ(order.size(), 154u);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[152], 4);
    EXPECT_EQ(order[153], 1);

    // A destroy from the game object's own deactivation is refused.
    GameObject* g = MakeGO("G");
    Probe* p = static_cast<Probe*>(Add(g, "Probe"));
    LogCapture log;
    p->onDeactivate = [&](Probe*) { DestroyObjectChecked(g, false); };
    // The outer destroy deactivates the object, whose probe asks for the same destroy again. The
    // inner request is refused and logged once, while the outer one still succeeds.
    EXPECT_TRUE(DestroyObjectChecked(g, false));
    EXPECT_EQ(log.Count("Cannot destroy GameObject while it is being activated or deactivated."), 1u);
}

TEST_F(DestructionTest, ComponentCallbacksRunBeforeRemoval)
{
    GameObject* go = MakeGO("G");
    Probe* p = static_cast<Probe*>(Add(go, "Probe"));
    int deactivations = 0;
    p->onDeactivate = [&](Probe*) { ++deactivations; };
    EXPECT_TRUE(DestroyObjectChecked(p, false));
    EXPECT_EQ(deactivations, 1);
    EXPECT_EQ(ComponentNames(go), "Transform");

    // A component destroyed by its own deactivation is not destroyed again.
    Probe* q = static_cast<Probe*>(Add(go, "Probe"));
    // The component is detached before it is destroyed, so the game object keeps no pointer to a
    // dead component. Its index must be looked up while it is still attached.
    q->onDeactivate = [go](Probe* self) {
        go->RemoveComponentAtIndex(go->GetComponentIndex(self));
        DestroySingleObject(self);
    };
    // Still reports success, although the component was already gone when the callback returned,
    // so it must not be used after that point.
    EXPECT_TRUE(DestroyObjectChecked(q, false));
    EXPECT_EQ(ComponentNames(go), "Transform");
}
} // namespace
