// The animation bindings as the managed classes call them: states by index
// and their twins, a twin outliving its state, normalized time, a script
// driving a disabled component by hand, and the managed AnimationEvent.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Strings/CoreString.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/Animation.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using Obj = ScriptingObjectPtr;

// Finds a registered native function by its full managed name. The table keeps untyped pointers,
// so F must repeat the function's exact signature; a mismatch would not be noticed here. An
// unknown name records a failure and returns null.
template <class F> F Binding(const char* full)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::string(full) == tables[t]->rows[i].name)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    ADD_FAILURE() << "not registered: " << full;
    return nullptr;
}

template <class F> std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        // The text is copied into s before the two C strings, which the caller owns, are freed.
        std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
        std::free(klass);
        std::free(text);
        return s;
    }
    return "<none>";
}

using GetStateAtIndexFn = Obj (*)(Obj, int32_t);
using GetStateCountFn = int32_t (*)(Obj);
using GetStateFn = Obj (*)(Obj, ScriptingStringPtr);
using FloatGetFn = float (*)(Obj);
using FloatSetFn = void (*)(Obj, float);
using BoolSetFn = void (*)(Obj, ScriptingBool);
using VoidFn = void (*)(Obj);

class AnimationBindingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes have to be registered between the begin and finish calls, before a test creates
        // its first object.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        // SetUp runs for each test, but the image registrar is added once per process.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        // A fatal failure here ends SetUp and makes gtest skip the test body; TearDown still runs.
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        // Captures what loading the assemblies logs until SetUp returns.
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses();
        SetPlayModeFlag(true);
    }
    void TearDown() override
    {
        SetPlayModeFlag(false);
        {
            LogCapture quiet;
            // Objects are destroyed while the scripting runtime is still up, because some of them
            // have managed wrappers in it. The runtime is cleaned up next, and the object world
            // closes last.
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        CleanupScriptingRuntime();
        ClearManagerContext();
        EndTestObjectWorld();
    }
    // Creates a managed object of the named engine class and ties it to the native object, giving
    // the self argument that the bindings expect.
    Obj Wrap(Object* object, const char* className)
    {
        script::Class* klass = script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"),
                                                     "ZazavEngine", className);
        EXPECT_NE(klass, nullptr) << className;
        return AttachScriptingWrapper(script::ObjectNew(klass), object);
    }
    // Builds a legacy clip that moves local x from 0 to 10 over its length, which must not be
    // zero.
    AnimationClip* MakeClip(const char* name, float length)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        clip->SetName(name);
        clip->SetLegacy(true);
        Vector3Curve curve;
        // Both keys use the slope of the straight line between them, so the curve is linear. With
        // length 1, time 0.25 gives x = 2.5.
        const Vector3f slope(10.0f / length, 0, 0);
        curve.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, 0, 0), slope, slope));
        curve.curve.AddKey(KeyframeTpl<Vector3f>(length, Vector3f(10, 0, 0), slope, slope));
        clip->GetPositionCurves().push_back(curve);
        clip->AfterLoad(0);
        return clip;
    }
    // The new game object is handed back through go. Clips and the enabled flag are set before the
    // component is attached to it.
    Animation* MakeAnimation(GameObject*& go, std::initializer_list<AnimationClip*> clips, bool enabled = true)
    {
        Animation* a = NewTestObject<Animation>();
        a->Reset();
        a->SetEnabled(enabled);
        for (AnimationClip* c : clips)
            a->GetClips().push_back(PPtr<AnimationClip>(c));
        go = MakeTestGameObject("Fighter", nullptr, a);
        return a;
    }

    MonoManager* manager = nullptr;
};
} // namespace

TEST_F(AnimationBindingsTest, StatesByIndexAreBoundedAndTwinsAreKept)
{
    GameObject* go = nullptr;
    Animation* a = MakeAnimation(go, {MakeClip("Idle", 1), MakeClip("Run", 1)});
    Obj self = Wrap(a, "Animation");
    auto atIndex = Binding<GetStateAtIndexFn>("ZazavEngine.Animation::GetStateAtIndex");
    auto count = Binding<GetStateCountFn>("ZazavEngine.Animation::GetStateCount");

    EXPECT_EQ(Raised([&] { atIndex(self, -1); }), "ZazavEngine.ZazavException: Animation State out of bounds!");
    EXPECT_FALSE(a->HasStates()) << "a negative index builds no states";
    // Asking for the count builds the states from the two clips, so the valid indices are 0 and 1
    // and n itself is the first one out of range.
    const int32_t n = count(self);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Raised([&] { atIndex(self, n); }), "ZazavEngine.ZazavException: Animation State out of bounds!");
    Obj first = atIndex(self, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(atIndex(self, 0), first) << "the same twin for the same state";
    auto getState = Binding<GetStateFn>("ZazavEngine.Animation::GetState");
    // Lookup by name reaches the same twin as lookup by index, and an unknown name gives null
    // instead of raising.
    EXPECT_EQ(getState(self, ScriptingStringNew("Idle")), first);
    EXPECT_EQ(getState(self, ScriptingStringNew("Nope")), nullptr);
    // A null self raises with an empty message, unlike the "GetRef" of a twin whose state is gone.
    EXPECT_EQ(Raised([&] { atIndex(nullptr, 0); }), "System.NullReferenceException: ");
}

TEST_F(AnimationBindingsTest, ATwinWhoseStateIsGoneRaisesGetRef)
{
    GameObject* go = nullptr;
    Animation* a = MakeAnimation(go, {MakeClip("Idle", 1)});
    Obj twin = Binding<GetStateFn>("ZazavEngine.Animation::GetState")(Wrap(a, "Animation"), ScriptingStringNew("Idle"));
    ASSERT_NE(twin, nullptr);
    auto weight = Binding<FloatGetFn>("ZazavEngine.AnimationState::get_weight");
    // The twin works while its state exists, so the later exceptions come from the removal alone.
    EXPECT_EQ(weight(twin), 0.0f);
    // Removing the clip also removes its state, while the managed twin is still held here. Getters
    // and setters must both notice that.
    a->RemoveClip("Idle");
    EXPECT_EQ(Raised([&] { weight(twin); }), "System.NullReferenceException: GetRef");
    EXPECT_EQ(Raised([&] { Binding<FloatSetFn>("ZazavEngine.AnimationState::set_speed")(twin, 2.0f); }),
              "System.NullReferenceException: GetRef");
}

TEST_F(AnimationBindingsTest, NormalizedTimeIsTimeOverLength)
{
    GameObject* go = nullptr;
    Animation* a = MakeAnimation(go, {MakeClip("Long", 3)});
    Obj twin = Binding<GetStateFn>("ZazavEngine.Animation::GetState")(Wrap(a, "Animation"), ScriptingStringNew("Long"));
    // 1.5 / 3 is exactly 0.5 in binary floating point, so exact comparison is sound. Time is read
    // last to show that asking for the normalized time leaves it alone.
    Binding<FloatSetFn>("ZazavEngine.AnimationState::set_time")(twin, 1.5f);
    EXPECT_EQ(Binding<FloatGetFn>("ZazavEngine.AnimationState::get_length")(twin), 3.0f);
    EXPECT_EQ(Binding<FloatGetFn>("ZazavEngine.AnimationState::get_normalizedTime")(twin), 0.5f);
    EXPECT_EQ(Binding<FloatGetFn>("ZazavEngine.AnimationState::get_time")(twin), 1.5f);
}

TEST_F(AnimationBindingsTest, AScriptSamplesADisabledComponentByHand)
{
    GameObject* go = nullptr;
    Animation* a = MakeAnimation(go, {MakeClip("Pose", 1)}, false);
    // Automatic play is off before loading finishes, so the state changes only through the calls
    // below.
    a->SetPlayAutomatically(false);
    a->AfterLoad(0x1);
    Obj self = Wrap(a, "Animation");
    Obj twin = Binding<GetStateFn>("ZazavEngine.Animation::GetState")(self, ScriptingStringNew("Pose"));
    // The state is enabled and given full weight, so the sampled pose is the clip's own: 10 * 0.25
    // = 2.5.
    Binding<BoolSetFn>("ZazavEngine.AnimationState::set_enabled")(twin, 1);
    Binding<FloatSetFn>("ZazavEngine.AnimationState::set_time")(twin, 0.25f);
    Binding<FloatSetFn>("ZazavEngine.AnimationState::set_weight")(twin, 1.0f);
    Binding<VoidFn>("ZazavEngine.Animation::INTERNAL_CALL_Sample")(self);
    EXPECT_NEAR(go->GetTransform()->GetLocalPosition().x, 2.5f, 1e-4f);
    EXPECT_FALSE(a->IsOnUpdateList()) << "a disabled component is not stepped";
    // The update hook must leave the time at 0.25, since the component is not on the update list.
    RunAnimationUpdateHook();
    EXPECT_EQ(Binding<FloatGetFn>("ZazavEngine.AnimationState::get_time")(twin), 0.25f);
}

TEST_F(AnimationBindingsTest, ANewAnimationEventIsEmptyAndHasNoState)
{
    ZazavEngine::AnimationEvent* e = ZazavEngine::AnimationEvent::New();
    char* name = script::StringToCString(e->get_functionName());
    EXPECT_STREQ(name, "");
    std::free(name);
    EXPECT_EQ(e->m_Source, 0);
    {
        // An event with source 0 has no state: the getter returns null and logs one entry, which
        // is captured and counted.
        LogCapture log;
        EXPECT_EQ(e->get_animationState(), nullptr);
        EXPECT_EQ(log.Entries().size(), 1u);
    }
    // get_data reads back what set_stringParameter stored, so the two share one string.
    e->set_stringParameter(script::StringNew("hit"));
    char* data = script::StringToCString(e->get_data());
    EXPECT_STREQ(data, "hit");
    std::free(data);
    // The call is expected to raise over the reference field m_StateSender, so a null destination
    // is enough.
    EXPECT_EQ(Raised([&] { ZazavEngine::AnimationEvent::MarshalToNative(e, nullptr); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_StateSender' of type "
              "'AnimationEvent': Reference type field marshaling is not supported.");
}
