/*
 * Exercises Transform and its change dispatch. Geometry is checked by comparing points, directions
 * and matrices within a tolerance. Notifications are checked through g_TransformLog, which
 * listeners made by Make(..., true) fill with message names and hexadecimal flags that combine by
 * OR. Building a hierarchy can leave log entries behind, so tests clear the log before the write
 * they examine.
 */
#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"
#include "tests/support/LogCapture.h"

namespace
{
// The tolerance is absolute and applies per component, so one bad axis fails the check. NaN fails
// too, because NaN <= e is false.
bool Near(const Vector3f& a, const Vector3f& b, float e = 1e-4f)
{
    return std::fabs(a.x - b.x) <= e && std::fabs(a.y - b.y) <= e && std::fabs(a.z - b.z) <= e;
}
} // namespace

TEST_F(TransformTest, ChangeDispatchRegistersUpToThirtyTwoSystems)
{
    TransformChangeDispatch* d = GetTransformChangeDispatch();
    ASSERT_NE(d, nullptr);
    // Mask 1 means slot 0 is already taken, which leaves indices 1 to 31 for the loop and makes
    // the next request the 33rd system.
    EXPECT_EQ(GetHasChangedMask(), 1u); // registered at start-up
    for (int32_t i = 1; i < 32; ++i)
        EXPECT_EQ(d->RegisterSystem(1), i);
    LogCapture log;
    EXPECT_EQ(d->RegisterSystem(1), -1);
    EXPECT_EQ(log.Count("Only up to 32 subystems are supported in TransformChangeDispatch"), 1u);
}

TEST_F(TransformTest, HasChangedFollowsWritesThatChangeSomething)
{
    Transform* p = Make("p", nullptr, true);
    Transform* c = Make("c", p, true);
    EXPECT_TRUE(c->GetHasChanged());
    c->SetHasChanged(false);
    p->SetHasChanged(false);
    // Writing the current value back must count as no change, so the cleared mark stays false.
    c->SetLocalPosition(c->GetLocalPosition());
    EXPECT_FALSE(c->GetHasChanged());
    g_TransformLog.clear();
    p->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(c->GetHasChanged());
    // The parent reports its position write as 1. The child gets the same bit plus 0x10, printed
    // as 11 in hex, and comes after its parent.
    EXPECT_EQ(g_TransformLog, (std::vector<std::string>{"p:OnTransformChanged:1", "c:OnTransformChanged:11"}));
    // Only the hasChanged system: nothing is ever queued.
    EXPECT_TRUE(GetTransformChangeDispatch()->GetQueuedStorages().empty());

    c->SetHasChanged(false);
    g_TransformLog.clear();
    // The silent setter sends no message but still marks the child as changed, although only the
    // parent was written.
    p->SetRotationSilently(EulerToQuaternion(Vector3f(0, 1, 0)));
    EXPECT_TRUE(c->GetHasChanged());
    EXPECT_TRUE(g_TransformLog.empty());
}

TEST_F(TransformTest, DeferredWritesAreFlushedOncePerPendingSubtree)
{
    Transform* r = Make("r", nullptr, true);
    Transform* a = Make("a", r, true);
    Transform* a1 = Make("a1", a, true);
    Transform* b = Make("b", r, true);
    g_TransformLog.clear();
    // The deferred setters send nothing until the flush. Then a reports 8 for its scale, and a1
    // reports 9 in a single message: its own position bit 1 joined with the 8 from a. The root was
    // not written and reports nothing.
    a->SetLocalScaleDeferred(Vector3f(2, 2, 2));
    a1->SetLocalPositionDeferred(Vector3f(0, 1, 0));
    b->SetLocalRotationDeferred(EulerToQuaternion(Vector3f(0, 1, 0)));
    EXPECT_TRUE(g_TransformLog.empty());
    r->FlushPendingChanges();
    EXPECT_EQ(g_TransformLog, (std::vector<std::string>{"a:OnTransformChanged:8", "a1:OnTransformChanged:9",
                                                        "b:OnTransformChanged:2"}));
    g_TransformLog.clear();
    r->FlushPendingChanges();
    EXPECT_TRUE(g_TransformLog.empty());
}

TEST_F(TransformTest, ScaleTypesAreClassified)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    // Type 1 is a uniform scale other than one, 2 a non-uniform scale, and 4 is added for
    // mirroring. 1.00005 is close enough to 1 to count as no scale. Three negative axes mirror and
    // give 2|4 = 6, while two cancel out, so (-1, -1, 1) is only 2.
    const Case cases[] = {{{2, 2, 2}, 1},  {{1, 1, 1.00005f}, 0}, {{1, 2, 1}, 2},
                          {{-1, -1, -1}, 6}, {{-1, -1, 1}, 2},     {{1, 1, 1}, 0}};
    for (const Case& k : cases)
        EXPECT_EQ(ComputeScaleType(k.scale), k.type) << k.scale.x << " " << k.scale.y << " " << k.scale.z;
    Transform* p = Make("p");
    Transform* c = Make("c", p);
    p->SetLocalScale(Vector3f(-1, 1, 1));
    c->SetLocalScale(Vector3f(2, 2, 2));
    // The child's own scale is uniform, type 1, but that bit does not survive a mirrored parent;
    // only 2 and 4 remain.
    EXPECT_EQ(c->GetCombinedScaleType(), 2u | 4u);
}

TEST_F(TransformTest, ConversionsAgreeUnderMirroredRotatedAndScaledParents)
{
    Transform* p = Make("p");
    Transform* c = Make("c", p);
    p->SetLocalScale(Vector3f(-1, 1, 1));
    // The quarter turn about y carries forward (0, 0, 1) to (1, 0, 0), and the parent's mirrored x
    // axis then makes it (-1, 0, 0).
    c->SetLocalRotation(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
    // The mirrored child's forward axis agrees with point differences.
    Vector3f dir = c->TransformDirection(Vector3f(0, 0, 1));
    Vector3f diff = c->TransformPoint(Vector3f(0, 0, 1)) - c->TransformPoint(Vector3f(0, 0, 0));
    EXPECT_TRUE(Near(dir, diff)) << dir.x << " " << dir.y << " " << dir.z;
    // The world rotation has to account for the mirroring as well, otherwise it would point the
    // opposite way from dir.
    EXPECT_TRUE(Near(RotateVectorByQuat(c->GetRotation(), Vector3f(0, 0, 1)), dir));

    p->SetLocalScale(Vector3f(2, 3, 0.5f));
    p->SetLocalRotation(EulerToQuaternion(Vector3f(0.4f, -0.3f, 0.9f)));
    p->SetLocalPosition(Vector3f(5, -2, 1));
    Vector3f target(1, 2, 3);
    c->SetPosition(target);
    EXPECT_TRUE(Near(c->GetPosition(), target));
    EXPECT_TRUE(Near(c->InverseTransformPoint(c->TransformPoint(Vector3f(0.5f, 1, -2))), Vector3f(0.5f, 1, -2)));
    Matrix4x4f l2w, w2l, product;
    c->GetLocalToWorldMatrix(l2w);
    c->GetWorldToLocalMatrix(w2l);
    EXPECT_TRUE(Near(l2w.MultiplyPoint3(Vector3f(1, 1, 1)), c->TransformPoint(Vector3f(1, 1, 1))));
    MultiplyMatrices4x4(w2l, l2w, product);
    // The product should be the identity, so the point comes back unchanged. The tolerance is
    // wider because rounding from both matrices and their product adds up.
    EXPECT_TRUE(Near(product.MultiplyPoint3(Vector3f(3, 4, 5)), Vector3f(3, 4, 5), 1e-3f));

    // A zero scale on x cannot be inverted, so no exact result is expected, only one without
    // infinities or NaN.
    p->SetLocalScale(Vector3f(0, 1, 1));
    Vector3f local = c->InverseTransformPoint(Vector3f(1, 1, 1));
    EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z));

    // A zero quaternion describes no rotation; the setter stores the identity instead.
    c->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(c->GetLocalRotation(), Quaternionf(0, 0, 0, 1));
}

TEST_F(TransformTest, SettersSendTheirFlagsOnlyWhenSomethingChanged)
{
    Transform* t = Make("t", nullptr, true);
    struct Case
    {
        void (*write)(Transform*);
        const char* expected;
    };
    // The order matters, since each write starts from the state the previous one left. The second
    // write repeats the first and is silent. In the last combined write only the scale still
    // differs, yet the message carries b, that is 8|2|1. A rotation about a zero axis changes
    // nothing.
    const Case cases[] = {
        {[](Transform* x) { x->SetLocalPosition(Vector3f(1, 0, 0)); }, "t:OnTransformChanged:1"},
        {[](Transform* x) { x->SetLocalPosition(Vector3f(1, 0, 0)); }, nullptr},
        {[](Transform* x) { x->SetLocalScale(Vector3f(2, 1, 1)); }, "t:OnTransformChanged:b"},
        {[](Transform* x) { x->SetLocalEulerAngles(Vector3f(0, 90, 0), 4); }, "t:OnTransformChanged:2"},
        {[](Transform* x) { x->SetPositionAndRotation(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1)); },
         "t:OnTransformChanged:3"},
        {[](Transform* x) {
             x->SetLocalPositionRotationScale(Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
         },
         "t:OnTransformChanged:b"},
        {[](Transform* x) { x->RotateAroundInternal(Vector3f(0, 0, 0), 1.0f); }, nullptr},
        {[](Transform* x) { x->RotateAroundInternal(Vector3f(0, 2, 0), 1.0f); }, "t:OnTransformChanged:2"},
    };
    for (const Case& k : cases)
    {
        g_TransformLog.clear();
        k.write(t);
        if (k.expected == nullptr)
            EXPECT_TRUE(g_TransformLog.empty());
        else
            EXPECT_EQ(g_TransformLog, (std::vector<std::string>{k.expected}));
    }
    // One radian about y gives y = sin(0.5), so the axis length of 2 must not scale the angle. The
    // absolute value is taken because q and -q are the same rotation.
    Quaternionf q = t->GetRotation();
    EXPECT_NEAR(std::fabs(q.y), std::sin(0.5f), 1e-5f);
}

TEST_F(TransformTest, WorldPositionOfADeepLeafFollowsTheRoot)
{
    Transform* root = Make("root");
    Transform* t = root;
    // Each new node hangs under the previous one with a local offset of 1 on x, so the leaf ends
    // at x = 64.
    for (int i = 0; i < 64; ++i)
    {
        t = Make("n", t);
        t->SetLocalPosition(Vector3f(1, 0, 0));
    }
    EXPECT_TRUE(Near(t->GetPosition(), Vector3f(64, 0, 0)));
    root->SetLocalPosition(Vector3f(0, 5, 0));
    EXPECT_TRUE(Near(t->GetPosition(), Vector3f(64, 5, 0)));
    EXPECT_EQ(CheckTransformStorage(root), "");
}
