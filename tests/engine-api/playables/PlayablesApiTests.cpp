/*
 * Tests playables through their script-facing values, which pair a pointer to a native record with
 * a version. The fixture registers a small script image once, starts the director for each test
 * and remembers the mixers it hands out, so that teardown can destroy those still valid.
 * Destruction has two stages: Destroy makes handles invalid at once, and a later drain finishes
 * the pending nodes. The tests cover validity errors, connecting and weighting inputs, access
 * flags, casts, and the callbacks of script classes, which write to one shared call list that
 * setup empties.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Director/Director.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Memory/MemoryManager.h"
#include "engine-api/AnimatorControllerPlayable.h"
#include "engine-api/Playables.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/support/LogCapture.h"

using namespace engine_api_test;
namespace D = ZazavEngine::Experimental::Director;

namespace
{
// Global because the script object is created inside a cast and called during a traversal, out of
// the test's reach. Entries stand in call order, so a comparison checks the sequence as well.
std::vector<std::string> g_Calls;

// A game's script playable: records each callback the engine makes.
class RecordingPlayable : public D::ScriptPlayable
{
public:
    void PrepareFrame(D::FrameData info) override { g_Calls.push_back("PrepareFrame " + std::to_string(info.m_UpdateId)); }
    void ProcessFrame(D::FrameData, script::Object* playerData) override
    {
        // Records whether player data came with the call; the traversal test below expects none.
        g_Calls.emplace_back(playerData == nullptr ? "ProcessFrame null" : "ProcessFrame data");
    }
    // Not an override, unlike the two above, so it is registered below with Method instead of
    // VirtualMethod.
    void OnDestroy() { g_Calls.push_back("OnDestroy"); }
    void Construct()
    {
        // The base constructor goes first. It is the one that can refuse the object, and a refusal
        // there would leave no "ctor" entry.
        D::ScriptPlayable::Construct();
        g_Calls.push_back("ctor");
    }
};

// No callbacks at all.
class SilentPlayable : public D::ScriptPlayable
{
};

void RegisterTestImage(script::ImageBuilder& b)
{
    // Opens the engine's image before the classes below name one of its types as their parent.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<RecordingPlayable>("PlayablesTest", "RecordingPlayable")
        .Parent<D::ScriptPlayable>()
        .Constructor(&RecordingPlayable::Construct)
        .VirtualMethod("PrepareFrame", &RecordingPlayable::PrepareFrame)
        .VirtualMethod("ProcessFrame", &RecordingPlayable::ProcessFrame)
        .Method("OnDestroy", &RecordingPlayable::OnDestroy);
    // Declares neither a constructor nor callbacks, so whatever is found on this class comes from
    // its parent.
    b.Class<SilentPlayable>("PlayablesTest", "SilentPlayable").Parent<D::ScriptPlayable>();
}

class PlayablesApiTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        static std::once_flag once;
        // The registrar is added once per process, while SetUp runs before each test.
        std::call_once(once, [] { script::AddImageRegistrar("PlayablesTest.dll", &RegisterTestImage); });
        EngineApiTest::SetUp();
        image = script::AssemblyOpen(script::DomainGet(), "PlayablesTest.dll");
        ASSERT_NE(image, nullptr);
        CreateDirectorManager();
        g_Calls.clear();
    }
    // Undoes SetUp in reverse: playables first, then the pending destroys, then the director, and
    // the base fixture last.
    void TearDown() override
    {
        for (D::Playable& p : m_Made)
            if (p.IsValid())
                p.Destroy();
        // Destroy leaves nodes pending, so they are drained while the director still exists.
        DrainPendingPlayableDestroys();
        DestroyDirectorManager();
        EngineApiTest::TearDown();
    }

    // Returns a copy of the handle and keeps another for TearDown. Being a value, the result stays
    // usable when a later call makes the vector grow.
    D::Playable Mixer()
    {
        m_Made.push_back(D::GenericMixerPlayable::Create().handle);
        return m_Made.back();
    }
    // Goes through the record without checking the version, so the handle must still be valid.
    static Playable* NodeOf(const D::Playable& p) { return static_cast<PlayableHandleRecord*>(p.m_Handle)->target; }
    static script::Object* SystemType(script::Class* klass) { return script::ClassGetSystemType(klass); }

    script::Image* image = nullptr;
    std::vector<D::Playable> m_Made;
};

TEST_F(PlayablesApiTest, ChecksRaiseInTheirOrder)
{
    struct Case
    {
        D::Playable value;
        const char* exceptionClass;
        const char* message;
    };
    D::Playable stale = Mixer();
    // Taken before the destroy, so it keeps the old record pointer and version, as a script
    // holding on to a playable would.
    D::Playable copy = stale;
    stale.Destroy();
    // Three ways to be invalid, told apart by pointer and version: a default value (null, 0), an
    // explicit null (null, 10), and a real record whose version is out of date. Each has its own
    // message, and the explicit null its own exception class too.
    const Case cases[] = {
        {D::Playable{nullptr, 0}, "System.InvalidOperationException",
         "This playable is invalid. To create a valid playable, please use the Create method for your playable type"},
        {D::Playable{nullptr, 10}, "System.NullReferenceException",
         "This playable is null. Call IsValid() on playables to verify that they are valid before calling methods on "
         "them."},
        {copy, "System.InvalidOperationException", "This playable is invalid. It may have been deleted."},
    };
    for (const Case& c : cases)
    {
        D::Playable value = c.value;
        EXPECT_FALSE(value.IsValid());
        script::Object* e = Raised([&] { value.get_inputCount(); });
        EXPECT_EQ(ClassNameOf(e), c.exceptionClass) << c.message;
        EXPECT_EQ(MessageOf(e), c.message);
    }

    D::Playable target = Mixer();
    D::Playable defaultSource{nullptr, 0};
    // An invalid argument is reported differently from an invalid receiver: an ArgumentException
    // with wording of its own. The target is valid, so the source alone can cause the raise.
    script::Object* e = Raised([&] { D::Playable::Connect(defaultSource, target, 0, -1); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
    EXPECT_EQ(MessageOf(e), "The playable passed as an argument is invalid. To create a valid playable, please use the "
                            "appropriate Create method");
    e = Raised([&] { D::Playable::Connect(copy, target, 0, -1); });
    EXPECT_EQ(MessageOf(e), "The playable passed as an argument is invalid. It may have been deleted.");
}

TEST_F(PlayablesApiTest, MixersConnectAndReportTheirPorts)
{
    D::Playable root = Mixer();
    D::Playable a = Mixer();
    D::Playable b = Mixer();
    EXPECT_TRUE(root.IsValid());
    EXPECT_EQ(root.get_inputCount(), 0);
    EXPECT_EQ(root.get_outputCount(), 1);
    EXPECT_EQ(root.get_state(), D::PlayState::Playing);
    // AddInput returns the index of the port it added, so two calls give 0 and 1.
    EXPECT_EQ(root.AddInput(a), 0);
    EXPECT_EQ(root.AddInput(b), 1);
    EXPECT_EQ(root.GetInput(1).m_Handle, b.m_Handle);
    // Connecting also links the other way: the input's output 0 now leads to the root.
    EXPECT_EQ(a.GetOutput(0).m_Handle, root.m_Handle);
    // One index below and one above the valid range 0 to 1. Reading there gives an empty playable
    // and weight 0 instead of raising, while writing a weight at index 2 raises.
    for (int32_t index : {-1, 2})
    {
        D::Playable none = root.GetInput(index);
        EXPECT_EQ(none.m_Handle, nullptr);
        EXPECT_EQ(root.GetInputWeight(index), 0.0f);
    }
    root.SetInputWeight(1, 0.25f);
    EXPECT_EQ(root.GetInputWeight(1), 0.25f);
    script::Object* e = Raised([&] { root.SetInputWeight(2, 1.0f); });
    EXPECT_EQ(ClassNameOf(e), "System.IndexOutOfRangeException");

    // A null source (no record, a version) leaves the port empty.
    D::Playable nullSource{nullptr, 10};
    // With -1 as the last argument the connection takes a new port, so the count goes from 2 to 3
    // even though there is no source.
    EXPECT_TRUE(D::Playable::Connect(nullSource, root, 0, -1));
    EXPECT_EQ(root.get_inputCount(), 3);
    EXPECT_EQ(root.GetInput(2).m_Handle, nullptr);

    // Pausing the root must reach the inputs connected to it.
    root.set_state(D::PlayState::Paused);
    EXPECT_EQ(a.get_state(), D::PlayState::Paused);
    root.set_duration(4.0);
    EXPECT_EQ(root.get_duration(), 4.0);
    EXPECT_EQ(root.get_time(), 0.0);
}

TEST_F(PlayablesApiTest, DestroyingARootInvalidatesEveryCopyBelowIt)
{
    // Made directly instead of through Mixer(), because this test destroys and drains both nodes
    // itself.
    D::Playable root = D::GenericMixerPlayable::Create().handle;
    D::Playable child = D::GenericMixerPlayable::Create().handle;
    ASSERT_EQ(root.AddInput(child), 0);
    D::Playable childCopy = child;
    // The copy of the child becomes invalid at once, before the pending destroys are drained.
    root.Destroy();
    EXPECT_FALSE(root.IsValid());
    EXPECT_FALSE(childCopy.IsValid());
    script::Object* e = Raised([&] { childCopy.get_time(); });
    EXPECT_EQ(MessageOf(e), "This playable is invalid. It may have been deleted.");
    // Two nodes were waiting, the root and the child that went with it.
    EXPECT_EQ(DrainPendingPlayableDestroys(), 2);
    EXPECT_FALSE(childCopy.IsValid());
}

TEST_F(PlayablesApiTest, AccessFlagsRefuseWithALoggedError)
{
    D::Playable root = Mixer();
    D::Playable a = Mixer();
    root.AddInput(a);
    // The flags sit on the native node and script values have no setter for them here, so the test
    // goes through NodeOf.
    NodeOf(root)->SetAccessFlags(kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked);
    LogCapture log;
    root.SetInputWeight(0, 0.5f);
    EXPECT_EQ(log.Count("Cannot change weights on playables where canSetWeights is false."), 1u);
    // The refused call changed nothing: 1 is the weight the input had from being added.
    EXPECT_EQ(root.GetInputWeight(0), 1.0f);
    EXPECT_FALSE(D::Playable::Connect(Mixer(), root, 0, -1));
    // Connect and disconnect log the same message, which is why the count below is 2. The port
    // count stays at 1.
    D::Playables::DisconnectInternal(&root, 0);
    EXPECT_EQ(log.Count("Cannot change inputs on playables where canChangeInputs is false."), 2u);
    EXPECT_EQ(root.get_inputCount(), 1);
    root.Destroy();
    EXPECT_EQ(log.Count("Cannot destroy playables where canDestroy is false."), 1u);
    EXPECT_TRUE(root.IsValid());
    // Clears the destroy lock as well, since TearDown would otherwise be refused when it destroys
    // this root.
    NodeOf(root)->SetAccessFlags(0);
}

TEST_F(PlayablesApiTest, CastToChecksVersionAndClass)
{
    D::Playable mixer = Mixer();
    script::Class* playableClass = script::ClassOf<D::Playable>();
    // A mixer made this way carries the general Playable class, so the cast below succeeds for
    // that type and fails for the animator one.
    ASSERT_EQ(NodeOf(mixer)->GetScriptClass(), static_cast<PlayableScriptClass>(playableClass));
    ASSERT_EQ(script::ClassFromSystemType(SystemType(playableClass)), playableClass);
    script::Object* cast = D::Playables::CastTo(SystemType(playableClass), mixer);
    ASSERT_NE(cast, nullptr);
    // Unbox gives a pointer into the boxed object, so the fields are compared in place.
    const D::Playable* value = static_cast<const D::Playable*>(script::Unbox(cast));
    EXPECT_EQ(value->m_Handle, mixer.m_Handle);
    EXPECT_EQ(value->m_Version, mixer.m_Version);

    // The right record with a version one too high counts as stale, and the cast answers null
    // instead of raising.
    D::Playable stale{mixer.m_Handle, mixer.m_Version + 1};
    EXPECT_EQ(D::Playables::CastTo(SystemType(playableClass), stale), nullptr);

    script::Object* e = Raised([&] {
        D::Playables::CastTo(SystemType(script::ClassOf<D::AnimatorControllerPlayable>()), mixer);
    });
    EXPECT_EQ(ClassNameOf(e), "System.InvalidCastException");
    EXPECT_EQ(MessageOf(e), "Invalid cast between unrelated Playable types");
    // A null handle does raise, in contrast to the stale one above.
    e = Raised([&] { D::Playables::CastTo(SystemType(playableClass), D::Playable{nullptr, 10}); });
    EXPECT_EQ(ClassNameOf(e), "System.NullReferenceException");
    EXPECT_EQ(MessageOf(e), "(null)");
}

TEST_F(PlayablesApiTest, SetInputsWithFewerAndMoreSources)
{
    D::Playable root = Mixer();
    D::Playable inputs[4] = {Mixer(), Mixer(), Mixer(), Mixer()};
    for (int i = 0; i < 3; ++i)
        root.AddInput(inputs[i]);

    // One source for three ports: port 0 takes it with weight 1, ports 1 and 2 are emptied and get
    // weight 0, and the count stays 3 because SetInputs does not shrink the node.
    auto fewer = script::ArrayOf<D::Playable>::New(1);
    fewer[0] = inputs[3];
    EXPECT_TRUE(root.SetInputs(fewer));
    ASSERT_EQ(root.get_inputCount(), 3);
    EXPECT_EQ(root.GetInput(0).m_Handle, inputs[3].m_Handle);
    EXPECT_EQ(root.GetInputWeight(0), 1.0f);
    for (int i = 1; i < 3; ++i)
    {
        EXPECT_EQ(root.GetInput(i).m_Handle, nullptr);
        EXPECT_EQ(root.GetInputWeight(i), 0.0f);
    }

    // Four sources for three ports add a fourth. The playable that was on port 0 moves to port 3,
    // and the ports emptied before get weight 1 again.
    auto more = script::ArrayOf<D::Playable>::New(4);
    for (int i = 0; i < 4; ++i)
        more[i] = inputs[i];
    EXPECT_TRUE(root.SetInputs(more));
    ASSERT_EQ(root.get_inputCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(root.GetInput(i).m_Handle, inputs[i].m_Handle) << i;
        EXPECT_EQ(root.GetInputWeight(i), 1.0f) << i;
    }

    // Afterwards none of the four ports may still name a source.
    EXPECT_TRUE(root.RemoveAllInputs());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(root.GetInput(i).m_Handle, nullptr);
}

TEST_F(PlayablesApiTest, InputBoundsAndEquality)
{
    D::Playable root = Mixer();
    // With true as the second argument -1 is accepted; with false it is out of range. Index 0 is
    // refused as well, since the new mixer has no inputs yet.
    EXPECT_EQ(Raised([&] { root.CheckInputBounds(-1, true); }), nullptr);
    EXPECT_EQ(ClassNameOf(Raised([&] { root.CheckInputBounds(-1, false); })), "System.IndexOutOfRangeException");
    EXPECT_EQ(ClassNameOf(Raised([&] { root.CheckInputBounds(0); })), "System.IndexOutOfRangeException");

    // Equality is by hash code: a collision compares equal.
    D::Playable a{reinterpret_cast<void*>(uintptr_t(0x1000)), 3};
    // Pointer 0x1000 with version 3 and pointer 0x1003 with version 0 give the same hash, which
    // the assertion confirms first. The addresses are made up and serve just as numbers to hash
    // and compare.
    D::Playable b{reinterpret_cast<void*>(uintptr_t(0x1003)), 0};
    ASSERT_EQ(a.GetHashCode(), b.GetHashCode());
    script::Object* boxed = script::Box(script::ClassOf<D::Playable>(), &b);
    EXPECT_TRUE(a.Equals(boxed));
    EXPECT_FALSE(a.Equals(nullptr));
}

TEST_F(PlayablesApiTest, ScriptPlayableReceivesItsCallbacks)
{
    script::Class* klass = script::ClassFromName(image, "PlayablesTest", "RecordingPlayable");
    ASSERT_NE(klass, nullptr);
    // Created natively with the script class attached, with no script object made by the test; the
    // cast below supplies one.
    Playable* node = NewWithLabel<Playable>(kMemDirector, static_cast<PlayableScriptClass>(klass), 3);
    ASSERT_GE(node->GetScriptCallbacks(), 1);
    EXPECT_FALSE(node->CanRunInJob());

    // Scripts reach it through a cast: handle first, then the constructor.
    auto* object = static_cast<RecordingPlayable*>(Playable::CastTo(node, klass));
    ASSERT_NE(object, nullptr);
    // The object's handle is the node's own, and the constructor has run once by the time the cast
    // returns.
    EXPECT_EQ(object->handle.m_Handle, node->GetHandle().handle);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"ctor"}));
    // Drops the constructor's entry, so the final list holds just the frame and destroy callbacks.
    g_Calls.clear();

    FrameInfo info;
    // A recognisable number that has to come back as "PrepareFrame 7", proving that the frame's
    // data reaches the script.
    info.updateId = 7;
    PlayableVisitor prepare = {&PlayablePrepareVisit, 1, 0, 1};
    PlayableTraversal::Walk(prepare, info, node, nullptr, nullptr, nullptr, nullptr, 1.0f);
    PlayableVisitor process = {&PlayableProcessVisit, 1, 0, 0};
    // A second walk over the same node with another visitor, because preparing and processing are
    // separate passes.
    PlayableTraversal::Walk(process, info, node, nullptr, nullptr, nullptr, nullptr, 1.0f);
    Playable::DestroyPlayable(node);
    // The list is compared after the drain, when the node's destruction is complete and OnDestroy
    // must have been recorded last.
    DrainPendingPlayableDestroys();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"PrepareFrame 7", "ProcessFrame null", "OnDestroy"}));

    // The base's empty callbacks count; a class with none of the five is
    // cached as having none.
    script::Class* silent = script::ClassFromName(image, "PlayablesTest", "SilentPlayable");
    EXPECT_GE(LookupPlayableScriptMethods(silent), 1);
    EXPECT_EQ(LookupPlayableScriptMethods(script::ClassOf<D::Playables>()), -1);
}

TEST_F(PlayablesApiTest, ScriptPlayableMadeWithNewIsRefused)
{
    script::Class* klass = script::ClassFromName(image, "PlayablesTest", "SilentPlayable");
    // Allocates without running the constructor, so the next call can run it and catch what it
    // raises in e. No native node stands behind the object, and that is what the constructor
    // refuses.
    script::Object* object = script::ObjectNewOrRaise(klass);
    script::Object* e = nullptr;
    script::ObjectRunConstructor(object, &e);
    EXPECT_EQ(ClassNameOf(e), "System.InvalidOperationException");
    // The message has to name the class, so a game's author can tell which type was created
    // wrongly.
    EXPECT_NE(MessageOf(e).find("SilentPlayable"), std::string::npos);
}
} // namespace

namespace
{
TEST_F(PlayablesApiTest, AnimationPlayableValuesEditInputsThroughTheirPlayable)
{
    script::Class* klass = EngineClass("ZazavEngine.Experimental.Director", "AnimationMixerPlayable");
    ASSERT_NE(klass, nullptr);
    EXPECT_TRUE(script::ClassIsValueType(klass));
    D::AnimationMixerPlayable mixer{};
    // The mixer value is just a wrapper; calls on it act on the playable stored in its handle.
    mixer.handle = Mixer();
    D::Playable input = Mixer();
    // Looked up by name and by its count of one parameter, then invoked the way script code would
    // reach it.
    script::Method* add = script::ClassGetMethodFromName(klass, "AddInput", 1);
    ASSERT_NE(add, nullptr);
    void* args[1] = {&input};
    script::Object* exception = nullptr;
    // The instance is passed as the address of the value itself and the argument as a pointer to
    // the playable, since both are value types. The int result comes back boxed and has to be
    // unboxed.
    script::Object* index = script::MethodInvoke(add, &mixer, args, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(script::Unbox(index)), 0);
    // The input added through the runtime call is visible through the direct C++ call, so both act
    // on the same node.
    EXPECT_EQ(mixer.get_inputCount(), 1);
    EXPECT_TRUE(mixer.RemoveInput(0));
    EXPECT_EQ(mixer.GetInput(0).m_Handle, nullptr);
    EXPECT_EQ(D::AnimationMixerPlayable::ToPlayable(mixer).m_Handle, mixer.handle.m_Handle);
}
} // namespace
