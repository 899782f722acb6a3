// The hierarchy's game object services: components of a type through a
// tree, own first and then each child's depth first; the active flags up
// a chain.

#include "Runtime/Transform/HierarchyQueries.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

TEST_F(TransformTest, ComponentsOfATypeComeOwnFirstThenChildrenDepthFirst)
{
    // root (listener) -> a (listener) -> a1 (listener); root -> b (none) -> b1 (listener)
    Transform* root = Make("root", nullptr, true);
    Transform* a = Make("a", root, true);
    Transform* a1 = Make("a1", a, true);
    Transform* b = Make("b", root, false);
    Transform* b1 = Make("b1", b, true);
    dynamic_array<Zazav::Component*> found(kMemTempAlloc);
    GetComponentsInChildrenByTypeId(root->GetGameObject(), TypeOf<TransformListener>()->persistentId, found);
    ASSERT_EQ(found.size(), 4u);
    const Transform* owners[] = {root, a, a1, b1};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(found[i]->GetGameObjectPtr(), &owners[i]->GetGameObject()) << i;
    // A base type takes derived components: every transform, in the same order.
    found.clear();
    GetComponentsInChildrenByTypeId(root->GetGameObject(), TypeOf<Zazav::Component>()->persistentId, found);
    EXPECT_EQ(found.size(), 9u);
    EXPECT_EQ(found[0], root);
    // An id that names no type appends nothing.
    found.clear();
    GetComponentsInChildrenByTypeId(root->GetGameObject(), 987654, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(TransformTest, ActiveUpTheChainNeedsEveryOwnFlag)
{
    Transform* root = Make("root");
    Transform* mid = Make("mid", root);
    Transform* leaf = Make("leaf", mid);
    EXPECT_TRUE(IsActiveUpChain(leaf->GetGameObject()));
    mid->GetGameObject().SetSelfActiveFlagInternal(false);
    EXPECT_FALSE(IsActiveUpChain(leaf->GetGameObject()));
    EXPECT_TRUE(IsActiveUpChain(root->GetGameObject()));
    mid->GetGameObject().SetSelfActiveFlagInternal(true);
    leaf->GetGameObject().SetSelfActiveFlagInternal(false);
    EXPECT_FALSE(IsActiveUpChain(leaf->GetGameObject()));
}
