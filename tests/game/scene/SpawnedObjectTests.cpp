// Spawned objects over a fake spawn scene: the shared root, placement and
// orientation, owners handed down to children, side value and inherit flag
// of a parent, the ability link's warning and the missing-piece errors.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <vector>

#include "game/network/encoding/KernelErrors.h"
#include "game/scene/SpawnedObject.h"

namespace
{
using namespace zz::game;

// An owner on side 1 that records the keys it is asked to link. It refuses the key "Missing",
// which is how a test provokes the link warning.
class Owner final : public ISpawnOwner
{
public:
    int32_t GetSide() const override { return 1; }
    bool LinkAbility(const Text& key) override
    {
        linked.push_back(key);
        return key != u"Missing";
    }
    std::vector<Text> linked;
};

// Answers the spawning code from containers the tests fill in, and records what it was asked to do
// so that they can check it afterwards. No engine objects are involved: game objects are bare
// addresses from Token, and instances live in the pool.
class FakeSpawnScene final : public ISpawnScene
{
public:
    std::vector<ZazavEngine::GameObject*> GetRoots() override { return roots; }
    std::string NameOf(ZazavEngine::GameObject* o) override { return names[o]; }
    ZazavEngine::GameObject* MakeRoot(const std::string& name) override
    {
        ++rootsMade;
        return Token(name);
    }
    // The prefab key scripts the outcome: "Nothing" gives no instance, "Turning" gives one that
    // asks for orientation, and other keys give a plain one. The root is recorded before the null
    // return, so failed spawns show up in askedRoots too.
    SpawnedObject* SpawnFromRoot(ZazavEngine::GameObject* root, const Text& prefab) override
    {
        askedRoots.push_back(root);
        if (prefab == u"Nothing")
            return nullptr;
        // A deque keeps its elements in place when it grows at the end, so instances returned by
        // earlier spawns stay valid.
        pool.emplace_back();
        pool.back().orientFlag = prefab == u"Turning";
        // The prepared children go to this one instance; clearing the list keeps the next spawn
        // from getting them as well.
        children[&pool.back()] = nextChildren;
        nextChildren.clear();
        return &pool.back();
    }
    std::vector<SpawnedObject*> GetChildren(SpawnedObject& instance) override
    {
        // The instance itself comes first in the list, ahead of its children.
        std::vector<SpawnedObject*> all{&instance};
        for (SpawnedObject* c : children[&instance])
            all.push_back(c);
        return all;
    }
    void SetWorldRotation(SpawnedObject& instance, const std::array<float, 4>& r) override { rotations[&instance] = r; }
    void PlaceAt(SpawnedObject& instance, const FixedVector3& p) override { instance.MoveTo(p); }
    const SpawnRow* FindRow(TextView key) override
    {
        auto it = rows.find(Text(key));
        return it == rows.end() ? nullptr : &it->second;
    }
    void RegisterWithScene(SpawnedObject& instance) override { registered.push_back(&instance); }
    void Warn(const std::string& text) override { warnings.push_back(text); }

    // The returned pointer is really the address of an int, so it may be compared or used as a map
    // key but must not be dereferenced. The deque keeps these addresses distinct and stable.
    ZazavEngine::GameObject* Token(const std::string& name)
    {
        tokens.emplace_back(0);
        auto* t = reinterpret_cast<ZazavEngine::GameObject*>(&tokens.back());
        names[t] = name;
        return t;
    }

    std::deque<int> tokens;
    std::map<ZazavEngine::GameObject*, std::string> names;
    std::vector<ZazavEngine::GameObject*> roots, askedRoots;
    int rootsMade = 0;
    std::deque<SpawnedObject> pool;
    std::map<SpawnedObject*, std::vector<SpawnedObject*>> children;
    std::vector<SpawnedObject*> nextChildren; // of the next instance
    std::map<SpawnedObject*, std::array<float, 4>> rotations;
    std::map<Text, SpawnRow> rows;
    std::vector<SpawnedObject*> registered;
    std::vector<std::string> warnings;
};

class SpawnedObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The installed pointer refers to a fixture member, so TearDown has to take it out again
        // before the scene is destroyed.
        SpawnScene::Install(&scene);
        scene.rows[u"Orb"] = SpawnRow{u"Orb", u"OrbSkill"};
    }
    void TearDown() override { SpawnScene::Install(nullptr); }
    FakeSpawnScene scene;
    Owner owner;
    // The tests check whether a rotation was set for an instance, not its value.
    const std::array<float, 4> turn{0, 0.7071f, 0, 0.7071f};
};

TEST_F(SpawnedObjectTest, SpawnsShareOneRootAndMakeItOnlyWhenNoneIsRegistered)
{
    // The wanted root is second in the list, so the lookup has to go by name and not take the
    // first entry.
    scene.roots = {scene.Token("Other"), scene.Token(SpawnedObject::kRootName)};
    EXPECT_EQ(SpawnedObject::GetSpawnRoot(), scene.roots[1]);
    EXPECT_EQ(SpawnedObject::GetSpawnRoot(), scene.roots[1]);
    EXPECT_EQ(scene.rootsMade, 0);

    scene.roots.clear();
    SpawnedObject::GetSpawnRoot();
    EXPECT_EQ(scene.rootsMade, 1);
}

TEST_F(SpawnedObjectTest, ASpawnIsPlacedBoundAndOrientedWhenItAsks)
{
    SpawnRow turning{u"Turning", u""};
    SpawnRow plain{u"Orb", u""};
    auto* root = scene.Token("root");
    // The two fixed-point arguments become x and z: 3 is raw 300 and -2 is raw -200. The side
    // value 5 differs from the owner's side 1, so a mix-up between the two would show.
    SpawnedObject* a = SpawnedObject::Spawn(&owner, root, &turning, Fixed::FromInt(3), Fixed::FromInt(-2), u"Skill",
                                            5, turn, true);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetPosition().x.raw, 300);
    EXPECT_EQ(a->GetPosition().z.raw, -200);
    EXPECT_EQ(a->GetSpawnOwner(), &owner);
    EXPECT_EQ(a->ownerSide, 1);
    EXPECT_EQ(a->GetAbilityKey(), u"Skill");
    EXPECT_EQ(a->get_SideValue(), 5);
    EXPECT_TRUE(a->get_InheritFlag());
    EXPECT_TRUE(a->initialised);
    EXPECT_EQ(a->spawnCounter, 0);
    EXPECT_EQ(scene.rotations.count(a), 1u);

    SpawnedObject* b = SpawnedObject::Spawn(&owner, root, &plain, Fixed(), Fixed(), u"", 0, turn, false);
    EXPECT_EQ(scene.rotations.count(b), 0u); // keeps the pool's rotation
    EXPECT_EQ(owner.linked, std::vector<Text>{u"Skill"}); // an empty key links nothing

    // An owner without the ability warns; the key is kept.
    SpawnedObject* c = SpawnedObject::Spawn(&owner, root, &plain, Fixed(), Fixed(), u"Missing", 0, turn, false);
    // The count covers all three spawns, so neither the successful link nor the empty key gave a
    // warning.
    EXPECT_EQ(scene.warnings.size(), 1u);
    EXPECT_EQ(c->GetAbilityKey(), u"Missing");
}

TEST_F(SpawnedObjectTest, ChildrenTakeTheOwnerAndTheParentsSideAndFlag)
{
    scene.roots = {scene.Token(SpawnedObject::kRootName)};
    SpawnedObject parent, nested;
    // SpawnChild takes no side value or flag as arguments; both can reach the child through the
    // parent alone.
    parent.sideValue = 2;
    parent.inheritFlag = 1;
    scene.nextChildren = {&nested};
    // The key is looked up with FindRow. The "Orb" row from SetUp supplies the ability key
    // "OrbSkill", and the root is found by name among the scene's roots.
    SpawnedObject* child = SpawnedObject::SpawnChild(&parent, &owner, u"Orb", Fixed(), Fixed(), turn);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->get_SideValue(), 2);
    EXPECT_TRUE(child->get_InheritFlag());
    EXPECT_EQ(child->GetAbilityKey(), u"OrbSkill");
    // The exact list shows that the nested component is given an owner but is not registered
    // itself.
    EXPECT_EQ(scene.registered, std::vector<SpawnedObject*>{child});
    EXPECT_EQ(scene.askedRoots.back(), scene.roots[0]);
    EXPECT_EQ(scene.rootsMade, 0);
    // Components of the spawned kind below the instance get its owner.
    EXPECT_EQ(nested.GetSpawnOwner(), &owner);
    EXPECT_EQ(nested.ownerSide, 1);
}

TEST_F(SpawnedObjectTest, MissingPiecesAreErrorsAndAMissingRootGivesNone)
{
    SpawnRow nothing{u"Nothing", u""};
    // This row would yield no instance either, which is an error in the next check. Getting null
    // here shows that a missing root is handled first, as a quiet result.
    EXPECT_EQ(SpawnedObject::Spawn(&owner, nullptr, &nothing, Fixed(), Fixed(), u"", 0, turn, false), nullptr);
    auto* root = scene.Token("root");
    EXPECT_THROW(SpawnedObject::Spawn(&owner, root, &nothing, Fixed(), Fixed(), u"", 0, turn, false),
                 NullReferenceError);
    EXPECT_THROW(SpawnedObject::Spawn(&owner, root, nullptr, Fixed(), Fixed(), u"", 0, turn, false),
                 NullReferenceError);
    SpawnedObject parent;
    // No row has this key, so FindRow returns null and the call ends in the same error as the null
    // row above.
    EXPECT_THROW(SpawnedObject::SpawnChild(&parent, &owner, u"Unknown", Fixed(), Fixed(), turn), NullReferenceError);
}

} // namespace
