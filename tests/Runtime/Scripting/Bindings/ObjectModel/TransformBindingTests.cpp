/*
 * Exercises the Transform bindings the way managed code reaches them: each test looks up a native
 * function by its registered name, casts it to the matching signature and calls it with managed
 * wrappers. Results are checked both through other bindings and directly on the native Transform,
 * so a fault in one path is not hidden by the same fault in the other. Vectors, quaternions and
 * matrices travel through addresses, while objects travel as wrappers. Tests that detach or
 * destroy objects also update the fixture's root list, which TearDown uses for cleanup.
 */
#include <cmath>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Scripting/Bindings/ObjectModel/ObjectModelWorld.h"
#include "tests/support/objects/TestHierarchy.h"

namespace
{
// W goes from a game object to the managed wrapper of its Transform, the self argument of the
// bindings; T goes back from a wrapper to the native Transform. Comparing two wrappers with
// EXPECT_EQ compares references, so those checks rely on a Transform keeping the same wrapper
// between calls.
class TransformBindings : public ObjectModelWorld
{
public:
    ScriptingObjectPtr W(GameObject* go) { return Wrapper(TransformOf(go)); }
    Transform* T(ScriptingObjectPtr managed)
    {
        // The cached pointer is read as an Object first and then narrowed to Transform. The
        // wrapper must belong to a Transform that is still alive.
        return static_cast<Transform*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)));
    }
};

using Get3 = void (*)(ScriptingObjectPtr, Vector3f*);
using Set3 = void (*)(ScriptingObjectPtr, const Vector3f*);
using GetQ = void (*)(ScriptingObjectPtr, Quaternionf*);
using SetParentFn = void (*)(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingBool);
using ChildFn = ScriptingObjectPtr (*)(ScriptingObjectPtr, int32_t);
using SelfFn = void (*)(ScriptingObjectPtr);
using FindFn = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingStringPtr);
using LookAtFn = void (*)(ScriptingObjectPtr, const Vector3f*, const Vector3f*);

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

// Calls a getter that writes its result through an address and returns that result by value, so it
// can be used inside an expectation.
Vector3f Get(Get3 f, ScriptingObjectPtr t)
{
    Vector3f v(0, 0, 0);
    f(t, &v);
    return v;
}

TEST_F(TransformBindings, PoseThroughTheOutAddresses)
{
    GameObject* parent = NewGameObject("p");
    GameObject* child = NewGameObject("c", parent);
    TransformOf(parent)->SetLocalPosition(Vector3f(1, 2, 3));
    TransformOf(parent)->SetLocalScale(Vector3f(2, 2, 2));
    Vector3f local(1, 0, 0);
    Binding<Set3>("ZazavEngine.Transform::INTERNAL_set_localPosition")(W(child), &local);
    // The parent's scale applies before its position: 1 + 2 * 1 = 3 on x, while y and z stay at
    // the parent's 2 and 3.
    ExpectNear(Get(Binding<Get3>("ZazavEngine.Transform::INTERNAL_get_position"), W(child)), Vector3f(3, 2, 3));
    ExpectNear(Get(Binding<Get3>("ZazavEngine.Transform::INTERNAL_get_lossyScale"), W(child)), Vector3f(2, 2, 2));
    Vector3f world(5, 2, 3);
    Binding<Set3>("ZazavEngine.Transform::INTERNAL_set_position")(W(child), &world);
    // Setting a world position runs the same sum backwards: (5 - 1) / 2 = 2 on x, and 0 on the
    // other axes.
    ExpectNear(Get(Binding<Get3>("ZazavEngine.Transform::INTERNAL_get_localPosition"), W(child)), Vector3f(2, 0, 0));
    Vector3f out(0, 0, 0), in(1, 0, 0);
    // The child now stands at world x 5 with an inherited scale of 2, so the local point 1 lands
    // at 5 + 2 * 1 = 7.
    Binding<void (*)(ScriptingObjectPtr, const Vector3f*, Vector3f*)>(
        "ZazavEngine.Transform::INTERNAL_CALL_TransformPoint")(W(child), &in, &out);
    ExpectNear(out, Vector3f(7, 2, 3));

    // The wrapper is fetched while the object lives and outlives it, which gives a managed
    // reference whose native side is gone.
    ScriptingObjectPtr gone = W(NewGameObject("gone"));
    DestroyTestHierarchy(*T(gone)->GetGameObjectPtr());
    // "gone" was the last root added, so removing the last entry drops exactly its id.
    roots.pop_back();
    EXPECT_EQ(
        ExceptionText(RaisedBy([&] { Get(Binding<Get3>("ZazavEngine.Transform::INTERNAL_get_position"), gone); })),
        "System.NullReferenceException: ");
}

TEST_F(TransformBindings, GetChildOutOfBounds)
{
    GameObject* parent = NewGameObject("p");
    GameObject* lone = NewGameObject("lone");
    NewGameObject("a", parent);
    auto getChild = Binding<ChildFn>("ZazavEngine.Transform::GetChild");
    EXPECT_EQ(T(getChild(W(parent), 0))->GetGameObjectPtr()->GetName(), std::string("a"));
    // The valid indices run from 0 to the child count minus 1. The cases are one below the range,
    // one equal to the count of 1, and index 0 on a transform with no children.
    for (const auto& c : {std::pair{parent, -1}, std::pair{parent, 1}, std::pair{lone, 0}})
        EXPECT_EQ(ExceptionText(RaisedBy([&] { getChild(W(c.first), c.second); })),
                  "ZazavEngine.ZazavException: Transform child out of bounds")
            << c.second;
    EXPECT_EQ(Binding<int32_t (*)(ScriptingObjectPtr)>("ZazavEngine.Transform::get_childCount")(W(parent)), 1);
}

TEST_F(TransformBindings, ReparentingKeepsWorldOrLocalAndRefusesDescendants)
{
    auto setParent = Binding<SetParentFn>("ZazavEngine.Transform::SetParent");
    auto setParentInternal =
        Binding<void (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("ZazavEngine.Transform::set_parentInternal");
    auto position = Binding<Get3>("ZazavEngine.Transform::INTERNAL_get_position");
    GameObject* parent = NewGameObject("p");
    GameObject* child = NewGameObject("c", parent);
    GameObject* other = NewGameObject("o");
    TransformOf(parent)->SetLocalPosition(Vector3f(10, 0, 0));
    TransformOf(child)->SetLocalPosition(Vector3f(1, 0, 0));
    TransformOf(other)->SetLocalPosition(Vector3f(0, 5, 0));

    // Null with keep-world: a root at the same world pose.
    setParentInternal(W(child), nullptr);
    EXPECT_EQ(TransformOf(child)->GetParent(), nullptr);
    // The parent stood at x 10 and the child at local x 1, so the kept world position is 11.
    ExpectNear(Get(position, W(child)), Vector3f(11, 0, 0));
    // The child no longer belongs to the hierarchy of "p", so it has to be listed as a root to be
    // destroyed in TearDown.
    roots.push_back(child->GetInstanceID());

    // Keep-world false keeps the local values.
    setParent(W(child), W(other), 0);
    EXPECT_EQ(TransformOf(child)->GetParent(), TransformOf(other));
    // The local position (11, 0, 0) left by the previous step is kept and now counts from (0, 5,
    // 0), giving (11, 5, 0).
    ExpectNear(Get(position, W(child)), Vector3f(11, 5, 0));

    // A destroyed parent with keep-world: a root, world pose kept.
    GameObject* doomed = NewGameObject("doomed");
    // Taken before the destruction, because W needs a living game object.
    ScriptingObjectPtr doomedWrapper = W(doomed);
    DestroyTestHierarchy(*doomed);
    roots.pop_back();
    setParent(W(child), doomedWrapper, 1);
    EXPECT_EQ(TransformOf(child)->GetParent(), nullptr);
    ExpectNear(Get(position, W(child)), Vector3f(11, 5, 0));

    // Under its own descendant: nothing changes, nothing raises.
    GameObject* grandchild = NewGameObject("g", child);
    // The child is a root at this point, so an unchanged hierarchy means its parent is still null
    // and the grandchild is still below it.
    EXPECT_EQ(RaisedBy([&] { setParent(W(child), W(grandchild), 1); }), nullptr);
    EXPECT_EQ(TransformOf(child)->GetParent(), nullptr);
    EXPECT_EQ(TransformOf(grandchild)->GetParent(), TransformOf(child));
    EXPECT_EQ(CheckTransformStorage(TransformOf(child)), "");
}

TEST_F(TransformBindings, SiblingsRootAndIsChildOf)
{
    GameObject* parent = NewGameObject("p");
    GameObject* kids[4];
    for (int i = 0; i < 4; ++i)
        kids[i] = NewGameObject("k", parent);
    // The four children share a name, so order is checked through their pointers and sibling
    // indices. Moving the first to the end gives index 3.
    Binding<SelfFn>("ZazavEngine.Transform::SetAsLastSibling")(W(kids[0]));
    EXPECT_EQ(TransformOf(kids[0])->GetSiblingIndex(), 3);
    Binding<SelfFn>("ZazavEngine.Transform::SetAsFirstSibling")(W(kids[0]));
    EXPECT_EQ(TransformOf(kids[0])->GetSiblingIndex(), 0);
    // A root has no parent to be ordered under, and the call has to pass without raising.
    EXPECT_EQ(RaisedBy([&] { Binding<SelfFn>("ZazavEngine.Transform::SetAsLastSibling")(W(parent)); }), nullptr);

    // Placed two levels down, so get_root has to climb past kids[1] to reach the parent.
    GameObject* grand = NewGameObject("g", kids[1]);
    EXPECT_EQ(Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Transform::get_root")(W(grand)),
              W(parent));
    EXPECT_EQ(
        Binding<ScriptingObjectPtr (*)(ScriptingObjectPtr)>("ZazavEngine.Transform::get_parentInternal")(W(parent)),
        nullptr);
    auto isChildOf =
        Binding<ScriptingBool (*)(ScriptingObjectPtr, ScriptingObjectPtr)>("ZazavEngine.Transform::IsChildOf");
    // A transform counts as a child of itself, and ancestry holds at any depth but only upwards. A
    // null argument raises instead of answering false.
    EXPECT_EQ(isChildOf(W(grand), W(grand)), 1);
    EXPECT_EQ(isChildOf(W(grand), W(parent)), 1);
    EXPECT_EQ(isChildOf(W(parent), W(grand)), 0);
    EXPECT_EQ(ExceptionText(RaisedBy([&] { isChildOf(W(grand), nullptr); })), "System.NullReferenceException: ");
}

TEST_F(TransformBindings, LookAtItsOwnPositionAndWithUpAlongTheDirection)
{
    auto lookAt = Binding<LookAtFn>("ZazavEngine.Transform::INTERNAL_CALL_LookAt");
    GameObject* go = NewGameObject("eye");
    Transform* t = TransformOf(go);
    t->SetLocalPosition(Vector3f(1, 1, 1));
    Quaternionf tilted = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    t->SetLocalRotation(tilted);
    // Read back so that the exact comparisons below use the stored value, not the one passed in,
    // which storing may have altered slightly.
    tilted = t->GetLocalRotation(); // as stored
    Vector3f here(1, 1, 1), up(0, 1, 0);
    // The target equals the position, so there is no direction to face and the rotation must stay
    // exactly as it was.
    lookAt(W(go), &here, &up);
    Quaternionf q = t->GetLocalRotation();
    EXPECT_EQ(q.x, tilted.x);
    EXPECT_EQ(q.w, tilted.w);

    // Up parallel to the direction: the forward axis still turns to the target.
    Vector3f above(1, 5, 1);
    // The direction is (1, 5, 1) - (1, 1, 1) = (0, 4, 0), parallel to up, so up cannot settle the
    // roll. Only the forward axis is checked for that reason.
    lookAt(W(go), &above, &up);
    Vector3f forward(0, 0, 1), out(0, 0, 0);
    Binding<void (*)(ScriptingObjectPtr, const Vector3f*, Vector3f*)>(
        "ZazavEngine.Transform::INTERNAL_CALL_TransformDirection")(W(go), &forward, &out);
    ExpectNear(out, Vector3f(0, 1, 0));

    Vector3f ahead(1, 1, 9);
    // The direction is now (0, 0, 8), an ordinary case that shows the rotation recovers after the
    // parallel one.
    lookAt(W(go), &ahead, &up);
    Binding<void (*)(ScriptingObjectPtr, const Vector3f*, Vector3f*)>(
        "ZazavEngine.Transform::INTERNAL_CALL_TransformDirection")(W(go), &forward, &out);
    ExpectNear(out, Vector3f(0, 0, 1));
}

TEST_F(TransformBindings, FindByPath)
{
    auto find = Binding<FindFn>("ZazavEngine.Transform::Find");
    GameObject* a = NewGameObject("a");
    GameObject* b = NewGameObject("b", a);
    GameObject* c = NewGameObject("c", b);
    c->Deactivate(); // inactive objects are found too
    auto S = [](const char* s) { return reinterpret_cast<ScriptingStringPtr>(Str(s)); };
    EXPECT_EQ(find(W(a), S("b/c")), W(c));
    EXPECT_EQ(find(W(b), S("..")), W(a));
    // "a" is a root, so stepping up finds nothing and gives null, not the transform itself.
    EXPECT_EQ(find(W(a), S("..")), nullptr);
    EXPECT_EQ(find(W(b), S("")), W(b));
    EXPECT_EQ(find(W(b), nullptr), W(b));
    // A path has to match to its end: "b" exists but "x" does not, and the partial match is not
    // returned.
    EXPECT_EQ(find(W(a), S("b/x")), nullptr);
}

TEST_F(TransformBindings, DetachChildrenStopsAtTheFirstChildThatRefuses)
{
    auto detach = Binding<SelfFn>("ZazavEngine.Transform::DetachChildren");
    GameObject* parent = NewGameObject("p");
    GameObject* first = NewGameObject("first", parent);
    GameObject* second = NewGameObject("second", parent);
    TransformOf(parent)->SetLocalPosition(Vector3f(3, 0, 0));
    detach(W(parent));
    EXPECT_EQ(TransformOf(parent)->GetChildCount(), 0);
    // The child sat at the parent's origin, so keeping its world position leaves it at (3, 0, 0).
    ExpectNear(TransformOf(first)->GetPosition(), Vector3f(3, 0, 0));
    // Both children are roots now and are listed for cleanup.
    roots.push_back(first->GetInstanceID());
    roots.push_back(second->GetInstanceID());

    GameObject* other = NewGameObject("other");
    GameObject* refusing = NewGameObject("refusing", other);
    GameObject* after = NewGameObject("after", other);
    refusing->WillDestroy(); // a child being destroyed may not move
    // The refusing child comes first, so detaching stops there and "after" stays attached although
    // nothing holds it back itself.
    detach(W(other));
    EXPECT_EQ(TransformOf(other)->GetChildCount(), 2);
    EXPECT_EQ(TransformOf(refusing)->GetParent(), TransformOf(other));
    EXPECT_EQ(TransformOf(after)->GetParent(), TransformOf(other));
}

TEST_F(TransformBindings, HasChangedAndMatrices)
{
    GameObject* go = NewGameObject("m");
    auto setChanged = Binding<void (*)(ScriptingObjectPtr, ScriptingBool)>("ZazavEngine.Transform::set_hasChanged");
    auto getChanged = Binding<ScriptingBool (*)(ScriptingObjectPtr)>("ZazavEngine.Transform::get_hasChanged");
    setChanged(W(go), 0);
    EXPECT_EQ(getChanged(W(go)), 0);
    setChanged(W(go), 7); // any non-zero value is true
    EXPECT_EQ(getChanged(W(go)), 1);

    TransformOf(go)->SetLocalPosition(Vector3f(4, 5, 6));
    float m[16];
    // Filled with a value that none of the checks expect, so an element the binding fails to write
    // shows up as a failure.
    std::fill(m, m + 16, -99.0f);
    Binding<void (*)(ScriptingObjectPtr, float*)>("ZazavEngine.Transform::INTERNAL_get_localToWorldMatrix")(W(go), m);
    // The matrix is stored by columns, which puts the translation in elements 12 to 14. Element 0
    // is 1 because the object has no rotation or scaling.
    EXPECT_EQ(m[12], 4.0f);
    EXPECT_EQ(m[13], 5.0f);
    EXPECT_EQ(m[14], 6.0f);
    EXPECT_EQ(m[15], 1.0f);
    EXPECT_EQ(m[0], 1.0f);
    Binding<void (*)(ScriptingObjectPtr, float*)>("ZazavEngine.Transform::INTERNAL_get_worldToLocalMatrix")(W(go), m);
    // The inverse moves by the opposite amount. The buffer is reused and held 4 here, so a call
    // that wrote nothing would fail.
    EXPECT_EQ(m[12], -4.0f);
}
} // namespace
