// Resources and scene management: the overloads' defaults, the request's
// synchronous asset, the Scene record, the load flags and the listener
// entries the engine calls by name.

#include "engine-api/Resources.h"
#include "engine-api/SceneManagement.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"

using namespace behaviours_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using ZazavEngine::Resources;
using ZazavEngine::SceneManagement::LoadSceneMode;
using ZazavEngine::SceneManagement::Scene;
using ZazavEngine::SceneManagement::SceneManager;

namespace
{
// Checks resource loads and scene management against fakes that log each internal call as text,
// and the listener side through C++ functions wrapped in delegates, which append what they receive
// to one shared list. The listener fields are static and the list is global, so the fixture resets
// them before a test and clears the fields again afterwards, leaving no delegate for a later test.
// Logs are compared whole, which fixes the order of calls as well as their arguments.
std::vector<std::string> g_Heard;
void OnLoaded(Scene scene, LoadSceneMode mode)
{
    g_Heard.push_back("loaded " + std::to_string(scene.m_Handle) + " " + std::to_string(int(mode)));
}
void OnLoadedToo(Scene scene, LoadSceneMode)
{
    g_Heard.push_back("too " + std::to_string(scene.m_Handle));
}
void OnLoadedRaises(Scene, LoadSceneMode)
{
    script::RaiseInvalidOperation("listener failed");
}
void OnUnloaded(Scene scene)
{
    g_Heard.push_back("unloaded " + std::to_string(scene.m_Handle));
}
void OnChanged(Scene a, Scene b)
{
    g_Heard.push_back("changed " + std::to_string(a.m_Handle) + " " + std::to_string(b.m_Handle));
}

class SceneTest : public BehaviourApiTest
{
protected:
    void SetUp() override
    {
        BehaviourApiTest::SetUp();
        g_Heard.clear();
        SceneManager::sceneLoaded = nullptr;
        SceneManager::sceneUnloaded = nullptr;
        SceneManager::activeSceneChanged = nullptr;
    }
    void TearDown() override
    {
        SceneManager::sceneLoaded = nullptr;
        SceneManager::sceneUnloaded = nullptr;
        SceneManager::activeSceneChanged = nullptr;
        BehaviourApiTest::TearDown();
    }
    // The function arrives as an untyped pointer, so the compiler cannot check it against the
    // delegate class named by nested. The caller must pair them correctly, or the listener would
    // be invoked with the wrong arguments.
    script::Delegate* Listener(const char* nested, const void* fn)
    {
        return script::DelegateFromFunctionPointer(EngineClass("ZazavEngine.SceneManagement", nested), fn);
    }
    // The typed parameter lets the compiler reject a listener with another signature before the
    // cast erases its type.
    script::Delegate* Loaded(void (*fn)(Scene, LoadSceneMode))
    {
        return Listener("SceneManager/SceneLoadedAction", reinterpret_cast<const void*>(fn));
    }
};
} // namespace

TEST_F(SceneTest, ShortLoadsAskForEngineObjectsAndTheRequestLoadsOnEveryRead)
{
    Resources::Load(Str("a"));
    ZazavEngine::ResourceRequest* request = Resources::LoadAsync(Str("b"));
    ASSERT_NE(request, nullptr);
    // The request keeps the path and type rather than a loaded asset, so these two reads add two
    // separate Load lines to the log.
    request->get_asset();
    request->get_asset();
    EXPECT_EQ(Join(Calls()), "Load a Object | LoadAsync b Object | Load b Object | Load b Object");

    // Neither direction converts anything: both raise the same error because of the
    // reference-typed m_Type field, which is why null will do for the native side.
    script::Object* e = Raised([&] { ZazavEngine::ResourceRequestToNative(*request, nullptr); });
    EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(MessageOf(e), "Cannot marshal field 'm_Type' of type 'ResourceRequest': Reference type field "
                            "marshaling is not supported.");
    EXPECT_EQ(MessageOf(Raised([&] { ZazavEngine::ResourceRequestFromNative(nullptr, *request); })), MessageOf(e));
}

TEST_F(SceneTest, LoadSceneFlagsAreAdditiveOnlyForModeOne)
{
    // Both load methods end in the same internal call and differ in the last flag. A load by name
    // sends index -1, and a load by index sends a null name. The row with mode 2 expects additive
    // 0, so the flag comes from equality with Additive (1) and not from any non-zero mode.
    struct Case
    {
        std::function<void()> call;
        const char* expected; // name, index, additive, synchronous
    } cases[] = {
        {[&] { SceneManager::LoadScene(Str("x")); }, "x -1 0 1"},
        {[&] { SceneManager::LoadScene(Str("x"), static_cast<LoadSceneMode>(2)); }, "x -1 0 1"},
        {[&] { SceneManager::LoadScene(Str("x"), LoadSceneMode::Additive); }, "x -1 1 1"},
        {[&] { SceneManager::LoadScene(3); }, "<null> 3 0 1"},
        {[&] { SceneManager::LoadScene(3, LoadSceneMode::Additive); }, "<null> 3 1 1"},
        {[&] { SceneManager::LoadSceneAsync(Str("y")); }, "y -1 0 0"},
        {[&] { SceneManager::LoadSceneAsync(Str("y"), LoadSceneMode::Additive); }, "y -1 1 0"},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        c.call();
        EXPECT_EQ(Join(Calls()), std::string("LoadSceneAsyncNameIndexInternal ") + c.expected);
    }
    // A scene that cannot load: the binding's null comes back.
    EXPECT_EQ(SceneManager::LoadSceneAsync(Str("missing")), nullptr);
}

TEST_F(SceneTest, SceneRecordComparesByHandleAndOnlyWithBoxedScenes)
{
    Script().sceneHandle = 42;
    Scene active = SceneManager::GetActiveScene();
    // The logged 0 is the handle as the binding received it, which shows the local record is
    // zeroed before it is filled with 42.
    EXPECT_EQ(Join(Calls()), "INTERNAL_CALL_GetActiveScene in 0");
    EXPECT_EQ(active.get_handle(), 42);
    EXPECT_EQ(active.GetHashCode(), 42);
    EXPECT_EQ(engine_api_test::Utf8(active.get_name()), "scene42");

    Scene same{42};
    Scene other{7};
    int32_t handle = 42;
    // The boxed copy is a different object with the same handle, so equality rests on the handle
    // and not on identity.
    EXPECT_TRUE(active.Equals(script::Box(script::ClassOf<Scene>(), &same)));
    EXPECT_FALSE(active.Equals(script::Box(script::ClassOf<Scene>(), &other)));
    // The boxed integer also holds 42, yet it is unequal: the class of the box counts before its
    // contents. The null below gives false as well, without raising.
    EXPECT_FALSE(active.Equals(script::Box(script::ClassOf<int32_t>(), &handle)));
    EXPECT_FALSE(active.Equals(nullptr));
}

TEST_F(SceneTest, EntriesInvokeTheListenersAndPassTheirExceptionsOut)
{
    // No listener: nothing happens.
    SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Single);
    SceneManager::Internal_SceneUnloaded(Scene{1});
    SceneManager::Internal_ActiveSceneChanged(Scene{1}, Scene{2});
    EXPECT_TRUE(g_Heard.empty());

    // Kept in a variable because the removal further down has to name this same delegate.
    script::Delegate* first = Loaded(&OnLoaded);
    SceneManager::add_sceneLoaded(first);
    SceneManager::add_sceneLoaded(Loaded(&OnLoadedToo));
    SceneManager::Internal_SceneLoaded(Scene{5}, LoadSceneMode::Additive);
    // Listeners run in the order they were added, and the trailing 1 is Additive as an integer.
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"loaded 5 1", "too 5"}));
    SceneManager::remove_sceneLoaded(first);
    g_Heard.clear();
    SceneManager::Internal_SceneLoaded(Scene{6}, LoadSceneMode::Single);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"too 6"}));

    // The engine's entries find the listeners of the other two fields.
    SceneManager::sceneUnloaded = Listener("SceneManager/SceneUnloadedAction", reinterpret_cast<const void*>(&OnUnloaded));
    SceneManager::activeSceneChanged =
        Listener("SceneManager/ActiveSceneChangedAction", reinterpret_cast<const void*>(&OnChanged));
    g_Heard.clear();
    SceneManager::Internal_SceneUnloaded(Scene{8});
    SceneManager::Internal_ActiveSceneChanged(Scene{8}, Scene{9});
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"unloaded 8", "changed 8 9"}));

    // A listener of another delegate class is refused; one that raises passes its exception out.
    script::Delegate* wrongKind =
        Listener("SceneManager/SceneUnloadedAction", reinterpret_cast<const void*>(&OnUnloaded));
    // Emptying the field drops OnLoadedToo and lets the next checks show two things: the class is
    // tested even with nothing to combine with, and a refused add leaves the field null.
    SceneManager::sceneLoaded = nullptr;
    EXPECT_EQ(ClassNameOf(Raised([&] { SceneManager::add_sceneLoaded(wrongKind); })), "System.InvalidCastException");
    EXPECT_EQ(SceneManager::sceneLoaded, nullptr);
    SceneManager::add_sceneLoaded(Loaded(&OnLoadedRaises));
    script::Object* e = Raised([] { SceneManager::Internal_SceneLoaded(Scene{1}, LoadSceneMode::Single); });
    EXPECT_EQ(MessageOf(e), "listener failed");
}

TEST_F(SceneTest, TheEngineFindsItsEntriesByName)
{
    script::Class* manager = EngineClass("ZazavEngine.SceneManagement", "SceneManager");
    ASSERT_NE(manager, nullptr);
    // The lookup goes by name and parameter count, so adding or removing a parameter of an entry
    // breaks it just as a rename would.
    EXPECT_NE(script::ClassGetMethodFromName(manager, "Internal_SceneLoaded", 2), nullptr);
    EXPECT_NE(script::ClassGetMethodFromName(manager, "Internal_SceneUnloaded", 1), nullptr);
    EXPECT_NE(script::ClassGetMethodFromName(manager, "Internal_ActiveSceneChanged", 2), nullptr);

    // Through the runtime's invocation, as the engine calls it.
    script::Delegate* d = Loaded(&OnLoaded);
    SceneManager::add_sceneLoaded(d);
    Scene scene{11};
    LoadSceneMode mode = LoadSceneMode::Additive;
    // Value-type arguments are passed as addresses of the raw values, not as boxed objects, in
    // parameter order. Both locals must outlive the call.
    void* args[] = {&scene, &mode};
    script::Object* exception = nullptr;
    // The null second argument is the target object, which a static method does not need. An
    // exception would come back through the last argument, hence the check that it is still null.
    script::MethodInvoke(script::ClassGetMethodFromName(manager, "Internal_SceneLoaded", 2), nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(g_Heard, (std::vector<std::string>{"loaded 11 1"}));
}
