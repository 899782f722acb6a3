// Bodies, the world, box bodies, query colliders and the oriented box on the
// script runtime, behind fake engine calls: enabled flags (a change calls
// the body's enable or disable callback, as the engine does), game objects,
// transforms and the FixedAnchor lookup.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <type_traits>
#include <string>
#include <vector>

#include "engine-api/Behaviour.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/CollisionWorld.h"
#include "game/simulation/collision/OrientedBoxCollisionBody.h"
#include "game/simulation/collision/QueryColliders.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using ZazavEngine::Vector3;

// A sphere kind for the pair tests (the real one belongs to the effects).
class TestSphereBody : public CollisionBody
{
public:
    TestSphereBody() { kind = CollisionBodyKind::Sphere; }
    FixedSphere GetSphere() const override { return sphere; }
    FixedSphere sphere{};
};

// Registered with CollisionBody as its parent, since Make creates the sphere through script::New
// like the real bodies.
void RegisterTestClasses(script::ImageBuilder& image)
{
    image.Class<TestSphereBody>("", "TestSphereBody").Parent<CollisionBody>();
}

// Only its address matters: Make stores it as m_NativePtr so that the object counts as alive. A
// body whose m_NativePtr is null reports IsAlive() as false.
int g_Alive = 0;
// The fakes below answer from these maps, keyed by object address. Lookups through operator[]
// insert a default for an unknown key, so such an object reads as disabled, unnamed, on layer 0 or
// without a transform.
std::map<script::Object*, bool> g_Enabled;
std::map<script::Object*, ZazavEngine::GameObject*> g_Objects;
std::map<script::Object*, ZazavEngine::Transform*> g_Transforms;
std::map<script::Object*, FixedAnchor*> g_Anchors;
std::map<script::Object*, std::string> g_Names;
std::map<ZazavEngine::Transform*, Vector3> g_Positions, g_Scales;
std::map<ZazavEngine::Transform*, ZazavEngine::Quaternion> g_Rotations;
std::map<ZazavEngine::GameObject*, int32_t> g_Layers;
// Counts position and scale reads, not rotation reads. Tests compare it with 0 to show that a step
// or a refresh works on fixed-point state alone.
int g_TransformReads = 0;

int32_t FakeGetEnabled(ZazavEngine::Behaviour* b)
{
    return g_Enabled[b] ? 1 : 0;
}
// The flag is stored before the callback runs, so code inside OnEnable or OnDisable already reads
// the new value. Setting the value it already has returns early and calls nothing, which several
// tests rely on when a callback sets the same flag twice.
void FakeSetEnabled(ZazavEngine::Behaviour* b, int32_t value)
{
    bool v = value != 0;
    if (g_Enabled[b] == v) return;
    g_Enabled[b] = v;
    if (auto* body = dynamic_cast<CollisionBody*>(static_cast<script::Object*>(b)))
        v ? body->OnEnable() : body->OnDisable();
}
ZazavEngine::GameObject* FakeGetGameObject(ZazavEngine::Component* c)
{
    return g_Objects[c];
}
ZazavEngine::Transform* FakeGetTransform(ZazavEngine::Component* c)
{
    return g_Transforms[c];
}
void FakeGetPosition(ZazavEngine::Transform* t, Vector3* v)
{
    ++g_TransformReads;
    *v = g_Positions[t];
}
void FakeGetScale(ZazavEngine::Transform* t, Vector3* v)
{
    ++g_TransformReads;
    auto it = g_Scales.find(t);
    *v = it != g_Scales.end() ? it->second : Vector3{1, 1, 1};
}
void FakeGetRotation(ZazavEngine::Transform* t, ZazavEngine::Quaternion* q)
{
    auto it = g_Rotations.find(t);
    *q = it != g_Rotations.end() ? it->second : ZazavEngine::Quaternion{0, 0, 0, 1};
}
// The engine call returns its result through memory: the pointer passed in lies one slot past the
// place for the component, hence the index -1. The requested type is ignored, so whatever is asked
// for, the answer is the object's anchor or null.
script::Object* FakeFastPath(ZazavEngine::Component* c, script::Object*, void* oneFurther)
{
    auto it = g_Anchors.find(c);
    FixedAnchor* a = it != g_Anchors.end() ? it->second : nullptr;
    reinterpret_cast<void**>(oneFurther)[-1] = a;
    return a;
}
script::String* FakeGetName(ZazavEngine::Object* o)
{
    return script::StringNew(g_Names[o].c_str());
}
int32_t FakeGetLayer(ZazavEngine::GameObject* go)
{
    return g_Layers[go];
}

// Components are raw fixed-point values with 100 to the unit: V(100, 0, 0) is 1.0 along x, and a
// box with size 2.0f reaches from -100 to 100.
FixedVector3 V(int32_t x, int32_t y, int32_t z)
{
    return FixedVector3::FromRaw(x, y, z);
}

// Each test starts with an empty world, an empty slot table and open registration. Make builds a
// component with its game object and transform, Box adds an anchor and a shape, Record turns
// contact callbacks into text, and Log hands that text out and empties it.
class CollisionTest : public game_test::GameTestWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterTestClasses); }
    void SetUp() override
    {
        GameTestWorld::SetUp();
        script::AddInternalCall("ZazavEngine.Behaviour::get_enabled()", &FakeGetEnabled);
        script::AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &FakeSetEnabled);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject()", &FakeGetGameObject);
        script::AddInternalCall("ZazavEngine.Component::get_transform()", &FakeGetTransform);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_position(ZazavEngine.Vector3&)", &FakeGetPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_lossyScale(ZazavEngine.Vector3&)", &FakeGetScale);
        // Local and lossy scale share one fake, so a test cannot tell them apart, and both raise
        // g_TransformReads.
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localScale(ZazavEngine.Vector3&)", &FakeGetScale);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_rotation(ZazavEngine.Quaternion&)",
                                &FakeGetRotation);
        script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", &FakeFastPath);
        script::AddInternalCall("ZazavEngine.Object::get_name()", &FakeGetName);
        script::AddInternalCall("ZazavEngine.GameObject::get_layer()", &FakeGetLayer);
        // An entry left by an earlier test could match a new object allocated at the same address,
        // so the maps are emptied before anything is made.
        for (auto* m : {&g_Enabled}) m->clear();
        g_Objects.clear(), g_Transforms.clear(), g_Anchors.clear(), g_Names.clear();
        g_Positions.clear(), g_Scales.clear(), g_Rotations.clear(), g_Layers.clear();
        g_TransformReads = 0;
        // Worlds, slots and queues are static and outlive a fixture. They are emptied here as well
        // as in TearDown, so a test does not depend on how the one before it ended.
        SimObjectTable::Teardown();
        CollisionWorld::Reset();
        CollisionWorld::PendingAdds.clear();
        CollisionWorld::PendingRemovals.clear();
        CollisionBody::ResetSlots();
        QueryColliderRegistry::List().clear();
        GameTime::GetSimTime().SetPaused(false);
        // Bodies enabled while registration is closed stay out of the world for good, so it has to
        // be open before the first Make.
        CollisionWorld::SetRegistrationOpen(true);
        world = CollisionWorld::GetInstance();
        // This is the message log of the test world, not the fixture's Log(). Clearing it last
        // drops whatever set-up wrote, so CountLog sees the test's own messages.
        game_test::Log().clear();
    }
    void TearDown() override
    {
        CollisionWorld::Reset();
        CollisionWorld::SetRegistrationOpen(false);
        CollisionBody::ResetSlots();
        QueryColliderRegistry::List().clear();
        SimObjectTable::Teardown();
        // The roots go only after the world, the slots, the registry and the object table have
        // been emptied, so none of those lists is left pointing at released objects.
        roots.clear();
        GameTestWorld::TearDown();
    }
    // Makes a component and plays the engine's part for it. Start is left to the caller, because
    // settings and anchors are filled in between. A component that is no CollisionBody gets
    // neither Awake nor OnEnable from here.
    template <class T> T* Make(const char* name, bool enabled = true)
    {
        T* c = script::New<T>();
        c->m_NativePtr = &g_Alive;
        // A local pointer does not keep a script object alive, so the component, its game object
        // and its transform are each rooted for the length of the test.
        roots.emplace_back(c);
        auto* go = script::New<ZazavEngine::GameObject>();
        go->m_NativePtr = &g_Alive;
        roots.emplace_back(go);
        auto* t = script::New<ZazavEngine::Transform>();
        t->m_NativePtr = &g_Alive;
        roots.emplace_back(t);
        g_Objects[c] = go;
        g_Transforms[c] = t;
        g_Names[c] = std::string(name);
        // The name is kept under the component for Record and under the game object for the
        // callbacks, which receive the partner as a GameObject.
        g_Names[go] = std::string(name);
        names[go] = std::string(name);
        // The engine: wake-up, enable (when enabled), start.
        g_Enabled[c] = enabled;
        if constexpr (std::is_base_of_v<CollisionBody, T>)
        {
            // Awake runs for a disabled body too, while OnEnable waits for the flag. The flag was
            // written straight into the map, so no callback could run ahead of Awake.
            c->Awake();
            if (enabled) c->OnEnable();
        }
        return c;
    }
    // A box of the given bounds (raw min and size) with an anchor.
    BoxCollisionBody* Box(const char* name, FixedVector3 centre, FixedVector3 size, uint8_t layer, int32_t side,
                          bool enabled = true)
    {
        auto* b = Make<BoxCollisionBody>(name, enabled);
        FixedAnchor* a = script::New<FixedAnchor>();
        a->m_NativePtr = &g_Alive;
        a->imported = true;
        a->worldPosition = centre;
        roots.emplace_back(a);
        // The anchor has to be in the map before Start below. MoveAnchor later writes to this same
        // object.
        g_Anchors[b] = a;
        // The same size is given twice, as floats and as raw values: a raw 100 becomes 1.0f here
        // and stays 100 in the settings.
        b->editorSize = Vector3{Fixed::ToFloat(size.x), Fixed::ToFloat(size.y), Fixed::ToFloat(size.z)};
        b->settings.size.Set(size);
        b->Start();
        // Make has already enabled the body, so it registers with layer 0 and NoSide and gets its
        // real layer and side only now. That is early enough, as no step runs in between.
        b->SetLayer(layer);
        b->SetSide(side);
        Record(b);
        return b;
    }
    // Writes one token per callback, receiver first: "A+B" means A was told that B entered, "A=B"
    // that B stayed, "A-B" that B left. The receiver's name is copied now, the partner's is looked
    // up when the callback fires.
    void Record(CollisionBody* b)
    {
        std::string self = g_Names[b];
        b->onEnter.Add([this, self](ZazavEngine::GameObject* o) { log.push_back(self + "+" + names[o]); });
        b->onStay.Add([this, self](ZazavEngine::GameObject* o) { log.push_back(self + "=" + names[o]); });
        b->onExit.Add([this, self](ZazavEngine::GameObject* o) { log.push_back(self + "-" + names[o]); });
    }
    // Works for bodies made by Box only, since a body without an anchor has a null entry here. The
    // body notices the move at the next step.
    void MoveAnchor(CollisionBody* b, FixedVector3 p) { g_Anchors[b]->worldPosition = p; }
    // Joins the tokens in the order they fired and empties the list, so each call covers the time
    // since the last one. Calling it without using the result discards events a test does not care
    // about.
    std::string Log()
    {
        std::string s;
        for (auto& e : log) s += (s.empty() ? "" : " ") + e;
        log.clear();
        return s;
    }

    // CollisionWorld::Reset leaves this pointer stale, so a test that resets the world must fetch
    // the instance again.
    CollisionWorld* world = nullptr;
    std::vector<std::string> log;
    std::map<ZazavEngine::GameObject*, std::string> names;
    std::vector<script::Rooted<script::Object>> roots;
};

// ---- bodies

TEST_F(CollisionTest, ANewBodyHasNoSideAndTouchesNothing)
{
    auto* a = Make<BoxCollisionBody>("A");
    EXPECT_EQ(a->GetSide(), CollisionBody::NoSide);
    EXPECT_EQ(a->GetSideFilter(), OtherSides);
    EXPECT_EQ(a->GetLayer(), 0);
    EXPECT_EQ(a->GetSlot(), 0);
    // The first body takes slot 0, and its missing side is mirrored in the slot table as 99.
    EXPECT_EQ(CollisionBody::SlotSides[0], 99);
    auto* b = Make<BoxCollisionBody>("B");
    // With B on side 1 and A on no side the side filters would let them touch, so the layers alone
    // decide the answer below.
    b->SetSide(1);
    EXPECT_FALSE(world->CanCollide(a, b)); // layer 0 collides with nothing
}

// Either filter accepting the pair is enough: AnySide against OtherSides touches on equal sides
// although the second filter alone would refuse. Never on one body vetoes the pair even when the
// other says AnySide.
TEST_F(CollisionTest, SideFiltersDecideWhoTouches)
{
    struct Case
    {
        int32_t filterA, filterB, sideA, sideB;
        bool touch;
    };
    // The last row shows that a value outside the known filters does not block the pair: 7 adds
    // nothing, and 2, which is OtherSides, accepts sides 0 and 1.
    const Case cases[] = {
        {SameSide, SameSide, 0, 1, false}, {SameSide, SameSide, 1, 1, true}, {AnySide, OtherSides, 0, 0, true},
        {OtherSides, AnySide, 1, 1, true}, {AnySide, SameSide, 0, 1, true}, {OtherSides, OtherSides, 0, 1, true},
        {OtherSides, OtherSides, 1, 1, false}, {Never, AnySide, 0, 1, false}, {7, 2, 0, 1, true},
    };
    // Layers 2 and 3 are set to collide with each other, so the result depends on the filters and
    // sides alone.
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 2, 0);
    auto* b = Box("B", V(0, 0, 0), V(100, 100, 100), 3, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.filterA << "/" << c.filterB << " sides " << c.sideA << "/" << c.sideB);
        a->SetSideFilter(c.filterA), b->SetSideFilter(c.filterB);
        a->SetSide(c.sideA), b->SetSide(c.sideB);
        EXPECT_EQ(world->CanCollide(a, b), c.touch);
        // Asked in both orders, because the answer must not depend on which body comes first in
        // the world's list.
        EXPECT_EQ(world->CanCollide(b, a), c.touch);
    }
}

TEST_F(CollisionTest, DisablingOutsideAStepEndsContactsPartnerFirst)
{
    // A spans x from -50 to 50, B from 0 to 100 and C from -100 to 0. B and C share the face at x
    // = 0 but are both on layer 2, so only A has contacts.
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 3, 0);
    Box("B", V(50, 0, 0), V(100, 100, 100), 2, 1);
    Box("C", V(-50, 0, 0), V(100, 100, 100), 2, 1);
    world->Step();
    EXPECT_EQ(Log(), "A+B B+A A+C C+A");
    // No step is running, so the contacts end inside this call. For each pair the partner hears of
    // it before the body being disabled, the reverse of the order in which A heard the enters.
    a->set_enabled(false);
    EXPECT_EQ(Log(), "B-A A-B C-A A-C");
    EXPECT_TRUE(a->GetContacts().empty());
    EXPECT_TRUE(CollisionWorld::Bodies.size() == 2);
    // The slot itself is kept while the body is off. Only its flag changes, which is what lets a
    // snapshot turn the body on again.
    EXPECT_FALSE(CollisionBody::SlotEnabled[a->GetSlot()]);
}

TEST_F(CollisionTest, DisablingInsideACallbackEndsContactsAtTheEndOfTheStep)
{
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 3, 0);
    auto* b = Box("B", V(50, 0, 0), V(100, 100, 100), 2, 1);
    Box("C", V(-50, 0, 0), V(100, 100, 100), 2, 1);
    bool once = true;
    // Box has already attached the recording listener, so "A+B" is written before this one
    // disables A in the middle of the pair pass.
    a->onEnter.Add([&](ZazavEngine::GameObject*) {
        if (once) once = false, a->set_enabled(false);
    });
    world->Step();
    // A stays in the list through the pair pass and still meets C there.
    EXPECT_EQ(Log(), "A+B B+A B-A A-B");
    EXPECT_TRUE(b->GetContacts().empty());
    EXPECT_EQ(CollisionWorld::Bodies.size(), 2u);
    // The removal queued by the callback is carried out before Step returns, so nothing is left
    // for the next tick.
    EXPECT_TRUE(CollisionWorld::PendingRemovals.empty());
}

TEST_F(CollisionTest, ReadSlotsTogglesEnabledWithoutCallbacks)
{
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 3, 0);
    auto* b = Box("B", V(50, 0, 0), V(100, 100, 100), 2, 1);
    world->Step();
    Log();
    // The snapshot is taken with B off and on side 5. B is then switched on and moved to side 1,
    // so the read has to overwrite both values and drop the contact that started again.
    b->set_enabled(false);
    b->SetSide(5);
    MemoryStream stream(4096);
    {
        GameBinaryWriter w(stream);
        CollisionBody::WriteSlots(w);
    }
    size_t end = stream.Position();
    b->set_enabled(true);
    b->SetSide(1);
    world->Step();
    // Discards the exits from switching B off and the enters of the new contact, so that anything
    // in the log after the read would come from the read itself.
    Log();
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    CollisionBody::ReadSlots(r);
    EXPECT_EQ(Log(), "");
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_EQ(b->GetSide(), 5);
    EXPECT_EQ(CollisionWorld::Bodies.size(), 2u); // not unregistered
    // The contacts are the snapshot's: none while B was off.
    EXPECT_FALSE(a->IsTouching(b));
    // The reader must use up exactly what the writer produced: 48 bytes of flags, 4 * 48 = 192 of
    // sides, 60 of state for A and one contact count for each of the two bodies, 302 in all. A
    // disabled body adds no state, so the flags have to be read first.
    EXPECT_EQ(stream.Position(), end);
    // The flags, the sides, A's state only and a contact count per slot.
    EXPECT_EQ(end, 48u + 4u * 48u + 60u + 2u);
}

TEST_F(CollisionTest, ClearContactsIsSilent)
{
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 3, 0);
    auto* b = Box("B", V(50, 0, 0), V(100, 100, 100), 2, 1);
    world->Step();
    Log();
    // Empties A's own list only. B keeps A in its list, so after this call the two sides disagree.
    a->ClearContacts();
    EXPECT_EQ(Log(), "");
    EXPECT_TRUE(a->GetContacts().empty());
    EXPECT_TRUE(b->IsTouching(a));
}

// ---- world

TEST_F(CollisionTest, InitialLayerMasks)
{
    // Bit j of entry i means that layers i and j collide. The table is symmetric: layer 2 is 0xC8,
    // bits 3, 6 and 7, and layers 3, 6 and 7 each have bit 2. No layer holds its own bit, and
    // layer 0 holds none.
    const int32_t masks[8] = {0x00, 0x08, 0xC8, 0x36, 0x48, 0x48, 0x34, 0x04};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(world->GetLayerMask(i), masks[i]) << i;
    EXPECT_THROW(world->SetLayerCollision(8, 1, true), IndexOutOfRangeError);
    // Row 1 gets bit 8 first and then row 8 fails the range check, so the call throws with half of
    // its work done. The mask of layer 1 is 0x108 afterwards.
    EXPECT_THROW(world->SetLayerCollision(1, 8, true), IndexOutOfRangeError);
    EXPECT_EQ(world->GetLayerMask(1), 0x08 | 0x100); // the first row was updated before the check
    // A body accepts layer 8 although the mask table has only eight rows. The error appears when a
    // pair with that body is looked up.
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 8, 0);
    auto* b = Box("B", V(0, 0, 0), V(100, 100, 100), 3, 1);
    EXPECT_THROW(world->CanCollide(a, b), IndexOutOfRangeError);
}

TEST_F(CollisionTest, EnterStayExit)
{
    Box("A", V(0, 0, 0), V(100, 100, 100), 2, 0);
    // A ends at x = 50 and B begins there, so bounds that merely meet count as a contact.
    auto* b = Box("B", V(100, 0, 0), V(100, 100, 100), 3, 1); // sharing a face
    world->Step();
    EXPECT_EQ(Log(), "A+B B+A");
    world->Step();
    world->Step();
    EXPECT_EQ(Log(), "A=B B=A A=B B=A");
    // One raw unit is enough to part them: B now begins at 51, and A still ends at 50.
    MoveAnchor(b, V(101, 0, 0));
    world->Step();
    EXPECT_EQ(Log(), "A-B B-A");
    EXPECT_EQ(g_TransformReads, 0); // anchored bodies read no engine float per tick
    // An exit is reported once. A pair that stays apart gives no further events.
    world->Step();
    EXPECT_EQ(Log(), "");
}

TEST_F(CollisionTest, SameLayerAndOrientedBoxesNeverTouch)
{
    // The sides differ and the boxes coincide, so the shared layer 3 is the only thing that keeps
    // them apart.
    Box("A", V(0, 0, 0), V(100, 100, 100), 3, 0);
    Box("B", V(0, 0, 0), V(100, 100, 100), 3, 1);
    world->Step();
    EXPECT_EQ(Log(), "");
    // Empties the world of A and B, so the next part has only the bodies made below.
    CollisionWorld::Reset();
    world = CollisionWorld::GetInstance();
    auto* s = Make<TestSphereBody>("S");
    // The sphere and both oriented boxes lie at the origin. Layers and sides admit the pairs S
    // with O and O with O2, so the silence below comes from the kinds of shape, not from the
    // filters.
    s->sphere = FixedSphere{V(0, 0, 0), Fixed::One};
    s->SetLayer(2), s->SetSide(0);
    Record(s);
    auto* o = Make<OrientedBoxCollisionBody>("O");
    o->SetLayer(3), o->SetSide(1);
    Record(o);
    auto* o2 = Make<OrientedBoxCollisionBody>("O2");
    o2->SetLayer(2), o2->SetSide(0);
    Record(o2);
    world->Step();
    EXPECT_EQ(Log(), "");
    // A sphere meets a box.
    Box("C", V(50, 0, 0), V(100, 100, 100), 3, 1);
    // C is a plain box from x = 0 to 100 and the sphere reaches 100 from the origin, so they
    // overlap. C also overlaps O2, whose layer and side would allow a contact, yet no token names
    // it.
    world->Step();
    EXPECT_EQ(Log(), "S+C C+S");
}

TEST_F(CollisionTest, ABodyRegisteredDuringThePairPassJoinsAtTheNextStep)
{
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 2, 0);
    Box("B", V(50, 0, 0), V(100, 100, 100), 3, 1);
    // Made disabled, so it is missing from the world until the callback enables it. It shares
    // layer 3 with B, so A is the only body it can meet.
    auto* c = Box("C", V(0, 0, 0), V(100, 100, 100), 3, 2, false);
    // This runs again when A meets C in the second step, but by then C is enabled and the call
    // changes nothing.
    a->onEnter.Add([&](ZazavEngine::GameObject*) { c->set_enabled(true); });
    world->Step();
    EXPECT_EQ(Log(), "A+B B+A");
    EXPECT_EQ(CollisionWorld::Bodies.size(), 2u);
    // Enabling during the pair pass queues the body, so the list being walked does not grow under
    // the loop.
    ASSERT_EQ(CollisionWorld::PendingAdds.size(), 1u);
    // The queue is emptied before the pairs are tested, so C's enter comes in this same step. C
    // joins at the end of the list, so its events follow those of A and B.
    world->Step();
    EXPECT_EQ(Log(), "A=B B=A A+C C+A");
}

TEST_F(CollisionTest, APausedStepChangesNothing)
{
    Box("A", V(0, 0, 0), V(100, 100, 100), 2, 0);
    Box("B", V(50, 0, 0), V(100, 100, 100), 3, 1);
    // Raising the flag by hand makes the enable inside Box take the queued path without a real
    // step. It must be lowered again before Step is called.
    CollisionWorld::IsStepping = true; // queue a registration
    auto* c = Box("C", V(0, 0, 0), V(100, 100, 100), 3, 2);
    CollisionWorld::IsStepping = false;
    GameTime::GetSimTime().SetPaused(true);
    world->Step();
    EXPECT_EQ(Log(), "");
    // A paused step returns without touching the queue, so C is still waiting and no contact has
    // started.
    EXPECT_EQ(CollisionWorld::PendingAdds.size(), 1u);
    GameTime::GetSimTime().SetPaused(false);
    world->Step();
    EXPECT_EQ(Log(), "A+B B+A A+C C+A");
    EXPECT_EQ(CollisionWorld::Bodies.back(), c);
}

TEST_F(CollisionTest, RegistrationWhileClosedLeavesTheBodyOut)
{
    CollisionWorld::SetRegistrationOpen(false);
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 2, 0);
    EXPECT_TRUE(CollisionWorld::Bodies.empty());
    // Opening registration does not go back for bodies enabled while it was closed: after B is
    // made the list holds one body, and A stays out although it is enabled.
    CollisionWorld::SetRegistrationOpen(true);
    auto* b = Box("B", V(0, 0, 0), V(100, 100, 100), 3, 1);
    EXPECT_EQ(CollisionWorld::Bodies.size(), 1u);
    CollisionWorld::SetRegistrationOpen(false);
    b->set_enabled(false);
    EXPECT_TRUE(CollisionWorld::Bodies.empty()); // unregistering is not gated
    (void)a;
}

// Bodies made while the object table registers (its start-up hook).
struct TableBodies
{
    static inline CollisionTest* fixture = nullptr;
    static inline int count = 0;
    static inline std::vector<BoxCollisionBody*> made;
};

class CollisionSnapshotTest : public CollisionTest
{
protected:
    // Makes bodies that have ids in the object table. They are created inside the table's start-up
    // hook, which Init runs, and the hook is removed afterwards so that a later Init does not make
    // them again. The bodies end up in TableBodies::made in creation order.
    void MakeTracked(int count)
    {
        TableBodies::count = count;
        TableBodies::made.clear();
        TableBodies::fixture = this;
        made = this;
        SimObjectTable::Hook hook = [](void*) {
            for (int i = 0; i < TableBodies::count; ++i)
            {
                std::string name = std::string("B").append(std::to_string(i));
                TableBodies::made.push_back(
                    static_cast<CollisionSnapshotTest*>(TableBodies::fixture)->Tracked(name.c_str(), i));
            }
        };
        SimObjectTable::AddHook(SimHookStage::StartServices, hook);
        SimObjectTable::Init();
        SimObjectTable::RemoveHook(SimHookStage::StartServices, hook);
    }
    // Bodies sit 10 raw units apart and are 100 wide, so many overlap. Even ones are on layer 2
    // and side 0, odd ones on layer 3 and side 1, so only pairs of one even and one odd body can
    // touch.
    BoxCollisionBody* Tracked(const char* name, int i)
    {
        return Box(name, V(i * 10, 0, 0), V(100, 100, 100), i % 2 == 0 ? 2 : 3, i % 2);
    }
    CollisionTest* made = nullptr;
};

TEST_F(CollisionSnapshotTest, FortyEightBodiesRoundTrip)
{
    // 48 fills the slot table, so the round trip is tried at full capacity.
    MakeTracked(48);
    ASSERT_EQ(CollisionWorld::Bodies.size(), 48u);
    for (auto* b : TableBodies::made) ASSERT_NE(b->GetTrackId(), -1);
    world->Step();
    MemoryStream stream(8192);
    {
        GameBinaryWriter w(stream);
        CollisionWorld::WriteState(w);
        CollisionBody::WriteSlots(w);
    }
    size_t end = stream.Position();
    std::vector<CollisionBody*> before = CollisionWorld::Bodies;
    FixedBounds b7 = TableBodies::made[7]->GetBounds();
    // Wrecks the live state in three ways: the order is reversed, the last entry is dropped and
    // one body's bounds are wiped. The read has to bring back the same bodies in the same order.
    std::reverse(CollisionWorld::Bodies.begin(), CollisionWorld::Bodies.end());
    CollisionWorld::Bodies.pop_back();
    TableBodies::made[7]->state = BoxBodyState{};
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    // The parts are read in the order they were written, world lists first and then slots, because
    // the stream carries no marks to find them by.
    CollisionWorld::ReadState(r);
    CollisionBody::ReadSlots(r);
    EXPECT_EQ(CollisionWorld::Bodies, before);
    EXPECT_EQ(TableBodies::made[7]->GetBounds().max, b7.max);
    EXPECT_EQ(stream.Position(), end);
}

// A snapshot that names a body this battle does not have is corrupt: the
// read is refused with one error and the world keeps its lists and working
// arrays as they were; a sound one restores every body in its order.
TEST_F(CollisionSnapshotTest, ACorruptSnapshotIsRefusedWithTheWorldKeptAndASoundOneRestoresEveryBody)
{
    MakeTracked(4);
    const std::vector<BoxCollisionBody*>& made = TableBodies::made;
    ASSERT_EQ(CollisionWorld::Bodies.size(), 4u);
    // The second corruption below relies on id 0 naming an object that exists but is no body.
    ASSERT_EQ(dynamic_cast<CollisionBody*>(SimObjectTable::Get(0)), nullptr) << "id 0 is the table's root";
    MemoryStream written(4096);
    {
        GameBinaryWriter w(written);
        CollisionWorld::WriteState(w);
    }
    const size_t end = written.Position();
    // counts at 0, 4, 8; the ids from 12; the queues' references after them.
    constexpr size_t kIds = 12;
    constexpr size_t kQueues = kIds + 4 * CollisionWorld::SnapshotIdCapacity;
    // The queues are empty here, so the state ends right after the id area. A snapshot with queued
    // bodies would go on with one 16-bit reference for each.
    ASSERT_EQ(end, kQueues);
    // Overwrites four bytes in place, so each corrupted copy differs from the sound snapshot in
    // one field. Going through memcpy, the offset needs no alignment.
    auto int32At = [](MemoryStream& s, size_t at, int32_t v) { std::memcpy(s.GetBuffer() + at, &v, 4); };
    const struct
    {
        const char* what;
        size_t at;
        int32_t value;
        // Each offset picks one field. With four bodies saved, entry 2 at byte 20 is the third
        // body's id, and entry 4 at byte 28 is the end mark. The counts at bytes 4 and 8 are also
        // tried, one naming a queued body and one negative.
        bool queued; // one registration queued, its reference naming id 170
    } corruptions[] = {
        {"a body saved without an id", kIds + 4 * 2, -1, false},
        {"an id naming an object that is no body", kIds + 4 * 1, 0, false},
        {"an id past the table", kIds + 4 * 1, 500, false},
        {"a list with no end mark", kIds + 4 * 4, made[0]->get_SimId(), false},
        {"a negative count", 8, -3, false},
        {"a queued body naming no body", 4, 1, true},
    };
    for (const auto& c : corruptions)
    {
        // Two bytes more than the snapshot are copied, to make room for the single reference of
        // the queued case.
        MemoryStream stream(std::vector<uint8_t>(written.GetBuffer(), written.GetBuffer() + end + 2));
        int32At(stream, c.at, c.value);
        if (c.queued)
        {
            const int16_t ref = 170;
            std::memcpy(stream.GetBuffer() + kQueues, &ref, 2);
        }
        // The live world differs from the snapshot.
        CollisionWorld::Bodies = {made[3], made[1]};
        CollisionWorld::PendingAdds = {made[0]};
        CollisionWorld::PendingRemovals = {made[2]};
        std::vector<int32_t> counts(std::begin(CollisionWorld::snapshotCounts), std::end(CollisionWorld::snapshotCounts));
        std::vector<int32_t> ids(std::begin(CollisionWorld::snapshotIds), std::end(CollisionWorld::snapshotIds));
        // Puts 77 into the working array and into the expected copy. A read that filled the array
        // before refusing the snapshot would replace the 77 and be caught.
        counts[0] = CollisionWorld::snapshotCounts[0] = 77;
        GameBinaryReader r(stream);
        // A plain try block instead of EXPECT_THROW, because the message has to be checked as well
        // as the type.
        try
        {
            CollisionWorld::ReadState(r);
            ADD_FAILURE() << c.what << ": read";
        }
        catch (const FormatError& e)
        {
            EXPECT_NE(std::string(e.what()).find("CollisionWorld: corrupt snapshot"), std::string::npos) << e.what();
        }
        // All three lists must be as they were set above. Refusing a snapshot after replacing only
        // some of them would leave the world mixed from two states.
        EXPECT_EQ(CollisionWorld::Bodies, (std::vector<CollisionBody*>{made[3], made[1]})) << c.what;
        EXPECT_EQ(CollisionWorld::PendingAdds, std::vector<CollisionBody*>{made[0]}) << c.what;
        EXPECT_EQ(CollisionWorld::PendingRemovals, std::vector<CollisionBody*>{made[2]}) << c.what;
        EXPECT_TRUE(std::equal(counts.begin(), counts.end(), CollisionWorld::snapshotCounts)) << c.what;
        EXPECT_TRUE(std::equal(ids.begin(), ids.end(), CollisionWorld::snapshotIds)) << c.what;
    }

    MemoryStream sound(std::vector<uint8_t>(written.GetBuffer(), written.GetBuffer() + end));
    GameBinaryReader r(sound);
    // The live lists are still the ones set for the last corruption, with one body in each queue.
    // A sound read replaces the body list and empties both queues.
    CollisionWorld::ReadState(r);
    EXPECT_EQ(CollisionWorld::Bodies, (std::vector<CollisionBody*>{made[0], made[1], made[2], made[3]}));
    EXPECT_TRUE(CollisionWorld::PendingAdds.empty());
    EXPECT_TRUE(CollisionWorld::PendingRemovals.empty());
    EXPECT_EQ(sound.Position(), end);

    // A body gone from the table since the save: its id names nothing now.
    made[2]->Unregister();
    CollisionWorld::Bodies = {made[1]};
    sound.SetPosition(0);
    GameBinaryReader again(sound);
    EXPECT_THROW(CollisionWorld::ReadState(again), FormatError);
    EXPECT_EQ(CollisionWorld::Bodies, std::vector<CollisionBody*>{made[1]});
}

// A body is the unit link's body: the link's calls reach the body itself and
// both views of it are the one tracked object of the table.
struct OneBody : IBodyLookup
{
    ICollisionBody* body = nullptr;
    ICollisionBody* FindBody() override { return body; }
};

TEST_F(CollisionSnapshotTest, ABodyIsTheUnitLinksBodyWithOneIdAndOneState)
{
    MakeTracked(3);
    BoxCollisionBody* b = TableBodies::made[1];
    ICollisionBody& viaLink = *b;
    int16_t id = b->get_SimId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(viaLink.get_SimId(), id);
    // TrackedOf gives the pointer under which the table holds the body. Comparing it with the
    // table's entry shows that there is one registration, not one for each interface.
    EXPECT_EQ(SimObjectTable::Get(id), CollisionBody::TrackedOf(b));
    EXPECT_EQ(dynamic_cast<CollisionBody*>(SimObjectTable::Get(id)), b);

    // The state the table writes for the body and the state the link's view
    // writes are the box's own bytes, once.
    MemoryStream fromTable(256), fromLink(256);
    {
        GameBinaryWriter wt(fromTable), wl(fromLink);
        SimObjectTable::Get(id)->WriteState(wt);
        static_cast<ISimObject&>(viaLink).WriteState(wl);
    }
    // Exactly the size of the state: the table's view adds no header, and the two views write
    // identical bytes.
    ASSERT_EQ(fromTable.Position(), sizeof(BoxBodyState));
    ASSERT_EQ(fromLink.Position(), fromTable.Position());
    EXPECT_EQ(std::memcmp(fromTable.GetBuffer(), fromLink.GetBuffer(), fromTable.Position()), 0);

    // The world is the link's world; a link without behaviour gives the
    // body the world's default layer, and its calls reach the body.
    EXPECT_EQ(UnitBehaviourLink::GetCollisionWorld(), static_cast<ICollisionWorld*>(CollisionWorld::GetInstance()));
    OneBody lookup;
    lookup.body = b;
    UnitBehaviourLink link(&lookup);
    link.SetBehaviour(nullptr);
    EXPECT_EQ(b->GetLayer(), CollisionWorld::kDefaultLayer);
    // Through the link the side is called a value. Setting it has to reach both the body and its
    // entry in the slot table, which is what a snapshot stores.
    viaLink.SetValue(4);
    EXPECT_EQ(b->GetSide(), 4);
    EXPECT_EQ(CollisionBody::SlotSides[b->GetSlot()], 4);
    link.DisableBody();
    EXPECT_FALSE(b->IsEnabled());
    // Counted rather than merely searched for, so that the check after EnableBody also catches a
    // body registered twice.
    EXPECT_EQ(std::count(CollisionWorld::Bodies.begin(), CollisionWorld::Bodies.end(), b), 0);
    link.EnableBody();
    EXPECT_TRUE(b->IsEnabled());
    EXPECT_EQ(std::count(CollisionWorld::Bodies.begin(), CollisionWorld::Bodies.end(), b), 1);
    // The layer count itself is the first invalid value, one past the last layer.
    EXPECT_THROW(viaLink.SetLayer(CollisionBody::CollisionLayerCount), IndexOutOfRangeError);

    // Leaving the table through the link frees the body's one id.
    link.ResetBody();
    EXPECT_EQ(SimObjectTable::Get(id), nullptr);
    EXPECT_EQ(b->get_SimId(), -1);
    EXPECT_EQ(b->GetTrackId(), -1);
    // The neighbour's id still finds its own body, so freeing one id does not shift the others.
    EXPECT_EQ(SimObjectTable::Get(TableBodies::made[0]->get_SimId()), CollisionBody::TrackedOf(TableBodies::made[0]));

    b->m_NativePtr = nullptr; // destroyed
    EXPECT_FALSE(viaLink.IsAlive());
}

// A body in a slot is saved once, by the slots' pass after its enabled flag:
// the table's own pass skips it. Written there as well, a body the step
// enabled (a mover's box spawned after the snapshot) would read a state it
// never wrote, and every object after it would read another's bytes.
TEST_F(CollisionSnapshotTest, TheTableLeavesSlotBodiesToTheSlotsPass)
{
    MakeTracked(3);
    BoxCollisionBody* late = TableBodies::made[1];
    ASSERT_GE(late->GetSlot(), 0);
    EXPECT_TRUE(CollisionBody::TrackedOf(late)->get_SkipSnapshot());
    late->set_enabled(false);
    // A sound copy is kept because the state is wiped further down, before the read.
    const BoxBodyState saved = TableBodies::made[2]->state;
    // One stream holds the table's part, then the world lists, then the slots. The end of each
    // part is noted so that a read that takes too much or too little shows up at once.
    MemoryStream stream(8192);
    SimObjectTable::WriteState(stream);
    const size_t end = stream.Position();
    {
        GameBinaryWriter w(stream);
        CollisionWorld::WriteState(w);
        CollisionBody::WriteSlots(w);
    }
    const size_t slotsEnd = stream.Position();
    // Live state and snapshot now disagree about this body. If the table's pass decided by the
    // live flag, it would read 60 bytes that were not written there.
    late->set_enabled(true); // the step after the snapshot spawns it
    TableBodies::made[2]->state = BoxBodyState{};
    // The stream still stands at the end of the slots. The table's read goes back to the start by
    // itself and must stop exactly where its own part ended.
    SimObjectTable::ReadState(stream);
    EXPECT_EQ(stream.Position(), end);
    GameBinaryReader r(stream);
    CollisionWorld::ReadState(r);
    CollisionBody::ReadSlots(r);
    EXPECT_EQ(stream.Position(), slotsEnd);
    EXPECT_FALSE(late->IsEnabled());
    EXPECT_EQ(std::memcmp(&TableBodies::made[2]->state, &saved, sizeof saved), 0);
}

// A re-simulation from a snapshot: the contacts are in the slots, so a tick
// simulated again sees the contact start exactly when the straight run did
// and the hit its start lands is landed once. Both ways across the start:
// a snapshot before it (the contact must be gone again) and one after it
// (the contact must be back, so a later tick does not start it again).
class ContactRollbackTest : public CollisionSnapshotTest
{
protected:
    // The mover comes in on tick 2 and leaves on tick 5; the hurtbox's
    // contact start is its hit. Straight to tick 6 with a snapshot after
    // tick savedAt, then back there and on to tick 6 again.
    void ResimulateFrom(int savedAt)
    {
        MakeTracked(2);
        BoxCollisionBody* hurtbox = TableBodies::made[0];
        BoxCollisionBody* mover = TableBodies::made[1];
        int hits = 0;
        hurtbox->onEnter.Add([&hits](ZazavEngine::GameObject*) { ++hits; });
        // The mover is at the origin on ticks 2, 3 and 4 and 50 units away on the others. The
        // contact therefore starts in the step of tick 2 and ends in that of tick 5.
        auto place = [&](int tick) { MoveAnchor(mover, tick >= 2 && tick < 5 ? V(0, 0, 0) : V(5000, 0, 0)); };
        MemoryStream saved(8192);
        int savedHits = 0;
        for (int tick = 1; tick <= 6; ++tick)
        {
            place(tick);
            world->Step();
            if (tick == savedAt)
            {
                GameBinaryWriter w(saved);
                CollisionWorld::WriteState(w);
                CollisionBody::WriteSlots(w);
                // The hit count is game state outside the snapshot, so it is saved by hand along
                // with it: 0 after tick 1, and 1 after tick 3.
                savedHits = hits;
            }
        }
        const size_t end = saved.Position();
        // The straight run has to land exactly one hit, or the comparison after the second run
        // would prove nothing.
        ASSERT_EQ(hits, 1);
        saved.SetPosition(0);
        GameBinaryReader r(saved);
        CollisionWorld::ReadState(r);
        CollisionBody::ReadSlots(r);
        EXPECT_EQ(saved.Position(), end);
        // Checked before any further step, so the answer can only come from the snapshot: no
        // contact when saved after tick 1, a contact when saved after tick 3.
        EXPECT_EQ(hurtbox->IsTouching(mover), savedAt >= 2 && savedAt < 5);
        hits = savedHits; // the game's state of that tick
        for (int tick = savedAt + 1; tick <= 6; ++tick)
        {
            // Anchor positions are not part of what was saved here, so the mover is placed again
            // for each repeated tick before its step.
            place(tick);
            world->Step();
        }
        EXPECT_EQ(hits, 1);
        EXPECT_FALSE(hurtbox->IsTouching(mover));
    }
};

// A re-simulation from a snapshot: the contacts are in the slots, so the
// ticks simulated again see the contact start when the straight run did and
// its hit lands once, whether the snapshot was taken before the start (the
// contact must be gone again) or after it (the contact must be back, or a
// later tick would start it again).
TEST_F(ContactRollbackTest, ASnapshotBeforeTheContactStartsItOnceAgain)
{
    // The repeated run goes through ticks 2 to 6 with the count back at 0, so the contact must
    // start again and bring it to 1.
    ResimulateFrom(1);
}

TEST_F(ContactRollbackTest, ASnapshotDuringTheContactDoesNotStartItAgain)
{
    // The repeated run goes through ticks 4 to 6 with the count at 1 already. A second start on
    // tick 4 would make it 2.
    ResimulateFrom(3);
}

// No step has run, so both bodies have no contacts and the stream ends with a count byte of zero.
// Changing that byte and appending a slot number forges one contact.
TEST_F(CollisionSnapshotTest, ASavedContactNamingNoSlotIsRefused)
{
    MakeTracked(2);
    MemoryStream stream(4096);
    {
        GameBinaryWriter w(stream);
        CollisionBody::WriteSlots(w);
    }
    // The last slot's contact count, then a contact of slot 40.
    stream.SetPosition(stream.Position() - 1);
    {
        GameBinaryWriter w(stream);
        w.WriteByte(1);
        w.WriteInt16(40);
    }
    stream.SetPosition(0);
    GameBinaryReader r(stream);
    EXPECT_THROW(CollisionBody::ReadSlots(r), IndexOutOfRangeError);
    // The flag must be lowered on the error path too, or the class would go on behaving as if a
    // restore were running.
    EXPECT_FALSE(CollisionBody::IsRestoring);
}

TEST_F(CollisionTest, AWorldIsTheLinksWorldWhileItLives)
{
    {
        // The newest world replaces the fixture's own as the link's world. When it is destroyed
        // the link holds null and does not go back to the earlier one.
        CollisionWorld other;
        EXPECT_EQ(UnitBehaviourLink::GetCollisionWorld(), static_cast<ICollisionWorld*>(&other));
        EXPECT_EQ(UnitBehaviourLink::GetCollisionWorld()->GetDefaultLayer(), CollisionWorld::kDefaultLayer);
    }
    EXPECT_EQ(UnitBehaviourLink::GetCollisionWorld(), nullptr);
    CollisionWorld again;
    EXPECT_EQ(UnitBehaviourLink::GetCollisionWorld(), static_cast<ICollisionWorld*>(&again));
}

// ---- box body

TEST_F(CollisionTest, ABoxFollowsItsOwner)
{
    auto* owner = Make<FixedTransform>("Owner");
    owner->state.position = V(1000, 0, 0);
    auto* b = Make<BoxCollisionBody>("Box");
    b->Start();
    b->SetTransform(V(0, 0, 0), V(100, 100, 100));
    b->SetShape(V(100, 0, 0), V(200, 400, 600));
    b->SetOwner(owner);
    // Counting starts here, after set-up, so the zero below speaks for the two refreshes alone.
    g_TransformReads = 0;
    b->Refresh();
    // Facing right turns the box a quarter around y: the offset of 100 along x becomes -100 along
    // z, and the x and z sizes change places, 200 by 600 becoming 600 by 200. Half of 600 taken
    // from the centre at 1000 gives the minimum of 700.
    EXPECT_EQ(b->GetBounds().centre, V(1000, 0, -100));
    EXPECT_EQ(b->GetBounds().size, V(600, 400, 200));
    EXPECT_EQ(b->GetBounds().min, V(700, -200, -200));
    // Turning the owner mirrors the offset to +100 along z. The size is unaffected.
    owner->SetFacingRight(false);
    b->Refresh();
    EXPECT_EQ(b->GetBounds().centre, V(1000, 0, 100));
    EXPECT_EQ(g_TransformReads, 0); // no engine float per tick
    RaycastHitF hit;
    // The ray runs at z = 100, through the middle of the turned box, and meets it between x = 700
    // and 1300.
    EXPECT_TRUE(b->Raycast(V(0, 0, 100), V(100, 0, 0), hit, Fixed::MaxValue));
    EXPECT_EQ(hit._colliderSystem, b);
}

TEST_F(CollisionTest, BoxStateRoundTripsAndADisabledBoxWritesNothing)
{
    auto* b = Box("A", V(100, 200, 300), V(200, 200, 200), 2, 0);
    MemoryStream stream;
    {
        GameBinaryWriter w(stream);
        b->WriteState(w);
    }
    ASSERT_EQ(stream.Length(), 60u);
    BoxBodyState saved = b->state;
    // Wiped so that equal bytes afterwards can come only from the read.
    b->state = BoxBodyState{};
    stream.SetPosition(0);
    {
        GameBinaryReader r(stream);
        b->ReadState(r);
    }
    EXPECT_EQ(std::memcmp(&saved, &b->state, 60), 0);
    // The centre minus half the size: 100 - 100, 200 - 100 and 300 - 100.
    EXPECT_EQ(b->state.bounds.min, V(0, 100, 200));
    b->set_enabled(false);
    MemoryStream empty;
    GameBinaryWriter w(empty);
    b->WriteState(w);
    EXPECT_EQ(empty.Length(), 0u);
}

// ---- query colliders

TEST_F(CollisionTest, QueryColliderShapes)
{
    auto* q = Make<QueryBoxCollider>("Q");
    q->settings.size.Set(2.0f, 2.0f, 2.0f);
    q->Start();
    EXPECT_EQ(q->GetBounds().min, V(-100, -100, -100));
    EXPECT_EQ(q->GetBounds().max, V(100, 100, 100));
    auto* o = Make<QueryOrientedBoxCollider>("O");
    o->settings.size.Set(2.0f, 2.0f, 2.0f);
    o->Start();
    // x = 200 still counts as inside, although the plain box above with the same size ends at 100.
    // For this collider the size works as the reach from the centre, not as the full width.
    EXPECT_TRUE(o->ContainsPoint(V(200, 0, 0), Fixed::Zero));
    EXPECT_FALSE(o->ContainsPoint(V(211, 0, 0), Fixed::Zero)); // 0.01 away squares to 0
    EXPECT_TRUE(CollisionWorld::Bodies.empty()); // never in the pair pass
    EXPECT_EQ(QueryColliderRegistry::List().size(), 2u);
}

TEST_F(CollisionTest, AQueryBoxOffItsAnchorLogsOnceAndUsesTheAnchor)
{
    // The first pass puts the engine position exactly on the anchor, 5.0 against raw 500. The
    // second is 0.01 off, one raw unit, and that alone is enough for a message.
    for (float off : {0.0f, 0.01f})
    {
        game_test::Log().clear();
        auto* q = Make<QueryBoxCollider>("Q");
        FixedAnchor* a = script::New<FixedAnchor>();
        a->m_NativePtr = &g_Alive;
        a->imported = true;
        a->worldPosition = V(500, 0, 0);
        roots.emplace_back(a);
        g_Anchors[q] = a;
        // Set before Start, where the two positions are compared. The bounds use the anchor in
        // both passes.
        g_Positions[g_Transforms[q]] = Vector3{5.0f + off, 0, 0};
        q->Start();
        EXPECT_EQ(game_test::CountLog(0), off == 0.0f ? 0 : 1);
        EXPECT_EQ(q->GetBounds().centre, V(500, 0, 0));
    }
}

TEST_F(CollisionTest, TheRegistryAnswersTheFirstRegisteredCollider)
{
    auto* far = Make<QueryBoxCollider>("Far");
    far->settings.position.Set(V(1000, 0, 0));
    far->Start();
    auto* near = Make<QueryBoxCollider>("Near");
    near->settings.position.Set(V(500, 0, 0));
    near->Start();
    auto* off = Make<QueryBoxCollider>("Off", false);
    off->Start();
    RaycastHitF hit;
    // Both boxes lie on the ray and Near is closer, but Far registered first and is the answer.
    // The last argument is a mask of layers: 1 selects layer 0, which the fake gives to every
    // object here, and 2 selects layer 1.
    ASSERT_TRUE(QueryColliderRegistry::Raycast(V(0, 0, 0), V(100, 0, 0), hit, Fixed::MaxValue, 1));
    EXPECT_EQ(hit._colliderSystem, far);
    QueryCollider* found = nullptr;
    EXPECT_FALSE(QueryColliderRegistry::OverlapPoint(V(0, 0, 0), Fixed::Zero, found, 1)); // "Off" is disabled
    EXPECT_EQ(found, nullptr);
    near->set_enabled(true); // no change: already enabled
    // With Far off, the same ray falls through to the next collider in the list.
    far->set_enabled(false);
    ASSERT_TRUE(QueryColliderRegistry::RaycastThick(V(0, 0, 0), Fixed::One, V(100, 0, 0), hit, Fixed::MaxValue, 1));
    EXPECT_EQ(hit._colliderSystem, near);
    // Filled with something other than zero, so the check below shows that a miss clears the hit.
    hit.normal = V(1, 1, 1);
    EXPECT_FALSE(QueryColliderRegistry::Raycast(V(0, 0, 0), V(100, 0, 0), hit, Fixed::MaxValue, 2)); // other layer
    EXPECT_EQ(hit.normal, V(0, 0, 0));
}

// ---- oriented box

TEST_F(CollisionTest, OrientedBoxAxesAndFollowing)
{
    auto* o = Make<OrientedBoxCollisionBody>("O");
    EXPECT_EQ(o->GetShape().halfExtents, V(100, 100, 100));
    EXPECT_EQ(o->GetShape().axes[0], V(100, 0, 0));
    EXPECT_EQ(o->GetShape().axes[1], V(0, 100, 0));
    EXPECT_EQ(o->GetShape().axes[2], V(0, 0, 100));
    // A quaternion of (0, h, 0, h) with h the square root of one half is a quarter turn around y.
    // It takes x to -z and z to x and leaves y alone.
    float h = std::sqrt(0.5f);
    g_Rotations[g_Transforms[o]] = ZazavEngine::Quaternion{0, h, 0, h};
    o->UpdateShape();
    EXPECT_EQ(o->GetShape().axes[0], V(0, 0, -100));
    EXPECT_EQ(o->GetShape().axes[1], V(0, 100, 0));
    EXPECT_EQ(o->GetShape().axes[2], V(100, 0, 0));

    auto* target = Make<FixedTransform>("T");
    target->state.position = V(1000, 0, 0);
    o->SetOffsetAndExtents(V(200, 0, 0), V(100, 100, 100));
    o->Follow(target);
    o->UpdateShape();
    // The offset is simply added, 1000 + 200, although the box is still turned. Rotation affects
    // the axes, not the offset.
    EXPECT_EQ(o->GetShape().center, V(1200, 0, 0));
    target->state.scale = V(-100, 100, 100);
    o->UpdateShape();
    // A scale of -1 on x flips the offset, 1000 - 200. The half extent becomes negative with it
    // and is kept that way.
    EXPECT_EQ(o->GetShape().center, V(800, 0, 0)); // mirrored
    EXPECT_EQ(o->GetShape().halfExtents, V(-100, 100, 100));

    RaycastHitF hit;
    // Filled beforehand to show that a miss leaves this collider alone, unlike the registry's
    // raycast, which clears the normal. The ray passes at y = 500, far above the box.
    hit._colliderSystem = Make<BoxCollisionBody>("Other");
    CollisionBody* before = hit._colliderSystem;
    EXPECT_FALSE(o->Raycast(V(0, 500, 0), V(100, 0, 0), hit, Fixed::MaxValue));
    EXPECT_EQ(hit._colliderSystem, before);
    g_Rotations.clear();
    target->state.scale = V(100, 100, 100);
    o->UpdateShape();
    EXPECT_TRUE(o->Raycast(V(0, 0, 0), V(100, 0, 0), hit, Fixed::MaxValue));
    EXPECT_EQ(hit._colliderSystem, o);
    // The near face is at 1200 - 100 = 1100, and the fixed-point arithmetic comes out two raw
    // units short. The test holds the exact value, so a change in rounding shows here.
    EXPECT_EQ(hit.distance.raw, 1098);
    EXPECT_THROW(o->Reset(), InvalidOperationError);
}

} // namespace

#include "game/simulation/collision/CombatGeometry.h"

namespace
{
// Two bodies face each other when the one on the left looks right and the one on the right looks
// left, so swapping the arguments must not change the answer.
TEST_F(CollisionTest, CombatGeometryTable)
{
    auto* a = Make<FixedTransform>("A");
    auto* b = Make<FixedTransform>("B");
    struct Case
    {
        const char* name;
        int32_t ax, bx;
        bool aRight, bRight, facing, bAheadOfA;
    };
    const Case cases[] = {
        {"facing each other", 0, 500, true, false, true, true},
        {"back to back", 0, 500, false, true, false, true},
        {"one behind the other", 0, 500, true, true, false, true},
        {"one behind, the other way", 500, 0, false, false, false, false},
        {"facing each other, sides swapped", 500, 0, false, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        a->state.position = V(c.ax, 0, 0), b->state.position = V(c.bx, 0, 0);
        a->SetFacingRight(c.aRight), b->SetFacingRight(c.bRight);
        EXPECT_EQ(CombatGeometry::AreFacingEachOther(*a, *b), c.facing);
        EXPECT_EQ(CombatGeometry::AreFacingEachOther(*b, *a), c.facing);
        EXPECT_EQ(CombatGeometry::IsAheadAlongX(*a, *b, Fixed::One), c.bAheadOfA);
        // Looking along -x reverses who is ahead. This plain negation holds because no row puts
        // both at the same x.
        EXPECT_EQ(CombatGeometry::IsAheadAlongX(*a, *b, Fixed::MinusOne), !c.bAheadOfA);
    }
    using ZazavEngine::Vector2;
    // The results are squared distances. (5, 3) falls onto the segment, 3 * 3 = 9. The next two
    // points lie beyond an end and are measured to that end: 3 * 3 + 4 * 4 = 25 each time.
    EXPECT_FLOAT_EQ(CombatGeometry::SqrDistanceToSegment2D(Vector2{0, 0}, Vector2{10, 0}, Vector2{5, 3}), 9.0f);
    EXPECT_FLOAT_EQ(CombatGeometry::SqrDistanceToSegment2D(Vector2{0, 0}, Vector2{10, 0}, Vector2{-3, 4}), 25.0f);
    EXPECT_FLOAT_EQ(CombatGeometry::SqrDistanceToSegment2D(Vector2{0, 0}, Vector2{10, 0}, Vector2{13, 4}), 25.0f);
    // The radii add up to 2, and a distance of exactly 2 from the path still touches. At 2.1 it no
    // longer does.
    EXPECT_TRUE(CombatGeometry::SweptCircleTouches2D(Vector2{0, 0}, 1, Vector2{1, 0}, 10, Vector2{5, 2}, 1));
    EXPECT_FALSE(CombatGeometry::SweptCircleTouches2D(Vector2{0, 0}, 1, Vector2{1, 0}, 10, Vector2{5, 2.1f}, 1));
    // IsInFront takes engine transforms, so it reads these float positions and not the fixed-point
    // state set in the loop.
    g_Positions[g_Transforms[a]] = Vector3{0, 0, 0};
    g_Positions[g_Transforms[b]] = Vector3{1, 0, 0};
    EXPECT_TRUE(CombatGeometry::IsInFront(g_Transforms[a], g_Transforms[b], Vector3{1, 0, 0}));
    EXPECT_FALSE(CombatGeometry::IsInFront(g_Transforms[a], g_Transforms[b], Vector3{-1, 0, 0}));
}
} // namespace

namespace
{
std::vector<FixedVector3> g_RegionPoints;
bool g_RegionAnswer = true;
// The region test is a plain function, so it notes its points in a global. It accepts points with
// x below raw 1000.
bool RecordRegion(const FixedVector3& p)
{
    g_RegionPoints.push_back(p);
    return g_RegionAnswer && p.x.raw < 1000;
}

TEST(FootprintTest, FourSidePointsInOrder)
{
    SetRegionContainsTest(nullptr);
    // Without a region test the call throws instead of treating the footprint as inside or
    // outside.
    EXPECT_THROW(FootprintInsideRegions(V(0, 0, 0), Fixed::One, V(0, 0, 0)), NullReferenceError);
    SetRegionContainsTest(&RecordRegion);
    g_RegionPoints.clear();
    EXPECT_TRUE(FootprintInsideRegions(V(100, 0, 0), Fixed::Zero, V(0, 0, 50)));
    ASSERT_EQ(g_RegionPoints.size(), 4u); // r = 0: the same point four times
    // Position and offset add up, (100, 0, 0) + (0, 0, 50), and a radius of zero leaves all four
    // points there.
    for (const FixedVector3& p : g_RegionPoints) EXPECT_EQ(p, V(100, 0, 50));
    g_RegionPoints.clear();
    EXPECT_FALSE(FootprintInsideRegions(V(900, 0, 0), Fixed::One, V(0, 0, 0)));
    ASSERT_EQ(g_RegionPoints.size(), 1u); // stops at the first point outside
    // The first point tried is the one on the +x side: 900 + 100 = 1000, just outside the region.
    EXPECT_EQ(g_RegionPoints[0], V(1000, 0, 0));
    // The region test is static, so it is cleared for the tests that follow.
    SetRegionContainsTest(nullptr);
}
} // namespace

namespace
{
TEST_F(CollisionTest, DumpsAndAFullSlotTable)
{
    auto* a = Box("A", V(0, 0, 0), V(100, 100, 100), 2, 1);
    std::string text;
    a->DumpState(text, 1);
    EXPECT_EQ(text, "  CollisionBody type=BoxCollisionBody sideFilter=2 side=1 layer=2\n");
    text.clear();
    CollisionWorld::DumpState(text, 0);
    EXPECT_EQ(text, "CollisionWorld stepping=false pendingAdds=0 pendingRemovals=0 bodies=1\n");
    // A holds slot 0 and the 47 bodies made here take the rest, which fills the table.
    for (int i = 1; i < CollisionBody::SlotCapacity; ++i) Make<BoxCollisionBody>("B");
    text.clear();
    CollisionBody::DumpNames(text);
    // The names come in rows, and the first row ends after A alone. The 17 characters are four for
    // "A, " with its line break and thirteen for five of the B names.
    EXPECT_EQ(text.substr(0, 17), "A, \nB, B, B, B, B");
    game_test::Log().clear();
    auto* extra = Make<BoxCollisionBody>("Extra");
    EXPECT_EQ(extra->GetSlot(), -1); // no 49th slot: left out of snapshots, with a warning
    EXPECT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(CollisionBody::SlotCount, CollisionBody::SlotCapacity);
}
} // namespace
