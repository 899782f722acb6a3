// The running program's spawn scene over the fake unit scene: the shared
// root is made once and found again, spawns come from a pool per root and
// prefab name, a released instance is handed out again (active) before a
// new one is made, and a destroyed one is never handed out.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/scene/SpawnScenePool.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeUnitScene.h"

namespace
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

class FakePooledScene final : public PooledSpawnScene
{
protected:
    ZazavEngine::GameObject* NewObject(const std::string& name) override { return Scene::NewObject(name); }
};

class SpawnScenePoolTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        Scene::Install(&roots);
        SpawnScene::Install(&scene);
    }
    void TearDown() override
    {
        SpawnScene::Install(nullptr);
        roots.clear();
        GameTestWorld::TearDown();
    }
    SpawnedObject* Spawn(ZazavEngine::GameObject* root, const char16_t* prefab)
    {
        SpawnRow row;
        row.key = prefab;
        return SpawnedObject::Spawn(nullptr, root, &row, Fixed::FromRaw(100), Fixed::FromRaw(-50), Text(), 3,
                                    std::array<float, 4>{0, 0, 0, 1}, false);
    }
    bool Active(SpawnedObject* o) { return Scene::active[Scene::GetGameObject(o)]; }
    std::vector<script::Rooted<script::Object>> roots;
    FakePooledScene scene;
};

TEST_F(SpawnScenePoolTest, TheSharedRootIsMadeOnceAndFoundAgain)
{
    ZazavEngine::GameObject* root = SpawnedObject::GetSpawnRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(Scene::names[root], SpawnedObject::kRootName);
    EXPECT_EQ(SpawnedObject::GetSpawnRoot(), root);
    EXPECT_EQ(scene.GetRoots().size(), 1u);

    // A root destroyed with its scene is forgotten: the next ask makes one.
    Scene::Destroy(root);
    ZazavEngine::GameObject* again = SpawnedObject::GetSpawnRoot();
    EXPECT_NE(again, root);
    EXPECT_EQ(scene.GetRoots().size(), 1u);
}

TEST_F(SpawnScenePoolTest, AReleasedInstanceIsSpawnedAgainBeforeANewOneIsMade)
{
    ZazavEngine::GameObject* root = SpawnedObject::GetSpawnRoot();
    SpawnedObject* first = Spawn(root, u"Wave");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Scene::names[Scene::GetGameObject(first)], "Wave");
    EXPECT_EQ(Scene::parents[Scene::GetTransform(first)], Scene::GetObjectTransform(root));
    EXPECT_EQ(first->GetPosition(), FixedVector3::FromRaw(100, 0, -50));
    EXPECT_EQ(first->get_SideValue(), 3);

    SpawnedObject* second = Spawn(root, u"Wave");
    SpawnedObject* other = Spawn(root, u"Flare");
    EXPECT_NE(second, first);
    EXPECT_NE(other, first);
    EXPECT_EQ(scene.CreatedCount(), 3);

    EXPECT_TRUE(scene.Release(first));
    EXPECT_FALSE(scene.Release(first)) << "already free";
    EXPECT_FALSE(Active(first));
    EXPECT_EQ(scene.FreeCount(root, u"Wave"), 1);
    EXPECT_EQ(scene.FreeCount(root, u"Flare"), 0);

    // The same name takes it back, active; another name makes its own.
    EXPECT_EQ(Spawn(root, u"Wave"), first);
    EXPECT_TRUE(Active(first));
    EXPECT_EQ(scene.CreatedCount(), 3);
    EXPECT_NE(Spawn(root, u"Flare"), other);
    EXPECT_EQ(scene.CreatedCount(), 4);

    SpawnedObject stranger;
    EXPECT_FALSE(scene.Release(&stranger));
}

TEST_F(SpawnScenePoolTest, ADestroyedPooledInstanceIsNotHandedOut)
{
    ZazavEngine::GameObject* root = SpawnedObject::GetSpawnRoot();
    SpawnedObject* first = Spawn(root, u"Wave");
    ASSERT_TRUE(scene.Release(first));
    Scene::Destroy(first);
    SpawnedObject* next = Spawn(root, u"Wave");
    EXPECT_NE(next, first);
    EXPECT_EQ(scene.CreatedCount(), 2);
    // No root or no name: nothing to spawn from (the spawn's null error).
    EXPECT_EQ(scene.SpawnFromRoot(nullptr, u"Wave"), nullptr);
    EXPECT_EQ(scene.SpawnFromRoot(root, Text()), nullptr);
}

} // namespace
