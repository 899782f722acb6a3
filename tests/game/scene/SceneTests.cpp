// The scene layer's bases on the script runtime: transforms behind fake
// engine calls that record the last position and scale they were given.

#include <cstring>
#include <map>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/Transform.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/scene/FixedAnchor.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/ObjectSlotBlock.h"
#include "game/scene/Tracked.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Vector3;

// Tests the fixed-point scene types without an engine: the transform lookup and the two setters
// are replaced by functions that work on the maps below, so a test can read what would have been
// shown. The maps and the simulation object table are shared by the tests, so the fixture clears
// both. Tests that need track ids put a hook on the table and create or register their objects
// while Init runs, since objects get ids only then. Positions are raw integers, 100 to one engine
// unit.
std::map<script::Object*, ZazavEngine::Transform*> g_Transforms;
std::map<ZazavEngine::Transform*, Vector3> g_Positions, g_Scales;
// Only its address is used: a non-null m_NativePtr makes a script object count as alive.
int g_Dummy = 0;

// Gives null for a component made without a transform, which is how a test reaches the error path.
ZazavEngine::Transform* FakeGetTransform(ZazavEngine::Component* c)
{
    auto it = g_Transforms.find(c);
    return it != g_Transforms.end() ? it->second : nullptr;
}
void FakeSetPosition(ZazavEngine::Transform* t, Vector3* v)
{
    g_Positions[t] = *v;
}
void FakeSetScale(ZazavEngine::Transform* t, Vector3* v)
{
    g_Scales[t] = *v;
}

FixedVector3 V(int32_t x, int32_t y, int32_t z)
{
    return FixedVector3::FromRaw(x, y, z);
}
void ExpectRaw(const FixedVector3& v, int32_t x, int32_t y, int32_t z)
{
    EXPECT_EQ(v.x.raw, x);
    EXPECT_EQ(v.y.raw, y);
    EXPECT_EQ(v.z.raw, z);
}

class SceneTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Component::get_transform", &FakeGetTransform);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_position", &FakeSetPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localScale", &FakeSetScale);
        g_Transforms.clear();
        g_Positions.clear();
        g_Scales.clear();
        // A table left running would hand out ids to objects that a test expects to be untracked.
        SimObjectTable::Teardown();
    }
    void TearDown() override
    {
        SimObjectTable::Teardown();
        // Released here rather than with the fixture's members, which are destroyed only after the
        // base TearDown has run.
        roots.clear();
        GameTestWorld::TearDown();
    }
    // Roots the component and its transform, because the maps hold plain pointers that would not
    // keep either alive.
    template <class T> T* Make(bool withTransform = true)
    {
        T* c = script::New<T>();
        c->m_NativePtr = &g_Dummy; // alive
        roots.emplace_back(c);
        if (withTransform)
        {
            auto* t = script::New<ZazavEngine::Transform>();
            t->m_NativePtr = &g_Dummy;
            roots.emplace_back(t);
            g_Transforms[c] = t;
        }
        return c;
    }
    // operator[] adds what it does not find, so a component that was never shown gives a default
    // vector instead of a failure.
    Vector3 Shown(script::Object* c) { return g_Positions[g_Transforms[c]]; }
    std::vector<script::Rooted<script::Object>> roots;
};
} // namespace

TEST_F(SceneTest, TrackedBasesRegisterOnlyWhileTheTableRegisters)
{
    TrackedObject early;
    EXPECT_EQ(early.GetTrackId(), -1);
    // Static, because a lambda without captures can reach only such locals.
    static TrackedObject* s_Made = nullptr;
    static int32_t s_BehaviourId = -2;
    static TrackedBehaviour* s_Behaviour = nullptr;
    s_Behaviour = Make<TrackedBehaviour>(false);
    EXPECT_EQ(s_Behaviour->GetTrackId(), -1); // not on construction
    SimObjectTable::Hook make = [](void*)
    {
        s_Made = new TrackedObject();
        s_BehaviourId = s_Behaviour->Register();
    };
    // Added before Init, which runs it in its StartServices stage; removed right after, so that a
    // later Init does not run it again.
    SimObjectTable::AddHook(SimHookStage::StartServices, make);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, make);
    EXPECT_NE(dynamic_cast<TrackedObject*>(SimObjectTable::GetRoot()), nullptr); // the root is a tracked object
    // Ids follow the order of registration in the hook: the new object gets 1, the behaviour 2.
    EXPECT_EQ(s_Made->GetTrackId(), 1);
    EXPECT_EQ(s_BehaviourId, 2);
    EXPECT_EQ(SimObjectTable::Get(2), static_cast<ISimObject*>(s_Behaviour));
    s_Behaviour->Unregister();
    EXPECT_EQ(s_Behaviour->GetTrackId(), -1);
    EXPECT_EQ(SimObjectTable::Get(2), nullptr);
    s_Made->Unregister();
    EXPECT_EQ(s_Made->GetTrackId(), -1);
    s_Behaviour->Unregister(); // again: nothing
    // Deleted after Unregister, so the table is not left with a pointer to a freed object.
    delete s_Made;
}

TEST_F(SceneTest, TransformClampsTurnsOffsetsAndShowsPositions)
{
    FixedTransform* t = Make<FixedTransform>();
    ExpectRaw(t->GetScale(), 100, 100, 100);
    EXPECT_TRUE(t->GetFacingRight());
    FixedVector3 c = t->ClampToArena(V(-100000, 500, 700), Fixed());
    // The arena runs from -59900 to 79900 in x, and only x is clamped. The call also moves the
    // transform, setting both the current and the previous position.
    ExpectRaw(c, -59900, 500, 700);
    ExpectRaw(t->GetPosition(), -59900, 500, 700);
    ExpectRaw(t->GetPreviousPosition(), -59900, 500, 700);
    // A negative margin counts as zero: the limit is the same as above.
    ExpectRaw(t->ClampToArena(V(-100000, 0, 0), Fixed::FromRaw(-500)), -59900, 0, 0);
    // The margin moves the limit inwards: 79900 - 1000 = 78900.
    ExpectRaw(t->ClampToArena(V(100000, 0, 0), Fixed::FromRaw(1000)), 78900, 0, 0);
    // A margin wider than the arena: left of minX lands on minX, all else on maxX.
    ExpectRaw(t->ClampToArena(V(0, 0, 0), Fixed::FromRaw(80000)), 20100, 0, 0);
    ExpectRaw(t->ClampToArena(V(30000, 0, 0), Fixed::FromRaw(80000)), -100, 0, 0);

    // At the origin, LocalToWorld returns the turned offset alone.
    t->SetPosition(V(0, 0, 0));
    struct Case
    {
        FixedVector3 offset;
        bool right;
        // Offset z is forward, which is +x when facing right and -x when facing left. Offset x
        // turns with it, to -z and +z.
        int32_t x, y, z;
    } cases[] = {{V(0, 0, 100), true, 100, 0, 0},
                 {V(0, 0, 100), false, -100, 0, 0},
                 {V(100, 0, 0), true, 0, 0, -100},
                 {V(100, 0, 0), false, 0, 0, 100}};
    for (const Case& k : cases)
    {
        t->SetFacingRight(k.right);
        ExpectRaw(t->LocalToWorld(k.offset), k.x, k.y, k.z);
    }
    t->SetFacingRight(false);
    ExpectRaw(t->GetForward(), -100, 0, 0);

    // SetPosition sets the previous position too, so any blend factor shows the same place.
    t->SetPosition(V(250, 100, -50));
    for (float alpha : {0.0f, 0.3f, 1.0f})
    {
        t->UpdatePresentation(alpha);
        EXPECT_FLOAT_EQ(Shown(t).x, 2.5f) << alpha;
        EXPECT_FLOAT_EQ(Shown(t).z, -0.5f) << alpha;
    }
    // BeginStep keeps 250 as the previous x, and MoveTo changes only the current one to 450.
    // Halfway is 350, shown as 3.5.
    t->BeginStep();
    t->MoveTo(V(450, 100, -50));
    t->UpdatePresentation(0.5f);
    EXPECT_FLOAT_EQ(Shown(t).x, 3.5f);
    // Without interpolation the current position is shown whatever the factor. The flag is global,
    // so it is put back afterwards.
    BattleDebugSettings::interpolatePositions = false;
    t->UpdatePresentation(0.5f);
    EXPECT_FLOAT_EQ(Shown(t).x, 4.5f);
    BattleDebugSettings::interpolatePositions = true;

    // The transform still faces left, so the shown x scale is negated. The stored scale keeps its
    // sign, as GetScale shows.
    t->mirrorScaleWithFacing = true;
    t->SetScale(V(100, 200, 300));
    Vector3 s = g_Scales[g_Transforms[t]];
    EXPECT_FLOAT_EQ(s.x, -1.0f);
    EXPECT_FLOAT_EQ(s.y, 2.0f);
    EXPECT_FLOAT_EQ(s.z, 3.0f);
    ExpectRaw(t->GetScale(), 100, 200, 300);
    t->SetFacingRight(true);
    t->SetScale(V(100, 200, 300));
    EXPECT_FLOAT_EQ(g_Scales[g_Transforms[t]].x, 1.0f);

    std::string dump;
    t->AppendStateText(dump, 1);
    EXPECT_EQ(dump, "  FixedTransform facingRight: True\n");
    FixedTransform* bare = Make<FixedTransform>(false);
    EXPECT_NE(game_test::Raised([&] { bare->SetPosition(V(1, 2, 3)); }), nullptr);
}

TEST_F(SceneTest, TransformStateIsItsOwn48ByteImage)
{
    FixedTransform* t = Make<FixedTransform>();
    t->SetPosition(V(1, -2, 3));
    t->MoveTo(V(4, 5, -6));
    // Sets the fields directly, with a different value in each part, padding and reserved bytes
    // included, so that a part left out of the image would show.
    t->state.scale = V(7, 8, 9);
    t->state.facingRight = 0;
    t->state.padding[1] = 0xAB;
    for (int i = 0; i < 8; ++i)
        t->state.reserved[i] = static_cast<uint8_t>(0xF0 + i);
    MemoryStream stream(64);
    GameBinaryWriter w(stream);
    t->WriteState(w);
    EXPECT_EQ(stream.Position(), 48u);
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), &t->state, 48), 0);
    int32_t raw;
    // Byte 12 starts the second vector, the current position; its x is the 4 given to MoveTo.
    std::memcpy(&raw, stream.GetBuffer() + 12, 4);
    EXPECT_EQ(raw, 4);
    FixedTransform* u = Make<FixedTransform>();
    // Writing left the stream at its end, so it must go back before reading.
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    u->ReadState(r);
    EXPECT_EQ(std::memcmp(&u->state, &t->state, 48), 0);

    // One byte short of the image. The read must throw before it changes anything, so no half-read
    // state is left.
    MemoryStream shortStream(47);
    GameBinaryReader rs(shortStream);
    FixedTransformState before = u->state;
    EXPECT_THROW(u->ReadState(rs), IndexOutOfRangeError);
    EXPECT_EQ(std::memcmp(&u->state, &before, 48), 0);
}

TEST_F(SceneTest, AnchorsImportOnceAndCacheTheirWorldPosition)
{
    FixedAnchor* parent = Make<FixedAnchor>(false);
    FixedAnchor* child = Make<FixedAnchor>(false);
    parent->authoredPosition.x = 100;
    parent->authoredScale = FixedVector3Field(FixedVector3::FromRaw(100, 100, 100));
    child->authoredPosition.z = 50;
    child->parent = parent;
    EXPECT_EQ(child->GetScale().x.raw, 100); // before the import
    // The first request for a world position imports the authored values of the child and its
    // parent, then adds them: (100, 0, 0) + (0, 0, 50).
    ExpectRaw(child->GetWorldPosition(), 100, 0, 50);
    EXPECT_TRUE(parent->IsImported());
    EXPECT_EQ(child->GetScale().x.raw, 0); // authored scale left unset
    parent->SetLocalPosition(V(300, 0, 0));
    // The child's world position is cached, so the parent's move does not show until Refresh.
    ExpectRaw(child->GetWorldPosition(), 100, 0, 50);
    child->Refresh();
    ExpectRaw(child->GetWorldPosition(), 300, 0, 50);

    int warnings = game_test::CountLog(2);
    // Refused while the parent is alive, with a warning for each call and not just the first.
    child->SetWorldPosition(V(9, 9, 9));
    child->SetWorldPosition(V(9, 9, 9));
    EXPECT_EQ(game_test::CountLog(2), warnings + 2);
    ExpectRaw(child->GetLocalPosition(), 0, 0, 50);
    ExpectRaw(child->GetWorldPosition(), 300, 0, 50);

    parent->m_NativePtr = nullptr; // destroyed
    // A destroyed parent counts as none, so the position can now be set directly.
    child->SetWorldPosition(V(9, 9, 9));
    ExpectRaw(child->GetWorldPosition(), 9, 9, 9);
}

namespace
{
// The least a slot block needs: an object with a fixed id and no state of its own.
class Item : public ISimObject
{
public:
    explicit Item(int16_t i) : id(i) {}
    int16_t get_SimId() const override { return id; }
    void WriteState(GameBinaryWriter&) override {}
    void ReadState(GameBinaryReader&) override {}
    int16_t id;
};
} // namespace

TEST_F(SceneTest, SlotBlocksMirrorIdsInTheFrameStateBuffer)
{
    ObjectSlotBlock block;
    block.Allocate(3); // idle: refused
    EXPECT_EQ(block.capacity, 0);
    SimObjectTable::MarkPrepared();
    block.Allocate(3);
    ASSERT_EQ(block.capacity, 3);
    // The block's ids start at entry 10 of the frame state buffer, so its three slots use 10 to
    // 12.
    block.Bind(10);
    Item a(4), b(5), c(6);
    // Reads the buffer anew at each call, so the ids can be compared with the slots after every
    // change.
    auto ids = [&] { return std::vector<int16_t>{block.EntryAt(0), block.EntryAt(1), block.EntryAt(2)}; };
    block.Add(&a);
    block.Add(&b);
    block.Add(&c);
    // Remove fills the gap with the last object: a, b, c becomes c, b. Order is not kept, and the
    // freed entry's id becomes -1.
    EXPECT_TRUE(block.Remove(&a));
    EXPECT_EQ(block.slots, (std::vector<ISimObject*>{&c, &b, nullptr}));
    EXPECT_EQ(ids(), (std::vector<int16_t>{6, 5, -1}));
    EXPECT_FALSE(block.Remove(&a));
    EXPECT_EQ(block.GetUsed(), 2);

    block.Clear();
    block.Add(&a);
    block.Add(&b);
    block.Add(&c);
    block.Add(&a); // full: nothing
    // RemoveAt instead moves the later objects down, so a, b, c becomes b, c and the order is
    // kept.
    block.RemoveAt(0);
    EXPECT_EQ(block.slots, (std::vector<ISimObject*>{&b, &c, nullptr}));
    EXPECT_EQ(ids(), (std::vector<int16_t>{5, 6, -1}));
    EXPECT_EQ(block.GetUsed(), 2);
    EXPECT_TRUE(block.Contains(&c));
    EXPECT_THROW(block.Set(0, nullptr), ArgumentError);

    Text text;
    block.Describe(text, 1);
    EXPECT_EQ(text, u"  ObjectSlotBlock start 10 used 2 capacity 3: 5 6 -1\n");

    // Resolve from ids (7, -1, 9) of a running table.
    static std::vector<std::unique_ptr<TrackedObject>> s_Objects;
    SimObjectTable::Hook make = [](void*)
    {
        // In a fresh table these get ids 1 to 9, so 7 and 9 both exist when the block looks them
        // up.
        for (int i = 0; i < 9; ++i)
            s_Objects.push_back(std::make_unique<TrackedObject>());
    };
    SimObjectTable::AddHook(SimHookStage::StartServices, make);
    SimObjectTable::Init();
    SimObjectTable::RemoveHook(SimHookStage::StartServices, make);
    FrameStateBlock::Buffer()[10] = 7;
    FrameStateBlock::Buffer()[11] = -1;
    FrameStateBlock::Buffer()[12] = 9;
    block.Resolve();
    // The empty middle slot stays where it is, so the used count is not the index of the first
    // free slot here.
    EXPECT_EQ(block.GetUsed(), 2);
    EXPECT_EQ(block.Get(1), nullptr);
    EXPECT_EQ(block.Get(0), SimObjectTable::Get(7));
    int32_t before = FrameStateBlock::MismatchB();
    // The buffer still holds id 9 for this slot, so exactly one slot disagrees.
    block.slots[2] = nullptr;
    block.CountMismatches();
    EXPECT_EQ(FrameStateBlock::MismatchB(), before + 1);
    // The table goes first, while the objects it points to still exist. The static vector would
    // otherwise keep them past the end of the test.
    SimObjectTable::Teardown();
    s_Objects.clear();
}

TEST(IndexAllocatorTest, HandsOutTheLowestFreeIndex)
{
    IndexAllocator alloc(3);
    EXPECT_EQ(alloc.Acquire(), 0);
    EXPECT_EQ(alloc.Acquire(), 1);
    EXPECT_EQ(alloc.Acquire(), 2);
    // All three indexes are taken, so the answer is -1 rather than an error.
    EXPECT_EQ(alloc.Acquire(), -1);
    EXPECT_EQ(alloc.CountUsed(), 3);
    // Frees the middle index; the next Acquire returns 1, the lowest free one.
    alloc.Release(1);
    EXPECT_EQ(alloc.Acquire(), 1);
    alloc.Reset();
    EXPECT_EQ(alloc.CountUsed(), 0);
    // Claims an index without Acquire, which then skips it and returns 1.
    alloc.MarkUsed(0);
    EXPECT_EQ(alloc.Acquire(), 1);
    EXPECT_THROW(IndexAllocator(0), ArgumentError);
}
