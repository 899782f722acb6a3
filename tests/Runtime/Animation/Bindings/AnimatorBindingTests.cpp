// The Animator bindings as the managed Animator calls them, and the managed
// state, transition and clip records and the event's Animator side.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/Animation.h"
#include "engine-api/Animator.h"
#include "engine-api/AnimatorStateInfo.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Obj = ScriptingObjectPtr;
using Api = ZazavEngine::Animator;
using ZazavEngine::StateMachineBehaviour;

// Filled by the script classes' overrides, one entry per call in call order. It outlives a single
// test, so a test that reads it clears it first.
std::vector<std::string> g_Calls;

// Script classes of "AnimatorBindingTest.dll": behaviours overriding the
// short or the long form of OnStateEnter.
class ShortEnter : public StateMachineBehaviour
{
public:
    // Records the full path hash and the layer, then a word for each thing that arrived: hash 77
    // on layer 2 with an animator and a looping state gives "short 77 2 animator loop".
    void OnStateEnter(ZazavEngine::Animator* a, ZazavEngine::AnimatorStateInfo info, int32_t layer) override
    {
        g_Calls.push_back("short " + std::to_string(info.m_FullPath) + " " + std::to_string(layer) +
                          (a != nullptr ? " animator" : "") + (info.get_loop() ? " loop" : ""));
    }
};
// Overrides the form with a fourth parameter, and records "playable" only if the handle it
// receives is not null.
class LongEnter : public StateMachineBehaviour
{
public:
    void OnStateEnter(ZazavEngine::Animator*, ZazavEngine::AnimatorStateInfo info, int32_t layer, Playable p) override
    {
        g_Calls.push_back("long " + std::to_string(info.m_FullPath) + " " + std::to_string(layer) +
                          (p.handle.m_Handle != nullptr ? " playable" : ""));
    }
};

// Inherits its callback unchanged. What sets it apart is the shared attribute it is given in
// RegisterTestImage.
class SharedEnter : public ShortEnter
{
};

// Describes the script classes to the runtime when the test assembly's image is built. Names,
// parents and methods given here are what lookups by name will find.
void RegisterTestImage(script::ImageBuilder& b)
{
    // The engine assembly is opened first because the classes below derive from its
    // StateMachineBehaviour.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    using Short = void (ShortEnter::*)(ZazavEngine::Animator*, ZazavEngine::AnimatorStateInfo, int32_t);
    using Long = void (LongEnter::*)(ZazavEngine::Animator*, ZazavEngine::AnimatorStateInfo, int32_t,
                                     StateMachineBehaviour::Playable);
    // Only the three-parameter form is registered for this class, which is why its parameter count
    // later reads 3.
    b.Class<ShortEnter>("AnimatorBindingTest", "ShortEnter")
        .Parent<StateMachineBehaviour>()
        .VirtualMethod("OnStateEnter", static_cast<Short>(&ShortEnter::OnStateEnter));
    b.Class<SharedEnter>("AnimatorBindingTest", "SharedEnter")
        .Parent<ShortEnter>()
        .Attribute<ZazavEngine::SharedBetweenAnimatorsAttribute>();
    // The registered method has four parameters here, so the invoker has to pass the playable as
    // well.
    b.Class<LongEnter>("AnimatorBindingTest", "LongEnter")
        .Parent<StateMachineBehaviour>()
        .VirtualMethod("OnStateEnter", static_cast<Long>(&LongEnter::OnStateEnter));
}

std::string Raised(void (*f)(void*), void* arg)
{
    try
    {
        f(arg);
    }
    catch (const script::ManagedException& e)
    {
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
        std::free(klass);
        std::free(text);
        return s;
    }
    return "<none>";
}

// Brings up an object world and a scripting runtime holding both the engine assembly and the test
// assembly, afresh for each test.
class AnimatorBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterScriptingEngineClasses();
        RegisterScriptComponentClasses();
        FinishTestObjectWorld();
        // Registrars last for the whole process, while SetUp runs before each test, so both are
        // added just once and before the runtime first starts.
        static std::once_flag once;
        std::call_once(once, [] {
            engine_api::AddEngineApiImageRegistrar();
            script::AddImageRegistrar("AnimatorBindingTest.dll", &RegisterTestImage);
        });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        // The manager loads both assemblies; NewBehaviour looks its classes up in the second.
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll"), CoreString("AnimatorBindingTest.dll")};
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses();
        SetPlayModeFlag(true);
    }
    void TearDown() override
    {
        // Play mode ends first, then the objects go while the runtime that holds their wrappers
        // still runs, then the runtime and finally the world.
        SetPlayModeFlag(false);
        {
            LogCapture quiet;
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        CleanupScriptingRuntime();
        ClearManagerContext();
        EndTestObjectWorld();
    }
    // Makes a native Animator on its own game object, with no controller, and returns its managed
    // wrapper viewed as the engine API class.
    Api* MakeAnimator()
    {
        Animator* animator = NewTestObject<Animator>();
        MakeTestGameObject("Fighter", nullptr, animator);
        return reinterpret_cast<Api*>(ScriptingWrapperFor(animator));
    }
    // A native behaviour of the test class, its id.
    int32_t NewBehaviour(const char* className)
    {
        ScriptingClassPtr klass = script::ClassFromName(
            script::AssemblyOpen(script::DomainGet(), "AnimatorBindingTest.dll"), "AnimatorBindingTest", className);
        EXPECT_NE(klass, nullptr) << className;
        // As a controller's behaviours load: with their script asset.
        MonoScript* script = NewTestObject<MonoScript>();
        // The script asset names the class, its namespace and its assembly, and is loaded before
        // the behaviour refers to it by instance id.
        script->Init(CoreString(), className, "AnimatorBindingTest", "AnimatorBindingTest.dll", false);
        script->AfterLoad(0);
        MonoBehaviour* behaviour = NewTestObject<MonoBehaviour>();
        behaviour->SetScript(script->GetInstanceID());
        // Setting the script may already have created the managed instance, so one is created by
        // hand only if it is still absent.
        if (behaviour->GetInstance() == nullptr)
            behaviour->CreateInstanceFromClass(klass);
        EXPECT_NE(behaviour->GetInstance(), nullptr);
        // The invoker addresses behaviours by instance id, so the id is returned instead of the
        // pointer.
        return behaviour->GetInstanceID();
    }
    // Gives the full managed class name with its namespace, such as "ZazavEngine.Animator", or an
    // empty string if the runtime returns no name.
    static std::string ClassOf(script::Object* o)
    {
        char* name = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(o)));
        std::string s = name != nullptr ? name : "";
        std::free(name);
        return s;
    }

    MonoManager* manager = nullptr;
};
} // namespace

TEST_F(AnimatorBindingsTest, NameHashesAreTheCrcOfTheUtf8Name)
{
    struct Case
    {
        const char* name;
        uint32_t hash;
    };
    // The value for "abc" is its standard CRC-32, written out to pin the algorithm. The last case
    // takes its value from the native function and so checks only that the managed and native
    // sides agree.
    const Case cases[] = {{"abc", 0x352441C2u}, {"", 0u}, {"Base Layer.Idle", Animator::StringToHash("Base Layer.Idle")}};
    for (const Case& c : cases)
        EXPECT_EQ(uint32_t(Api::StringToHash(script::StringNew(c.name))), c.hash) << c.name;
    // A null name hashes to 0 instead of raising.
    EXPECT_EQ(Api::StringToHash(nullptr), 0);
    // Guards the last case above, which would also pass if both sides returned 0.
    EXPECT_NE(Animator::StringToHash("Base Layer.Idle"), 0u);
}

TEST_F(AnimatorBindingsTest, TriggersWithoutAControllerReturnQuietly)
{
    Api* animator = MakeAnimator();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(ClassOf(animator), "ZazavEngine.Animator");
    LogCapture log;
    // With no controller there is no such trigger, yet neither these calls nor the one with a null
    // name may raise or log.
    animator->SetTrigger(script::StringNew("Attack"));
    animator->ResetTrigger(script::StringNew("Attack"));
    animator->SetTrigger(nullptr);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(animator->get_runtimeAnimatorController(), nullptr);
    // A missing Animator does raise, unlike a missing controller. The static binding is called
    // directly so that self can be null.
    EXPECT_EQ(Raised([](void*) { Api::s_SetTriggerString(nullptr, script::StringNew("Attack")); }, nullptr),
              "System.NullReferenceException: ");
}

TEST_F(AnimatorBindingsTest, TheRunningControllerComesBackAsItsWrapper)
{
    Api* managed = MakeAnimator();
    Animator* animator = ManagedObjectToNative<Animator>(reinterpret_cast<Obj>(managed));
    AnimatorController* controller = NewTestObject<AnimatorController>();
    // The field is set directly, so only the getter is exercised.
    animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    ZazavEngine::RuntimeAnimatorController* wrapper = managed->get_runtimeAnimatorController();
    ASSERT_NE(wrapper, nullptr);
    // The native object is an AnimatorController, but its wrapper has the managed type of the base
    // class.
    EXPECT_EQ(ClassOf(wrapper), "ZazavEngine.RuntimeAnimatorController") << "the nearest managed base";
    // Repeated reads must return the same wrapper, and that wrapper must lead back to the native
    // controller.
    EXPECT_EQ(managed->get_runtimeAnimatorController(), wrapper);
    EXPECT_EQ(ManagedObjectToNative<RuntimeAnimatorController>(reinterpret_cast<Obj>(wrapper)), controller);
}

TEST_F(AnimatorBindingsTest, StateInfoNamesAnyOfItsThreeHashesAndItsTag)
{
    auto hash = [](const char* s) { return int32_t(Animator::StringToHash(s)); };
    ZazavEngine::AnimatorStateInfo info{};
    info.m_Name = hash("Idle");
    info.m_Path = hash("Locomotion.Idle");
    info.m_FullPath = hash("Base Layer.Locomotion.Idle");
    info.m_Tag = hash("Calm");
    // Any non-zero value counts as looping, so 7 is used instead of 1.
    info.m_Loop = 7;
    // The short name, the path and the full path are stored as separate hashes, and a match with
    // any one of them is enough.
    for (const char* name : {"Idle", "Locomotion.Idle", "Base Layer.Locomotion.Idle"})
        EXPECT_TRUE(info.IsName(script::StringNew(name))) << name;
    EXPECT_FALSE(info.IsName(script::StringNew("Run")));
    EXPECT_FALSE(info.IsName(script::StringNew("Calm"))) << "the tag is no name";
    EXPECT_TRUE(info.IsTag(script::StringNew("Calm")));
    EXPECT_FALSE(info.IsTag(script::StringNew("Idle")));
    EXPECT_TRUE(info.get_loop());
    // Pins the size of the record: adding a field or changing the width of one fails here.
    EXPECT_EQ(sizeof info, 36u);
}

TEST_F(AnimatorBindingsTest, TransitionInfoNamesAndItsNativeForm)
{
    auto hash = [](const char* s) { return int32_t(Animator::StringToHash(s)); };
    ZazavEngine::AnimatorTransitionInfo info{};
    info.m_FullPath = hash("Base Layer.Idle -> Base Layer.Run");
    info.m_UserName = hash("Sprint");
    info.m_Name = hash("Idle -> Run");
    // Type 2 reads as an entry transition and not as an exit; the native record below uses 4,
    // which reads as an exit.
    info.m_TransitionType = 2;
    EXPECT_TRUE(info.IsName(script::StringNew("Idle -> Run")));
    EXPECT_TRUE(info.IsName(script::StringNew("Base Layer.Idle -> Base Layer.Run")));
    EXPECT_FALSE(info.IsName(script::StringNew("Sprint"))) << "the user name answers IsOtherName only";
    EXPECT_TRUE(info.IsOtherName(script::StringNew("Sprint")));
    EXPECT_TRUE(info.get_entry());
    EXPECT_FALSE(info.get_exit());

    // 0x100 has a zero low byte, so a conversion that kept only that byte would turn the flag into
    // false.
    ZazavEngine::AnimatorTransitionInfoNative native{1, 2, 3, 0.5f, 0x100, 4};
    ZazavEngine::AnimatorTransitionInfo back{};
    ZazavEngine::AnimatorTransitionInfoFromNative(native, back);
    EXPECT_EQ(back.m_AnyState, 1) << "any non-zero 32-bit flag is true, not its low byte";
    EXPECT_TRUE(back.get_exit());
    back.m_AnyState = 1;
    ZazavEngine::AnimatorTransitionInfoNative out{};
    // Going back, the flag is written as 1, not as the 0x100 it came from; the name and the
    // normalized time survive unchanged.
    ZazavEngine::AnimatorTransitionInfoToNative(back, out);
    EXPECT_EQ(out.anyState, 1);
    EXPECT_EQ(out.name, 3);
    EXPECT_EQ(out.normalizedTime, 0.5f);
}

TEST_F(AnimatorBindingsTest, AnEventOnlyAnAnimatorFiredHasAnimatorInformation)
{
    ZazavEngine::AnimationEvent* e = ZazavEngine::AnimationEvent::New();
    EXPECT_FALSE(e->get_firedByAnimation());
    EXPECT_FALSE(e->get_firedByAnimator());
    {
        LogCapture log;
        // A new event was fired by nobody, so each getter returns a zeroed record and logs one
        // entry: two calls, two entries.
        EXPECT_EQ(e->get_animatorStateInfo().m_FullPath, 0);
        EXPECT_EQ(e->get_animatorClipInfo().m_ClipInstanceID, 0);
        EXPECT_EQ(log.Entries().size(), 2u);
    }
    // Source 2 marks the event as fired by an Animator, and the same getter now returns the stored
    // record without logging.
    e->m_Source = 2;
    e->m_AnimatorClipInfo = {42, 0.75f};
    {
        LogCapture log;
        EXPECT_EQ(e->get_animatorClipInfo().m_Weight, 0.75f);
        EXPECT_TRUE(log.Entries().empty());
    }
    EXPECT_TRUE(e->get_firedByAnimator());

    // The hash code mixes the name's and the time's, wrapping.
    e->set_functionName(script::StringNew("OnHit"));
    e->set_time(0.5f);
    // Only the time differs between the two hashes compared here, so a change shows that the time
    // takes part.
    const int32_t a = e->GetHashCode();
    e->set_time(0.25f);
    EXPECT_NE(e->GetHashCode(), a);
    const uint32_t timeBits = 0x3E800000u; // 0.25f
    // The hash is the name's hash times 33 plus the raw bits of the time. The sum is done in
    // uint32_t, where overflow wraps, because signed overflow is undefined in C++.
    EXPECT_EQ(uint32_t(e->GetHashCode()), uint32_t(script::StringNew("OnHit")->GetHashCode()) * 33u + timeBits);
    e->set_functionName(nullptr);
    // rfind with position 0 returns 0 only when the text starts with the prefix, so the
    // exception's message is left open.
    EXPECT_EQ(Raised([](void* p) { static_cast<ZazavEngine::AnimationEvent*>(p)->GetHashCode(); }, e)
                  .rfind("System.NullReferenceException: ", 0),
              0u)
        << "a null function name raises";
}

TEST_F(AnimatorBindingsTest, TheScriptingModuleInvokesEachBehaviourInItsOwnForm)
{
    IStateMachineBehaviourInvoker* invoker = GetStateMachineBehaviourInvoker();
    ASSERT_NE(invoker, nullptr) << "installed with the bindings";
    const int32_t shortOne = NewBehaviour("ShortEnter");
    const int32_t longOne = NewBehaviour("LongEnter");
    // One slot stands for OnStateEnter in both classes; the parameter count tells which form a
    // class overrides.
    const int enter = StateMachineMessageSlot(kOnStateEnter);
    EXPECT_EQ(invoker->GetParameterCount(shortOne, enter), 3);
    EXPECT_EQ(invoker->GetParameterCount(longOne, enter), 4);
    EXPECT_TRUE(invoker->IsReceiving(shortOne));
    // Id 0 refers to no behaviour and is answered with false.
    EXPECT_FALSE(invoker->IsReceiving(0));

    Animator* animator = NewTestObject<Animator>();
    MakeTestGameObject("Fighter", nullptr, animator);
    AnimatorControllerPlayable playable;
    AnimatorStateInfo info{};
    // 77 is an arbitrary marker to recognise in g_Calls; the two layers differ so that the entries
    // cannot be confused.
    info.fullPathHash = 77;
    info.loop = 1;
    g_Calls.clear();
    // The short form has no playable parameter, so passing null for it is fine.
    EXPECT_TRUE(invoker->InvokeState(shortOne, enter, animator, info, 2, nullptr));
    EXPECT_TRUE(invoker->InvokeState(longOne, enter, animator, info, 1, &playable));
    EXPECT_FALSE(invoker->InvokeState(longOne, enter, animator, info, 1, nullptr)) << "the long form needs the playable";
    // Exactly two entries also shows that the refused call never reached the script.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"short 77 2 animator loop", "long 77 1 playable"}));

    // Disabling the native behaviour is enough to stop it receiving, though its script instance
    // still exists.
    MonoBehaviour* disabled = static_cast<MonoBehaviour*>(DereferenceInstanceID(shortOne));
    disabled->SetEnabled(false);
    EXPECT_FALSE(invoker->IsReceiving(shortOne));
}

TEST_F(AnimatorBindingsTest, EachAnimatorGetsItsOwnCloneUnlessTheClassIsShared)
{
    IStateMachineBehaviourInvoker* invoker = GetStateMachineBehaviourInvoker();
    ASSERT_NE(invoker, nullptr);
    const int32_t own = NewBehaviour("ShortEnter");
    const int32_t shared = NewBehaviour("SharedEnter");
    // An ordinary class is cloned, so the new id differs from the original's and the clone can
    // hold state for one Animator.
    const int32_t clone = invoker->InstantiateForAnimator(own);
    ASSERT_NE(clone, 0);
    EXPECT_NE(clone, own);
    EXPECT_TRUE(invoker->IsReceiving(clone)) << "the clone has its own script instance";
    EXPECT_EQ(invoker->GetParameterCount(clone, StateMachineMessageSlot(kOnStateEnter)), 3);
    // A class with the shared attribute is not cloned: its own id comes back, so all Animators use
    // one instance. Id 0 stays 0.
    EXPECT_EQ(invoker->InstantiateForAnimator(shared), shared);
    EXPECT_EQ(invoker->InstantiateForAnimator(0), 0);
    // Release takes the id that InstantiateForAnimator returned. It destroys a clone but must
    // leave a shared behaviour alone, as other Animators may still use it.
    invoker->ReleaseForAnimator(clone);
    EXPECT_EQ(DereferenceInstanceID(clone), nullptr) << "the clone goes with its Animator";
    invoker->ReleaseForAnimator(shared);
    EXPECT_NE(DereferenceInstanceID(shared), nullptr) << "a shared one stays";
    // The behaviour that was cloned is not touched when its clone is released.
    EXPECT_NE(DereferenceInstanceID(own), nullptr);
}
