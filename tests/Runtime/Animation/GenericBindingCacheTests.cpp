// The generic binding cache: curves bound to native fields found through
// type trees, to a game object's active state and through custom
// bindings; the writes, their change reports and notifications; destroy
// notifications; the script table rules; and the Animation component
// animating a component field through it.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// SetUp registers the test classes under these ids, and the bindings name their target class by
// the same ids.
constexpr int32_t kKnobsClassID = 331;
constexpr int32_t kDialsClassID = 332; // derives from Knobs

// A nested record. Its leaves are animatable through a dotted attribute such as "m_Tint.g", while
// the record as a whole is not.
struct Tint
{
    float r = 0, g = 0;
    static const char* GetTypeString() { return "Tint"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(r, "r");
        t.Transfer(g, "g");
    }
};

// Filled by Knobs::AfterLoad in call order. Tests clear it just before the write they measure, so
// earlier notifications do not count.
std::vector<std::pair<int32_t, int>> g_AfterLoads; // (instance id, mode)

// A component with animatable and non-animatable fields.
class Knobs : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Knobs)
    DECLARE_OBJECT_SERIALIZE()
public:
    using Zazav::Component::Component;
    // The names given here are the attributes that curves bind to, and the optional third argument
    // holds the field's meta flags. A uint8_t binds as a bool only with 0x100, so m_Flag binds and
    // m_Plain does not; 0x800000 keeps the otherwise valid float m_Hidden out. Renaming a field or
    // changing its flags changes the expected rows in the tests.
    template <class TF>
    void Transfer(TF& t)
    {
        Zazav::Component::Transfer(t);
        t.Transfer(level, "m_Level");
        t.Transfer(on, "m_On");
        t.Transfer(flag, "m_Flag", 0x100);
        t.Transfer(plain, "m_Plain");
        t.Transfer(hidden, "m_Hidden", 0x800000);
        t.Transfer(count, "m_Count");
        t.Transfer(tint, "m_Tint");
    }
    // Writes through the cache reach the object here. The mode is kept so that tests can tell an
    // animation write, mode 16, from another call.
    void AfterLoad(int mode) override { g_AfterLoads.push_back({GetInstanceID(), mode}); }

    float level = 0;
    bool on = false;
    uint8_t flag = 0;
    uint8_t plain = 0;
    float hidden = 0;
    int32_t count = 0;
    Tint tint;
};
IMPLEMENT_OBJECT_SERIALIZE(Knobs)

class Dials : public Knobs
{
    DECLARE_OBJECT_CLASS(Dials)
public:
    using Knobs::Knobs;
};

// Adds nothing to Renderer; it gives the culling test a type it can create and switch between
// visible and invisible by hand.
class WatchedRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(WatchedRenderer)
public:
    using Renderer::Renderer;
};

// Claims attributes starting with "custom" and hands out index 7.
class RecordingBinding : public IAnimationBinding
{
public:
    // Ignores which curve asks: one stored value serves every curve bound through this object.
    float GetFloatValue(const BoundCurve&) const override { return stored; }
    void SetFloatValue(const BoundCurve& b, float v) const override
    {
        stored = v;
        lastIndex = b.customBindingIndex;
    }
    void SetPPtrValue(const BoundCurve&, int32_t id) const override { reference = id; }
    int32_t GetPPtrValue(const BoundCurve&) const override { return reference; }
    // rfind with position 0 matches only at the start of the string, so "customGlow" is claimed
    // with attribute 77, while "m_Level" returns false and leaves the output untouched.
    bool GenerateBinding(const char* attribute, bool, GenericBinding& out) const override
    {
        if (std::string(attribute).rfind("custom", 0) != 0)
            return false;
        out.attribute = 77;
        return true;
    }
    // Accepts only the attribute that GenerateBinding hands out. The index set here is kept in the
    // bound curve and comes back in SetFloatValue, where lastIndex records it.
    int32_t BindValue(void*, const GenericBinding& b, uint32_t& index) const override
    {
        if (b.attribute != 77)
            return -1;
        index = 7;
        return kBindValueFloat;
    }
    // Mutable because the interface's getters and setters are const, yet the test must see what
    // they were given.
    mutable float stored = 0;
    mutable uint32_t lastIndex = 0;
    mutable int32_t reference = 0;
};

// Builds a Root with a child Arm that carries one Knobs. Tests bind curves against Arm unless they
// pass another transform.
class GenericBindingCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_AfterLoads.clear();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        // Knobs goes in before Dials, which names it as its base; the custom binding test depends
        // on that relation.
        RegisterObjectClass<Knobs, Zazav::Component>("Knobs", "", kKnobsClassID, false);
        RegisterObjectClass<Dials, Knobs>("Dials", "", kDialsClassID, false);
        Renderer::RegisterClass();
        RegisterObjectClass<WatchedRenderer, Renderer>("WatchedRenderer", "", 333, false);
        FinishTestObjectWorld();
        // The module starts once class registration is finished and before any object is made.
        StartAnimationModule();
        m_Root = MakeTestGameObject("Root");
        m_Arm = MakeTestGameObject("Arm", m_Root);
        m_Knobs = NewTestObject<Knobs>();
        m_Arm->AddComponentInternal(m_Knobs);
    }
    // Stops the module while the test objects still exist, then destroys the hierarchies, the
    // remaining objects and finally the world.
    void TearDown() override
    {
        StopAnimationModule();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // Creates a binding and resolves it in one go, returning the bind result. The transform
    // selects the object whose component is bound; the path does not search for it, so a test that
    // binds on another object must pass that object's transform too.
    int32_t Bind(const char* path, int32_t classID, const char* attribute, BoundCurve& out, Transform* on = nullptr)
    {
        GenericBinding b;
        GenericBindingCache::CreateGenericBinding(path, classID, 0, attribute, false, b);
        return GenericBindingCache::BindCurve(b, on != nullptr ? *on : *m_Arm->GetTransform(), out);
    }
    GameObject* m_Root = nullptr;
    GameObject* m_Arm = nullptr;
    Knobs* m_Knobs = nullptr;
};
} // namespace

TEST_F(GenericBindingCacheTest, NativeFieldsBindByTheirTypeAndMetaFlags)
{
    struct Row
    {
        const char* attribute;
        int32_t result;
        int32_t bindType;
        size_t offset;
    };
    // Offsets from the object itself: offsetof is not for a polymorphic class.
    const uint8_t* base = reinterpret_cast<const uint8_t*>(static_cast<Object*>(m_Knobs));
    // Gives a field's distance from the Object base, the same address the loop adds the offset
    // back to.
    auto at = [&](const void* field) { return size_t(static_cast<const uint8_t*>(field) - base); };
    // Float fields are expected to give bind type 5 and bool fields 6; each failed row expects
    // type 0.
    const Row rows[] = {
        {"m_Level", kBindValueFloat, 5, at(&m_Knobs->level)},
        {"m_On", kBindValueBool, 6, at(&m_Knobs->on)},
        {"m_Flag", kBindValueBool, 6, at(&m_Knobs->flag)},
        {"m_Tint.g", kBindValueFloat, 5, at(&m_Knobs->tint.g)},
        {"m_Plain", kBindFailed, 0, 0},  // a byte without the bool flag
        {"m_Hidden", kBindFailed, 0, 0}, // marked not animatable
        {"m_Count", kBindFailed, 0, 0},  // an int
        {"m_Tint", kBindFailed, 0, 0},   // a record
        {"m_Missing", kBindFailed, 0, 0},
    };
    for (const Row& r : rows)
    {
        // A fresh curve for each row, so a failed bind cannot show the target left by the row
        // before it.
        BoundCurve c;
        EXPECT_EQ(Bind("Arm", kKnobsClassID, r.attribute, c), r.result) << r.attribute;
        EXPECT_EQ(c.bindType, r.bindType) << r.attribute;
        if (r.result != kBindFailed)
        {
            EXPECT_EQ(c.targetValue, reinterpret_cast<uint8_t*>(static_cast<Object*>(m_Knobs)) + r.offset)
                << r.attribute;
            EXPECT_EQ(c.targetObject, static_cast<Object*>(m_Knobs));
        }
        else
        {
            EXPECT_EQ(c.targetValue, nullptr);
            EXPECT_EQ(c.targetObject, nullptr);
        }
    }
    // No component of the class on the target.
    BoundCurve c;
    EXPECT_EQ(Bind("", kKnobsClassID, "m_Level", c, m_Root->GetTransform()), kBindFailed);
}

TEST_F(GenericBindingCacheTest, ActiveStateBindsOnlyBelowTheAnimatedRoot)
{
    BoundCurve c;
    // The empty path stands for the animated root itself, whose active state must not be bound:
    // switching it off would affect the object that plays the animation.
    EXPECT_EQ(Bind("", 1, "m_IsActive", c), kBindFailed);
    EXPECT_EQ(c.bindType, 0);
    EXPECT_EQ(Bind("Arm", 1, "m_IsActive", c), kBindValueBool);
    EXPECT_EQ(c.bindType, kBoundTypeGameObjectActive);
    EXPECT_EQ(c.targetObject, static_cast<Object*>(m_Arm));
    EXPECT_EQ(ReadBoundFloat(c), 1.0f);
    // 0.0005 is within a thousandth of zero and therefore means inactive. The state does change,
    // yet the write returns false, so callers cannot use the result to detect a change of active
    // state.
    EXPECT_FALSE(WriteBoundFloat(c, 0.0005f));
    EXPECT_FALSE(m_Arm->IsSelfActive());
    // The cut is on magnitude, not sign: -0.5 is far enough from zero to activate the object
    // again.
    WriteBoundFloat(c, -0.5f);
    EXPECT_TRUE(m_Arm->IsSelfActive());
    BoundCurve other;
    // The active state is the exception; another attribute of the game object fails to bind even
    // below the root.
    EXPECT_EQ(Bind("Arm", 1, "m_Layer", other), kBindFailed);
}

TEST_F(GenericBindingCacheTest, WritesReportChangesAndBoolsCutAtAThousandth)
{
    BoundCurve on, level;
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_On", on), kBindValueBool);
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_Level", level), kBindValueFloat);
    struct Row
    {
        float value;
        bool stored;
        bool changed;
    };
    // The rows run in order on one field that starts false, so each expected change depends on the
    // row before. 0.0005 leaves it false, -0.002 turns it on, 1.0 keeps it on and reports nothing,
    // and 0.001 turns it off, which shows that exactly a thousandth still counts as false.
    const Row rows[] = {{0.0005f, false, false}, {-0.002f, true, true}, {1.0f, true, false}, {0.001f, false, true}};
    for (const Row& r : rows)
    {
        EXPECT_EQ(WriteBoundFloat(on, r.value), r.changed) << r.value;
        EXPECT_EQ(m_Knobs->on, r.stored) << r.value;
        EXPECT_EQ(ReadBoundFloat(on), r.stored ? 1.0f : 0.0f);
    }
    EXPECT_TRUE(WriteBoundFloat(level, 1.0f));
    // Writing the value already stored reports no change, which is what spares an object a
    // needless notification.
    EXPECT_FALSE(WriteBoundFloat(level, 1.0f));
    EXPECT_EQ(ReadBoundFloat(level), 1.0f);
    BoundCurve unbound;
    // A curve that was never bound accepts the write, does nothing and reports no change.
    EXPECT_FALSE(WriteBoundFloat(unbound, 3.0f));
}

TEST_F(GenericBindingCacheTest, ArrayWritesNotifyEachRunOfChangedObjectsOnce)
{
    Knobs* other = NewTestObject<Knobs>();
    GameObject* leg = MakeTestGameObject("Leg", m_Root);
    leg->AddComponentInternal(other);
    // The order matters: three curves on the first Knobs, one on the other, a gap, then the first
    // Knobs again.
    BoundCurve curves[6];
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_Level", curves[0]), kBindValueFloat);
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_Tint.r", curves[1]), kBindValueFloat);
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_On", curves[2]), kBindValueBool);
    ASSERT_EQ(Bind("Leg", kKnobsClassID, "m_Level", curves[3], leg->GetTransform()), kBindValueFloat);
    // curves[4] stays unbound and is skipped.
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_Tint.g", curves[5]), kBindValueFloat);
    // Each bound field starts at zero or false, so every one of these values is a change on the
    // first write.
    const float values[6] = {1, 2, 1, 4, 5, 6};
    g_AfterLoads.clear();
    WriteBoundFloats(curves, values, 6);
    // Curves 0 to 2 share a target and give one call, curve 3 gives one for the other object, and
    // curve 5 returns to the first object and starts a new run. Runs are not merged across the
    // array, so keeping an object's curves adjacent saves notifications.
    const std::vector<std::pair<int32_t, int>> expected = {
        {m_Knobs->GetInstanceID(), 16}, {other->GetInstanceID(), 16}, {m_Knobs->GetInstanceID(), 16}};
    EXPECT_EQ(g_AfterLoads, expected);
    EXPECT_EQ(other->level, 4.0f);
    // Nothing changed: nobody is told.
    g_AfterLoads.clear();
    // The same values again: each comparison finds the field unchanged, so no run has anything to
    // report.
    WriteBoundFloats(curves, values, 6);
    EXPECT_TRUE(g_AfterLoads.empty());
}

TEST_F(GenericBindingCacheTest, CustomBindingsClaimAttributesOfTheirClassAndItsDerivedClasses)
{
    RecordingBinding first, second;
    // Both registrations use the same class and type id 21, and the later one replaces the
    // earlier.
    GenericBindingCache::RegisterCustomBinding(kKnobsClassID, 21, &first);
    GenericBindingCache::RegisterCustomBinding(kKnobsClassID, 21, &second);
    EXPECT_EQ(GenericBindingCache::Get()->GetCustomBinding(21), &second);

    Dials* dials = NewTestObject<Dials>();
    GameObject* hand = MakeTestGameObject("Hand", m_Root);
    hand->AddComponentInternal(dials);
    GenericBinding b;
    // The binding was registered for Knobs but is requested for Dials, so the lookup has to go
    // through the base class.
    GenericBindingCache::CreateGenericBinding("Hand", kDialsClassID, 0, "customGlow", false, b);
    EXPECT_EQ(b.customType, 21);
    EXPECT_EQ(b.path, ComputeCRC32("Hand", 4));
    BoundCurve c;
    ASSERT_EQ(GenericBindingCache::BindCurve(b, *hand->GetTransform(), c), kBindValueFloat);
    // For a custom binding the bind type is the registered type id, not one of the field types 5
    // or 6.
    EXPECT_EQ(c.bindType, 21);
    EXPECT_EQ(c.customBinding, &second);
    EXPECT_EQ(c.targetObject, static_cast<Object*>(dials));
    EXPECT_EQ(c.customBindingIndex, 7u);
    // The value reaches the binding, as the next check shows, but a custom write reports no change
    // to the caller.
    EXPECT_FALSE(WriteBoundFloat(c, 0.25f));
    EXPECT_EQ(second.stored, 0.25f);
    EXPECT_EQ(second.lastIndex, 7u);
    EXPECT_EQ(ReadBoundFloat(c), 0.25f);
    // References take the same route through SetPPtrValue and likewise report no change, even
    // though 42 differs from the stored 0.
    EXPECT_FALSE(WriteBoundObjectReference(c, 42));
    EXPECT_EQ(ReadBoundObjectReference(c), 42);

    // Attributes no binding claims fall back to the class's own fields.
    GenericBindingCache::CreateGenericBinding("Hand", kDialsClassID, 0, "m_Level", false, b);
    // The binding variable is reused, so this also shows that a custom type of 21 from the earlier
    // call is reset.
    EXPECT_EQ(b.customType, 0);
    // A binding forgotten at its class's clean-up binds nothing more.
    GenericBindingCache::ForgetCustomBinding(kKnobsClassID, 21, &second);
    GenericBindingCache::CreateGenericBinding("Hand", kDialsClassID, 0, "customGlow", false, b);
    EXPECT_EQ(b.customType, 0);
}

TEST_F(GenericBindingCacheTest, AnimatorValuesTakeTheirTableIndexAndStayUnbound)
{
    // The name table is built before a name is read from it by index.
    zuzuvoz::human::BuildHumanCurveNames();
    const char* name = zuzuvoz::human::GetHumanCurveName(20);
    GenericBinding b;
    GenericBindingCache::CreateGenericBinding("", 95, 0, name, false, b);
    EXPECT_EQ(b.customType, 8);
    // The attribute holds the name's index in the table, 20, instead of a hash of the name.
    EXPECT_EQ(b.attribute, 20u);
    EXPECT_TRUE(IsAnimatorValueBinding(b));
    // The same name with the last argument set to true is not treated as an animator value.
    GenericBindingCache::CreateGenericBinding("", 95, 0, name, true, b);
    EXPECT_TRUE(!IsAnimatorValueBinding(b));
    GenericBindingCache::CreateGenericBinding("", 95, 0, "NotAValue", false, b);
    EXPECT_EQ(b.customType, 0);
    BoundCurve c;
    // The call returns a float result although nothing was bound and the bind type stays 0. For
    // this class the return value alone does not show that the curve has a target.
    EXPECT_EQ(GenericBindingCache::BindCurve(b, *m_Arm->GetTransform(), c), kBindValueFloat);
    EXPECT_EQ(c.bindType, 0);
    // Class ids outside the registry make a plain binding.
    GenericBindingCache::CreateGenericBinding("", -3, 0, "customGlow", false, b);
    EXPECT_EQ(b.customType, 0);
}

TEST_F(GenericBindingCacheTest, ADestroyedTargetUnbindsExactlyItsCurves)
{
    Knobs* other = NewTestObject<Knobs>();
    GameObject* leg = MakeTestGameObject("Leg", m_Root);
    leg->AddComponentInternal(other);
    // Arm's curves sit on both sides of Leg's, so unbinding has to pick entries by target and not
    // cut a range.
    BoundCurve curves[3];
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_Level", curves[0]), kBindValueFloat);
    ASSERT_EQ(Bind("Leg", kKnobsClassID, "m_Level", curves[1], leg->GetTransform()), kBindValueFloat);
    ASSERT_EQ(Bind("Arm", kKnobsClassID, "m_On", curves[2]), kBindValueBool);
    // The owner names the curve array and its length, three here, and is registered along with
    // them before the target is destroyed.
    BoundCurveOwner owner;
    owner.arrays[0] = curves;
    owner.counts[0] = 3;
    RegisterDestroyNotifications(curves, 3, &owner);
    DestroyTestHierarchy(*m_Arm);
    // The hierarchy has been destroyed, so the fixture drops its pointer to it.
    m_Arm = nullptr;
    EXPECT_EQ(curves[0].bindType, 0);
    EXPECT_EQ(curves[0].targetObject, nullptr);
    EXPECT_EQ(curves[2].bindType, 0);
    EXPECT_EQ(curves[1].targetObject, static_cast<Object*>(other));
    // The 3 and the 1 belong to the unbound curves and are skipped; only the 9 is written, to the
    // surviving object.
    const float values[3] = {3, 9, 1};
    WriteBoundFloats(curves, values, 3);
    EXPECT_EQ(other->level, 9.0f);
    // Unregistered while the local curve array and its owner are still alive.
    UnregisterDestroyNotifications(curves, 3, &owner);
}

// Needs no object world: the type tree is assembled by hand and handed straight to the table
// builder.
TEST(AnimatablePropertyTables, ScriptTreesTakeOnlyInstanceFieldsAndSortByHash)
{
    TypeTree tree(kMemTypeTree);
    tree.Reset();
    tree.SetName(tree.Root(), "Base");
    tree.SetTypeName(tree.Root(), "MonoBehaviour");
    struct Field
    {
        const char* name;
        const char* type;
        int32_t offset;
        uint32_t meta;
    };
    // The top bit of an offset marks a field inside the script instance, and the remaining bits
    // are its position, so 0x80000010 means position 0x10. An offset of -1 has that bit set too
    // but means the field has no position.
    const Field fields[] = {
        {"m_Enabled", "UInt8", 12, 0x100},              // a native field: not the script's
        {"speed", "float", int32_t(0x80000010u), 0},    // a script field inside the instance
        {"armed", "UInt8", int32_t(0x80000014u), 0x100},
        {"raw", "UInt8", int32_t(0x80000015u), 0},
        {"unplaced", "float", -1, 0},                   // qualifies but has no offset
        {"frozen", "float", int32_t(0x80000018u), 0x800000},
    };
    for (const Field& f : fields)
    {
        TypeTreeIterator n = tree.AddChild(tree.Root());
        tree.SetName(n, f.name);
        tree.SetTypeName(n, f.type);
        tree.SetByteOffset(n, f.offset);
        n.Node().metaFlags = f.meta;
    }
    // With the script rules on, only "speed" and "armed" remain. The others drop out for being
    // native, lacking the bool flag, having no offset or being marked not animatable.
    AnimatablePropertyTable* table = BuildAnimatablePropertyTable(tree, true, 114, &tree, nullptr);
    ASSERT_EQ(table->entryCount, 2u);
    // Entries are in hash order, not in the order the fields were added, so tests look them up by
    // hash and not by index.
    EXPECT_LT(table->entries[0].attributeHash, table->entries[1].attributeHash);
    const AnimatablePropertyEntry* speed = table->Find(ComputeCRC32("speed", 5));
    ASSERT_NE(speed, nullptr);
    // The marker bit is gone from the stored offset.
    EXPECT_EQ(speed->offset, 0x10u);
    EXPECT_EQ(speed->fieldKind, 5);
    const AnimatablePropertyEntry* armed = table->Find(ComputeCRC32("armed", 5));
    ASSERT_NE(armed, nullptr);
    EXPECT_EQ(armed->fieldKind, 6);
    EXPECT_EQ(table->Find(ComputeCRC32("m_Enabled", 9)), nullptr);
    EXPECT_EQ(table->Find(ComputeCRC32("raw", 3)), nullptr);
    FreeAnimatablePropertyTable(table);

    // The same tree read as a native class keeps only the native field.
    table = BuildAnimatablePropertyTable(tree, false, 114, nullptr, nullptr);
    // Under the native rules the script fields and the field without an offset are all skipped,
    // which leaves "m_Enabled" alone.
    ASSERT_EQ(table->entryCount, 1u);
    EXPECT_EQ(table->entries[0].attributeHash, ComputeCRC32("m_Enabled", 9));
    FreeAnimatablePropertyTable(table);
}

TEST_F(GenericBindingCacheTest, TheAnimationComponentAnimatesAComponentFieldThroughTheCache)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetName("Glow");
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    FloatCurve curve;
    curve.path = "Arm";
    curve.classID = kKnobsClassID;
    curve.attribute = "m_Level";
    // Both keys have slope 4 and the value climbs from 0 to 4 in one second, so the curve is a
    // straight line and reads 2 at half a second.
    curve.curve.AddKey(KeyframeTpl<float>(0.0f, 0.0f, 4.0f, 4.0f));
    curve.curve.AddKey(KeyframeTpl<float>(1.0f, 4.0f, 4.0f, 4.0f));
    clip->GetFloatCurves().push_back(curve);
    FloatCurve missing = curve;
    missing.attribute = "m_Count"; // not animatable: left out
    clip->GetFloatCurves().push_back(missing);
    clip->AfterLoad(0);
    Animation* a = NewTestObject<Animation>();
    a->Reset();
    a->GetClips().push_back(PPtr<AnimationClip>(clip));
    m_Root->AddComponentInternal(a);
    a->Play("Glow", 0);
    // Cleared after Play, so the count below covers the step alone.
    g_AfterLoads.clear();
    a->StepAnimation(0.5);
    // The clip has two curves but only one slot: a curve that cannot bind is dropped and does not
    // stop the other from animating.
    ASSERT_EQ(a->GetBoundSlots().size(), 1u);
    EXPECT_NEAR(m_Knobs->level, 2.0f, 1e-5f);
    // One changed field gives one notification, with the same mode as a direct array write.
    ASSERT_EQ(g_AfterLoads.size(), 1u);
    EXPECT_EQ(g_AfterLoads[0].second, 16);
}

TEST_F(GenericBindingCacheTest, CulledByRenderersAnimatesOnlyWhileOneIsVisible)
{
    AnimationClip* clip = NewTestObject<AnimationClip>();
    clip->SetName("Glow");
    clip->SetLegacy(true);
    clip->SetWrapMode(2);
    FloatCurve curve;
    curve.path = "Arm";
    curve.classID = kKnobsClassID;
    curve.attribute = "m_Level";
    // The curve is 1 throughout, so m_Level becomes 1 at whatever time it is sampled; it shows
    // purely whether a step has run.
    curve.curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f, 0.0f, 0.0f));
    curve.curve.AddKey(KeyframeTpl<float>(1.0f, 1.0f, 0.0f, 0.0f));
    clip->GetFloatCurves().push_back(curve);
    clip->AfterLoad(0);
    // The two renderers sit on different children, so the component has to gather them from the
    // whole hierarchy below Root.
    WatchedRenderer* near = NewTestObject<WatchedRenderer>();
    WatchedRenderer* far = NewTestObject<WatchedRenderer>();
    m_Arm->AddComponentInternal(near);
    GameObject* leg = MakeTestGameObject("Leg", m_Root);
    leg->AddComponentInternal(far);
    Animation* a = NewTestObject<Animation>();
    a->Reset();
    a->SetCullingType(Animation::kCulling_BasedOnRenderers);
    a->GetClips().push_back(PPtr<AnimationClip>(clip));
    m_Root->AddComponentInternal(a);
    SetPlayModeFlag(true);
    a->Play("Glow", 0);
    // Collected after both renderers and the component are attached. As neither renderer is
    // visible yet, Play has not put the component on the update list or written the field.
    a->CollectCullingRenderers();
    EXPECT_FALSE(a->IsOnUpdateList());
    EXPECT_EQ(m_Knobs->level, 0.0f);
    // Becoming visible links the component and steps it at once.
    near->BecameVisible();
    EXPECT_TRUE(a->IsOnUpdateList());
    EXPECT_EQ(m_Knobs->level, 1.0f);
    far->BecameVisible();
    // The other renderer is still visible, so the component stays on the list; it leaves only when
    // the last one goes.
    near->BecameInvisible();
    EXPECT_TRUE(a->IsOnUpdateList());
    far->BecameInvisible();
    EXPECT_FALSE(a->IsOnUpdateList());
    // A destroyed renderer leaves the list; the other still counts.
    DestroyTestHierarchy(*leg);
    near->BecameVisible();
    EXPECT_TRUE(a->IsOnUpdateList());
    // This fixture's TearDown does not reset the flag, so the test does it here.
    SetPlayModeFlag(false);
}

TEST_F(GenericBindingCacheTest, NetworkRecordsCarryEnabledWeightAndTimeInStateOrder)
{
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    AnimationClip* clips[2];
    const char* names[2] = {"Walk", "Idle"};
    for (int i = 0; i < 2; ++i)
    {
        clips[i] = NewTestObject<AnimationClip>();
        clips[i]->SetName(names[i]);
        clips[i]->SetLegacy(true);
        clips[i]->AfterLoad(0);
    }
    Animation* from = NewTestObject<Animation>();
    from->Reset();
    Animation* to = NewTestObject<Animation>();
    to->Reset();
    // Both components get the same clips in the same order, because records are matched to states
    // by position.
    for (Animation* a : {from, to})
        for (AnimationClip* c : clips)
            a->GetClips().push_back(PPtr<AnimationClip>(c));
    m_Root->AddComponentInternal(from);
    m_Arm->AddComponentInternal(to);
    ASSERT_EQ(provider->GetNetworkStateCount(*from), 2);
    // Only the second state is altered, so the first record serves as the disabled case.
    from->GetStates()[1]->SetEnabled(true);
    from->GetStates()[1]->SetWeight(0.25f);
    from->GetStates()[1]->SetTime(1.5);
    // Room for three records of 12 bytes, filled with a marker so that bytes nobody writes can be
    // recognised.
    uint8_t records[3 * 12];
    std::memset(records, 0xAB, sizeof records);
    // Returns the number of states written, 2, and not the capacity of 3 it was given.
    EXPECT_EQ(provider->WriteNetworkStates(*from, records, 3), 2);
    // Byte 12 is the start of the second record, and byte 24 would start a third.
    EXPECT_EQ(records[12], 1);
    EXPECT_EQ(records[13], 0); // the flag's slot is padded with zeros
    EXPECT_EQ(records[0], 0);
    EXPECT_EQ(records[24], 0xAB); // no third state: untouched
    provider->ReadNetworkStates(*to, records, 2);
    EXPECT_FALSE(to->GetStates()[0]->IsEnabled());
    EXPECT_TRUE(to->GetStates()[1]->IsEnabled());
    // 0.25 and 1.5 are exact in binary floating point, so the round trip can be compared for
    // equality.
    EXPECT_EQ(to->GetStates()[1]->GetWeight(), 0.25f);
    EXPECT_EQ(to->GetStates()[1]->GetTime(), 1.5);
}
