// The engine's attribute queries about script classes, answered by the
// managed attribute helper.

#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "engine-api/CommonClasses.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/Runtime/Scripting/ManagedWorld.h"

// Looks up attributes on small script classes and compares the answers with the classes, orders
// and flags expected of them. The fixture puts the managed attribute manager on top of
// ManagedWorld: it is created once the world is up and destroyed before the world goes down, and
// the tests use it through one shared pointer. Queries take three routes: the manager itself, a
// managed method run through ScriptingInvocation, and the hook table, which passes classes as
// opaque pointers.
class AttributeQueries : public ManagedWorld
{
protected:
    void SetUp() override
    {
        ManagedWorld::SetUp();
        CreateManagedAttributeManager();
        attributes = GetManagedAttributeManager();
    }
    void TearDown() override
    {
        DestroyManagedAttributeManager();
        ManagedWorld::TearDown();
    }
    // The slots hold System.Type objects and not classes, so the slot is read as an object
    // reference and then converted. An empty slot gives a null class, which lets the tests tell
    // kept nulls from dropped ones.
    ScriptingClassPtr Element(ScriptingArrayPtr array, int i)
    {
        ScriptingObjectPtr type =
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(array, i, sizeof(ScriptingObjectPtr)));
        return type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    }
    ManagedAttributeManager* attributes = nullptr;
};

TEST_F(AttributeQueries, RequiredComponents)
{
    ScriptingClassPtr transform = EngineClass("Transform");
    ScriptingClassPtr gameObject = EngineClass("GameObject");

    // One attribute right below MonoBehaviour: all three slots, nulls kept.
    ScriptingArrayPtr direct = attributes->GetRequiredComponents(TestClass("Direct"));
    // Fatal, as the reads below address the elements by index. Callers of this query have to
    // expect null elements in the array.
    ASSERT_EQ(ScriptingArrayLength(direct), 3);
    EXPECT_EQ(Element(direct, 0), transform);
    EXPECT_EQ(Element(direct, 1), nullptr);
    EXPECT_EQ(Element(direct, 2), nullptr);

    // Two levels down: the nulls are dropped.
    ScriptingArrayPtr twoDown = attributes->GetRequiredComponents(TestClass("TwoDown"));
    ASSERT_EQ(ScriptingArrayLength(twoDown), 1);
    EXPECT_EQ(Element(twoDown, 0), transform);

    // Two attributes on a direct subclass: their non-null types in order.
    ScriptingArrayPtr twice = attributes->GetRequiredComponents(TestClass("Twice"));
    ASSERT_EQ(ScriptingArrayLength(twice), 3);
    EXPECT_EQ(Element(twice, 0), transform);
    EXPECT_EQ(Element(twice, 1), gameObject);
    // The repeated type stays: duplicates are not merged.
    EXPECT_EQ(Element(twice, 2), gameObject);

    // With nothing required the result is a null array and not an empty one, so a caller has to
    // test it before using it.
    EXPECT_EQ(attributes->GetRequiredComponents(TestClass("Plain")), nullptr);
    EXPECT_EQ(attributes->GetRequiredComponents(EngineClass("MonoBehaviour")), nullptr);
}

TEST_F(AttributeQueries, OneComponentPerObjectGivesTheClassNearestMonoBehaviour)
{
    // Child and base give the same answer, so comparing answers is enough to see that two classes
    // fall under the same restriction.
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(TestClass("SingleChild")), TestClass("SingleBase"));
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(TestClass("SingleBase")), TestClass("SingleBase"));
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(TestClass("Plain")), nullptr);
    EXPECT_EQ(attributes->GetParentTypeDisallowingMultipleInclusion(nullptr), nullptr);
}

TEST_F(AttributeQueries, DefaultExecutionOrderIsInheritedAndZeroOtherwise)
{
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(TestClass("OrderedBase")), 7);
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(TestClass("OrderedChild")), 7);
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(TestClass("Plain")), 0);

    // A null type raises inside the helper: logged, and 0.
    RecordCapture records;
    // The capture starts just before this call, so the single record belongs to it. The returned 0
    // equals that of a class without the attribute; only the record tells the two apart.
    EXPECT_EQ(attributes->GetDefaultExecutionOrderFor(nullptr), 0);
    ASSERT_EQ(records.records.size(), 1u);
    EXPECT_EQ(records.records[0].mode, 0x20104);
}

TEST_F(AttributeQueries, EditorScriptCheck)
{
    ScriptingMethodPtr check = GetCommonScriptingClasses().checkIsEditorScript;
    ASSERT_NE(check, nullptr);
    auto isEditor = [&](ScriptingClassPtr k)
    {
        // Each call builds a new invocation, because arguments are appended to it. The method
        // takes a System.Type, hence the conversion from the class.
        ScriptingInvocation invocation(check);
        invocation.AddObject(ScriptingClassGetSystemType(k));
        return invocation.InvokeBool();
    };
    EXPECT_TRUE(isEditor(TestClass("EditorScript")));
    EXPECT_FALSE(isEditor(TestClass("Plain")));
}

TEST_F(AttributeQueries, ComponentMenuAttributeWithAPathAloneHasOrderZero)
{
    ScriptingClassPtr menu = EngineClass("ComponentMenuAttribute");
    ASSERT_NE(menu, nullptr);
    // Both constructors are named .ctor, so the parameter count, 1 or 2, selects between them.
    ScriptingMethodPtr pathOnly = FindMethod(menu, ".ctor", 1, 0);
    ScriptingMethodPtr withOrder = FindMethod(menu, ".ctor", 2, 0);
    ASSERT_NE(pathOnly, nullptr);
    ASSERT_NE(withOrder, nullptr);

    auto* a = static_cast<ZazavEngine::ComponentMenuAttribute*>(ScriptingObjectNew(menu));
    // A value the constructor must overwrite. Without it, a constructor that ignored the order
    // could pass on a field that was zero already.
    a->order = 99;
    ScriptingInvocation one(reinterpret_cast<ScriptingObjectPtr>(a), pathOnly);
    one.AddString("UI/Text");
    one.Invoke();
    EXPECT_EQ(a->order, 0);
    EXPECT_EQ(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(a->menuPath)), "UI/Text");

    // Runs the second constructor on the same object, whose order is 0 by now, so 30 can only come
    // from the argument.
    ScriptingInvocation two(reinterpret_cast<ScriptingObjectPtr>(a), withOrder);
    two.AddString("UI/Button");
    two.AddInt(30);
    two.Invoke();
    EXPECT_EQ(a->order, 30);
}

TEST_F(AttributeQueries, ThePlayerRulesReachTheQueriesThroughTheirHooks)
{
    const ComponentScriptingHooks* hooks = GetComponentScriptingHooks();
    ASSERT_NE(hooks, nullptr);
    // The cast changes only the pointer type, so the comparisons below test that both sides are
    // the same class.
    auto opaque = [](ScriptingClassPtr k) { return reinterpret_cast<ScriptingClass*>(k); };
    ScriptingClass* out[4] = {};
    // Returns the number of classes found; out has room for 4. TwoDown gives 1, as its null slots
    // are dropped.
    EXPECT_EQ(hooks->requiredComponents(opaque(TestClass("TwoDown")), out, 4), 1);
    EXPECT_EQ(out[0], opaque(EngineClass("Transform")));
    EXPECT_EQ(hooks->parentTypeDisallowingMultipleInclusion(opaque(TestClass("SingleChild"))),
              opaque(TestClass("SingleBase")));
    EXPECT_STREQ(hooks->className(opaque(TestClass("Plain"))), "Plain");
    EXPECT_STREQ(hooks->classNamespace(opaque(TestClass("Plain"))), "ManagedTest");
    EXPECT_TRUE(hooks->isSubclassOf(opaque(TestClass("TwoDown")), opaque(EngineClass("MonoBehaviour"))));
    // Goes from a native type to a managed class, whereas the other hooks called here start from a
    // managed one.
    EXPECT_EQ(hooks->nativeClass(TypeOf<ManagedTestScriptChild>()), opaque(EngineClass("MonoBehaviour")));
}
