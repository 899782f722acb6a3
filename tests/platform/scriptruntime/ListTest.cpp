// The core library's generic list.
#include "tests/platform/scriptruntime/TestClasses.h"

#include "platform/scriptruntime/ScriptList.h"

using namespace script;
using fixture::Node;
using fixture::RuntimeTest;

// Checks that a generic list used from C++ is a real runtime class and that the collector follows
// its items. The first test examines identity, names and fields of the inflated class. The second
// keeps a list alive through a handle, collects at chosen points and counts the freed nodes in
// Node::s_Destroyed.
TEST_F(RuntimeTest, GenericListsAreInflatedCorlibClasses) {
    using NodeList = List<Node*>;
    Class* k = ClassOf<NodeList>();
    ASSERT_NE(k, nullptr);
    // Asking again must give the same class, since classes are compared by pointer.
    EXPECT_EQ(ClassOf<NodeList>(), k);
    EXPECT_STREQ(ClassGetName(k), "List`1");
    EXPECT_STREQ(ClassGetNamespace(k), "System.Collections.Generic");
    EXPECT_EQ(ClassGetImage(k), GetCorlib());
    EXPECT_TRUE(ClassIsInflated(k));
    EXPECT_FALSE(ClassIsGeneric(k));
    EXPECT_EQ(TypeGetKind(ClassGetType(k)), kTypeGenericInst);
    char* name = TypeGetName(ClassGetType(k));
    EXPECT_STREQ(name, "System.Collections.Generic.List`1<Node>");
    std::free(name);
    Class* definition = ClassFromName(GetCorlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(ClassIsGeneric(definition));
    EXPECT_NE(ClassOf<List<int32_t>>(), k);

    // The second field is the backing array.
    Field* items = ClassGetField(k, 1);
    EXPECT_STREQ(FieldGetName(items), "_items");
    EXPECT_EQ(TypeGetKind(FieldGetType(items)), kTypeSZArray);
    EXPECT_EQ(ClassGetElementClass(ClassFromType(FieldGetType(items))), ClassOf<Node>());
    EXPECT_TRUE(FieldGetFlags(ClassGetField(k, 0)) & kFieldLiteral);
}

TEST_F(RuntimeTest, GenericListsHoldTheirItemsForTheCollector) {
    Node::s_Destroyed = 0;
    auto* list = List<Node*>::New();
    // The handle keeps the list alive through the collections below, and the list in turn keeps
    // its nodes.
    GCHandle h = GCHandleNew(list, true);
    for (int i = 0; i < 10; ++i) {
        Node* n = New<Node>();
        n->value = i;
        list->Add(n);
    }
    EXPECT_EQ(list->get_Count(), 10);
    // The later items move down: values 1 to 9 now sit at indexes 0 to 8.
    list->RemoveAt(0);
    Collect();
    EXPECT_EQ(Node::s_Destroyed, 1) << "only the removed node";
    EXPECT_EQ(list->get_Item(0)->value, 1);
    EXPECT_EQ(list->get_Item(8)->value, 9);

    // Through the runtime: Add and the Count property.
    Class* k = ObjectGetClass(list);
    Node* extra = New<Node>();
    // A reference argument is passed as the object pointer itself, unlike the integer index below,
    // which is passed by address.
    void* args[] = {extra};
    Object* exception = nullptr;
    MethodInvoke(ClassGetMethodFromName(k, "Add", 1), list, args, &exception);
    EXPECT_EQ(exception, nullptr);
    Object* count = MethodInvoke(PropertyGetGetMethod(ClassGetPropertyFromName(k, "Count")), list, nullptr, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(count)), 10);
    // Ten items make 0 to 9 valid, so 10 is the first index out of range.
    int32_t bad = 10;
    void* badArgs[] = {&bad};
    MethodInvoke(ClassGetMethodFromName(k, "get_Item", 1), list, badArgs, &exception);
    EXPECT_EQ(fixture::ClassNameOf(exception), "System.ArgumentOutOfRangeException");

    list->Clear();
    Collect();
    // The node removed earlier, the nine left of the original ten, and the extra one: 1 + 9 + 1.
    EXPECT_EQ(Node::s_Destroyed, 11);
    GCHandleFree(h);

    auto* numbers = List<int32_t>::New();
    for (int32_t i = 0; i < 100; ++i) numbers->Add(i * i);
    EXPECT_EQ(numbers->get_Item(99), 9801);
}
