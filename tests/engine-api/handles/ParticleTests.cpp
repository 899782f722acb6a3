// Particle systems: the hierarchy walk of playback (depth first, a child
// without a system ends its branch), the defaults of the short forms, the
// allocations per call, and the main module's refusal to marshal.

#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Transform.h"
#include "tests/engine-api/handles/HandleFakes.h"

using namespace handles_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using ZazavEngine::GameObject;
using ZazavEngine::ParticleSystem;
using ZazavEngine::Transform;

namespace handles_test
{
// One node of the fake hierarchy: its transform, game object and system
// (null for a node without one). The wrappers' native pointers are the node.
struct Node
{
    std::string name;
    Transform* transform = nullptr;
    GameObject* gameObject = nullptr;
    ParticleSystem* system = nullptr;
    std::vector<Node*> children;
};
std::vector<Node*>& Nodes()
{
    static std::vector<Node*> nodes;
    return nodes;
}
namespace
{
// Works for transforms, game objects and systems alike, because Make stores the same node in every
// wrapper it creates. The first cast goes to ZazavEngine::Object, where m_NativePtr is reached.
// The fakes use the result without a null test, so they may only be called on wrappers that Make
// produced.
Node* NodeOf(script::Object* o)
{
    return static_cast<Node*>(static_cast<ZazavEngine::Object*>(o)->m_NativePtr);
}
void Note(std::string line)
{
    Calls().push_back(std::move(line));
}
int32_t ChildCount(script::Object* t)
{
    return int32_t(NodeOf(t)->children.size());
}
// The index is not checked, so a caller has to stay below what ChildCount returned. The answer is
// the child's transform, not its system; the system has to be looked up from there.
script::Object* GetChild(script::Object* t, int32_t i)
{
    return NodeOf(t)->children[size_t(i)]->transform;
}
script::Object* GetTransform(script::Object* c)
{
    return NodeOf(c)->transform;
}
script::Object* GetGameObject(script::Object* c)
{
    return NodeOf(c)->gameObject;
}
// The result travels through memory, not through the return value. end points one slot past the
// result, so index -1 is the slot to fill. The type argument is ignored: every lookup answers with
// the node's particle system, and a null system is written as well, which is how C reports that it
// has none.
script::Object* FastPath(script::Object* go, script::Object*, void* end)
{
    static_cast<void**>(end)[-1] = NodeOf(go)->system;
    return nullptr;
}
// No type tables here: every typed lookup goes by its System.Type.
void ResolveComponentType(script::Object*, void* out)
{
    auto* resolved = static_cast<engine_api::ComponentTypeCache::Resolved*>(out);
    *resolved = engine_api::ComponentTypeCache::Resolved{};
}
// All playback fakes answer 0, and the tests still expect the walk to go on from A to B and E. The
// answer must therefore not be taken as a reason to stop.
int32_t Play(script::Object* ps)
{
    Note("Play " + NodeOf(ps)->name);
    return 0;
}
int32_t Clear(script::Object* ps)
{
    Note("Clear " + NodeOf(ps)->name);
    return 0;
}
// The behaviour is recorded as a number, so a default filled in by the short form is visible:
// Stop() leaves "Stop A 1".
int32_t Stop(script::Object* ps, int32_t behaviour)
{
    Note("Stop " + NodeOf(ps)->name + " " + std::to_string(behaviour));
    return 0;
}
int32_t Simulate(script::Object* ps, float t, int32_t restart, int32_t fixedStep)
{
    Note("Simulate " + NodeOf(ps)->name + " " + F(t) + " " + std::to_string(restart) + " " + std::to_string(fixedStep));
    return 0;
}
} // namespace

// The fakes are local to this file, so they are reached from outside through this function. Each
// string names the call that its fake stands in for; a misspelt one would leave that call without
// its fake.
void RegisterParticleFakes()
{
    using script::AddInternalCall;
    AddInternalCall("ZazavEngine.Transform::get_childCount", &ChildCount);
    AddInternalCall("ZazavEngine.Transform::GetChild", &GetChild);
    AddInternalCall("ZazavEngine.Component::get_transform", &GetTransform);
    AddInternalCall("ZazavEngine.Component::get_gameObject", &GetGameObject);
    AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath", &FastPath);
    AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType", &ResolveComponentType);
    AddInternalCall("ZazavEngine.ParticleSystem::Internal_Play", &Play);
    AddInternalCall("ZazavEngine.ParticleSystem::Internal_Clear", &Clear);
    AddInternalCall("ZazavEngine.ParticleSystem::Internal_Stop", &Stop);
    AddInternalCall("ZazavEngine.ParticleSystem::Internal_Simulate", &Simulate);
}
} // namespace handles_test

namespace
{
class ParticleTest : public HandleApiTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the nodes exist and torn down after they are deleted,
        // so the hierarchy lives strictly within its span.
        HandleApiTest::SetUp();
        // A{B{E}, C{D}}: C has no system.
        a = Make("A", true);
        Node* b = Make("B", true);
        Node* c = Make("C", false);
        b->children.push_back(Make("E", true));
        // D has a system of its own, so it would appear in the recorded calls if a walk went past
        // C.
        c->children.push_back(Make("D", true));
        a->children = {b, c};
    }
    void TearDown() override
    {
        // The wrappers still hold these addresses afterwards, so no fake may be called through
        // them once this loop has run.
        for (Node* n : owned)
            delete n;
        HandleApiTest::TearDown();
    }
    // The returned node belongs to the fixture and is freed in TearDown. Links between nodes are
    // left to the caller, and children holds borrowed pointers only.
    Node* Make(const char* name, bool withSystem)
    {
        Node* n = new Node{name};
        owned.push_back(n);
        n->transform = NewObject<Transform>();
        n->transform->m_NativePtr = n;
        n->gameObject = NewObject<GameObject>();
        n->gameObject->m_NativePtr = n;
        if (withSystem)
        {
            n->system = NewObject<ParticleSystem>();
            n->system->m_NativePtr = n;
        }
        return n;
    }
    ParticleSystem* A() { return a->system; }
    Node* a = nullptr;
    std::vector<Node*> owned;
};
} // namespace

TEST_F(ParticleTest, PlaybackWalksOnlyUnbrokenChainsOfSystems)
{
    // Each row holds the complete record in order. Play() notes A, then B, then B's child E, and
    // stops at C. The three-argument Simulate(0.5, true, false) gives "0.5 0 1": restart off, and
    // the fixed step on by default.
    struct Case
    {
        const char* what;
        std::function<void(ParticleSystem*)> call;
        std::vector<std::string> expected;
    } cases[] = {
        {"Play()", [](ParticleSystem* p) { p->Play(); }, {"Play A", "Play B", "Play E"}},
        {"Play(false)", [](ParticleSystem* p) { p->Play(false); }, {"Play A"}},
        {"Clear()", [](ParticleSystem* p) { p->Clear(); }, {"Clear A", "Clear B", "Clear E"}},
        {"Stop()", [](ParticleSystem* p) { p->Stop(); }, {"Stop A 1", "Stop B 1", "Stop E 1"}},
        {"Stop(false, 0)", [](ParticleSystem* p) { p->Stop(false, 0); }, {"Stop A 0"}},
        {"Simulate(3)", [](ParticleSystem* p) { p->Simulate(0.5f, true, false); },
         {"Simulate A 0.5 0 1", "Simulate B 0.5 0 1", "Simulate E 0.5 0 1"}},
        {"Simulate(4)", [](ParticleSystem* p) { p->Simulate(2.0f, false, true, false); }, {"Simulate A 2 1 0"}},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        c.call(A());
        EXPECT_EQ(Calls(), c.expected) << c.what;
    }
}

TEST_F(ParticleTest, PlayClearAndStopAllocateOnlyOnTheirFirstCall)
{
    A()->Play();
    A()->Clear();
    A()->Stop();
    // Both behaviours are exercised before counting, because Stop() passes 1 and Stop(true, 0)
    // passes 0. The repeats below must find whatever each of them made.
    A()->Stop(true, 0);
    size_t before = script::GCObjectCount();
    A()->Play();
    A()->Clear();
    A()->Stop();
    A()->Stop(true, 0);
    EXPECT_EQ(script::GCObjectCount(), before);

    // Simulate, and a stop behaviour of no name: one captured-arguments
    // object and one callback each.
    A()->Simulate(1.0f, true, false);
    before = script::GCObjectCount();
    A()->Simulate(1.0f, true, false);
    EXPECT_EQ(script::GCObjectCount(), before + 2);
    A()->Stop(true, 7);
    // The count is not taken again after Simulate, so its two objects are included: 2 for Simulate
    // and 2 for this stop make 4.
    EXPECT_EQ(script::GCObjectCount(), before + 4);
}

TEST_F(ParticleTest, MainModuleReadsItsSystemAndCannotBeMarshalled)
{
    ZazavEngine::ParticleSystemMainModule main = A()->get_main();
    EXPECT_EQ(main.m_ParticleSystem, A());
    ZazavEngine::ParticleSystemMainModuleNative native{};
    // The unary plus turns each lambda into a plain function pointer. Both then have one type,
    // which the braced list needs.
    for (auto step : {+[](ZazavEngine::ParticleSystemMainModule& m, ZazavEngine::ParticleSystemMainModuleNative& n) {
                          ZazavEngine::MainModule_ToNative(m, n);
                      },
                      +[](ZazavEngine::ParticleSystemMainModule& m, ZazavEngine::ParticleSystemMainModuleNative& n) {
                          ZazavEngine::MainModule_FromNative(n, m);
                      }})
    {
        script::Object* e = Raised([&] { step(main, native); });
        EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
        // clang-format off
        EXPECT_EQ(MessageOf(e), "Cannot marshal field 'm_ParticleSystem' of type 'MainModule': Reference type field marshaling is not supported.");
        // clang-format on
    }
    EXPECT_EQ(main.m_ParticleSystem, A()); // nothing copied back
}
