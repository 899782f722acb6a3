/*
 * Checks how RectTransform turns anchors, pivot, anchored position and size delta into a rect and
 * a local position, and how messages, serialization and the animated z value follow from them. The
 * fixture builds a small object world, and Make puts each transform on an active game object
 * beside a LayoutListener. Layout messages pass through Record into the shared g_Log, which tests
 * clear just before the step they measure and then query with Count. The later tests read data
 * written under a former field name and drive the property binding directly, and the last one
 * swaps the global animation module around whole worlds.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using UI::RectTransform;

namespace
{
// Shared by the tests in this suite, so it holds messages from earlier steps until someone clears
// it. SetUp and Make both do, and a test that changes a transform before its measured step has to
// clear it again.
std::vector<std::string> g_Log;

// Records the layout messages its game object receives as "<name>:<message>".
class LayoutListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(LayoutListener)
public:
    using Zazav::Component::Component;
};

// The static cast is valid because AddCallbacks registers this function for LayoutListener alone,
// which is a Component.
void Record(Object* r, int index, MessageData&)
{
    g_Log.push_back(std::string(static_cast<Zazav::Component*>(r)->GetName()) + ":" +
                    GetMessageHandler().GetMessageName(index));
}

void AddCallbacks(MessageHandler& h)
{
    // Of the three messages, only kOnTransformChanged is registered with an int parameter type;
    // the two others pass nullptr, meaning no parameter type.
    for (const MessageRecord* m : {&kOnRectTransformDimensionsChange, &kOnRectTransformRemoved, &kOnTransformChanged})
        h.RegisterMessageCallback(TypeOf<LayoutListener>(), *m, &Record, m == &kOnTransformChanged ? TypeOf<int>() : nullptr);
}

// Compares the whole "name:message" entry, so two objects with the same name in one test would be
// counted together.
int Count(const std::string& entry)
{
    int n = 0;
    for (const std::string& e : g_Log)
        n += e == entry;
    return n;
}

void ExpectVec(const Vector2f& v, float x, float y)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
}

void ExpectRect(const UI::Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

class RectTransformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered between Begin and Finish, Transform ahead of the RectTransform
        // that builds on it. AddCallbacks goes in with the last call because it names the
        // LayoutListener type, which must be registered by then. Clearing the log at the end drops
        // what a previous test left.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        RegisterRectTransformClass();
        RegisterObjectClass<LayoutListener, Zazav::Component>("LayoutListener", "", 1321, false);
        FinishTestObjectWorld(&AddCallbacks);
        g_Log.clear();
    }
    void TearDown() override
    {
        // Hierarchies go first, then the remaining loose objects such as those made without a game
        // object, and the world itself last, since the objects depend on its class registrations.
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // Returns a transform with the Reset defaults, which the tests rely on: a 100 x 100 size delta
    // and a centred pivot. With a parent it is attached with flags 0, not kWorldPositionStays, so
    // its layout values are kept and the world position may change.
    RectTransform* Make(const char* name, RectTransform* parent = nullptr)
    {
        GameObject* go = NewTestObject<GameObject>();
        go->SetName(name);
        RectTransform* t = NewTestObject<RectTransform>();
        t->Reset();
        go->AddComponentInternal(t);
        go->AddComponentInternal(NewTestObject<LayoutListener>());
        go->Activate();
        if (parent != nullptr)
            t->SetParent(parent, 0);
        // Layout is brought up to date before the log is cleared, so that messages caused by
        // construction, activation and parenting do not count towards the test's own steps.
        t->UpdateRecursive(true);
        g_Log.clear();
        return t;
    }
};
} // namespace

TEST_F(RectTransformTest, AnchorsPivotAndSizeGiveThePositionAndRect)
{
    RectTransform* t = Make("a");
    // The rect is measured from the pivot, so the move shows up in the local position only. With a
    // size of 100 and a centred pivot the rect starts at -0.5 * 100 = -50 on both axes.
    t->SetAnchoredPosition(Vector2f(10, 0));
    EXPECT_FLOAT_EQ(t->GetLocalPosition().x, 10);
    EXPECT_FLOAT_EQ(t->GetLocalPosition().y, 0);
    ExpectRect(t->GetRect(), -50, -50, 100, 100);

    // Stretched anchors under a 200 x 100 parent take the parent's size.
    RectTransform* parent = Make("parent");
    parent->SetSizeDelta(Vector2f(200, 100));
    RectTransform* child = Make("child", parent);
    child->SetAnchorMin(Vector2f(0, 0));
    child->SetAnchorMax(Vector2f(1, 1));
    // With anchors spanning the parent the size delta is added to the parent's size: 200 + 0 by
    // 100 + 0. The centred pivot then puts the rect's origin at -100, -50.
    child->SetSizeDelta(Vector2f(0, 0));
    ExpectRect(child->GetRect(), -100, -50, 200, 100);
    EXPECT_FLOAT_EQ(child->GetLocalPosition().x, 0);

    // A corner anchor with a pivot at the lower left.
    RectTransform* corner = Make("corner", parent);
    corner->SetAnchorMin(Vector2f(1, 1));
    corner->SetAnchorMax(Vector2f(1, 1));
    corner->SetPivot(Vector2f(0, 0));
    // The parent's rect runs from -100 to 100 and from -50 to 50, so anchor (1, 1) lies at (100,
    // 50), which becomes the local position. A pivot of (0, 0) makes the rect start at its own
    // origin whatever its size.
    corner->SetSizeDelta(Vector2f(20, 10));
    ExpectRect(corner->GetRect(), 0, 0, 20, 10);
    EXPECT_FLOAT_EQ(corner->GetLocalPosition().x, 100);
    EXPECT_FLOAT_EQ(corner->GetLocalPosition().y, 50);
}

TEST_F(RectTransformTest, MovingTheTransformMovesItsAnchoredPosition)
{
    RectTransform* t = Make("a");
    t->SetAnchoredPosition(Vector2f(10, 3));
    Vector3f p = t->GetLocalPosition();
    // A direct move is carried back into the anchored position as a difference: x goes from 10 to
    // 15, so the anchored x becomes 10 + 5 while y stays 3.
    t->SetLocalPosition(Vector3f(p.x + 5, p.y, p.z));
    ExpectVec(t->GetAnchoredPosition(), 15, 3);
    // The anchors' own moves do not feed back into the anchored position.
    t->SetSizeDelta(Vector2f(40, 40));
    ExpectVec(t->GetAnchoredPosition(), 15, 3);
    EXPECT_FLOAT_EQ(t->GetLocalPosition().x, 15);
}

TEST_F(RectTransformTest, DimensionChangesReachOnlyChildrenWhoseRectChanged)
{
    RectTransform* parent = Make("parent");
    RectTransform* stretched = Make("stretched", parent);
    stretched->SetAnchorMin(Vector2f(0, 0));
    stretched->SetAnchorMax(Vector2f(1, 1));
    stretched->SetSizeDelta(Vector2f(0, 0));
    RectTransform* fixed = Make("fixed", parent);
    RectTransform* grandchild = Make("grandchild", stretched);
    grandchild->SetAnchorMin(Vector2f(0, 0));
    grandchild->SetAnchorMax(Vector2f(1, 1));
    // The anchor and size changes above send messages of their own, which would spoil the exact
    // counts below.
    g_Log.clear();

    // Widening the parent from 100 to 300 changes the stretched child, and through it the
    // stretched grandchild. The fixed child's anchors coincide, so its size comes from its size
    // delta alone and it gets no message.
    parent->SetSizeDelta(Vector2f(300, 100));
    EXPECT_EQ(Count("parent:OnRectTransformDimensionsChange"), 1);
    EXPECT_EQ(Count("stretched:OnRectTransformDimensionsChange"), 1);
    EXPECT_EQ(Count("grandchild:OnRectTransformDimensionsChange"), 1);
    EXPECT_EQ(Count("fixed:OnRectTransformDimensionsChange"), 0);
    ExpectRect(stretched->GetRect(), -150, -50, 300, 100);
    ExpectRect(fixed->GetRect(), -50, -50, 100, 100);
}

TEST_F(RectTransformTest, ReparentingKeepsWorldPositionAndSize)
{
    RectTransform* a = Make("a");
    a->SetSizeDelta(Vector2f(400, 400));
    RectTransform* b = Make("b");
    b->SetPosition(Vector3f(30, 20, 0));
    b->SetAnchorMin(Vector2f(0, 0));
    b->SetAnchorMax(Vector2f(1, 1));
    b->SetSizeDelta(Vector2f(80, 60));
    // Taken after the anchors and size are set, so that the comparison covers the effect of
    // SetParent alone.
    Vector3f before = b->GetPosition();
    const UI::Rectf sizeBefore = b->GetRect();

    b->SetParent(a, kWorldPositionStays);
    Vector3f after = b->GetPosition();
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_NEAR(after.y, before.y, 1e-4f);
    // The width is the 400 spanned by the anchors plus the new size delta: 400 - 320 = 80. The
    // height is 400 - 340 = 60.
    EXPECT_FLOAT_EQ(b->GetRect().width, sizeBefore.width);
    EXPECT_FLOAT_EQ(b->GetRect().height, sizeBefore.height);
    // Stretched under a 400-wide parent, the size delta absorbs the difference.
    ExpectVec(b->GetSizeDelta(), 80 - 400, 60 - 400);
}

TEST_F(RectTransformTest, RemovalAndStreamRoundTrip)
{
    RectTransform* t = Make("a");
    // Two deactivations with different arguments must produce a single removal message between
    // them.
    t->Deactivate(1);
    t->Deactivate(0);
    EXPECT_EQ(Count("a:OnRectTransformRemoved"), 1);

    t->SetAnchorMin(Vector2f(0.1f, 0.2f));
    t->SetAnchorMax(Vector2f(0.3f, 0.4f));
    t->SetAnchoredPosition(Vector2f(5, 6));
    t->SetSizeDelta(Vector2f(7, 8));
    t->SetPivot(Vector2f(0.9f, 1));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*t, bytes, 0);
    RectTransform* copy = NewTestObject<RectTransform>();
    copy->Reset();
    // Asking for the rect computes it and clears the dirty flag. Without this the check after the
    // read would prove nothing, as the flag could still be set from before.
    copy->GetRect();
    EXPECT_FALSE(copy->IsRectDirty());
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_TRUE(copy->IsRectDirty());
    ExpectVec(copy->GetAnchorMin(), 0.1f, 0.2f);
    ExpectVec(copy->GetAnchorMax(), 0.3f, 0.4f);
    ExpectVec(copy->GetAnchoredPosition(), 5, 6);
    ExpectVec(copy->GetSizeDelta(), 7, 8);
    ExpectVec(copy->GetPivot(), 0.9f, 1);
    // After the transform fields come the ten floats, nothing else.
    dynamic_array<uint8_t> plain(kMemTempAlloc);
    Transform* base = NewTestObject<Transform>();
    base->Reset();
    WriteObjectToBuffer(*base, plain, 0);
    // Five Vector2f fields of two 4-byte floats make 5 * 2 * 4 = 40 bytes on top of what a plain
    // Transform writes.
    EXPECT_EQ(bytes.size(), plain.size() + 40);

    TypeTree tree;
    BuildTypeTreeOf(*t, "RectTransform", tree, 0);
    int vectors = 0;
    // Walks only the direct children of the root, so the float members inside each vector are not
    // visited. The inherited fields add nothing to the count of five.
    for (TypeTreeIterator c = tree.Root().FirstChild(); c; c = c.NextSibling())
        if (std::string(c.TypeName()) == "Vector2f")
        {
            EXPECT_EQ(c.Node().metaFlags, 0x200000u) << c.Name();
            ++vectors;
        }
    EXPECT_EQ(vectors, 5);
}

namespace
{
// Data of an older version: the anchored position under its former name.
struct OldRectTransformData
{
    // The type string matches the real class, so the data passes for a stored RectTransform. The
    // flag decides whether the field exists at all, and because the same Transfer serves writing
    // and tree building, the bytes and the type tree agree in both cases.
    Vector2f position{12, 34};
    bool withPosition = true;
    static const char* GetTypeString() { return "RectTransform"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if (withPosition)
            transfer.Transfer(position, "m_Position");
    }
};

// Writes the old layout to memory, builds the type tree that describes it, and lets the converting
// transfer read it into t with that tree as its guide. Fields the tree does not hold keep the
// value t already has.
void ReadOld(RectTransform& t, OldRectTransformData& old)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "RectTransform");
    // Writing has to be completed before the buffer is used, because both the reader and the size
    // given to the transfer depend on the finished bytes.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    BuildTypeTreeOf(old, "RectTransform", tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    t.VirtualRedirectTransfer(transfer);
}
} // namespace

TEST_F(RectTransformTest, FormerFieldNameReadsIntoTheAnchoredPosition)
{
    RectTransform* t = NewTestObject<RectTransform>();
    t->Reset();
    OldRectTransformData old;
    ReadOld(*t, old);
    ExpectVec(t->GetAnchoredPosition(), 12, 34);
    // The old data has no size delta, so the default of 100 x 100 from Reset survives the read.
    ExpectVec(t->GetSizeDelta(), 100, 100);

    // A read that holds none of the fields still marks the rect for layout.
    t->GetRect();
    // Here the tree is a root without fields. GetRect has just cleared the dirty flag, so finding
    // it set afterwards must come from the read, while the anchored position keeps the 12, 34 of
    // the first one.
    OldRectTransformData empty;
    empty.withPosition = false;
    ReadOld(*t, empty);
    EXPECT_TRUE(t->IsRectDirty());
    ExpectVec(t->GetAnchoredPosition(), 12, 34);
}

TEST_F(RectTransformTest, LocalZBinding)
{
    RectTransformPropertyBinding binding;
    GenericBinding generic;
    // Only the z path asked for as a plain value binds; the same path with pptr set is refused, as
    // are the y component and the whole vector.
    struct Case
    {
        const char* name;
        bool pptr;
        bool ok;
    } cases[] = {{"m_LocalPosition.z", false, true},
                 {"m_LocalPosition.y", false, false},
                 {"m_LocalPosition.z", true, false},
                 {"m_LocalPosition", false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(binding.GenerateBinding(c.name, c.pptr, generic), c.ok) << c.name << " " << c.pptr;
    // Generated again because the last cases in the loop were refused, and the checks below need
    // the values of an accepted binding.
    ASSERT_TRUE(binding.GenerateBinding("m_LocalPosition.z", false, generic));
    EXPECT_EQ(generic.attribute, 0x79354c53u); // zlib.crc32
    uint32_t index = 99;
    EXPECT_EQ(binding.BindValue(nullptr, generic, index), 100002);
    GenericBinding other;
    // BindValue goes by the attribute, so one that is off by one gives -1.
    other.attribute = generic.attribute + 1;
    EXPECT_EQ(binding.BindValue(nullptr, other, index), -1);
    EXPECT_STREQ(binding.CurveAttributeToSerializedPath(nullptr, generic), "m_LocalPosition.z");
    EXPECT_STREQ(binding.SerializedPropertyPathToCurveAttribute(nullptr, "m_LocalPosition.z"), "");
    EXPECT_STREQ(binding.SerializedPropertyPathToCurveAttribute(nullptr, "m_Other"), "m_LocalPosition.z");

    RectTransform* t = Make("a");
    t->SetLocalPosition(Vector3f(1, 2, 3));
    g_Log.clear();
    BoundCurve curve;
    curve.targetObject = t;
    EXPECT_FLOAT_EQ(binding.GetFloatValue(curve), 3);
    // Writing the value already held must send no message; only the change from 3 to 7 does,
    // exactly once, and it leaves x alone.
    binding.SetFloatValue(curve, 3);
    EXPECT_TRUE(g_Log.empty());
    binding.SetFloatValue(curve, 7);
    EXPECT_FLOAT_EQ(t->GetLocalPosition().z, 7);
    EXPECT_FLOAT_EQ(t->GetLocalPosition().x, 1);
    EXPECT_EQ(Count("a:OnTransformChanged"), 1);

    // Any other object is not bound.
    Transform* plain = NewTestObject<Transform>();
    curve.targetObject = plain;
    EXPECT_FLOAT_EQ(binding.GetFloatValue(curve), 0);
    binding.SetFloatValue(curve, 5);
}

namespace
{
// Stands in for the animation module: keeps what the classes register.
class FakeAnimationModule : public IAnimation
{
public:
    bool MapBonesToAvatar(Object*, const uint32_t*, int, int16_t*) override { return false; }
    void RegisterBinding(int32_t classID, int32_t kind, IAnimationBinding* binding) override
    {
        // Keyed by class and kind together, so a second registration of the same pair would
        // replace the first. The map only stores the pointers and never deletes a binding.
        bindings[{classID, kind}] = binding;
    }
    void UnregisterBinding(int32_t classID, int32_t kind) override { bindings.erase({classID, kind}); }
    std::map<std::pair<int32_t, int32_t>, IAnimationBinding*> bindings;
};
} // namespace

// With an animation module the class registers its binding for class 224
// under kind 28 and takes it back at clean-up; without one none is made.
TEST(RectTransformAnimationBinding, RegisteredWithTheAnimationModuleForItsLifetime)
{
    FakeAnimationModule module;
    // The setter answers the new value, so the old one is read first.
    IAnimation* previous = GetIAnimation();
    // The module has to be in place before the classes are registered, because the binding is
    // created and handed over during that phase.
    SetIAnimation(&module);
    BeginTestObjectWorld();
    Transform::RegisterClass();
    RegisterRectTransformClass();
    FinishTestObjectWorld();
    ASSERT_EQ(module.bindings.size(), 1u);
    const auto it = module.bindings.find({224, 28});
    ASSERT_NE(it, module.bindings.end());
    EXPECT_EQ(it->second, GetRectTransformPropertyBinding());
    GenericBinding generic;
    EXPECT_TRUE(it->second->GenerateBinding("m_LocalPosition.z", false, generic));
    EndTestObjectWorld();
    // Ending the world must both unregister the binding and reset the global pointer, so that
    // neither the module nor the getter refers to it afterwards.
    EXPECT_TRUE(module.bindings.empty());
    EXPECT_EQ(GetRectTransformPropertyBinding(), nullptr);

    SetIAnimation(nullptr);
    BeginTestObjectWorld();
    Transform::RegisterClass();
    RegisterRectTransformClass();
    FinishTestObjectWorld();
    EXPECT_EQ(GetRectTransformPropertyBinding(), nullptr);
    EndTestObjectWorld();
    // The module is global state, so the value found at the start is put back for whatever test
    // runs next.
    SetIAnimation(previous);
}
