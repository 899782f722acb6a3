// The component pool and its warm-up, the typed handler and the list helpers,
// with fakes behind the engine calls (clone, game object, active flag, parent,
// local pose, random range) that record what they were given.

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "game/shared/GenericTypes.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Component;
using ZazavEngine::GameObject;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

// Runs the pool, the typed handler, the list helpers and the typed slot array against engine calls
// replaced by recorders. A clone is a new component of the original's class with its own game
// object and transform, and later pose, parent and activity calls are stored in g_Poses under the
// object they were made on. Clones and destroys are logged in g_Calls, so a test can tell reuse
// from a fresh copy. Puff and Other are siblings under MonoBehaviour, which makes either one a
// wrong kind for the other. SetUp empties the maps before it attaches the prototype, and TearDown
// frees the handles.
class Puff : public ZazavEngine::MonoBehaviour
{
};
class Other : public ZazavEngine::MonoBehaviour
{
};
// Adds the two classes to the test image. The suite hands this function over before its first
// test, because script::New needs the classes to be registered.
void RegisterPuff(script::ImageBuilder& b)
{
    b.Class<Puff>("", "Puff").Parent<ZazavEngine::MonoBehaviour>();
    b.Class<Other>("", "Other").Parent<ZazavEngine::MonoBehaviour>();
}

int g_Alive = 0;
std::vector<std::string> g_Calls;
// The starting values differ from what a parked object should have (inactive, position 0, scale 1,
// rotation w 1). A setter the pool forgot to call would therefore show up in the test.
struct Pose
{
    bool active = true;
    Transform* parent = nullptr;
    Vector3 position{9, 9, 9}, scale{5, 5, 5};
    float rotationW = 0.0f;
};
std::map<script::Object*, GameObject*> g_GameObjects;
std::map<script::Object*, Transform*> g_Transforms;
std::map<script::Object*, Pose> g_Poses; // by transform or game object
// Handles, not locals: the fakes may run inside a coroutine step.
std::vector<script::GCHandle> g_Kept;
void Keep(script::Object* o)
{
    g_Kept.push_back(script::GCHandleNew(o, false));
}
// The fixed seed makes the shuffle counts repeatable from run to run. It is not seeded again
// between tests, so the numbers drawn depend on the draws made before.
std::mt19937 g_Rng(5);

Component* Attach(Component* c)
{
    c->m_NativePtr = &g_Alive;
    auto* go = script::New<GameObject>();
    go->m_NativePtr = &g_Alive;
    auto* t = script::New<Transform>();
    t->m_NativePtr = &g_Alive;
    Keep(go);
    Keep(t);
    g_GameObjects[c] = go;
    g_Transforms[c] = t;
    return c;
}
ZazavEngine::Object* FakeClone(ZazavEngine::Object* original)
{
    g_Calls.push_back("clone");
    auto* c = static_cast<Component*>(script::ObjectNewOrRaise(script::ObjectGetClass(original)));
    // Kept before Attach, which allocates two more objects and could otherwise let the new
    // component be collected.
    Keep(c);
    return Attach(c);
}
GameObject* FakeGameObject(Component* c)
{
    return g_GameObjects[c];
}
Transform* FakeTransform(Component* c)
{
    return g_Transforms[c];
}
void FakeSetActive(GameObject* go, int32_t on)
{
    g_Poses[go].active = on != 0;
}
void FakeSetParent(Transform* t, Transform* parent, int32_t)
{
    g_Poses[t].parent = parent;
}
void FakeLocalPosition(Transform* t, Vector3* v)
{
    g_Poses[t].position = *v;
}
void FakeLocalScale(Transform* t, Vector3* v)
{
    g_Poses[t].scale = *v;
}
void FakeLocalRotation(Transform* t, ZazavEngine::Quaternion* q)
{
    g_Poses[t].rotationW = q->w;
}
void FakeDestroy(ZazavEngine::Object* o, float)
{
    g_Calls.push_back("destroy");
    // Clearing the native pointer is what makes the object count as destroyed from here on. The
    // delay argument is ignored.
    o->m_NativePtr = nullptr;
}
int32_t FakeRange(int32_t min, int32_t max)
{
    // The engine's upper bound is exclusive, while the distribution includes both ends, hence max
    // - 1. A range of 0 to 2 gives 0 or 1. The caller must pass min below max.
    return std::uniform_int_distribution<int32_t>(min, max - 1)(g_Rng);
}

class GenericTypesTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterPuff); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The game's image installs the toolkit's destroy, which walks real
        // transforms; the pool is checked against the engine's (faked) one.
        ToolkitDestroy::destroy = nullptr;
        g_Calls.clear();
        g_GameObjects.clear();
        g_Transforms.clear();
        g_Poses.clear();
        script::AddInternalCall("ZazavEngine.Object::Internal_CloneSingle", &FakeClone);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject", &FakeGameObject);
        script::AddInternalCall("ZazavEngine.Component::get_transform", &FakeTransform);
        script::AddInternalCall("ZazavEngine.GameObject::SetActive", &FakeSetActive);
        script::AddInternalCall("ZazavEngine.Transform::SetParent", &FakeSetParent);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localPosition", &FakeLocalPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localScale", &FakeLocalScale);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localRotation", &FakeLocalRotation);
        script::AddInternalCall("ZazavEngine.Object::Destroy", &FakeDestroy);
        script::AddInternalCall("ZazavEngine.Random::RandomRangeInt", &FakeRange);
        // Rooted before it is attached, as attaching allocates. This must also come after the maps
        // are cleared, or the prototype would lose its game object and transform.
        prototype = script::New<Puff>();
        roots.emplace_back(prototype);
        Attach(prototype);
        park = script::New<Transform>();
        park->m_NativePtr = &g_Alive;
        roots.emplace_back(park);
    }
    void TearDown() override
    {
        roots.clear();
        for (script::GCHandle h : g_Kept)
            script::GCHandleFree(h);
        g_Kept.clear();
        GameTestWorld::TearDown();
    }
    std::vector<script::Rooted<script::Object>> roots;
    Puff* prototype = nullptr;
    Transform* park = nullptr;
};

std::string Kind(script::Object* o)
{
    return game_test::ClassNameOf(o);
}
} // namespace

TEST_F(GenericTypesTest, PoolClonesWhenEmptyAndParksWhatComesBack)
{
    ComponentPool<Puff> pool(prototype, park);
    Puff* a = pool.Take();
    EXPECT_EQ(g_Calls, std::vector<std::string>{"clone"});
    ASSERT_NE(a, prototype);
    pool.GiveBack(a);
    // References into a std::map stay valid when other entries are added, so both can be held
    // while further poses are looked up.
    const Pose& go = g_Poses[g_GameObjects[a]];
    const Pose& t = g_Poses[g_Transforms[a]];
    EXPECT_FALSE(go.active);
    EXPECT_EQ(t.parent, park);
    EXPECT_EQ(t.position.x, 0.0f);
    EXPECT_EQ(t.scale.y, 1.0f);
    EXPECT_EQ(t.rotationW, 1.0f);
    EXPECT_EQ(pool.Take(), a); // idle first, no clone
    EXPECT_EQ(g_Calls.size(), 1u);
    pool.GiveBack(a);
    // The idle list holds just a, so b is a again and the next Take has to clone. After both come
    // back and c is marked as destroyed, DestroyAll should make one destroy call, for b.
    Puff* b = pool.Take();
    Puff* c = pool.Take();
    pool.GiveBack(b);
    pool.GiveBack(c);
    c->m_NativePtr = nullptr; // destroyed elsewhere: skipped
    pool.DestroyAll();
    EXPECT_EQ(pool.CountIdle(), 0);
    EXPECT_EQ(std::count(g_Calls.begin(), g_Calls.end(), "destroy"), 1);
}

TEST_F(GenericTypesTest, WarmUpTakesHalfASecondApartThenGivesBackPerFrame)
{
    ComponentPool<Puff> pool(prototype, park);
    // The coroutine is advanced by hand here and must stay rooted between steps, since each step
    // may allocate.
    script::Rooted<script::Object> routine(PoolWarmUp(&pool, 3).Get());
    script::IEnumerator e(routine.Get());
    std::vector<std::string> yields;
    float seconds = 0.0f;
    while (e.MoveNext())
    {
        script::Object* y = e.Current();
        yields.push_back(Kind(y));
        if (auto* w = dynamic_cast<ZazavEngine::WaitForSeconds*>(static_cast<ZazavEngine::YieldInstruction*>(y)))
            seconds += w->m_Seconds;
    }
    // Three takes half a second apart make 1.5 s. The three instances are held until the last
    // take. If each went back at once, the next take would reuse it and the pool would end with
    // one idle object, not three.
    EXPECT_FLOAT_EQ(seconds, 1.5f);
    std::string s = "ZazavEngine.WaitForSeconds", f = "ZazavEngine.WaitForEndOfFrame";
    std::vector<std::string> expected{s, s, s, f, f, f};
    EXPECT_EQ(yields, expected);
    EXPECT_EQ(pool.CountIdle(), 3);
}

TEST_F(GenericTypesTest, HandlersCastAndListHelpers)
{
    static std::vector<std::string> s_Seen;
    s_Seen.clear();
    TypedHandler<Puff> h([](Puff* p) { s_Seen.push_back(p == nullptr ? "none" : "puff"); });
    h.Invoke(prototype);
    // Null passes the cast and reaches the handler. An object of the wrong kind raises before the
    // handler runs, so it leaves no entry in s_Seen.
    h.Invoke(nullptr);
    Other* other = script::New<Other>();
    roots.emplace_back(other);
    EXPECT_NE(game_test::Raised([&] { h.Invoke(other); }), nullptr);
    TypedHandler<Puff, int32_t> h2([](Puff*, int32_t n) { s_Seen.push_back(std::to_string(n)); });
    h2.Invoke(prototype, 7);
    EXPECT_EQ(s_Seen, (std::vector<std::string>{"puff", "none", "7"}));

    std::vector<script::Object*> items{prototype, other, nullptr};
    EXPECT_EQ(ListUtil::LastOfKind<Puff>(items), prototype);
    EXPECT_EQ(ListUtil::LastOfKind<Other>(items), other);
    int32_t x = 1, y = 2;
    ListUtil::Swap(x, y);
    EXPECT_EQ(x, 2);

    std::vector<int> one{4};
    ListUtil::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{4});
    int swapped = 0;
    // A fair shuffle of two swaps about 1000 times in 2000, with a standard deviation near 22. The
    // limits lie 120 away on each side, wide enough for chance but not for a shuffle that never or
    // always swaps.
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<int> two{0, 1};
        ListUtil::Shuffle(two);
        swapped += two[0] == 1 ? 1 : 0;
    }
    EXPECT_GT(swapped, 880);
    EXPECT_LT(swapped, 1120);
    std::vector<int> many{0, 1, 2, 3, 4, 5, 6, 7};
    ListUtil::Shuffle(many);
    // Sorting undoes the order, so this checks that no element was lost or doubled.
    std::sort(many.begin(), many.end());
    EXPECT_EQ(many, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(GenericTypesTest, TypedSlotArrayChecksTheKindOnRead)
{
    TypedSlotArray<Puff> slots(3);
    Puff* a = script::New<Puff>();
    roots.emplace_back(a);
    EXPECT_TRUE(slots.Add(a));
    EXPECT_TRUE(slots.Add(prototype));
    EXPECT_EQ(slots.Count(), 2);
    EXPECT_EQ(slots.Get(0), a);
    EXPECT_EQ(slots.Get(2), nullptr);
    // Removing leaves a hole at index 0 and does not shift the later entry down. That hole is what
    // the next Add fills.
    EXPECT_TRUE(slots.Remove(a));
    EXPECT_FALSE(slots.Remove(a));
    EXPECT_FALSE(slots.Contains(a));
    EXPECT_TRUE(slots.Add(a)); // the first free slot
    EXPECT_EQ(slots.Get(0), a);
    Other* other = script::New<Other>();
    roots.emplace_back(other);
    // The untyped view skips the kind check, so the wrong object gets in and is noticed when slot
    // 2 is read. It still occupies the slot, which is why the next Add finds no room.
    slots.Untyped().Set(2, other);
    EXPECT_NE(game_test::Raised([&] { slots.Get(2); }), nullptr);
    EXPECT_FALSE(slots.Add(prototype)); // full
    // Shrinking from three slots to one drops the entries at index 1 and 2, so the count falls
    // from 3 to 1.
    slots.Resize(1);
    EXPECT_EQ(slots.Capacity(), 1);
    EXPECT_EQ(slots.Count(), 1);
    EXPECT_THROW(slots.RemoveAt(4), std::out_of_range);
}
