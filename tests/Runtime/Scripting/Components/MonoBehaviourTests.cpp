// Script components: the stored form, the script change before script data,
// and the animation binding of m_Enabled.

#include <map>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/Components/ScriptComponentWorld.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"

using MonoBehaviourTest = ScriptComponentWorld;

namespace
{
// Looks through the direct children only, in stored order, and gives a null iterator when no name
// matches.
TypeTreeIterator Child(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        if (std::strcmp(c.Name(), name) == 0)
            return c;
    return TypeTreeIterator();
}
} // namespace

TEST_F(MonoBehaviourTest, WithoutAScriptOnlyItsOwnFieldsAreStored)
{
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    b->SetName("Four"); // a length that ends the data aligned
    TypeTree tree;
    BuildTypeTree(*b, tree, 0);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.TypeName(), "MonoBehaviour");
    std::vector<std::string> names;
    for (TypeTreeIterator c = root.FirstChild(); !c.IsNull(); c = c.NextSibling())
        names.push_back(c.Name());
    // The comparison covers the order as well as the names, because the order of the children is
    // the order in which the fields are stored.
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Script", "m_Name"}));
    EXPECT_STREQ(Child(root, "m_Script").TypeName(), "PPtr<MonoScript>");
    // The copy is read back from the stored data. With no script it must end up with script id 0
    // and no managed instance.
    ExpectObjectRoundTrips<MonoBehaviour>(*b,
                                          [](MonoBehaviour& copy, RoundTripReader)
                                          {
                                              EXPECT_STREQ(copy.GetName(), "Four");
                                              EXPECT_EQ(copy.GetScriptInstanceID(), 0);
                                              EXPECT_EQ(copy.GetInstance(), nullptr);
                                          });
}

// One behaviour is written with the script PlainStart and read into another that already runs
// Runner. The reader meets a different script id in the data, so it has to drop the old instance
// and make one of the new class, as script fields that follow belong to the new class.
TEST_F(MonoBehaviourTest, ReadingAnotherScriptReplacesTheInstanceFirst)
{
    MonoScript* runner = NewScript("Runner");
    MonoScript* plain = NewScript("PlainStart");
    MonoBehaviour* stored = NewTestObject<MonoBehaviour>();
    stored->SetScript(plain->GetInstanceID());
    ASSERT_NE(stored->GetInstance(), nullptr);

    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    b->SetScript(runner->GetInstanceID());
    // The old managed object is remembered so that its link to the component can be checked after
    // the read.
    ScriptingObjectPtr before = b->GetInstance();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(before), TestClass("Runner"));
    EXPECT_EQ(b->ScriptCacheClass(), TestClass("Runner"));

    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*stored, bytes, 0);
    ReadObjectFromBuffer(*b, bytes, 0);
    EXPECT_EQ(b->GetScriptInstanceID(), plain->GetInstanceID());
    ASSERT_NE(b->GetInstance(), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(b->GetInstance()), TestClass("PlainStart"));
    // The new instance leads back to this component, and the old one now gives id 0. If the old
    // link stayed, managed code still holding the old object would go on reaching a component that
    // runs another script.
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(b->GetInstance()), b->GetInstanceID());
    EXPECT_EQ(GetInstanceIDFromScriptingWrapper(before), 0);
    // The method slots must follow the new script too. PlainStart has a Start method, so its slot
    // is filled.
    EXPECT_NE(b->GetMethod(kSlotStart).method, nullptr);

    // Setting the same script again keeps the instance.
    ScriptingObjectPtr kept = b->GetInstance();
    b->SetScript(plain->GetInstanceID());
    EXPECT_EQ(b->GetInstance(), kept);
}

TEST_F(MonoBehaviourTest, ScriptsThatAreNoBehavioursAreRefused)
{
    MonoScript* scriptable = NewScript("Scriptable");
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    // The behaviour is put on a game object before the script is set, because the refusal is about
    // components. A holder without a game object may take the same kind of script, as the
    // after-load test shows.
    NewTestObject<GameObject>()->AddComponentNoNotify(b);
    b->SetScript(scriptable->GetInstanceID());
    // A refused script leaves id 0 rather than the id that was asked for, unlike a script that is
    // merely not loaded.
    EXPECT_EQ(b->GetScriptInstanceID(), 0);
    EXPECT_EQ(b->GetInstance(), nullptr);
    // A script not loaded keeps its id, without an instance.
    b->SetScript(424242);
    EXPECT_EQ(b->GetScriptInstanceID(), 424242);
    EXPECT_EQ(b->GetInstance(), nullptr);
}

TEST_F(MonoBehaviourTest, AScriptableScriptLoadedAfterItsHolderIsTakenAtAfterLoad)
{
    // A scriptable object read before its script: the id is kept, then the
    // script loads and the after-load step makes the instance.
    MonoBehaviour* holder = NewTestObject<MonoBehaviour>();
    // The id is fixed up front so that the holder can refer to the script before the script
    // exists.
    const int32_t id = 525252;
    holder->SetScript(id);
    EXPECT_EQ(holder->GetScriptInstanceID(), id);
    EXPECT_EQ(holder->GetInstance(), nullptr);
    // Creates the script under exactly the id the holder already keeps. An id handed out by the
    // usual test helper would not match it.
    auto* script =
        static_cast<MonoScript*>(Object::CreateByType(TypeOf<MonoScript>(), id, kMemBaseObject, kCreateObjectDefault));
    script->Init(CoreString(), "Scriptable", "ScriptCacheTest", "ScriptCacheTest.dll", false);
    // The script takes its after-load step before the holder does, so that its class is there when
    // the holder makes the instance.
    script->AfterLoad(0);
    holder->AfterLoad(0);
    EXPECT_EQ(holder->GetScriptInstanceID(), id);
    ASSERT_NE(holder->GetInstance(), nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(holder->GetInstance()), TestClass("Scriptable"));
    // On a game object the same kind is still refused when it changes.
    MonoBehaviour* component = NewTestObject<MonoBehaviour>();
    NewTestObject<GameObject>()->AddComponentNoNotify(component);
    component->SetScript(id);
    EXPECT_EQ(component->GetScriptInstanceID(), 0);
}

TEST_F(MonoBehaviourTest, BehavioursHoldAReferenceOnTheCache)
{
    MonoScript* script = NewScript("Runner");
    MonoScriptCache* cache = script->GetScriptCache();
    // The script and the manager's map already hold references, so the test compares with this
    // count instead of a fixed number.
    int before = cache->GetReferenceCount();
    MonoBehaviour* b = NewTestObject<MonoBehaviour>();
    b->SetScript(script->GetInstanceID());
    EXPECT_EQ(cache->GetReferenceCount(), before + 1);
    DestroySingleObject(b);
    // The cache may still be read after the behaviour is gone because the script keeps its own
    // reference.
    EXPECT_EQ(cache->GetReferenceCount(), before);
}

TEST_F(MonoBehaviourTest, ThePlayersHooksSeeScriptComponents)
{
    MonoBehaviour* b = NewRunner();
    EXPECT_TRUE(IsScriptComponent(b));
    // The hooks use another pointer type for classes than the scripting layer does, hence the
    // casts here and below.
    EXPECT_EQ(reinterpret_cast<ScriptingClassPtr>(GetComponentScriptingClass(b)), TestClass("Runner"));
    ScriptAssetInfo info;
    ASSERT_TRUE(DescribeScript(b->GetScript(), info));
    EXPECT_STREQ(info.fullClassName, "ScriptCacheTest.Runner");
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(FindScriptOfClass(reinterpret_cast<ScriptingClass*>(TestClass("Runner"))), b->GetScript());

    MonoBehaviour* bound = NewTestObject<MonoBehaviour>();
    // The second argument is null and only the class is given. The component must still end up
    // with the cache of that class.
    GetComponentScriptingHooks()->bindScript(bound, nullptr, reinterpret_cast<ScriptingClass*>(TestClass("CoStart")));
    EXPECT_EQ(bound->ScriptCacheClass(), TestClass("CoStart"));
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
        // A second registration for the same class and kind would replace the first, so the size
        // check in the test counts distinct pairs.
        bindings[{classID, kind}] = binding;
    }
    void UnregisterBinding(int32_t classID, int32_t kind) override { bindings.erase({classID, kind}); }
    // Keyed by class id and kind. The bindings are borrowed, not owned, so an entry has to be
    // taken out before its binding is freed.
    std::map<std::pair<int32_t, int32_t>, IAnimationBinding*> bindings;
};
} // namespace

// With an animation module the "m_Enabled" binding is registered for class
// 114 as custom kind 24 and taken back before it is freed; without one none
// is made.
TEST_F(MonoBehaviourTest, EnabledBindingIsRegisteredWithTheAnimationModuleForItsLifetime)
{
    // Takes down a binding that may exist already, before the module is exchanged, so that the
    // fake module sees a registration from the start.
    UnregisterMonoBehaviourPropertyBinding();
    FakeAnimationModule module;
    IAnimation* previous = GetIAnimation(); // the setter answers the new value
    SetIAnimation(&module);
    RegisterMonoBehaviourPropertyBinding();
    // These checks are fatal because the iterator is used right after them.
    ASSERT_EQ(module.bindings.size(), 1u);
    const auto it = module.bindings.find({114, 24});
    ASSERT_NE(it, module.bindings.end());
    EXPECT_EQ(it->second, GetMonoBehaviourPropertyBinding());
    GenericBinding generic;
    EXPECT_TRUE(it->second->GenerateBinding("m_Enabled", false, generic));
    // The module is still set at this point, so the binding can be taken out of its map. The
    // global pointer must be cleared as well.
    UnregisterMonoBehaviourPropertyBinding();
    EXPECT_TRUE(module.bindings.empty());
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);

    SetIAnimation(nullptr);
    RegisterMonoBehaviourPropertyBinding();
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
    // The fake module is a local object, so the pointer kept from before is put back for whatever
    // runs next.
    SetIAnimation(previous);
}

TEST_F(MonoBehaviourTest, AnimationDrivesEnabled)
{
    // The binding works without a registered module, so it is made on the stack and called
    // directly.
    MonoBehaviourPropertyBinding binding;
    MonoBehaviour* b = NewRunner();
    BoundCurve bind;
    bind.targetObject = b;
    // Values close to zero count as off whatever their sign: 0.0005 and -0.0005 disable, while
    // -0.002 enables. The expected state flips from one row to the next, so a write that did
    // nothing would be noticed.
    struct Case
    {
        float value;
        bool enabled;
    } cases[] = {{0.0005f, false}, {-0.002f, true}, {0.0f, false}, {1.0f, true}, {-0.0005f, false}};
    for (const Case& c : cases)
    {
        binding.SetFloatValue(bind, c.value);
        EXPECT_EQ(b->GetEnabled(), c.enabled) << c.value;
        // Reading gives exactly 1 or 0 from the enabled state and not the float that was written,
        // so -0.002 comes back as 1.
        EXPECT_EQ(binding.GetFloatValue(bind), c.enabled ? 1.0f : 0.0f);
    }
    GenericBinding generic;
    EXPECT_TRUE(binding.GenerateBinding("m_Enabled", false, generic));
    // The same name is refused when the flag is true, and another name is refused even when it is
    // false.
    EXPECT_FALSE(binding.GenerateBinding("m_Enabled", true, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Other", false, generic));
    // The binding is generated again so that the step below does not work on what a refused call
    // left behind.
    binding.GenerateBinding("m_Enabled", false, generic);
    uint32_t index = 99;
    EXPECT_EQ(binding.BindValue(b, generic, index), 100001);
    // The property is a number and not an object reference, so the reference getter answers 0.
    EXPECT_EQ(binding.GetPPtrValue(bind), 0);
    EXPECT_STREQ(binding.SerializedPropertyPathToCurveAttribute(b, "x"), "");
}
